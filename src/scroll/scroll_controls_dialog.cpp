/*
 * Builds the floating panel that starts, pauses and paces the scrolling, plus the grip that
 * resizes the window above it. Button and slider input goes through the placement object to its
 * ScrollManager; the manager's speed_changed and scroll_stopped signals come back and redraw the
 * same widgets. Those redraws block the widgets' own signals, so a change does not run in a
 * circle. The panel keeps its own is_playing, speed and last_nonzero_speed, which must stay in
 * step with what the widgets show. Moves and closing are reported to the placement object, which
 * decides where the panel sits.
 */
#include "scroll/scroll_controls_dialog.h"

#include "app/log.h"
#include "hotkeys/hotkey_manager.h"
#include "scroll/scroll_controls_placement.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Draws the action a click would take: two bars while playing, a triangle while paused.
QIcon play_pause_icon(bool playing) {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    if (playing) {
        p.drawRoundedRect(QRectF(16, 12, 11, 40), 3, 3);
        p.drawRoundedRect(QRectF(37, 12, 11, 40), 3, 3);
    } else {
        QPainterPath path;
        path.moveTo(18, 10);
        path.lineTo(52, 32);
        path.lineTo(18, 54);
        path.closeSubpath();
        p.drawPath(path);
    }
    // 64 pixels at a ratio of 2 make a 32 by 32 icon, the button's icon size. The ratio is set
    // after drawing, so the coordinates above are plain pixels.
    pm.setDevicePixelRatio(2.0);
    return QIcon(pm);
}

// Missing and empty sequences both read "Unassigned". Of a sequence with several chords, the text
// names just the first.
QString native_text(const std::optional<QKeySequence>& seq) {
    if (!seq || seq->isEmpty()) {
        return QStringLiteral("Unassigned");
    }
    return QKeySequence((*seq)[0]).toString(QKeySequence::NativeText);
}

} // namespace

AnchorResizeGrip::AnchorResizeGrip(std::function<QWidget*()> anchor,
                                   ScrollControlsPlacement* placement, QWidget* parent)
    : QWidget(parent), anchor_(std::move(anchor)), placement_(placement) {
    setFixedSize(16, 16);
    setCursor(Qt::SizeFDiagCursor);
    setFocusPolicy(Qt::NoFocus);
}

void AnchorResizeGrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    // Each line cuts the bottom right corner at a distance of k: for k = 4 on the 16 pixel grip it
    // runs from (12, 16) to (16, 12).
    for (int k : {4, 8, 12}) {
        p.drawLine(width() - k, height(), width(), height() - k);
    }
}

// Starts a drag by storing the pointer position and the anchor's size, from which mouseMoveEvent
// works out every later size. Without an anchor, or with another button, the event goes to QWidget
// and no drag begins.
void AnchorResizeGrip::mousePressEvent(QMouseEvent* event) {
    QWidget* anchor = anchor_ ? anchor_() : nullptr;
    if (!anchor || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    // Global coordinates are needed because the grip itself moves as the panel follows the resized
    // anchor; local ones would shift under the pointer.
    start_pos_ = event->globalPos();
    start_size_ = anchor->size();
    event->accept();
}

void AnchorResizeGrip::mouseMoveEvent(QMouseEvent* event) {
    QWidget* anchor = anchor_ ? anchor_() : nullptr;
    if (!anchor || !dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The offset is measured from the press, not from the last move, so rounding and limits do not
    // add up. An anchor of 800 by 200 dragged by (50, -30) becomes 850 by 170.
    const QPoint delta = event->globalPos() - start_pos_;
    // An anchor without a minimum size reports 0 by 0; this keeps the result at 1 by 1 or more.
    const QSize min = anchor->minimumSize().expandedTo(QSize(1, 1));
    anchor->resize(
        QSize(start_size_.width() + delta.x(), start_size_.height() + delta.y()).expandedTo(min));
    if (placement_) {
        placement_->update_scroll_controls_position(true);
    }
}

void AnchorResizeGrip::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
}

// Creates the widgets, fills them with the texts the placement object has kept, and connects
// signals last. Setting the first slider value therefore does not reach on_speed_changed.
ScrollControlsDialog::ScrollControlsDialog(ScrollControlsPlacement* owner, QWidget* anchor)
    : QDialog(anchor), placement(owner), anchor_window(anchor) {
    setObjectName(QStringLiteral("scroll_controls_dialog"));
    setWindowTitle(QStringLiteral("Scroll Controls"));
    // Together with the NoFocus policies on the controls, these flags leave keyboard focus with
    // the window in use when the panel is clicked.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    // The panel never becomes the active window; without this its tooltips,
    // which name the hotkeys, would show only while the prompt is active.
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
    setFocusPolicy(Qt::NoFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 2);
    row->setSpacing(4);
    play_pause_btn = new QToolButton(this);
    play_pause_btn->setCheckable(true);
    play_pause_btn->setFixedSize(32, 32);
    play_pause_btn->setIconSize(QSize(32, 32));
    play_pause_btn->setFocusPolicy(Qt::NoFocus);
    play_pause_btn->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; }"));
    set_button_icon(false);
    speed_slider = new QSlider(Qt::Horizontal, this);
    speed_slider->setRange(0, 1000);
    speed_slider->setValue(28);
    speed_slider->setFocusPolicy(Qt::NoFocus);
    // The anchor is looked up on each call, since the panel can be moved to another window after
    // it is built.
    resize_grip = new AnchorResizeGrip(
        [this] { return placement ? placement->get_scroll_anchor_window() : anchor_window; },
        placement, this);
    row->addWidget(play_pause_btn);
    row->addWidget(speed_slider, 1);
    time_left_label = new QLabel(this);
    time_left_label->setObjectName(QStringLiteral("time_left_label"));
    time_left_label->setToolTip(QStringLiteral("Reading time left at this speed"));
    // Wide enough for "0:00:00 left", so the slider keeps its length.
    time_left_label->setMinimumWidth(
        time_left_label->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 left")));
    time_left_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    voice_follow_label = new QLabel(QStringLiteral("Voice"), this);
    voice_follow_label->setObjectName(QStringLiteral("voice_follow_label"));
    voice_follow_label->setToolTip(QStringLiteral("Voice follow sets the speed"));
    voice_follow_label->hide();
    row->addWidget(voice_follow_label);
    row->addWidget(time_left_label);
    set_time_left(placement ? placement->time_left_text() : QString());
    notice_label = new QLabel(this);
    notice_label->setObjectName(QStringLiteral("cue_notice_label"));
    notice_label->setStyleSheet(QStringLiteral("color: #7c3aed; font-weight: bold;"));
    // Placed just before the time label, so the row reads button, slider, voice label, notice,
    // time left, grip.
    row->insertWidget(row->indexOf(time_left_label), notice_label);
    set_notice(placement ? placement->notice_text() : QString());
    row->addWidget(resize_grip, 0, Qt::AlignBottom | Qt::AlignRight);

    connect(play_pause_btn, &QToolButton::toggled, this, &ScrollControlsDialog::on_play_pause);
    connect(speed_slider, &QSlider::valueChanged, this, &ScrollControlsDialog::on_speed_changed);
    if (placement && placement->scroll_manager()) {
        connect(placement->scroll_manager(), &ScrollManager::speed_changed, this,
                &ScrollControlsDialog::update_speed_slider);
        connect(placement->scroll_manager(), &ScrollManager::scroll_stopped, this,
                &ScrollControlsDialog::update_play_pause_state);
    }
    if (placement && placement->hotkey_manager()) {
        connect(placement->hotkey_manager(), &HotkeyManager::hotkeys_changed, this,
                &ScrollControlsDialog::refresh_hotkey_display);
    }
    refresh_hotkey_display();
}

// Adds the suffix here, so callers pass the bare time: "0:05" is shown as "0:05 left". Empty text
// leaves the label blank but still in the row.
void ScrollControlsDialog::set_time_left(const QString& text) {
    time_left_label->setText(text.isEmpty() ? QString() : text + QStringLiteral(" left"));
}

void ScrollControlsDialog::set_voice_follow(bool on) {
    voice_follow_label->setVisible(on);
}

void ScrollControlsDialog::set_notice(const QString& text) {
    notice_label->setText(text);
    notice_label->setVisible(!text.isEmpty());
}

// Maps the slider in two straight parts, giving slow speeds finer control: the first 30% of the
// travel covers 0 to 10% of the top speed, the rest covers 10 to 100%. With a maximum of 1000, 300
// gives 0.45, and 650 gives 10 + 0.35 / 0.7 * 90 = 55%, or 2.475.
double ScrollControlsDialog::slider_value_to_speed_factor(int value, int maximum) {
    if (maximum <= 0) {
        return 0.0;
    }
    const double p = std::clamp(double(value) / maximum, 0.0, 1.0);
    const double percent = p <= BREAKPOINT_P
                               ? p / BREAKPOINT_P * SLOW_SPEED_PCT_MAX
                               : SLOW_SPEED_PCT_MAX + (p - BREAKPOINT_P) / (1.0 - BREAKPOINT_P) *
                                                          (100.0 - SLOW_SPEED_PCT_MAX);
    return percent / 100.0 * MAX_SPEED_FACTOR;
}

// Inverse of slider_value_to_speed_factor, and the two must be changed together. 2.475 is 55% of
// the top speed, so p = 0.3 + 0.7 * 45 / 90 = 0.65 and the slider stands at 650. Zero or negative
// speeds give the minimum, and speeds above the top are held at it.
int ScrollControlsDialog::speed_factor_to_slider_value(double speed_factor, int minimum,
                                                       int maximum) {
    if (speed_factor <= 0 || maximum <= 0) {
        return minimum;
    }
    const double percent = std::clamp(speed_factor / MAX_SPEED_FACTOR * 100.0, 0.0, 100.0);
    const double p = percent <= SLOW_SPEED_PCT_MAX
                         ? BREAKPOINT_P * percent / SLOW_SPEED_PCT_MAX
                         : BREAKPOINT_P + (1.0 - BREAKPOINT_P) * (percent - SLOW_SPEED_PCT_MAX) /
                                              (100.0 - SLOW_SPEED_PCT_MAX);
    // Rounds to the nearest step, because cutting off the fraction could turn a product just below
    // 650 into 649.
    return std::clamp(int(std::nearbyint(p * maximum)), minimum, maximum);
}

void ScrollControlsDialog::set_button_icon(bool playing) {
    play_pause_btn->setIcon(play_pause_icon(playing));
}

// Runs when the button is toggled by the user. The update methods set the button with its signals
// blocked, so they do not come through here.
void ScrollControlsDialog::on_play_pause(bool checked) {
    placement->scroll_manager()->register_input(QStringLiteral("ui"));
    if (checked) {
        // Play at speed 0 would move nothing, so it picks three times the last nonzero speed, held
        // between 0.02 and 4.5: 0.125 gives 0.375, and 2.0 gives 4.5.
        if (speed == 0.0) {
            speed = std::clamp(last_nonzero_speed > 0 ? 3.0 * last_nonzero_speed
                                                      : MIN_PLAY_SPEED_FACTOR,
                               MIN_PLAY_SPEED_FACTOR, MAX_SPEED_FACTOR);
            // Otherwise valueChanged would run on_speed_changed, which would replace speed with
            // the value rounded to a slider step.
            const QSignalBlocker block(speed_slider);
            speed_slider->setValue(speed_factor_to_slider_value(speed, speed_slider->minimum(),
                                                                speed_slider->maximum()));
            log(QStringLiteral("Speed was 0 on Play; bumped to %1").arg(speed));
        }
        if (speed > 0) {
            last_nonzero_speed = speed;
        }
        is_playing = true;
        set_button_icon(true);
        placement->scroll_manager()->set_speed(speed, QStringLiteral("ui"));
        placement->services()->log_action(QStringLiteral("Started scrolling via controls"));
    } else {
        // Cleared before the manager is told to stop: its scroll_stopped signal then finds the
        // panel already paused, and update_play_pause_state returns at once.
        is_playing = false;
        set_button_icon(false);
        // With false the manager does not emit speed_changed, so speed and the slider keep their
        // values for the next Play.
        placement->scroll_manager()->stop_scrolling(QStringLiteral("ui"), false);
        placement->services()->log_action(QStringLiteral("Paused scrolling via controls"));
    }
}

// While paused, a new slider value is just remembered and Play uses it later. While playing it
// goes straight to the manager, and dragging to 0 stops the scrolling.
void ScrollControlsDialog::on_speed_changed(int value) {
    speed = slider_value_to_speed_factor(value, speed_slider->maximum());
    if (speed > 0) {
        last_nonzero_speed = speed;
    }
    placement->scroll_manager()->register_input(QStringLiteral("ui"));
    if (is_playing) {
        placement->scroll_manager()->set_speed(speed, QStringLiteral("ui"));
    }
    placement->services()->log_action(
        QStringLiteral("Changed scroll speed to %1 via slider").arg(speed));
}

// Takes over a speed reported by the manager, whatever caused it. Any speed other than zero also
// puts the button in its playing state, and zero puts it in the paused state.
void ScrollControlsDialog::update_speed_slider(double speed_factor) {
    const int value = speed_factor_to_slider_value(speed_factor, speed_slider->minimum(),
                                                   speed_slider->maximum());
    {
        const QSignalBlocker block(speed_slider);
        speed_slider->setValue(value);
    }
    // Keeps the exact factor instead of reading it back from the slider: 0.125 lands on step 83,
    // which would read back as about 0.1245.
    speed = speed_factor;
    if (speed_factor > 0) {
        last_nonzero_speed = speed_factor;
    }
    is_playing = speed_factor != 0.0;
    {
        const QSignalBlocker block(play_pause_btn);
        play_pause_btn->setChecked(is_playing);
    }
    set_button_icon(is_playing);
    log(QStringLiteral("Updated speed slider to %1 (speed: %2)").arg(value).arg(speed_factor));
}

// Handles a stop that came without a speed change, such as a pause from elsewhere. Speed and
// slider stay as they are, so Play resumes at the same pace.
void ScrollControlsDialog::update_play_pause_state() {
    if (!is_playing) {
        return;
    }
    is_playing = false;
    {
        const QSignalBlocker block(play_pause_btn);
        play_pause_btn->setChecked(false);
    }
    set_button_icon(false);
    log(QStringLiteral("Updated play/pause button to paused state"));
}

// Rebuilds the tooltips from the current key bindings, on construction and whenever
// hotkeys_changed arrives. Without a hotkey manager each key reads "Unassigned".
void ScrollControlsDialog::refresh_hotkey_display() {
    HotkeyManager* hm = placement ? placement->hotkey_manager() : nullptr;
    auto seq = [hm](const char* id) {
        return hm ? hm->sequence_for(QString::fromLatin1(id)) : std::nullopt;
    };
    play_pause_btn->setToolTip(
        QStringLiteral("Play / Pause (%1)").arg(native_text(seq("stop_scrolling"))));
    speed_slider->setToolTip(
        QStringLiteral("Speed: %1 slower, %2 faster")
            .arg(native_text(seq("decrease_speed")), native_text(seq("increase_speed"))));
}

// Ties the panel's native window to the anchor's. Both native windows must exist, so callers do
// this after show(), and again after a change of parent.
void ScrollControlsDialog::sync_transient_parent() {
    QWidget* anchor = anchor_window;
    if (!anchor || !windowHandle() || !anchor->windowHandle()) {
        return;
    }
    windowHandle()->setTransientParent(anchor->windowHandle());
}

bool ScrollControlsDialog::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        if (anchor_window && anchor_window->isVisible()) {
            // The anchor goes up first and the panel second; the other way round the anchor could
            // cover the panel.
            anchor_window->raise();
        }
        raise();
        log(QStringLiteral("Scroll controls dialog activated, raised anchor and controls"));
    }
    return QDialog::event(e);
}

// Reports every move, including those made by the placement object itself, which tells its own
// apart with a flag.
void ScrollControlsDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    if (placement) {
        placement->on_panel_moved();
    }
}

// Makes the placement object drop its pointer, so the next toggle builds a new panel instead of
// showing this one.
void ScrollControlsDialog::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    if (placement) {
        placement->forget_panel(this);
    }
}

} // namespace qv
