#include "main_window/teleprompter_app.h"

#include "app/app_info.h"
#include "app/log.h"
#include "app/settings.h"
#include "bookmarks/bookmark_wiring.h"
#include "diagnostics/crash_reporter.h"
#include "diagnostics/diagnostics_event_filter.h"
#include "diagnostics/diagnostics_manager.h"
#include "diagnostics/support_dialog.h"
#include "diagnostics/telemetry.h"
#include "documents/document_commands.h"
#include "editor/color_preview.h"
#include "editor/custom_text_edit.h"
#include "editor/formatting_commands.h"
#include "hotkeys/hotkey_manager.h"
#include "hotkeys/in_app_shortcuts.h"
#include "main_window/marker_wiring.h"
#include "main_window/menus.h"
#include "main_window/reachable_height.h"
#include "main_window/toolbar.h"
#include <QToolButton>
#include "main_window/window_placement.h"
#include "presidentials/presidential_marker_manager.h"
#include "presidentials/zivadirivav_controller.h"
#include "prompt/display_manager.h"
#include "prompt/mirror_window.h"
#include "main_window/sample_script.h"
#include "main_window/startup_geometry.h"
#include "prompt/eyeline_geometry.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/custom_scrollbar.h"
#include "scroll/scroll_controls_dialog.h"
#include "scroll/scroll_controls_placement.h"
#include "scroll/scroll_manager.h"
#include "update/update_check.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

TeleprompterApp::TeleprompterApp() {
    // The fixed construction order. Each later subsystem slots in at its step.
    init_title_and_geometry();
    init_debug_events();
    create_diagnostics_and_stand_link();
    create_network_clients();
    init_shared_state();
    init_toolbar_metrics();
    create_editors();
    create_editor_row();
    create_marker_managers();
    create_toolbar_and_menus();
    create_central_widget();
    create_prompt_window();
    wire_prompt_views();
    create_mirror_window();
    create_scroll_engine_and_sync();
    create_prompt_update_timer();
    create_hotkeys();
    load_persisted_preferences();
    wire_editor_signals();
    watch_screens();
    install_shortcuts_and_filters();
    queue_initial_layout();
    mirror_editor_scrollbars();
    start_line_report();
    wire_link_and_shading();
    finish_editor_setup();
    load_sample_if_empty();
    finish_construction();
}

TeleprompterApp::~TeleprompterApp() {
    crash_reporter_.reset();
    // Top-level windows the main window owns without a Qt parent.
    for (PromptWindow* pw : prompt_windows) {
        pw->main_window = nullptr;
        delete pw;
    }
}

// 1
void TeleprompterApp::init_title_and_geometry() {
    setWindowTitle(document_window_title(QStringLiteral("Untitled")));
    quit_flag_ = false;
    QRect available;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        available = screen->availableGeometry();
    }
    startup_rect_ = startup_main_window_rect(available);
    if (startup_rect_.width() > 0 && startup_rect_.height() > 0) {
        // move() before the first show places the frame, title bar included,
        // at the corner; setGeometry() would put the client area there and
        // push the title bar above the screen.
        move(startup_rect_.topLeft());
        resize(startup_rect_.size());
    }
    setAttribute(Qt::WA_AlwaysShowToolTips, true);
}

// 2
void TeleprompterApp::init_debug_events() { log(QStringLiteral("[MAIN] TeleprompterApp construction starting")); }

// 3
void TeleprompterApp::create_diagnostics_and_stand_link() {
    diagnostics_manager = new ZevavavuzAzevDiagnosticsManager(this);
    diagnostics_manager->set_snapshot_provider([this] {
        DiagnosticsSnapshotState s;
        s.window_geometry = geometry();
        if (prompt_window) {
            s.prompt_geometry = prompt_window->geometry();
        }
        s.current_file = current_file_path.value_or(QString());
        s.prompt_on_external = prompt_on_external;
        return s;
    });
    zivadirivav_controller = new ZivaDirivavController(this);
    zivadirivav_controller->set_action_logger([this](const QString& t) { log_action(t); });
    // The stands panel raises the probe count once it exists.
    zivadirivav_controller->set_probe_count_provider([] { return 4; });
    QTimer::singleShot(0, zivadirivav_controller,
                       [c = zivadirivav_controller] { c->auto_connect(); });
}

// 4
void TeleprompterApp::create_network_clients() {
    telemetry = std::make_unique<Telemetry>(CURRENT_VERSION);
    crash_reporter_ = std::make_unique<UnhandledExceptionReporter>(
        diagnostics_manager, telemetry.get(), [this] {
            return UnhandledExceptionReporter::Editors{
                html_edit, prompt_window ? prompt_window->current_edit : nullptr};
        });
    crash_reporter_->install();
    auto settings = app_settings();
    connected_status_text =
        settings->value(QStringLiteral("connection/connected_to_target"), QString()).toString();
}

// 5
void TeleprompterApp::init_shared_state() {
    is_updating = false;
    is_connected = false;
    prompt_on_external = false;
    is_inverted = true;
    is_black_screen = false;
    current_zoom = 200;
    standard_font = QApplication::font();
}

// 6
void TeleprompterApp::init_toolbar_metrics() { Toolbar::compute_metrics(this); }

// 7
void TeleprompterApp::create_editors() {
    edit_window = new QTextEdit(this);
    edit_window->setObjectName(QStringLiteral("edit_window"));
    edit_window->hide();
    html_edit = new CustomTextEdit();
    html_edit->set_main_window(this);
    html_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    html_edit->setReadOnly(false);
    html_edit->setFocusPolicy(Qt::StrongFocus);
    html_edit->installEventFilter(this);
    html_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The title's [*] shows while the script has unsaved changes. Replacing
    // the whole text (clear, setHtml) resets the flag without
    // modificationChanged, so every text change looks at it too.
    connect(html_edit->document(), &QTextDocument::modificationChanged, this,
            &QWidget::setWindowModified);
    connect(html_edit, &QTextEdit::textChanged, this,
            [this] { setWindowModified(html_edit->document()->isModified()); });
}

// 8
void TeleprompterApp::create_editor_row() {
    custom_scrollbar = new CustomScrollBar(Qt::Vertical);
    custom_scrollbar->setObjectName(QStringLiteral("custom_scrollbar"));
    custom_scrollbar->setToolTip(QStringLiteral("Double click to sync edit to prompt"));
    prompt_scrollbar = new CustomScrollBar(Qt::Vertical);
    prompt_scrollbar->setObjectName(QStringLiteral("prompt_scrollbar"));
    prompt_scrollbar->setToolTip(QStringLiteral("Double click to sync prompt to edit"));

    auto* row = new QWidget();
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(0);
    row_layout->addWidget(html_edit, 1);
    row_layout->addWidget(custom_scrollbar);
    row_layout->addWidget(prompt_scrollbar);
    stacked_widget = new QStackedWidget();
    stacked_widget->addWidget(row);
}

// 9
void TeleprompterApp::create_marker_managers() {
    install_bookmarks(this);
    install_presidential_markers(this);
}

// 10
void TeleprompterApp::create_toolbar_and_menus() {
    toolbar_area = new QWidget();
    toolbar_area->setObjectName(QStringLiteral("toolbar_area"));

    google_doc_update_banner = new QFrame();
    google_doc_update_banner->setObjectName(QStringLiteral("google_doc_update_banner"));
    google_doc_update_banner->setStyleSheet(QStringLiteral(
        "QFrame#google_doc_update_banner { border: 1px solid #d97706; border-radius: 4px; "
        "background: #fff7ed; } QLabel { color: #7c2d12; border: none; } "
        "QPushButton { padding: 2px 10px; }"));
    auto* banner_layout = new QHBoxLayout(google_doc_update_banner);
    banner_layout->setContentsMargins(8, 4, 8, 4);
    banner_layout->setSpacing(8);
    google_doc_update_label =
        new QLabel(QStringLiteral("Script has changed. Pause scrolling to update the script."));
    google_doc_update_label->setWordWrap(true);
    google_doc_update_ok = new QPushButton(QStringLiteral("OK"));
    google_doc_update_ok->setFixedHeight(std::max(22, BUTTON_SIZE));
    connect(google_doc_update_ok, &QPushButton::clicked, google_doc_update_banner, &QWidget::hide);
    banner_layout->addWidget(google_doc_update_label, 1);
    banner_layout->addWidget(google_doc_update_ok);
    google_doc_update_banner->hide();

    document_commands = new DocumentCommands(this);
    formatting = new FormattingCommands(this);
    color_preview = new ColorPreview(this);
    toolbar = new Toolbar(this);
    toolbar->build();
    build_menus(this);
}

// 11
void TeleprompterApp::create_central_widget() {
    auto* central = new QWidget();
    central_layout_ = new QVBoxLayout(central);
    central_layout_->setContentsMargins(6, 6, 6, 6);
    central_layout_->addWidget(toolbar_area);
    central_layout_->addWidget(google_doc_update_banner);
    central_layout_->addWidget(stacked_widget, 1);
    setCentralWidget(central);
    new ReachableHeight(this);
}

// 12
void TeleprompterApp::create_prompt_window() {
    prompt_sync = new PromptSync(this);
    prompt_window = new PromptWindow(_app_title_prefix() + QStringLiteral(" Prompt"));
    prompt_windows = {prompt_window};
    if (const auto thirds = _compute_startup_thirds_rects(
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                             : QRect())) {
        prompt_window->setGeometry(thirds->value(QStringLiteral("prompt")));
    } else {
        prompt_window->resize(640, 360);
    }
    prompt_window->show();
    prompt_window->main_window = this;
    prompt_window->_connect_screen_changed();
    connect(prompt_window, &PromptWindow::resized, this, &TeleprompterApp::update_eyeline_on_resize);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { _on_app_state_changed(this, state); });
    // The panel is created later (step 15); the lambda reaches it when it exists.
    connect(prompt_window, &PromptWindow::geometryChanged, this, [this] {
        if (scroll_controls) {
            scroll_controls->update_scroll_controls_position(true);
        }
    });
}

// 13
void TeleprompterApp::wire_prompt_views() {
    for (NonScrollableTextEdit* view : {prompt_window->text_edit_a, prompt_window->text_edit_b}) {
        view->verticalScrollBar()->setToolTip(QStringLiteral("Double click to sync prompt to edit"));
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, view](int v) {
            if (view == prompt_window->current_edit) {
                update_prompt_scrollbar_value(v);
            }
        });
        connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this, view](int lo, int hi) {
                    if (view == prompt_window->current_edit) {
                        update_prompt_scrollbar_range(lo, hi);
                    }
                });
    }
}

// 14
void TeleprompterApp::create_mirror_window() {
    displays = new DisplayManager(this);
    displays->create_mirror_window();
    video_feed_window = displays->video_feed_window;
    displays->external_monitor_button = toolbar->external_monitor_button;
    displays->full_screen_button = toolbar->full_screen_button;
    connect(toolbar->external_monitor_button, &QAbstractButton::clicked, displays,
            [this] { displays->on_external_monitor_button_clicked(); });
    connect(toolbar->full_screen_button, &QAbstractButton::clicked, displays,
            [this] { displays->make_prompt_full_screen(); });
    // The panel and the shortcuts exist only later; the lambdas reach them then.
    connect(displays, &DisplayManager::scroll_controls_position_requested, this, [this](bool force) {
        if (scroll_controls) {
            scroll_controls->update_scroll_controls_position(force);
        }
    });
    connect(displays, &DisplayManager::scroll_controls_zorder_requested, this, [this] {
        if (scroll_controls) {
            scroll_controls->sync_scroll_controls_zorder();
        }
    });
    connect(displays, &DisplayManager::windows_to_front_requested, this,
            [this] { bring_windows_to_front(this); });
    connect(displays, &DisplayManager::prompt_shortcuts_reinstall_requested, this, [this] {
        if (in_app_shortcuts) {
            in_app_shortcuts->set_prompt_shortcuts();
        }
    });
}

// 15
void TeleprompterApp::create_scroll_engine_and_sync() {
    scroll_manager = new ScrollManager(prompt_windows, this);
    scroll_manager->set_connected(false);
    scroll_controls = new ScrollControlsPlacement(this);
}

// 16
void TeleprompterApp::create_prompt_update_timer() {
    prompt_update_timer = new QTimer(this);
    prompt_update_timer->setSingleShot(true);
    connect(prompt_update_timer, &QTimer::timeout, prompt_sync, &PromptSync::update_prompt_html);
}

// 17
void TeleprompterApp::create_hotkeys() {
    in_app_shortcuts = new InAppShortcuts(this);
    in_app_shortcuts->register_main_window_actions();
    hotkey_manager = in_app_shortcuts->hotkey_manager;
    toolbar->show_hotkeys(hotkey_manager);
}

// 18
void TeleprompterApp::load_persisted_preferences() {
    auto settings = app_settings();
    QSettings& s = *settings;
    scroll_speed_magnitude = s.value(QStringLiteral("scroll_speed_magnitude"), 5).toInt();
    prompt_left_margin = _load_persistent_setting(s, QStringLiteral("prompt_left_margin"), 0).toInt();
    prompt_right_margin = _load_persistent_setting(s, QStringLiteral("prompt_right_margin"), 0).toInt();
    prompt_flip_vertical =
        _load_persistent_setting(s, QStringLiteral("prompt_flip_vertical"), false).toBool();
    prompt_flip_horizontal =
        _load_persistent_setting(s, QStringLiteral("prompt_flip_horizontal"), false).toBool();
    eyeline_focus_enabled = _coerce_bool(s.value(QStringLiteral("eyeline/enabled"), true), true);
    int transparency = 0;
    if (!coerce_int(s.value(QStringLiteral("eyeline/transparency"), 0), &transparency)) {
        transparency = 0;
    }
    eyeline_rect_alpha = std::clamp(255 - transparency, 0, 255);
    eyeline_indicator_shape =
        _load_persistent_setting(s, QStringLiteral("eyeline/indicator_shape"), QStringLiteral("play_left"))
            .toString();
    eyeline_play_marker_scale =
        _load_persistent_setting(s, QStringLiteral("eyeline/play_marker_scale"), 100).toInt();
    global_hotkeys_enabled =
        _load_persistent_setting(s, QStringLiteral("shortcuts/global_hotkeys_enabled"), false).toBool();
    connected_status_text =
        _load_persistent_setting(s, QStringLiteral("connection/connected_to_target"), QString())
            .toString();

    const QRect r = eyeline_rect_from_percentages(prompt_window->size(), eyeline_center_x_percent,
                                                  eyeline_y_slider_value, eyeline_width_percent,
                                                  eyeline_height_percent);
    eyeline_rect_x = r.x();
    eyeline_rect_y = r.y();
    eyeline_rect_width = r.width();
    eyeline_rect_height = r.height();
    prompt_window->set_eyeline_focus(eyeline_focus_enabled, eyeline_rect_x, eyeline_rect_y,
                                     eyeline_rect_width, eyeline_rect_height, eyeline_rect_color,
                                     eyeline_rect_alpha);
    prompt_sync->ensure_left_margin_for_play_marker();
}

// 19
void TeleprompterApp::wire_editor_signals() {
    connect(html_edit, &QTextEdit::textChanged, prompt_sync, &PromptSync::text_changed_slot);
    connect(html_edit, &QTextEdit::textChanged, this, [this] {
        diagnostics_manager->record_prompt_state(
            html_edit, prompt_window ? prompt_window->current_edit : nullptr);
    });
    connect(html_edit, &QTextEdit::cursorPositionChanged, this,
            [this] { _last_html_edit_cursor_pos = html_edit->textCursor().position(); });
    connect(html_edit, &QTextEdit::cursorPositionChanged, formatting,
            &FormattingCommands::update_format_toolbar);
    connect(html_edit, &QTextEdit::selectionChanged, formatting,
            &FormattingCommands::update_format_toolbar);
    connect(html_edit, &QTextEdit::selectionChanged, formatting,
            &FormattingCommands::update_transform_actions);
    connect(html_edit, &QTextEdit::currentCharFormatChanged, formatting,
            [this](const QTextCharFormat&) { formatting->update_format_toolbar(); });
    connect(html_edit, &QTextEdit::selectionChanged, this,
            [this] { _cache_editor_selection(QStringLiteral("html_edit")); });
    connect(edit_window, &QTextEdit::textChanged, prompt_sync, &PromptSync::update_prompt_from_edit);
    connect(edit_window, &QTextEdit::selectionChanged, this,
            [this] { _cache_editor_selection(QStringLiteral("edit_window")); });
}

// 20
void TeleprompterApp::watch_screens() {
    monitor_poll_timer = new QTimer(this);
    monitor_poll_timer->setInterval(2000);
    displays->watch_screens();
    monitor_poll_timer->start();
}

// 21
void TeleprompterApp::install_shortcuts_and_filters() {
    in_app_shortcuts->set_prompt_shortcuts();
    qApp->installEventFilter(in_app_shortcuts);
    auto* input_recorder = new DiagnosticsEventFilter(
        diagnostics_manager, [this] { telemetry->record_keypress(); }, this);
    input_recorder->install();
}

// 22
void TeleprompterApp::queue_initial_layout() {
    QTimer::singleShot(0, displays, &DisplayManager::position_prompt_window);
    QTimer::singleShot(0, this, [this] { update_ui_visibility(); });
}

// 23
void TeleprompterApp::mirror_editor_scrollbars() {
    QScrollBar* inner = html_edit->verticalScrollBar();
    connect(inner, &QScrollBar::valueChanged, custom_scrollbar, &QScrollBar::setValue);
    connect(custom_scrollbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(inner, &QScrollBar::rangeChanged, custom_scrollbar, &QScrollBar::setRange);
    custom_scrollbar->setRange(inner->minimum(), inner->maximum());
    custom_scrollbar->setPageStep(inner->pageStep());
    connect(prompt_scrollbar, &QScrollBar::valueChanged, this,
            &TeleprompterApp::update_prompt_scroll_position);
    custom_scrollbar->set_double_click_callback([this] { prompt_sync->sync_edit_to_prompt(); });
    prompt_scrollbar->set_double_click_callback([this] { prompt_sync->sync_prompt_to_edit(); });
}

// 24
void TeleprompterApp::start_line_report() {
    line_number_timer = new QTimer(this);
    line_number_timer->setInterval(2000);
    connect(line_number_timer, &QTimer::timeout, this, &TeleprompterApp::print_top_line_numbers);
    line_number_timer->start();
    _last_html_edit_cursor_pos = html_edit->textCursor().position();
    log(QStringLiteral("Application initialized"));
}

// 25
void TeleprompterApp::wire_link_and_shading() {
    // Dragging the edit scrollbar's handle unlinks the editor from the prompt.
    connect(custom_scrollbar, &QScrollBar::sliderPressed, this, [this] {
        if (prompt_sync->linked) {
            prompt_sync->on_lock_toggled(false);
        }
    });
    connect(prompt_scrollbar, &QScrollBar::valueChanged, html_edit, &CustomTextEdit::update_shading);
    connect(prompt_window, &PromptWindow::resized, html_edit, &CustomTextEdit::update_shading);
}

// 26
void TeleprompterApp::finish_editor_setup() {
    page_background_color = html_edit->palette().color(QPalette::Base);
    wire_bookmarks(this);
    wire_presidential_markers(this);
    html_edit->setFocus();
}

// 27
void TeleprompterApp::load_sample_if_empty() {
    if (html_edit->toPlainText().trimmed().isEmpty()) {
        load_sample_script();
        try {
            prompt_sync->update_prompt_html();
        } catch (...) {
        }
    }
}

// 28
void TeleprompterApp::finish_construction() {
    log(QStringLiteral("[MAIN] TeleprompterApp construction finished"));
    QTimer::singleShot(0, scroll_controls, &ScrollControlsPlacement::ensure_scroll_controls_visible_default);
}

void TeleprompterApp::load_sample_script() {
    QFont base(QStringLiteral("Arial"));
    base.setPointSize(24);
    html_edit->document()->setDefaultFont(base);
    html_edit->setHtml(sample_script_html());
    html_edit->document()->setModified(false);
    prompt_update_timer->stop();
    formatting->show_font_size(24);
}

void TeleprompterApp::record_app_opened() {
    if (telemetry) {
        telemetry->track_app_opened();
    }
}

void TeleprompterApp::start_update_check() { trigger_update_check(); }

void TeleprompterApp::open_diagnostics_dialog() {
    const QString address =
        app_settings()->value(QStringLiteral("support/contact_address")).toString();
    auto* dialog = new SupportDownloadDialog(this, diagnostics_manager, address);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->adjustSize();
    place_dialog_non_overlapping(dialog);
    dialog->open();
}

void TeleprompterApp::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (diagnostics_manager) { // construction moves the window before it exists
        diagnostics_manager->record_window_state(QStringLiteral("move"), geometry());
    }
}

void TeleprompterApp::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (diagnostics_manager) {
        diagnostics_manager->record_window_state(QStringLiteral("resize"), geometry());
    }
}

void TeleprompterApp::request_quit() {
    quit_flag_ = true;
    close();
}

void TeleprompterApp::closeEvent(QCloseEvent* event) {
    if (!quit_flag_) {
        // The title bar's close button closes the document, not the program.
        document_commands->on_close_document();
        event->ignore();
        return;
    }
    quit_flag_ = false;
    run_close_sequence(event);
}

void TeleprompterApp::run_close_sequence(QCloseEvent* event) {
    switch (document_commands->ask_to_save(
        QStringLiteral("Do you want to save changes before closing?"))) {
    case DocumentCommands::SaveAnswer::SaveAbandoned:
        log_action(QStringLiteral("Cancelled close due to unsaved changes"));
        event->ignore();
        return;
    case DocumentCommands::SaveAnswer::Cancelled:
        log_action(QStringLiteral("Cancelled application close"));
        event->ignore();
        return;
    case DocumentCommands::SaveAnswer::Saved:
        log_action(QStringLiteral("Saved changes before closing"));
        break;
    case DocumentCommands::SaveAnswer::Discarded:
        log_action(QStringLiteral("Discarded changes before closing"));
        break;
    case DocumentCommands::SaveAnswer::NotModified:
        break;
    }

    // From here on every step is guarded: once the user agreed, the program quits.
    try {
        auto settings = app_settings();
        settings->setValue(QStringLiteral("prompt_left_margin"), prompt_left_margin);
        settings->setValue(QStringLiteral("prompt_right_margin"), prompt_right_margin);
        settings->sync();
    } catch (...) {
    }
    try {
        log_action(QStringLiteral("Application closing (closing all windows + quitting)"));
    } catch (...) {
    }
    try {
        if (telemetry) {
            telemetry->track_app_closed();
        }
    } catch (...) {
    }
    for (PromptWindow* pw : prompt_windows) {
        try {
            pw->close();
        } catch (...) {
        }
    }
    try {
        if (video_feed_window) {
            video_feed_window->close();
        }
        if (scroll_controls_dialog) {
            scroll_controls_dialog->close();
        }
    } catch (...) {
    }
    event->accept();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TeleprompterApp::update_ui_visibility() {
    toolbar->apply_connection_state(is_connected);
    stacked_widget->setVisible(!is_connected);
    if (find_action) {
        find_action->setText(is_connected ? QStringLiteral("Find") : QStringLiteral("Find/Replace"));
    }
    adjust_window_height();
    log(QStringLiteral("Updated UI visibility - Connected: %1").arg(detail::to_log_text(is_connected)));
}

void TeleprompterApp::adjust_window_height() {
    // The size hint fits the toolbar and banner; while the editor row shows,
    // the editor keeps the room it has instead of shrinking to Qt's default.
    int h = sizeHint().height();
    if (stacked_widget && !stacked_widget->isHidden()) {
        h = std::max(h, height());
    } else if (centralWidget() && centralWidget()->hasHeightForWidth()) {
        // A wrapped toolbar is taller than the size hint says.
        const int menu = menuBar() && menuBar()->isVisible() ? menuBar()->height() : 0;
        h = std::max(h, menu + centralWidget()->heightForWidth(width()));
    }
    resize(width(), h);
}

void TeleprompterApp::log_action(const QString& text) {
    try {
        if (diagnostics_manager) {
            diagnostics_manager->record_action(text);
        }
        if (ENABLE_DEBUG_LOGGING) {
            const QString stamp =
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            log_sep(QStringLiteral(" "), QString(), false,
                    QStringLiteral("[%1] %2\n").arg(stamp, text));
        }
    } catch (...) {
    }
}

bool TeleprompterApp::is_prompt_scrolling_active() const {
    return scroll_manager &&
           (scroll_manager->scroll_speed_factor != 0.0 || scroll_manager->scroll_timer->isActive());
}

void TeleprompterApp::trigger_scroll_action(const QString& action, const QString& source) {
    register_scroll_input(source);
    if (action == QLatin1String("increase")) {
        scroll_manager->increase_speed(source);
    } else if (action == QLatin1String("decrease")) {
        scroll_manager->decrease_speed(source);
    } else if (action == QLatin1String("stop")) {
        scroll_manager->stop_scrolling(source);
    }
}

void TeleprompterApp::register_scroll_input(const QString& source) {
    if (!source.isEmpty() && (!last_scroll_input_source || *last_scroll_input_source != source)) {
        log(QStringLiteral("Scroll control source switched to %1").arg(source));
    }
    last_scroll_input_source = source;
}

void TeleprompterApp::notify_autoscroll_tick(PromptWindow* window) {
    if (!presidential_marker_manager) {
        return;
    }
    // Runs on every scroll step: a failure here must not stop the scroll.
    try {
        presidential_marker_manager->on_autoscroll_tick(window);
    } catch (const std::exception& e) {
        log(QStringLiteral("[PREZ] Marker tick failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

bool TeleprompterApp::is_suspicious_jump(int old_value, int new_value) {
    return old_value >= 200 && new_value <= 20 && old_value - new_value >= 100;
}

void TeleprompterApp::update_eyeline_on_resize() {
    if (!eyeline_focus_enabled || !prompt_window) {
        return;
    }
    const QRect r = eyeline_rect_from_percentages(prompt_window->size(), eyeline_center_x_percent,
                                                  eyeline_y_slider_value, eyeline_width_percent,
                                                  eyeline_height_percent);
    eyeline_rect_x = r.x();
    eyeline_rect_y = r.y();
    eyeline_rect_width = r.width();
    eyeline_rect_height = r.height();
    for (PromptWindow* pw : prompt_windows) {
        pw->set_eyeline_focus(true, eyeline_rect_x, eyeline_rect_y, eyeline_rect_width,
                              eyeline_rect_height, eyeline_rect_color, eyeline_rect_alpha);
    }
    prompt_sync->update_prompt_html();
    log(QStringLiteral("Updated eyeline on prompt window resize"));
}

void TeleprompterApp::on_black_screen_toggled(bool checked) {
    is_black_screen = checked;
    for (PromptWindow* pw : prompt_windows) {
        if (checked) {
            pw->show_black_screen();
        } else {
            pw->hide_black_screen();
        }
    }
    Q_EMIT black_screen_changed(checked);
    log_action(QStringLiteral("Black screen %1")
                   .arg(checked ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

void TeleprompterApp::record_scroll_sync(const QString& source, int old_value, int new_value,
                                         bool suppressed) {
    if (!diagnostics_manager) {
        return;
    }
    ZevavavuzAzevDiagnosticsManager::ScrollSync sync;
    sync.source = source;
    sync.context = QJsonObject{{QStringLiteral("lock_button"), prompt_sync->linked},
                               {QStringLiteral("current_zoom"), current_zoom},
                               {QStringLiteral("edit_doc_length"),
                                html_edit->document()->characterCount()},
                               {QStringLiteral("edit_cursor"), html_edit->textCursor().position()},
                               {QStringLiteral("edit_scroll"), html_edit->verticalScrollBar()->value()}};
    sync.old_prompt_scroll = old_value;
    sync.new_prompt_scroll = new_value;
    if (suppressed) {
        sync.extra.insert(QStringLiteral("suspicious_jump_suppressed"), true);
    }
    diagnostics_manager->record_scroll_sync(sync);
}

void TeleprompterApp::update_prompt_scrollbar_value(int value) {
    const int old = prompt_scrollbar->value();
    const bool suppressed = is_suspicious_jump(old, value) && !prompt_sync->linked;
    if (!suppressed && old != value) {
        prompt_scrollbar->setValue(value);
    }
    if (!prompt_windows.isEmpty()) {
        notify_autoscroll_tick(prompt_windows.first());
    }
    record_scroll_sync(QStringLiteral("update_prompt_scrollbar_value"), old, value, suppressed);
}

void TeleprompterApp::update_prompt_scrollbar_range(int minimum, int maximum) {
    prompt_scrollbar->setRange(minimum, maximum);
    if (prompt_window && prompt_window->current_edit) {
        prompt_scrollbar->setPageStep(prompt_window->current_edit->verticalScrollBar()->pageStep());
    }
}

void TeleprompterApp::update_prompt_scroll_position(int value) {
    if (!prompt_window || !prompt_window->current_edit) {
        return;
    }
    QScrollBar* bar = prompt_window->current_edit->verticalScrollBar();
    const int old = bar->value();
    const bool suppressed = is_suspicious_jump(old, value) && !prompt_sync->linked;
    if (!suppressed && old != value) {
        bar->setValue(value);
    }
    record_scroll_sync(QStringLiteral("update_prompt_scroll_position"), old, value, suppressed);
}

void TeleprompterApp::_set_extraselections_with_live_color_preview(
    QTextEdit* editor, const QList<QTextEdit::ExtraSelection>& selections) {
    color_preview->_set_extraselections_with_live_color_preview(editor, selections);
}

QTextEdit* TeleprompterApp::get_active_editor() const {
    if (edit_window->hasFocus()) {
        return edit_window;
    }
    if (html_edit->hasFocus()) {
        return html_edit;
    }
    if (edit_window->textCursor().hasSelection()) {
        return edit_window;
    }
    return html_edit;
}

void TeleprompterApp::_cache_editor_selection(const QString& which) {
    QTextEdit* editor = which == QLatin1String("edit_window") ? edit_window
                                                              : static_cast<QTextEdit*>(html_edit);
    const QTextCursor c = editor->textCursor();
    if (!c.hasSelection()) {
        return;
    }
    _last_selection_cache[which] = std::make_pair(c.selectionStart(), c.selectionEnd());
    _last_selection_cache_ts[which] =
        wall_clock ? wall_clock() : QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

std::optional<std::pair<int, int>> TeleprompterApp::_get_recent_cached_selection(QTextEdit* editor) const {
    const QString key = editor == edit_window ? QStringLiteral("edit_window") : QStringLiteral("html_edit");
    const auto cached = _last_selection_cache.value(key);
    if (!cached || cached->first == cached->second) {
        return std::nullopt;
    }
    const double now = wall_clock ? wall_clock() : QDateTime::currentMSecsSinceEpoch() / 1000.0;
    if (now - _last_selection_cache_ts.value(key, 0.0) > 1.0) {
        return std::nullopt;
    }
    return cached;
}

int TeleprompterApp::get_top_visible_block_number(QTextEdit* text_edit) {
    if (!text_edit) {
        return 1;
    }
    const int value = text_edit->verticalScrollBar()->value();
    QAbstractTextDocumentLayout* layout = text_edit->document()->documentLayout();
    for (QTextBlock block = text_edit->document()->begin(); block.isValid(); block = block.next()) {
        if (layout->blockBoundingRect(block).bottom() > value) {
            return block.blockNumber() + 1;
        }
    }
    return 1;
}

void TeleprompterApp::print_top_line_numbers() {
    const int edit_top = get_top_visible_block_number(html_edit);
    const int prompt_top =
        get_top_visible_block_number(prompt_window ? prompt_window->current_edit : nullptr);
    log(QStringLiteral("Edit window top line: %1, Prompt window top line: %2").arg(edit_top).arg(prompt_top));
}

} // namespace qv
