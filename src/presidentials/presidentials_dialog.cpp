// The stands panel's window: build, geometry rules, the finding overlay and
// the window's events.
#include "presidentials/presidentials_dialog.h"

#include "ui/window_placement.h"

#include "app/log.h"
#include "presidentials/preset_card_widget.h"
#include "presidentials/presidential_marker_manager.h"
#include "presidentials/stand_connection.h"
#include "presidentials/stand_container.h"
#include "presidentials/stand_detection_state.h"
#include "presidentials/stand_move_pipeline.h"
#include "presidentials/stand_names.h"
#include "presidentials/zivadirivav_controller.h"
#include "presidentials/zivadirivav_status_label.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Builds the panel's widgets, ties them to a connection object and a move pipeline, and keeps the
// window sized to the stands in its row. The constructor creates both helpers and their hooks
// first, then the widgets, then the signal wiring, and leaves the remaining work to
// after_first_turn, which runs once the event loop is turning. From there the connection's signals
// drive the panel: a new id list rebuilds the row, and a width request leads to a fixed window
// width. Repeated requests are merged by queued flags, and applying_geometry_ marks resizes made
// by the code so that they do not count as the user's.
constexpr int MIN_INITIAL_HEIGHT = 520;
constexpr int BUTTON_HEIGHT = 40;
constexpr int REFRESH_BUTTON_HEIGHT = 22;

} // namespace

PresidentialsDialog::PresidentialsDialog(PresidentialsContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(std::move(context)), controller_(context_.controller),
      markers_(context_.markers) {
    setObjectName(QStringLiteral("presidentials_dialog"));
    setWindowTitle(QStringLiteral("Presidentials - Beta - Not for Live"));
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    build_fonts();

    connection_ = new StandConnection(controller_, this);
    pipeline_ = new StandMovePipeline(controller_, this);
    auto logger = [this](const QString& t) { log_action(t); };
    connection_->action_logger = logger;
    pipeline_->action_logger = logger;
    // The connection and the pipeline do not hold each other; these hooks let each ask for live
    // state through the panel. They are set before update_prez_status_ui and start run, so the
    // first status pass already has them.
    connection_->panel_visible = [this] { return isVisible(); };
    connection_->moves_hold_detection = [this] { return pipeline_->holds_detection(); };
    connection_->sending_checked = [this] { return pipeline_->sending_enabled; };
    pipeline_->shown_stand_ids = [this] { return get_ui_stand_ids(); };
    if (controller_) {
        // The provider captures nothing, so the controller can call it without reaching into this
        // panel. The destructor replaces it when the panel goes.
        controller_->set_probe_count_provider(
            [] { return StandDetectionState::MAX_VISIBLE_STANDS; });
    }

    names_ = new StandNamesStore(this);
    build_window();
    build_stand_sections();
    // The signals are connected before update_prez_status_ui, so that what it emits already
    // reaches the label and the row.
    wire_connection();
    // The stand row starts with what the detection shows before any scan.
    connection_->update_prez_status_ui();
    // Called directly because the shown_ids_changed handler rebuilds only on a list that differs
    // from shown_ids_, which starts empty. An empty first result would otherwise leave the row
    // unbuilt.
    rebuild_stands_layout();

    // Initial width, once.
    const int columns = std::max(2, int(connection_->get_detected_stand_ids().size()));
    int width = width_for_columns(columns);
    if (width < 200) {
        width = 420;
    }
    resize(width, height());
    // Tells apply_initial_geometry to keep this width and settle just the height.
    initial_width_applied_ = true;

    // A zero timer fires after the constructor has returned and control is back in the event loop.
    // With the panel as its context object, the call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, &PresidentialsDialog::after_first_turn);

    // Slots run in connection order, so the button's look changes before the switch takes effect.
    // Both are also called by hand below, because an unchecked button emits no toggled signal for
    // its starting state.
    connect(send_button_, &QPushButton::toggled, this, &PresidentialsDialog::apply_send_look);
    connect(send_button_, &QPushButton::toggled, this, &PresidentialsDialog::on_enable_toggled);
    apply_send_look(false);
    on_enable_toggled(false);
}

PresidentialsDialog::~PresidentialsDialog() {
    // Both pointers are QPointers, so a manager or controller destroyed before the panel reads as
    // null here and is skipped.
    if (markers_) {
        markers_->stand_display_name = nullptr;
    }
    if (controller_) {
        controller_->set_probe_count_provider([] { return 4; });
    }
}

void PresidentialsDialog::log_action(const QString& text) const {
    if (context_.action_logger) {
        context_.action_logger(text);
    } else {
        log(text);
    }
}

int PresidentialsDialog::max_visible_stands() const {
    return StandDetectionState::MAX_VISIBLE_STANDS;
}

void PresidentialsDialog::build_fonts() {
    base_font_ = context_.base_font.value_or(QApplication::font());
    small_font_ = base_font_;
    // A font has its size in points or in pixels, and Qt reports -1 for the unit not in use, so
    // each is tested before scaling by 0.7. A 10 point font gives 7 points; a 16 pixel font gives
    // 11.2, rounded to 11. The lower limit of 1 keeps the size valid, since Qt rejects sizes of
    // zero or less.
    if (base_font_.pointSizeF() > 0) {
        small_font_.setPointSizeF(std::max(1.0, base_font_.pointSizeF() * 0.7));
    } else if (base_font_.pixelSize() > 0) {
        small_font_.setPixelSize(std::max(1, int(std::nearbyint(base_font_.pixelSize() * 0.7))));
    } else {
        small_font_.setPointSize(8);
    }
}

void PresidentialsDialog::build_window() {
    main_layout_ = new QVBoxLayout(this);
    main_layout_->setContentsMargins(6, 4, 6, 4);
    main_layout_->setSpacing(3);

    auto* top_bar = new QWidget(this);
    auto* top = new QHBoxLayout(top_bar);
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch(1);
    refresh_button_ = new QPushButton(QStringLiteral("Refresh Stands"), top_bar);
    refresh_button_->setFont(small_font_);
    refresh_button_->setFixedHeight(REFRESH_BUTTON_HEIGHT);
    status_label_ = new ZivaDirivavStatusLabel(QStringLiteral("Stands: 0"), top_bar);
    status_label_->setFont(small_font_);
    top->addWidget(refresh_button_);
    top->addWidget(status_label_);
    top_bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    main_layout_->addWidget(top_bar);

    stand_area_ = new QScrollArea(this);
    // Both scroll bars stay off because the window is fitted to the row instead:
    // fit_stand_area_height pins the height and enforce_presidentials_width_rules the width. A
    // column added without those steps could be cut off with no way to scroll to it.
    stand_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stand_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stand_area_->setWidgetResizable(true);
    stand_row_widget_ = new QWidget();
    stand_row_ = new QHBoxLayout(stand_row_widget_);
    stand_row_->setContentsMargins(0, 0, 0, 0);
    stand_row_->setSpacing(STAND_SPACING_PX);
    stand_area_->setWidget(stand_row_widget_);
    stand_area_->viewport()->installEventFilter(this);
    main_layout_->addWidget(stand_area_);

    // The label is a child of the viewport and belongs to no layout, so place_overlay has to
    // position it by hand. The event filter on the viewport repeats that when the size changes,
    // and mouse events pass through the label to the columns beneath.
    finding_overlay_ = new QLabel(QStringLiteral("Searching for stands…"), stand_area_->viewport());
    finding_overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    finding_overlay_->setStyleSheet(QStringLiteral(
        "QLabel { color: rgba(0,0,0,170); background: rgba(255,255,255,150); "
        "border: 1px solid rgba(0,0,0,90); border-radius: 10px; padding: 10px 18px; }"));
    finding_overlay_->hide();

    presets_container_ = new QWidget(this);
    auto* presets = new QVBoxLayout(presets_container_);
    presets->setContentsMargins(0, 0, 0, 0);
    presets->setSpacing(3);
    presets->setAlignment(Qt::AlignTop);
    make_preset_button_ = new QPushButton(QStringLiteral("Make Preset"), presets_container_);
    send_button_ = new QPushButton(QStringLiteral("Send commands to stands"), presets_container_);
    send_button_->setCheckable(true);
    lower_all_button_ = new QPushButton(QStringLiteral("Lower All Stands"), presets_container_);
    for (QPushButton* b : {refresh_button_, make_preset_button_, send_button_, lower_all_button_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    for (QPushButton* b : {make_preset_button_, send_button_, lower_all_button_}) {
        b->setFont(small_font_);
        b->setFixedHeight(BUTTON_HEIGHT);
        presets->addWidget(b);
    }
    preset_list_ = new QListWidget(presets_container_);
    preset_list_->setObjectName(QStringLiteral("preset_list"));
    preset_list_->setDragDropMode(QAbstractItemView::InternalMove);
    preset_list_->setDefaultDropAction(Qt::MoveAction);
    preset_list_->setSelectionMode(QAbstractItemView::SingleSelection);
    preset_list_->setFrameShape(QFrame::NoFrame);
    preset_list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preset_list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    preset_list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    preset_list_->setSpacing(2);
    preset_list_->hide();
    // Scrolling moves the cards without resizing the window, so no window event would refresh the
    // layout report.
    connect(preset_list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PresidentialsDialog::queue_layout_report);
    presets->addWidget(preset_list_, 1);
    main_layout_->addWidget(presets_container_, 1);

    connect(refresh_button_, &QPushButton::clicked, this, [this] {
        log_action(QStringLiteral("Clicked 'Refresh Stands' button"));
        connection_->on_refresh_stands_clicked();
    });
    connect(status_label_, &ZivaDirivavStatusLabel::clicked, connection_,
            &StandConnection::on_status_clicked);
    connect(make_preset_button_, &QPushButton::clicked, this,
            &PresidentialsDialog::on_make_preset_clicked);
    connect(lower_all_button_, &QPushButton::clicked, this,
            &PresidentialsDialog::on_lower_all_stands_clicked);
    // rowsMoved arrives while the view is still handling the drop. Waiting one event loop turn
    // lets the list finish the move before its rows are read or changed.
    connect(preset_list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this] { QTimer::singleShot(0, this, &PresidentialsDialog::on_preset_rows_moved); });
    connect(preset_list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list loses its current item, for example when it is emptied, so
        // there may be no item to read a preset id from.
        QListWidgetItem* item = row >= 0 ? preset_list_->item(row) : nullptr;
        if (item) {
            set_active_preset(item->data(Qt::UserRole).toString(), QStringLiteral("user"));
        }
    });

    send_blink_timer_ = new QTimer(this);
    send_blink_timer_->setInterval(1000);
    connect(send_blink_timer_, &QTimer::timeout, this, &PresidentialsDialog::on_send_blink);
}

void PresidentialsDialog::wire_connection() {
    // With the adapter gone no command reaches a stand: the switch says so,
    // and a returning adapter does not start moving stands by itself.
    connect(connection_, &StandConnection::adapter_lost, this, [this](const QString& adapter) {
        // Unchecking emits toggled, so apply_send_look and on_enable_toggled run just as they do
        // for a click. The test keeps the log line for the case where sending was really on.
        if (send_button_->isChecked()) {
            send_button_->setChecked(false);
            log_action(
                QStringLiteral("Presidentials: adapter gone (%1) -> sending off").arg(adapter));
        }
    });
    connect(connection_, &StandConnection::status_changed, this,
            [this](const QString& text, const QString& color) {
                status_label_->setText(text);
                status_label_->setStyleSheet(QStringLiteral("color: %1;").arg(color));
            });
    connect(connection_, &StandConnection::shown_ids_changed, this, [this](const QList<int>& ids) {
        // An unchanged list must not rebuild the row, since that would redo the columns for
        // nothing.
        if (ids != shown_ids_) {
            shown_ids_ = ids;
            rebuild_stands_layout();
            sync_all_preset_cards_to_stand_order();
        }
    });
    connect(connection_, &StandConnection::overlay_changed, this,
            &PresidentialsDialog::update_overlay);
    connect(connection_, &StandConnection::width_check_wanted, this,
            &PresidentialsDialog::queue_width_check);
    if (markers_) {
        // The callback is stored in the marker manager, which may outlive the panel. Once the
        // panel is gone the guarded pointer is null and the default name is used, so stand 2 reads
        // "Stand B".
        QPointer<PresidentialsDialog> self(this);
        markers_->stand_display_name = [self](int id) {
            return self ? self->get_stand_display_name(id) : stand_id_to_default_name(id);
        };
    }
}

void PresidentialsDialog::after_first_turn() {
    // The order matters: the slider heights feed the columns' size hints, fit_stand_area_height
    // reads those hints, and the window height builds on the result. The connection starts after
    // the geometry is settled, and the preset cards are loaded last.
    fix_slider_heights();
    fit_stand_area_height();
    apply_initial_geometry();
    enforce_presidentials_width_rules();
    connection_->start();
    refresh_presets_from_manager();
}

QList<int> PresidentialsDialog::get_ui_stand_ids() const {
    return connection_ ? connection_->get_ui_stand_ids() : QList<int>();
}

void PresidentialsDialog::handle_app_active() {
    connection_->handle_app_active();
}

// ---- geometry ----

int PresidentialsDialog::width_for_columns(int columns) const {
    // There is one gap fewer than there are columns. With side margins of 6 each, 2 columns need 2
    // * 125 + 8 + 12 + 24 = 294 pixels plus the frame on both sides; each further column adds 133.
    int left = 0;
    int right = 0;
    main_layout_->getContentsMargins(&left, nullptr, &right, nullptr);
    return columns * HAPPY_STAND_WIDTH_PX + STAND_SPACING_PX * (columns - 1) + left + right +
           2 * stand_area_->frameWidth() + EXTRA_WIDTH_PX;
}

void PresidentialsDialog::fix_slider_heights() {
    const int refresh_h = refresh_button_->height() > 0 && refresh_button_->isVisible()
                              ? refresh_button_->height()
                              : refresh_button_->sizeHint().height();
    // While the refresh button is visible its fixed height of 22 is below 80, so the sliders get
    // BASE_SLIDER_HEIGHT. A button of 80 pixels or more would pass its own height on to them.
    const int h = refresh_h >= 80 ? refresh_h : BASE_SLIDER_HEIGHT;
    for (const StandRecord& s : qAsConst(stands_)) {
        if (s.slider) {
            s.slider->setFixedHeight(h);
        }
    }
}

void PresidentialsDialog::fit_stand_area_height() {
    int tallest = 0;
    for (int i = 0; i < stand_row_->count(); ++i) {
        // Layout items without a widget, such as stretches, give null and do not count. Columns of
        // 230 and 244 with a frame of 1 give 246; an empty row leaves just the frame.
        if (QWidget* w = stand_row_->itemAt(i)->widget()) {
            tallest = std::max(tallest, w->sizeHint().height());
        }
    }
    const int h = tallest + 2 * stand_area_->frameWidth();
    stand_area_->setMinimumHeight(h);
    stand_area_->setMaximumHeight(h);
    // The viewport takes its new size when the layout is next applied, so centring the overlay
    // right away would use the old one.
    QTimer::singleShot(0, this, [this] {
        if (finding_overlay_->isVisible()) {
            place_overlay();
        }
    });
}

void PresidentialsDialog::apply_initial_geometry() {
    if (initial_geometry_done_) {
        return;
    }
    // Set before the user-resize test, so a panel the user has already resized is left alone for
    // good, not just on this call.
    initial_geometry_done_ = true;
    if (resized_by_user_) {
        return;
    }
    const int columns = std::max(2, StandDetectionState::STARTUP_ASSUMED_STANDS);
    const int width = width_for_columns(columns);
    setMinimumWidth(width);
    applying_geometry_ = true;
    resize(initial_width_applied_ ? this->width() : width, std::max(height(), MIN_INITIAL_HEIGHT));
    applying_geometry_ = false;
}

void PresidentialsDialog::queue_width_check() {
    if (width_check_queued_) {
        return;
    }
    width_check_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work starts, so a request raised during the check queues another one.
        // Several requests within one turn lead to a single check. The other queue functions
        // follow the same pattern.
        width_check_queued_ = false;
        enforce_presidentials_width_rules();
    });
}

void PresidentialsDialog::queue_keep_on_screen() {
    if (keep_on_screen_queued_) {
        return;
    }
    keep_on_screen_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        keep_on_screen_queued_ = false;
        keep_on_screen();
    });
}

void PresidentialsDialog::keep_on_screen() {
    applying_geometry_ = true;
    keep_window_inside(this);
    applying_geometry_ = false;
}

void PresidentialsDialog::queue_layout_report() {
    if (layout_report_queued_) {
        return;
    }
    layout_report_queued_ = true;
    // Late enough for the row and the list to have their geometry.
    QTimer::singleShot(50, this, [this] {
        layout_report_queued_ = false;
        report_layout();
    });
}

void PresidentialsDialog::report_layout() {
    if (!isVisible()) {
        return;
    }
    QStringList parts;
    // Where the window itself is on the screen, so whoever drives the panel
    // from outside can tell when the window manager has put it there.
    const QRect g = geometry();
    parts << QStringLiteral("window=%1,%2,%3,%4")
                 .arg(g.x())
                 .arg(g.y())
                 .arg(g.width())
                 .arg(g.height());
    // Centres are in the panel's own coordinates, while the window entry above is in screen
    // coordinates. mapTo needs the panel to be an ancestor of the widget passed in.
    auto centre = [this](const QString& name, QWidget* w) {
        const QPoint c = w->mapTo(this, w->rect().center());
        return QStringLiteral("%1=%2,%3").arg(name).arg(c.x()).arg(c.y());
    };
    parts << centre(QStringLiteral("refresh"), refresh_button_)
          << centre(QStringLiteral("status"), status_label_)
          << centre(QStringLiteral("make_preset"), make_preset_button_)
          << centre(QStringLiteral("send"), send_button_)
          << centre(QStringLiteral("lower_all"), lower_all_button_);
    for (int id : get_display_stand_order_ids()) {
        const StandRecord* s = stand(id);
        if (!s || !s->slider || !s->frame) {
            continue;
        }
        const QRect r(s->slider->mapTo(this, QPoint()), s->slider->size());
        parts << QStringLiteral("slider%1=%2,%3,%4,%5")
                     .arg(id)
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height());
        parts << centre(QStringLiteral("stand%1").arg(id), s->frame);
    }
    const QList<PresetCardWidget*> cards = preset_cards();
    const QRect list_area(preset_list_->viewport()->mapTo(this, QPoint()),
                          preset_list_->viewport()->size());
    for (int i = 0; i < cards.size(); ++i) {
        const QWidget* mark = cards.at(i)->mark_button();
        // A card is reported only if its mark button lies wholly inside the visible part of the
        // list, so a position outside the list area is not given out. The numbers follow the row,
        // not the count reported: with the first card scrolled away the entries begin at card2.
        if (!cards.at(i)->isVisible() ||
            !list_area.contains(QRect(mark->mapTo(this, QPoint()), mark->size()))) {
            continue;
        }
        const QRect card(cards.at(i)->mapTo(this, QPoint()), cards.at(i)->size());
        parts << QStringLiteral("cardrect%1=%2,%3,%4,%5")
                     .arg(i + 1)
                     .arg(card.x())
                     .arg(card.y())
                     .arg(card.width())
                     .arg(card.height());
        parts << centre(QStringLiteral("card%1").arg(i + 1), cards.at(i)->name_field())
              << centre(QStringLiteral("mark%1").arg(i + 1), cards.at(i)->mark_button())
              << centre(QStringLiteral("delete%1").arg(i + 1), cards.at(i)->delete_button());
    }
    const QString report = parts.join(QLatin1Char(' '));
    // An unchanged report is not logged again, however often the events ask for one.
    if (report != last_layout_report_) {
        last_layout_report_ = report;
        log(QStringLiteral("[UI] Presidentials layout %1").arg(report));
    }
}

void PresidentialsDialog::enforce_presidentials_width_rules() {
    const int n = int(get_ui_stand_ids().size());
    // Zero, one and two stands share the two-column width. Five stands give 5 * 125 + 4 * 8 + 36 =
    // 693 pixels plus the frame.
    const int width = width_for_columns(n <= 2 ? 2 : n);
    // Set before the limits change, because changing a minimum or maximum can itself resize the
    // window. Equal limits then fix the width, leaving the user only the height to drag.
    applying_geometry_ = true;
    setMinimumWidth(width);
    setMaximumWidth(width);
    if (this->width() != width) {
        resize(width, height());
    }
    applying_geometry_ = false;
    keep_on_screen();
    const int in_row = stand_row_->count();
    for (int i = 0; i < in_row; ++i) {
        if (QWidget* w = stand_row_->itemAt(i)->widget()) {
            // A single column fills the space of two, 2 * 125 + 8 = 258 pixels, to match the
            // minimum window width.
            if (in_row == 1) {
                w->setMinimumWidth(2 * HAPPY_STAND_WIDTH_PX + STAND_SPACING_PX);
                w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
            } else {
                w->setMinimumWidth(HAPPY_STAND_WIDTH_PX);
            }
        }
    }
    queue_layout_report();
}

void PresidentialsDialog::fit_preset_list_height() {
    const int rows = preset_list_->count();
    // With no cards the list is hidden and its limits are released, so adjustSize can shrink the
    // window to what remains.
    if (rows == 0) {
        preset_list_->setMinimumHeight(0);
        preset_list_->setMaximumHeight(QWIDGETSIZE_MAX);
        preset_list_->hide();
        adjustSize();
        return;
    }
    int total = 0;
    for (int i = 0; i < rows; ++i) {
        total += preset_list_->item(i)->sizeHint().height();
    }
    // The list spacing of 2 lies on both sides of an item, hence 4 per gap. Three cards of 70 need
    // 218 pixels; five need 366 and are held to 260, and the rest scrolls.
    total += 4 * (rows - 1);
    int list_min = std::min(total, 260);
    preset_list_->setMaximumHeight(QWIDGETSIZE_MAX);
    preset_list_->show();
    if (const QRect avail = available_area_for(this); avail.isValid()) {
        // Client height: with the frame, the panel stays on its screen.
        const QMargins frame = window_frame_margins(this);
        // With 1000 pixels available and frame edges of 30 and 8, the limits are 900 and 962, so
        // 900 applies. A thick frame on a low screen makes the second limit the smaller one.
        const int cap =
            std::min(int(avail.height() * 0.9), avail.height() - frame.top() - frame.bottom());
        // On a small (or highly scaled) screen the list gives up height
        // first, so the whole panel stays on the screen; one card's worth
        // (or what is left) always stays.
        preset_list_->setMinimumHeight(0);
        // The list's minimum was just set to 0 and the layout's cached sizes are dropped, so that
        // an earlier list height does not count towards the space the other widgets need.
        layout()->invalidate();
        const int rest =
            layout()->minimumSize().height() - preset_list_->minimumSizeHint().height();
        const int room = cap - rest;
        const int one_card = preset_list_->item(0)->sizeHint().height();
        // For a list wanting 260 with cards of 70 and a cap of 900: if the rest needs 700, the
        // room is 200 and the list gets 200. If the rest needs 880, the room is just 20 and one
        // card's 70 is kept.
        list_min = std::min(list_min, std::max(std::min(one_card, list_min), room));
        preset_list_->setMinimumHeight(std::max(0, list_min));
        const int wanted = std::max(height(), sizeHint().height());
        // The window grows to fit but is not shrunk when cards go, unless it is taller than the
        // cap. This leaves a height chosen by the user in place.
        if (wanted > height()) {
            applying_geometry_ = true;
            resize(width(), std::min(wanted, cap));
            applying_geometry_ = false;
        } else if (height() > cap) {
            applying_geometry_ = true;
            resize(width(), cap);
            applying_geometry_ = false;
        }
    }
    keep_on_screen();
    queue_layout_report();
}

// ---- overlay ----

void PresidentialsDialog::update_overlay(bool shown) {
    finding_overlay_->setVisible(shown);
    if (shown) {
        place_overlay();
    }
}

void PresidentialsDialog::place_overlay() {
    finding_overlay_->adjustSize();
    const QSize vp = stand_area_->viewport()->size();
    const QSize sz = finding_overlay_->size();
    // If the label is larger than the viewport the offset would be negative; zero keeps its top
    // left corner in view. A label 200 wide in a viewport of 300 starts at 50.
    finding_overlay_->move(std::max(0, (vp.width() - sz.width()) / 2),
                           std::max(0, (vp.height() - sz.height()) / 2));
    finding_overlay_->raise();
}

// ---- window events ----

void PresidentialsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    log(QStringLiteral("[PREZ] showEvent visible=1"));
    // The detection tick follows visibility: it starts here and hideEvent stops it.
    connection_->start_detection_tick();
    queue_layout_report();
    // Once the window manager has framed it.
    QTimer::singleShot(100, this, &PresidentialsDialog::keep_on_screen);
}

void PresidentialsDialog::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    connection_->stop_detection_tick();
    log(QStringLiteral("[PREZ] hideEvent visible=0"));
}

void PresidentialsDialog::closeEvent(QCloseEvent* event) {
    // A closed panel sends nothing more; the next opening builds a new one.
    connection_->stop();
    pipeline_->stop();
    names_->flush();
    QWidget::closeEvent(event);
    // Emitted last, because a directly connected owner reacts at once and must find the helpers
    // stopped and the names flushed.
    Q_EMIT closed();
}

void PresidentialsDialog::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    queue_layout_report();
}

void PresidentialsDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Spontaneous events come from the window system, such as a drag of the window's edge; resizes
    // made by code are not spontaneous. The flag makes apply_initial_geometry keep the user's
    // size.
    if (event->spontaneous() && !applying_geometry_ && isVisible()) {
        resized_by_user_ = true;
    }
    if (!event->spontaneous() && event->size().height() > event->oldSize().height()) {
        // The layout grows the panel with its content (a preset, a stand):
        // it must not grow past the screen or over the scroll controls.
        queue_keep_on_screen();
    }
    queue_layout_report();
}

bool PresidentialsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == stand_area_->viewport()) {
        if (event->type() == QEvent::Resize && finding_overlay_->isVisible()) {
            place_overlay();
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* frame = qobject_cast<StandContainer*>(watched);
    if (!frame) {
        return QWidget::eventFilter(watched, event);
    }
    // The horizontal swap gesture on a column's empty area.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton) {
            break;
        }
        QWidget* under = frame->childAt(me->pos());
        // A press on a slider, field or button belongs to that control. Clearing the gesture here
        // also drops one left over from an earlier press.
        if (is_control(under, frame)) {
            drag_frame_.clear();
            drag_stand_id_ = 0;
            break;
        }
        drag_frame_ = frame;
        drag_stand_id_ = frame->stand_id();
        // Screen coordinates are used because a swap moves the column under the pointer, which
        // would make positions relative to the column jump.
        drag_start_x_ = me->globalPos().x();
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!(me->buttons() & Qt::LeftButton) || drag_frame_ != frame || drag_stand_id_ <= 0) {
            break;
        }
        const int dx = me->globalPos().x() - drag_start_x_;
        if (std::abs(dx) >= PANEL_SWAP_THRESHOLD_PX) {
            // The origin moves to the pointer after each swap, so one long drag can cross several
            // columns. Starting at 100, reaching 145 swaps to the right; the next swap then needs
            // 185, or 105 to go back.
            drag_start_x_ = me->globalPos().x();
            swap_stand_with_neighbor(drag_stand_id_, dx < 0 ? -1 : 1);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        drag_frame_.clear();
        drag_stand_id_ = 0;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
