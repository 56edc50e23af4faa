// The stands panel's stand columns: building them, the row of shown stands,
// reordering, and what the slider, value field, nudges and name do.
#include "presidentials/presidentials_dialog.h"

#include "app/clock.h"
#include "app/log.h"
#include "presidentials/preset_card_widget.h"
#include "presidentials/presidential_marker_manager.h"
#include "presidentials/presidential_poles.h"
#include "presidentials/stand_connection.h"
#include "presidentials/stand_container.h"
#include "presidentials/stand_move_pipeline.h"
#include "presidentials/stand_names.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// Builds a column for each pole once, and afterwards only changes which columns the row holds and
// in what order. stands_ holds the display order; reordering or swapping changes it, then rebuilds
// the row and updates the cards. Nudges and typed values are clamped to the slider's range,
// written to slider and field, and passed to the pipeline with a source tag. Slider moves arrive
// through valueChanged, so code that sets a slider blocks its signals or raises
// suppress_device_sends. The names store, the pipeline and the row widget must exist before the
// columns are built.
constexpr int NUDGE_SIZE = 18;
constexpr int VALUE_FIELD_WIDTH = 48;
constexpr int SLIDER_WIDTH = 26;
// Upper end, in inches, of both the slider's range and the value field's validator. The handlers
// clamp to the slider's own range, so they follow a change here.
constexpr int MAX_HEIGHT_IN = 24;

const char* const NUDGE_STYLE =
    "QPushButton { background: #f5f5f5; border: 1px solid #8c8c8c; border-radius: 3px; "
    "padding: 0 4px; }"
    "QPushButton:pressed { background: #e0e0e0; }"
    "QPushButton:disabled { background: #f0f0f0; color: #666666; border: 1px solid #b3b3b3; }";

const char* const SLIDER_STYLE =
    "QSlider::groove:vertical { background: #d0d0d0; width: 10px; margin: 4px 0; "
    "border-radius: 4px; }"
    "QSlider::handle:vertical { background: white; border: 2px solid black; width: 16px; "
    "height: 16px; margin: -2px -5px; border-radius: 8px; }"
    "QSlider::add-page:vertical { background: #4a90e2; border-radius: 4px; }"
    "QSlider::sub-page:vertical { background: #b0b0b0; border-radius: 4px; }";

// Grey field shown while sending is off. It is used when a column is built and again by
// apply_send_look, so the two must stay alike.
const QString VALUE_FIELD_OFF_STYLE = QStringLiteral("QLineEdit { background: #e0e0e0; }");

// A slider that ignores the wheel, so scrolling over the panel moves no stand.
class NoWheelSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    // An ignored event goes on to the parent widget, so a scroll area around the slider can still
    // use it.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

void PresidentialsDialog::build_stand_sections() {
    // The names must be loaded first, because make_stand_section puts each stand's saved name into
    // its field and tooltip.
    names_->reload();
    for (const PresidentialPole& pole : PRESIDENTIAL_POLES) {
        // The pole table's order becomes the first display order. Stands that are not shown get a
        // column too, so showing one later needs no building.
        stands_.append(make_stand_section(pole.stand_id, pole.pole_id()));
    }
}

StandRecord PresidentialsDialog::make_stand_section(int stand_id, const QString& pole_id) {
    StandRecord s;
    s.stand_id = stand_id;
    s.pole_id = pole_id;
    s.default_name = stand_id_to_default_name(stand_id);
    // With a stand width of 125 this gives 115; the floor of 40 matters only if the stand width is
    // made much smaller.
    s.name_box_width = std::max(40, HAPPY_STAND_WIDTH_PX - 10);
    const QString shown_name = names_->display_name(stand_id);

    auto* frame = new StandContainer(stand_id, stand_row_widget_);
    frame->setToolTip(shown_name);
    frame->installEventFilter(this);
    frame->setMinimumWidth(HAPPY_STAND_WIDTH_PX);
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);

    auto* value_row = new QHBoxLayout();
    value_row->setSpacing(4);
    value_row->setAlignment(Qt::AlignHCenter);
    auto* minus = new QPushButton(QStringLiteral("-"), frame);
    auto* plus = new QPushButton(QStringLiteral("+"), frame);
    minus->setToolTip(QStringLiteral("Lower 1\""));
    plus->setToolTip(QStringLiteral("Raise 1\""));
    for (QPushButton* b : {minus, plus}) {
        b->setFixedSize(NUDGE_SIZE, NUDGE_SIZE);
        b->setStyleSheet(QString::fromLatin1(NUDGE_STYLE));
        // Keeps Enter in a text field from pressing a nudge button if the panel sits inside a
        // dialog.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* value = new QLineEdit(QStringLiteral("0"), frame);
    value->setFont(base_font_);
    value->setAlignment(Qt::AlignCenter);
    // This limits typing only. setText from code bypasses a validator, which is why the handlers
    // clamp for themselves.
    value->setValidator(new QIntValidator(0, MAX_HEIGHT_IN, value));
    value->setFixedWidth(VALUE_FIELD_WIDTH);
    // A column built while sending is off has to start out grey, as apply_send_look runs on a
    // change of the switch.
    if (!pipeline_->sending_enabled) {
        value->setStyleSheet(VALUE_FIELD_OFF_STYLE);
    }
    value_row->addWidget(minus);
    value_row->addWidget(value);
    value_row->addWidget(plus);
    col->addLayout(value_row);

    auto* slider = new NoWheelSlider(Qt::Vertical, frame);
    slider->setFixedWidth(SLIDER_WIDTH);
    slider->setRange(0, MAX_HEIGHT_IN);
    slider->setValue(0);
    slider->setTickInterval(1);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    slider->setFixedHeight(BASE_SLIDER_HEIGHT);
    slider->setStyleSheet(QString::fromLatin1(SLIDER_STYLE));
    col->addWidget(slider, 0, Qt::AlignHCenter);

    auto* name = new QLineEdit(frame);
    name->setFont(base_font_);
    name->setAlignment(Qt::AlignCenter);
    name->setMaxLength(STAND_NAME_MAX_CHARS);
    name->setFixedWidth(s.name_box_width);
    name->setPlaceholderText(s.default_name.isEmpty() ? QStringLiteral("Stand name")
                                                      : s.default_name);
    name->setText(shown_name);
    auto* name_row = new QHBoxLayout();
    name_row->addStretch(1);
    name_row->addWidget(name);
    name_row->addStretch(1);
    col->addLayout(name_row);
    // Read after the last row has been added, so the minimum covers the nudges, slider and name
    // together.
    frame->setMinimumHeight(frame->sizeHint().height());

    // Connected after the starting values are set. Earlier, filling in the name would store it
    // again and update the preset cards while the columns are still being built.
    connect(slider, &QSlider::valueChanged, this,
            [this, stand_id](int v) { on_slider_changed(stand_id, v); });
    connect(slider, &QSlider::sliderReleased, this,
            [this, stand_id] { on_slider_released(stand_id); });
    connect(value, &QLineEdit::editingFinished, this,
            [this, stand_id] { on_value_edited(stand_id); });
    connect(minus, &QPushButton::clicked, this, [this, stand_id] { on_nudge(stand_id, -1); });
    connect(plus, &QPushButton::clicked, this, [this, stand_id] { on_nudge(stand_id, +1); });
    connect(name, &QLineEdit::textChanged, this,
            [this, stand_id](const QString& t) { on_stand_name_changed(stand_id, t); });
    connect(
        frame, &StandContainer::stand_dropped, this,
        [this](int dragged, int target, bool after) { reorder_stands(dragged, target, after); });

    // Stays hidden until rebuild_stands_layout puts it in the row; otherwise it would show as a
    // loose child of the row widget.
    frame->hide();
    s.frame = frame;
    s.slider = slider;
    s.value_field = value;
    s.name_field = name;
    return s;
}

// Returns a pointer into stands_, valid until that list is changed, so don't keep it across a
// reorder or swap. An unknown id gives null, which callers must check.
const StandRecord* PresidentialsDialog::stand(int stand_id) const {
    for (const StandRecord& s : stands_) {
        if (s.stand_id == stand_id) {
            return &s;
        }
    }
    return nullptr;
}

QList<int> PresidentialsDialog::stand_list_order() const {
    QList<int> ids;
    for (const StandRecord& s : stands_) {
        ids.append(s.stand_id);
    }
    return ids;
}

// Takes the order from stands_ and the membership from get_ui_stand_ids. With stands_ at 3, 1, 4,
// 2 and stands 1, 2 and 3 shown, the result is 3, 1, 2.
QList<int> PresidentialsDialog::get_display_stand_order_ids() const {
    const QList<int> shown = get_ui_stand_ids();
    QList<int> ids;
    for (const StandRecord& s : stands_) {
        if (s.stand_id >= 1 && shown.contains(s.stand_id)) {
            ids.append(s.stand_id);
        }
    }
    return ids;
}

// Reads the live name field, so a name counts while it is still being typed. A blank or all-space
// field falls back to the stand's default name, and then to one made from the id.
QString PresidentialsDialog::get_stand_name_by_id(int stand_id) const {
    if (const StandRecord* s = stand(stand_id)) {
        const QString text = s->name_field ? s->name_field->text().trimmed() : QString();
        if (!text.isEmpty()) {
            return text;
        }
        if (!s->default_name.isEmpty()) {
            return s->default_name;
        }
    }
    return stand_id_to_default_name(stand_id);
}

QString PresidentialsDialog::get_stand_display_name(int stand_id) const {
    return get_stand_name_by_id(stand_id);
}

int PresidentialsDialog::get_stand_slider_width(int stand_id) const {
    const StandRecord* s = stand(stand_id);
    if (!s || !s->slider) {
        return 0;
    }
    // A hidden slider may not have been laid out yet, so its size hint is used. A stand without a
    // slider gives 0.
    return s->slider->isVisible() ? s->slider->width() : s->slider->sizeHint().width();
}

void PresidentialsDialog::rebuild_stands_layout() {
    const double t0 = monotonic();
    log(QStringLiteral("[UI] rebuild_stands_layout start"));
    // The sections live as long as the panel: the row only changes which of
    // them it holds and in what order, so names, slider values and the
    // sending look stay with their stands.
    while (QLayoutItem* item = stand_row_->takeAt(0)) {
        // A widget taken out of a layout stays a visible child of its parent, so it is hidden by
        // hand.
        if (QWidget* w = item->widget()) {
            w->hide();
        }
        // This frees the layout's wrapper, not the column widget inside it.
        delete item;
    }
    const QList<int> shown = get_ui_stand_ids();
    for (const StandRecord& s : qAsConst(stands_)) {
        if (s.stand_id < 1 || !s.frame || !shown.contains(s.stand_id)) {
            continue;
        }
        s.frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        stand_row_->addWidget(s.frame);
        // Needed even for a column that was in the row before, since the loop above has just
        // hidden it.
        s.frame->show();
    }
    stand_row_->invalidate();
    stand_row_widget_->adjustSize();
    // Sizes are worked out in the next turn of the event loop, after the new row has been put
    // together. The panel is the timer's context, so nothing runs if it is deleted first.
    QTimer::singleShot(0, this, [this] {
        fix_slider_heights();
        fit_stand_area_height();
        enforce_presidentials_width_rules();
    });
    log(QStringLiteral("[UI] rebuild_stands_layout end"));
    perf(QStringLiteral("[UI] rebuild_stands_layout"), t0);
}

void PresidentialsDialog::reorder_stands(int dragged_id, int target_id, bool after) {
    // Moves one stand before or after another. With 1, 2, 3, 4 and stand 1 dropped after 3, from
    // is 0 and target is 2; removing stand 1 makes target 1, "after" makes it 2, and the result is
    // 2, 3, 1, 4.
    int from = -1;
    int target = -1;
    for (int i = 0; i < stands_.size(); ++i) {
        if (stands_.at(i).stand_id == dragged_id) {
            from = i;
        }
        if (stands_.at(i).stand_id == target_id) {
            target = i;
        }
    }
    // An unknown id or a drop onto the stand itself changes nothing and costs no rebuild.
    if (from < 0 || target < 0 || from == target) {
        return;
    }
    const StandRecord moved = stands_.takeAt(from);
    // Taking the stand out moves everything behind it one place forward, the target included.
    if (from < target) {
        --target;
    }
    if (after) {
        ++target;
    }
    // An index equal to the size is allowed and appends, which is how a stand lands after the last
    // one.
    target = std::clamp(target, 0, int(stands_.size()));
    stands_.insert(target, moved);
    log_action(QStringLiteral("Moved stand %1 %2 stand %3")
                   .arg(dragged_id)
                   .arg(after ? QStringLiteral("after") : QStringLiteral("before"))
                   .arg(target_id));
    rebuild_stands_layout();
    sync_all_preset_cards_to_stand_order();
}

void PresidentialsDialog::swap_stand_with_neighbor(int stand_id, int direction) {
    // Neighbours in the display order: hidden stands in between don't count.
    const QList<int> shown = get_display_stand_order_ids();
    const int at = shown.indexOf(stand_id);
    // Only the sign of direction counts: below zero is the left neighbour, and anything else is
    // the right one.
    const int other_at = at + (direction < 0 ? -1 : 1);
    // An unknown stand gives at = -1, and a step to the right would then give 0, a valid place, so
    // at is checked separately.
    if (at < 0 || other_at < 0 || other_at >= shown.size()) {
        return;
    }
    const int other = shown.at(other_at);
    int i = -1;
    int j = -1;
    for (int k = 0; k < stands_.size(); ++k) {
        if (stands_.at(k).stand_id == stand_id) {
            i = k;
        } else if (stands_.at(k).stand_id == other) {
            j = k;
        }
    }
    if (i < 0 || j < 0) {
        return;
    }
    // Hidden stands keep their places: with 1, 5, 2 and stand 5 hidden, swapping 1 to the right
    // gives 2, 5, 1.
    stands_.swapItemsAt(i, j);
    log_action(QStringLiteral("Swapped stand %1 with stand %2").arg(stand_id).arg(other));
    rebuild_stands_layout();
    sync_all_preset_cards_to_stand_order();
}

bool PresidentialsDialog::is_control(QWidget* w, QWidget* frame) const {
    // Climbs from the widget towards the frame, so a child inside a control counts as that
    // control. The frame itself is not tested, and a null widget gives false.
    for (QWidget* p = w; p && p != frame; p = p->parentWidget()) {
        if (qobject_cast<QAbstractSlider*>(p) || qobject_cast<QAbstractButton*>(p) ||
            qobject_cast<QLineEdit*>(p) || qobject_cast<QComboBox*>(p) ||
            qobject_cast<QTextEdit*>(p) || qobject_cast<QPlainTextEdit*>(p) ||
            qobject_cast<QAbstractSpinBox*>(p)) {
            return true;
        }
    }
    return false;
}

// ---- what the column's controls do ----

void PresidentialsDialog::on_slider_changed(int stand_id, int value) {
    const StandRecord* s = stand(stand_id);
    if (!s) {
        return;
    }
    // The field is updated before the suppress check, so heights set by a marker or preset show up
    // in it as well.
    if (s->value_field) {
        s->value_field->setText(QString::number(value));
    }
    // The code that moved the slider makes its own requests, and going on here would add a second
    // one for the same stand.
    if (pipeline_->suppress_device_sends) {
        return;
    }
    // While the handle is held, the request is tagged slider_drag and its last argument is false;
    // letting go then ends in on_slider_released. Keyboard and page steps come with the handle up,
    // so they are tagged slider and pass true.
    const bool dragging = s->slider && s->slider->isSliderDown();
    pipeline_->request_manual_target(
        stand_id, value, dragging ? QStringLiteral("slider_drag") : QStringLiteral("slider"),
        !dragging);
    log_action(QStringLiteral("Prez SLIDER changed stand=%1 height_in=%2 (timer reset ONLY for "
                              "this stand)")
                   .arg(stand_id)
                   .arg(value));
}

void PresidentialsDialog::on_slider_released(int stand_id) {
    pipeline_->on_settled(stand_id);
}

void PresidentialsDialog::on_value_edited(int stand_id) {
    const StandRecord* s = stand(stand_id);
    if (!s || !s->value_field || !s->slider) {
        return;
    }
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const auto m = digits.match(s->value_field->text());
    // Text without a digit sends nothing and leaves the slider where it is.
    if (!m.hasMatch()) {
        return;
    }
    // Takes the first run of digits. Cutting it to six keeps toInt from overflowing, and the clamp
    // does the rest: "1234567" becomes 123456 and then 24.
    const int v =
        std::clamp(m.captured(0).left(6).toInt(), s->slider->minimum(), s->slider->maximum());
    {
        // Without the block, on_slider_changed would also run and request the same height under
        // the tag "slider".
        const QSignalBlocker block(s->slider);
        s->slider->setValue(v);
    }
    // Puts the field into plain form, so "007" reads 7 and a clamped value shows what was really
    // requested.
    s->value_field->setText(QString::number(v));
    pipeline_->request_manual_target(stand_id, v, QStringLiteral("manual"), true);
    s->value_field->clearFocus();
}

void PresidentialsDialog::on_nudge(int stand_id, int delta) {
    const StandRecord* s = stand(stand_id);
    if (!s || !s->slider) {
        return;
    }
    const int v =
        std::clamp(s->slider->value() + delta, s->slider->minimum(), s->slider->maximum());
    // At the end of the range the clamp gives back the current height, for example 24 + 1 becomes
    // 24, so no request is made.
    if (v == s->slider->value()) {
        return;
    }
    {
        const QSignalBlocker block(s->slider);
        s->slider->setValue(v);
    }
    // The blocked slider signal would normally fill the field, so it is done here.
    if (s->value_field) {
        s->value_field->setText(QString::number(v));
    }
    pipeline_->request_manual_target(stand_id, v, QStringLiteral("nudge"), true);
}

void PresidentialsDialog::on_stand_name_changed(int stand_id, const QString& text) {
    if (const StandRecord* s = stand(stand_id); s && s->frame) {
        // The field already holds the new text at this point. Asking by id instead of using the
        // text gives the default name when the field has been cleared.
        s->frame->setToolTip(get_stand_name_by_id(stand_id));
    }
    names_->set_stand_name(stand_id, text);
    // Runs for each change of the text, so the cards and marker tooltips follow the name while it
    // is typed.
    sync_all_preset_cards_to_stand_order();
    if (markers_) {
        markers_->refresh_marker_tooltips();
    }
}

void PresidentialsDialog::apply_send_look(bool checked) {
    if (checked) {
        send_button_->setText(QStringLiteral("Sending commands to stands"));
        send_button_->setStyleSheet(QStringLiteral("color: #00AA00;"));
        // Matches the green just set, so the first timer tick turns the colour off and the blink
        // is visible.
        send_blink_on_ = true;
        send_blink_timer_->start();
    } else {
        send_button_->setText(QStringLiteral("Send commands to stands"));
        send_button_->setStyleSheet(QString());
        send_blink_timer_->stop();
    }
    // Covers hidden columns too, so a stand shown later already has the right look.
    for (const StandRecord& s : qAsConst(stands_)) {
        if (s.value_field) {
            s.value_field->setStyleSheet(checked ? QString() : VALUE_FIELD_OFF_STYLE);
        }
    }
}

void PresidentialsDialog::on_send_blink() {
    // The button's own state decides: a tick that finds it unchecked stops the timer and leaves
    // the style alone.
    if (!send_button_->isChecked()) {
        send_blink_timer_->stop();
        return;
    }
    send_blink_on_ = !send_blink_on_;
    send_button_->setStyleSheet(send_blink_on_ ? QStringLiteral("color: #00AA00;") : QString());
}

} // namespace qv
