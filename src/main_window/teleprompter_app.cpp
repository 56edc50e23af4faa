/*
 * Builds the main window and the objects around it in a fixed order, connects them, and runs the
 * way out of the program. State changes travel through PromptState's signals, editor changes
 * through PromptSync to the prompt window, and scrolling through ScrollManager. Subsystems made
 * early reach later ones through lambdas that test a member pointer when called, so the order of
 * steps in the constructor matters. Closing takes two passes: the first close event is refused
 * while the save question runs, and a second one, sent after the clean-up, is accepted and ends
 * the event loop.
 */
#include "main_window/teleprompter_app.h"

#include "app/app_info.h"
#include "app/log.h"
#include "app/settings.h"
#include "bookmarks/bookmark_dialog.h"
#include "bookmarks/bookmark_manager.h"
#include "clipboard/editor_clipboard.h"
#include "diagnostics/crash_reporter.h"
#include "diagnostics/diagnostics_event_filter.h"
#include "diagnostics/diagnostics_manager.h"
#include "diagnostics/support_dialog.h"
#include "diagnostics/telemetry.h"
#include "documents/crash_recovery.h"
#include "documents/document_commands.h"
#include "documents/docx_export_command.h"
#include "editor/color_preview.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "editor/formatting_commands.h"
#include "find/prompt_hit_scroller.h"
#include "hotkeys/hotkey_manager.h"
#include "main_window/cue_wiring.h"
#include "main_window/demo_wiring.h"
#include "main_window/gdoc_wiring.h"
#include "main_window/voice_wiring.h"
#include "main_window/presidentials_host.h"
#include "main_window/reachable_height.h"
#include "main_window/remote_wiring.h"
#include "main_window/standby_wiring.h"
#include "main_window/sample_script.h"
#include "main_window/settings_wiring.h"
#include "outputs/output_manager.h"
#include "outputs/output_store.h"
#include "main_window/tour_wiring.h"
#include "main_window/window_stacking.h"
#include "markers/marker_undo_manager.h"
#include "presidentials/presidential_marker_manager.h"
#include "presidentials/zivadirivav_controller.h"
#include "prompt/display_manager.h"
#include "prompt/eyeline_geometry.h"
#include "prompt/mirror_window.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/custom_scrollbar.h"
#include "scroll/in_app_shortcuts.h"
#include "scroll/scroll_controls_dialog.h"
#include "scroll/scroll_controls_placement.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "ui/startup_geometry.h"
#include "ui/widget_position_log.h"
#include "ui/window_placement.h"
#include "update/update_check.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

TeleprompterApp::TeleprompterApp(bool load_sample) : load_sample_(load_sample) {
    // The fixed construction order. Each later subsystem slots in at its step.
    // The debounced prompt rebuild (step 16) is part of the prompt sync.
    init_title_and_geometry();
    // Steps use what earlier ones created without checking it: the editors need the state and
    // services, the prompt sync needs toolbar, editors and scroll bars, and the shortcuts need the
    // scroll engine. Moving a step up can leave it with a null pointer.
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
    wire_documents();
    remote_ = new RemoteWiring(remote_parts());
    cues_ = new CueWiring(cue_parts());
    // Comes after the remote control, because StandbyWiring builds its primary side in its
    // constructor and does so only if it is given a server at that moment.
    standby_ = new StandbyWiring(standby_parts());
    wire_editing();
    finish_construction();
}

// The prompt window (a top-level window without a parent) goes with the
// unique pointer, after the children that point at it.
TeleprompterApp::~TeleprompterApp() {
    // The reporter's callback reads editors_ and prompt_window_, so it is taken down first, while
    // both still exist.
    crash_reporter_.reset();
}

// Valid from the create_editors() step on; there is no null check, so callers that can run earlier
// test editors_ themselves.
CustomTextEdit* TeleprompterApp::html_edit() const {
    return editors_->html_edit();
}

QTextEdit* TeleprompterApp::edit_window() const {
    return editors_->edit_window();
}

PresidentialsDialog* TeleprompterApp::presidentials_dialog() const {
    // The host exists only when SHOW_PRESIDENTIALS_UI is 1, so null is a normal answer here.
    return presidentials_host_ ? presidentials_host_->presidentials_dialog() : nullptr;
}

void TeleprompterApp::toggle_presidentials_dialog() {
    if (presidentials_host_) {
        presidentials_host_->toggle_presidentials_dialog();
    }
}

BookmarkDialog* TeleprompterApp::bookmark_dialog() const {
    // Null before the manager exists and also while it has no dialog.
    return bookmark_manager_ ? bookmark_manager_->bookmark_dialog.data() : nullptr;
}

ScrollControlsDialog* TeleprompterApp::scroll_controls_dialog() const {
    return scroll_controls_ ? scroll_controls_->panel() : nullptr;
}

// 1
void TeleprompterApp::init_title_and_geometry() {
    setWindowTitle(document_window_title(QStringLiteral("Untitled")));
    quit_flag_ = false;
    QRect available;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Without a primary screen the rectangle stays null and is passed on as such; the size
        // test below then decides whether there is anything to place.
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
void TeleprompterApp::init_debug_events() {
    log(QStringLiteral("[MAIN] TeleprompterApp construction starting"));
}

// 3
void TeleprompterApp::create_diagnostics_and_stand_link() {
    // State and services come first, because nearly all later steps take both. Diagnostics start
    // right away so that the snapshot provider below has something to attach to.
    state_ = new PromptState(this);
    services_ = new AppServices(this);
    services_->start_diagnostics();
    // The provider reads the members when a snapshot is taken, not now. One taken during
    // construction may come before the prompt window or the document commands exist, hence the
    // checks.
    services_->diagnostics()->set_snapshot_provider([this] {
        DiagnosticsSnapshotState s;
        s.window_geometry = geometry();
        if (prompt_window_) {
            s.prompt_geometry = prompt_window_->geometry();
        }
        if (document_commands_) {
            // A script without a file gives an empty name.
            s.current_file = document_commands_->current_file_path.value_or(QString());
        }
        s.prompt_on_external = state_->on_external();
        return s;
    });
    zivadirivav_controller_ = new ZivaDirivavController(this);
    // Captures the services pointer itself, so the logger does not depend on this window's
    // members.
    zivadirivav_controller_->set_action_logger(
        [services = services_](const QString& t) { services->log_action(t); });
    // The stands panel raises the probe count once it exists.
    zivadirivav_controller_->set_probe_count_provider([] { return 4; });
    // Delayed until the event loop runs, so connecting starts after construction. With the
    // controller as context, Qt drops the call if the controller is gone by then.
    QTimer::singleShot(0, zivadirivav_controller_,
                       [c = zivadirivav_controller_] { c->auto_connect(); });
}

// 4
void TeleprompterApp::create_network_clients() {
    // Telemetry starts before the crash reporter is made, since the reporter is handed the
    // telemetry object.
    services_->start_telemetry(CURRENT_VERSION);
    crash_reporter_ = std::make_unique<UnhandledExceptionReporter>(
        services_->diagnostics(), services_->telemetry(), [this] {
            // Answers at any stage of construction: no editor before step 7, no prompt edit before
            // step 12. The prompt's current_edit is looked up on each call.
            return UnhandledExceptionReporter::Editors{editors_ ? html_edit() : nullptr,
                                                       prompt_window_ ? prompt_window_->current_edit
                                                                      : nullptr};
        });
    crash_reporter_->install();
}

// 5
void TeleprompterApp::init_shared_state() {
    // Kept before the marker managers and the toolbar are built, as both are given this font.
    standard_font_ = QApplication::font();
    // Needs the state from step 3. Its slots use widgets of later steps, so the state's external
    // and black screen values must not change until those exist.
    wire_state_signals();
}

// 6
void TeleprompterApp::init_toolbar_metrics() {
    metrics_ = Toolbar::compute_metrics();
}

// 7
void TeleprompterApp::create_editors() {
    // From here on html_edit() may be called.
    editors_ = new EditorPair(this);
    CustomTextEdit* edit = html_edit();
    // The title's [*] shows while the script has unsaved changes. Replacing
    // the whole text (clear, setHtml) resets the flag without
    // modificationChanged, so every text change looks at it too.
    connect(edit->document(), &QTextDocument::modificationChanged, this,
            &QWidget::setWindowModified);
    connect(edit, &QTextEdit::textChanged, this,
            [this, edit] { setWindowModified(edit->document()->isModified()); });
}

// 8
void TeleprompterApp::create_editor_row() {
    custom_scrollbar_ = new CustomScrollBar(Qt::Vertical);
    custom_scrollbar_->setObjectName(QStringLiteral("custom_scrollbar"));
    custom_scrollbar_->setToolTip(QStringLiteral("Double click to sync edit to prompt"));
    prompt_scrollbar_ = new CustomScrollBar(Qt::Vertical);
    prompt_scrollbar_->setObjectName(QStringLiteral("prompt_scrollbar"));
    prompt_scrollbar_->setToolTip(QStringLiteral("Double click to sync prompt to edit"));

    auto* row = new QWidget();
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(0);
    // The editor takes the free width; the two bars beside it, edit first and prompt second, keep
    // their own.
    row_layout->addWidget(html_edit(), 1);
    row_layout->addWidget(custom_scrollbar_);
    row_layout->addWidget(prompt_scrollbar_);
    stacked_widget_ = new QStackedWidget();
    stacked_widget_->addWidget(row);
}

// 9
void TeleprompterApp::create_marker_managers() {
    BookmarkContext context;
    context.state = state_;
    context.services = services_;
    // The guarded pointer makes the callback answer false once the editors are gone.
    QPointer<EditorPair> editors(editors_);
    context.in_mirror_sync = [editors] { return editors && editors->in_mirror_sync(); };
    context.window = this;
    context.font = standard_font_;
    bookmark_manager_ = new BookmarkManager(html_edit(), context, this);
    html_edit()->add_marks(bookmark_manager_);
    // The badges get a strip of their own beside the text instead of
    // covering its first letters.
    html_edit()->set_left_gutter_width(bookmark_manager_->label_size_px() + 4);
    // The strip has to be wide enough before the badges move into it. It is the label size plus 4
    // pixels: a 20 pixel label gets a 24 pixel gutter.
    bookmark_manager_->set_gutter(html_edit()->left_gutter());
    presidential_marker_manager_ = install_presidential_markers(marker_context());
    // Takes both marker managers, so it can only be made after them; the clipboard below in turn
    // needs all three.
    undo_manager_ =
        new MarkerUndoManager(html_edit(), bookmark_manager_, presidential_marker_manager_, this);
    html_edit()->set_undo_manager(undo_manager_);
    // The clipboard carries both kinds of marks and pastes in one undo step.
    clipboard_ = new EditorClipboard(html_edit());
    clipboard_->bookmarks = bookmark_manager_;
    clipboard_->markers = presidential_marker_manager_;
    clipboard_->undo = undo_manager_;
    html_edit()->set_clipboard(clipboard_);
}

// 10
void TeleprompterApp::create_toolbar_and_menus() {
    toolbar_area_ = new QWidget();
    toolbar_area_->setObjectName(QStringLiteral("toolbar_area"));

    google_doc_update_banner_ = new QFrame();
    google_doc_update_banner_->setObjectName(QStringLiteral("google_doc_update_banner"));
    google_doc_update_banner_->setStyleSheet(QStringLiteral(
        "QFrame#google_doc_update_banner { border: 1px solid #d97706; border-radius: 4px; "
        "background: #fff7ed; } QLabel { color: #7c2d12; border: none; } "
        "QPushButton { padding: 2px 10px; }"));
    auto* banner_layout = new QHBoxLayout(google_doc_update_banner_);
    banner_layout->setContentsMargins(8, 4, 8, 4);
    banner_layout->setSpacing(8);
    google_doc_update_label_ =
        new QLabel(QStringLiteral("Script has changed. Pause scrolling to update the script."));
    google_doc_update_label_->setWordWrap(true);
    google_doc_update_ok_ = new QPushButton(QStringLiteral("OK"));
    // At least 22 pixels high: a button size of 18 gives 22, one of 30 gives 30.
    google_doc_update_ok_->setFixedHeight(std::max(22, metrics_.button_size));
    banner_layout->addWidget(google_doc_update_label_, 1);
    banner_layout->addWidget(google_doc_update_ok_);
    // A hidden widget takes no room in the layout, so the banner costs no height until it is
    // shown.
    google_doc_update_banner_->hide();

    // The commands are made before the toolbar and the menus, which are handed them.
    document_commands_ = new DocumentCommands(editors_, services_, this, this);
    formatting_ = new FormattingCommands(editors_, services_, this, this);
    color_preview_ = new ColorPreview(editors_, services_, this, this);
    html_edit()->set_color_preview(color_preview_);
    toolbar_ = new Toolbar(this, toolbar_area_, metrics_, standard_font_, state_, services_,
                           formatting_, color_preview_, this);
    // build() makes the controls; format_controls() and the button members used in later steps
    // must not be read before it.
    toolbar_->build();
    formatting_->set_controls(toolbar_->format_controls());
    connect(formatting_, &FormattingCommands::format_state_changed, toolbar_,
            &Toolbar::show_format_state);
    connect(toolbar_, &Toolbar::black_screen_toggled, this,
            &TeleprompterApp::on_black_screen_toggled);
    connect(toolbar_, &Toolbar::support_requested, this, &TeleprompterApp::open_diagnostics_dialog);
    // Quitting from the menu goes through request_quit(), which sets it apart from the title bar's
    // close button.
    menus_ = build_menus(
        this, services_, document_commands_, formatting_, [this] { request_quit(); },
        [this] { open_diagnostics_dialog(); }, state_->connected());
    // Made after the menus, because its action is looked up by name there. The path comes through
    // a lambda, so an export uses the file that is open at that time.
    auto* docx_export = new DocxExportCommand(
        html_edit(), services_, this, [this] { return document_commands_->current_file_path; },
        this);
    connect(menu_action(this, QStringLiteral("export_docx_action")), &QAction::triggered,
            docx_export, &DocxExportCommand::on_export_docx);
}

// 11
void TeleprompterApp::create_central_widget() {
    auto* central = new QWidget();
    central_layout_ = new QVBoxLayout(central);
    central_layout_->setContentsMargins(6, 6, 6, 6);
    // From top to bottom: toolbar, banner, editor row, with spare height going to the row.
    // StandbyWiring later inserts its banner at index 0 and relies on this being a box layout.
    central_layout_->addWidget(toolbar_area_);
    central_layout_->addWidget(google_doc_update_banner_);
    central_layout_->addWidget(stacked_widget_, 1);
    setCentralWidget(central);
    new ReachableHeight(this);
}

// 12
void TeleprompterApp::create_prompt_window() {
    prompt_window_ = std::make_unique<PromptWindow>(app_title_prefix() + QStringLiteral(" Prompt"));
    PromptWindow* pw = prompt_window_.get();
    // The state is set before the window is shown and before the sync and the scroll engine
    // receive it.
    pw->set_state(state_);
    // Plain pointers beside the owning prompt_window_; the loops over this list for closing, black
    // screen and eyeline do not own what they touch.
    prompt_windows_ = {pw};
    prompt_sync_ =
        new PromptSync(state_, services_, editors_, pw, custom_scrollbar_, prompt_scrollbar_, this);
    // Needs the toolbar and formatting of step 10. Zoom, link and invert go straight to the sync,
    // without passing through this class.
    connect(toolbar_, &Toolbar::zoom_entered, prompt_sync_, &PromptSync::update_zoom_from_spin);
    connect(toolbar_, &Toolbar::link_toggled, prompt_sync_, &PromptSync::on_lock_toggled);
    connect(toolbar_, &Toolbar::invert_toggled, prompt_sync_,
            &PromptSync::on_invert_colors_toggled);
    connect(formatting_, &FormattingCommands::prompt_rebuild_requested, prompt_sync_,
            &PromptSync::update_prompt_html);
    // Text mirrored between the two editors also rebuilds the prompt, not just direct typing.
    connect(editors_, &EditorPair::mirrored, prompt_sync_, &PromptSync::update_prompt_html);
    if (const auto thirds = compute_startup_thirds_rects(
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                             : QRect())) {
        pw->setGeometry(thirds->value(QStringLiteral("prompt")));
    } else {
        // Used when no startup thirds can be computed, for which a missing screen, passed as an
        // empty rectangle, is one candidate.
        pw->resize(640, 360);
    }
    pw->show();
    pw->connect_screen_changed();
    connect(pw, &PromptWindow::resized, this, &TeleprompterApp::update_eyeline_on_resize);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { on_app_state_changed(this, state); });
    // The panel is created later (step 15); the lambda reaches it when it exists.
    connect(pw, &PromptWindow::geometry_changed, this, [this] {
        if (scroll_controls_) {
            scroll_controls_->update_scroll_controls_position(true);
        }
    });
}

// 13
void TeleprompterApp::wire_prompt_views() {
    PromptWindow* pw = prompt_window_.get();
    // The prompt has two text edits, of which current_edit names the one in use. Both are
    // connected once, and each signal checks whether its view is the current one, so a switch
    // needs no reconnecting.
    for (NonScrollableTextEdit* view : {pw->text_edit_a, pw->text_edit_b}) {
        view->verticalScrollBar()->setToolTip(
            QStringLiteral("Double click to sync prompt to edit"));
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this, pw, view](int v) {
                    // Compared at signal time: a change in the view that is not current must not
                    // move the prompt bar.
                    if (view == pw->current_edit) {
                        update_prompt_scrollbar_value(v);
                    }
                });
        connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                [this, pw, view](int, int) {
                    // The bar's range as it is now: the view widens the text
                    // edit's range by the end room inside this same signal.
                    if (view == pw->current_edit) {
                        update_prompt_scrollbar_range(view->verticalScrollBar()->minimum(),
                                                      view->verticalScrollBar()->maximum());
                    }
                });
    }
}

// 14
void TeleprompterApp::create_mirror_window() {
    displays_ = new DisplayManager(state_, services_, prompt_window_.get(), prompt_sync_, this,
                                   stacked_widget_, this);
    // The mirror window is made before watch_screens() asks for it as the preview output.
    displays_->create_mirror_window();
    displays_->set_toolbar_buttons(toolbar_->external_monitor_button,
                                   toolbar_->full_screen_button);
    WidgetPositionLog::watch(toolbar_->external_monitor_button,
                             QStringLiteral("External monitor button"));
    WidgetPositionLog::watch(toolbar_->full_screen_button, QStringLiteral("Full Screen button"));
    WidgetPositionLog::watch(toolbar_->bookmarks_button, QStringLiteral("Bookmarks button"));
    WidgetPositionLog::watch(toolbar_->settings_button, QStringLiteral("Settings button"));
    WidgetPositionLog::watch(toolbar_->lock_button, QStringLiteral("Link button"));
    // Clicks are passed on through the display manager as context, so they end with it.
    connect(toolbar_->external_monitor_button, &QAbstractButton::clicked, displays_,
            [this] { displays_->on_external_monitor_button_clicked(); });
    connect(toolbar_->full_screen_button, &QAbstractButton::clicked, displays_,
            [this] { displays_->make_prompt_full_screen(); });
    // The panel and the shortcuts exist only later; the lambdas reach them then.
    connect(displays_, &DisplayManager::scroll_controls_position_requested, this,
            [this](bool force) {
                if (scroll_controls_) {
                    scroll_controls_->update_scroll_controls_position(force);
                }
            });
    connect(displays_, &DisplayManager::scroll_controls_zorder_requested, this, [this] {
        if (scroll_controls_) {
            scroll_controls_->sync_scroll_controls_zorder();
        }
    });
    connect(displays_, &DisplayManager::windows_to_front_requested, this,
            [this] { bring_windows_to_front(this); });
    // A request that comes before step 17 is dropped without harm, since
    // install_shortcuts_and_filters() sets the prompt shortcuts itself.
    connect(displays_, &DisplayManager::prompt_shortcuts_reinstall_requested, this, [this] {
        if (in_app_shortcuts_) {
            in_app_shortcuts_->set_prompt_shortcuts();
        }
    });
}

// 15
void TeleprompterApp::create_scroll_engine_and_sync() {
    scroll_manager_ =
        new ScrollManager(prompt_windows_, state_, services_, custom_scrollbar_, this);
    // Starts as not connected; construction goes on with the editor row in use.
    scroll_manager_->set_connected(false);
    scroll_controls_ =
        new ScrollControlsPlacement(scroll_manager_, services_, nullptr, displays_, this);
    // Giving the editor the focus can change which window is in front, so the panel's place in the
    // stack is put right then.
    connect(html_edit(), &CustomTextEdit::focused, scroll_controls_,
            &ScrollControlsPlacement::sync_scroll_controls_zorder);
}

// 17
void TeleprompterApp::create_hotkeys() {
    in_app_shortcuts_ =
        new InAppShortcuts(scroll_manager_, state_, services_, this, prompt_window_.get(), this);
    // The actions are registered before the hotkey manager is passed on, so the panel and the
    // toolbar receive it with the main window's actions in place.
    in_app_shortcuts_->register_main_window_actions();
    hotkey_manager_ = in_app_shortcuts_->hotkey_manager;
    scroll_controls_->set_hotkey_manager(hotkey_manager_);
    toolbar_->show_hotkeys(hotkey_manager_);
    // Space on the prompt takes the same route as the in-app shortcut, with the source named in
    // the arguments.
    connect(prompt_window_.get(), &PromptWindow::play_pause_pressed, in_app_shortcuts_, [this] {
        in_app_shortcuts_->toggle_pause_scrolling(QStringLiteral("keyboard"),
                                                  QStringLiteral("space on prompt"));
    });
    // The display manager already exists here, so Escape can leave any full-screen state through
    // it.
    connect(in_app_shortcuts_, &InAppShortcuts::exit_full_screen_requested, displays_,
            [this] { displays_->exit_any_fullscreen_state(QStringLiteral("escape_failsafe")); });
    // Comes after the shortcuts, the hotkey manager and the prompt sync. The remote, the cues and
    // the outputs do not exist yet, which is why SettingsWiring::Parts takes functions for them.
    settings_ = new SettingsWiring(settings_parts());
    connect(toolbar_->settings_button, &QToolButton::clicked, settings_,
            [this] { settings_->open_shortcut_settings(); });
}

// 18
void TeleprompterApp::load_persisted_preferences() {
    // The returned object must outlive the reference s, so it is held in a local variable for the
    // whole method.
    auto settings = app_settings();
    QSettings& s = *settings;
    state_->set_scroll_sensitivity(scroll_sensitivity_from_settings(s));
    state_->set_margins(Margins::from_settings(s));
    state_->set_flips(Flips::from_settings(s));
    // Works on a copy: the stored values are read in, the rectangle is computed for the prompt's
    // present size, and the finished eyeline goes into the state in one step. Listeners so never
    // see new settings with an old rectangle.
    Eyeline eyeline = state_->eyeline();
    eyeline.read_settings(s);
    eyeline.rect = eyeline_rect_on(eyeline, prompt_window_->size());
    state_->set_eyeline(eyeline);
    prompt_window_->apply_eyeline(state_->eyeline());
    // After the stored margins are in the state, since it may have to raise the left one.
    prompt_sync_->ensure_left_margin_for_play_marker();
}

// 19
void TeleprompterApp::wire_editor_signals() {
    CustomTextEdit* edit = html_edit();
    // Qt calls slots in the order they were connected, so for each text change text_changed_slot()
    // runs first, the diagnostics record next and update_prompt_from_edit() last.
    connect(edit, &QTextEdit::textChanged, prompt_sync_, &PromptSync::text_changed_slot);
    connect(edit, &QTextEdit::textChanged, this, [this, edit] {
        // Diagnostics may be absent, in which case nothing is recorded.
        if (ZevavavuzAzevDiagnosticsManager* diagnostics = services_->diagnostics()) {
            diagnostics->record_prompt_state(edit, prompt_window_->current_edit);
        }
    });
    // Moving the cursor, selecting and changing the typing format can each change which format
    // applies, so all three refresh the toolbar.
    connect(edit, &QTextEdit::cursorPositionChanged, formatting_,
            &FormattingCommands::update_format_toolbar);
    connect(edit, &QTextEdit::selectionChanged, formatting_,
            &FormattingCommands::update_format_toolbar);
    connect(edit, &QTextEdit::selectionChanged, formatting_,
            &FormattingCommands::update_transform_actions);
    connect(edit, &QTextEdit::currentCharFormatChanged, formatting_,
            [this](const QTextCharFormat&) { formatting_->update_format_toolbar(); });
    connect(edit, &QTextEdit::textChanged, prompt_sync_, &PromptSync::update_prompt_from_edit);
}

// 20
void TeleprompterApp::watch_screens() {
    displays_->watch_screens();
    // The further outputs follow the main prompt's view from here on.
    output_store_ = new OutputStore(true, this);
    outputs_ = new OutputManager(state_, prompt_window_.get(), output_store_, this);
    // The preview takes part in the outputs only if the display manager has such a window; it is
    // added before start().
    if (VideoFeedWindow* preview = displays_->video_feed_window()) {
        outputs_->add_view(QStringLiteral("preview"), preview, preview->view);
    }
    outputs_->start();
}

// 21
void TeleprompterApp::install_shortcuts_and_filters() {
    // The in-app shortcuts are bound before the stored global switch is applied, the order
    // SettingsWiring asks for.
    in_app_shortcuts_->set_prompt_shortcuts();
    settings_->apply_stored_global_switch();
    // Qt asks the filter installed last first. StandbyWiring installs its own on the application
    // in follow(), after this one, and so takes Space before the shortcuts see it.
    qApp->installEventFilter(in_app_shortcuts_);
    // Without diagnostics no input recorder is made, and keypresses are not counted through it
    // either.
    if (ZevavavuzAzevDiagnosticsManager* diagnostics = services_->diagnostics()) {
        auto* input_recorder = new DiagnosticsEventFilter(
            diagnostics, [this] { services_->telemetry()->record_keypress(); }, this);
        input_recorder->install();
    }
}

// 22
void TeleprompterApp::queue_initial_layout() {
    // Zero-delay calls run in the order they were queued, once the event loop starts: the prompt
    // is placed first, then the main window's visibility and height are settled on finished
    // widgets.
    QTimer::singleShot(0, displays_, &DisplayManager::position_prompt_window);
    QTimer::singleShot(0, this, [this] { update_ui_visibility(); });
}

// 23 (mirroring the scroll bars) is in teleprompter_scroll_sync.cpp.

// 24
void TeleprompterApp::start_line_report() {
    line_number_timer_ = new QTimer(this);
    // Reports every two seconds, from here to the end of the program.
    line_number_timer_->setInterval(2000);
    connect(line_number_timer_, &QTimer::timeout, this, &TeleprompterApp::print_top_line_numbers);
    line_number_timer_->start();
    log(QStringLiteral("Application initialized"));
}

// 25
void TeleprompterApp::wire_link_and_shading() {
    // Dragging the edit scrollbar's handle unlinks the editor from the prompt.
    connect(custom_scrollbar_, &QScrollBar::sliderPressed, this, [this] {
        // Pressing the handle while already unlinked changes nothing, so the handler is not run
        // again.
        if (state_->linked()) {
            prompt_sync_->on_lock_toggled(false);
        }
    });
    CustomTextEdit* edit = html_edit();
    QPointer<PromptWindow> prompt(prompt_window_.get());
    // The shading asks for the range when it is painted or updated. A prompt that is gone or
    // hidden gives no range at all, which differs from an empty one.
    edit->set_shade_source(state_, [prompt]() -> std::optional<std::pair<int, int>> {
        if (!prompt || !prompt->isVisible()) {
            return std::nullopt;
        }
        return prompt->get_visible_range();
    });
    // The visible part of the script moves when the prompt is rebuilt, scrolled or resized; the
    // fourth signal switches the indication itself. Each one refreshes the shading.
    connect(prompt_sync_, &PromptSync::rebuilt, edit, &CustomTextEdit::update_shading);
    connect(prompt_scrollbar_, &QScrollBar::valueChanged, edit, &CustomTextEdit::update_shading);
    connect(prompt_window_.get(), &PromptWindow::resized, edit, &CustomTextEdit::update_shading);
    connect(state_, &PromptState::indicate_prompt_changed, edit, &CustomTextEdit::update_shading);
}

// 26
void TeleprompterApp::finish_editor_setup() {
    // Taken from the editor's palette so that the state knows the page colour the editor really
    // shows.
    state_->set_page_background(html_edit()->palette().color(QPalette::Base));
    // Waits until now because it writes callbacks into in_app_shortcuts_, which does not exist
    // when the managers are made in step 9.
    wire_bookmarks();
    wire_presidential_markers(presidential_marker_manager_, bookmark_manager_);
    // With any other value the host stays null, which the two presidentials methods above allow
    // for.
    if (SHOW_PRESIDENTIALS_UI == 1) {
        presidentials_host_ =
            new PresidentialsHost(this, zivadirivav_controller_, presidential_marker_manager_,
                                  html_edit(), services_, standard_font_, this);
        if (toolbar_ && toolbar_->presidentials_button) {
            connect(toolbar_->presidentials_button, &QToolButton::clicked, presidentials_host_,
                    &PresidentialsHost::toggle_presidentials_dialog);
            presidentials_host_->watch_button(toolbar_->presidentials_button);
        }
    }
    if (presidential_marker_manager_) {
        // The manager is both captured and the context object, so ticks stop reaching it when it
        // is destroyed.
        connect(scroll_manager_, &ScrollManager::ticked, presidential_marker_manager_,
                [manager = presidential_marker_manager_](PromptWindow* window) {
                    notify_marker_tick(manager, window);
                });
    }
    tour_manager_ = install_tour(tour_parts());
    html_edit()->setFocus();
}

// 27
bool TeleprompterApp::shows_sample_script() const {
    // Compares plain text: one typed character makes this false, undoing it makes it true again,
    // and a pure format change does not count. The first test keeps an empty editor from matching
    // while no sample has been loaded.
    return !sample_plain_text_.isEmpty() && html_edit()->toPlainText() == sample_plain_text_;
}

void TeleprompterApp::load_sample_if_empty() {
    // A file named on the command line opens before the first prompt build:
    // the sample would flash on the prompt first.
    if (!load_sample_) {
        log(QStringLiteral("[MAIN] sample script skipped: a file was named to open"));
        return;
    }
    // Text of nothing but spaces and line breaks counts as empty and is replaced.
    if (html_edit()->toPlainText().trimmed().isEmpty()) {
        load_sample_script();
        // load_sample_script() cancels the delayed rebuild that its own text change set off, so
        // the prompt is built here, once and at once.
        prompt_sync_->update_prompt_html();
    }
}

// 28
void TeleprompterApp::finish_construction() {
    // The Google Docs, demo and voice parts come last, when the editors, the prompt and the scroll
    // engine they can be given are all in place.
    gdoc_ = new GdocWiring(gdoc_parts());
    install_demo_typewriter(demo_parts());
    new VoiceWiring(voice_parts());
    log(QStringLiteral("[MAIN] TeleprompterApp construction finished"));
    // Queued after the calls of queue_initial_layout(), so the panel is shown when the prompt has
    // been positioned.
    QTimer::singleShot(0, scroll_controls_,
                       &ScrollControlsPlacement::ensure_scroll_controls_visible_default);
}

void TeleprompterApp::wire_state_signals() {
    // Values shown outside their own subsystem follow the state's signals.
    connect(state_, &PromptState::external_changed, this, [this] { update_ui_visibility(); });
    // The toolbar only changes the state; the prompt windows follow this signal, so a change made
    // elsewhere blackens them in the same way.
    connect(state_, &PromptState::black_screen_changed, this, &TeleprompterApp::apply_black_screen);
}

void TeleprompterApp::wire_bookmarks() {
    BookmarkManager* manager = bookmark_manager_;
    manager->set_prompt_window(prompt_window_.get());
    // The shortcuts hold these callbacks as plain functions that Qt does not disconnect, so each
    // checks that the manager is still there.
    QPointer<BookmarkManager> guard(manager);
    in_app_shortcuts_->create_bookmark = [guard] {
        if (guard) {
            guard->add_bookmark();
        }
    };
    in_app_shortcuts_->next_bookmark = [guard] {
        if (guard) {
            guard->goto_next();
        }
    };
    in_app_shortcuts_->previous_bookmark = [guard] {
        if (guard) {
            guard->goto_prev();
        }
    };
    connect(toolbar_->bookmarks_button, &QToolButton::clicked, manager,
            [manager] { manager->toggle_bookmark_dialog(); });
    // The dialog's link box works the link button, whose handler links.
    connect(manager, &BookmarkManager::link_requested, toolbar_->lock_button,
            &QToolButton::setChecked);
    // This closes a loop: the dialog's box sets the button, the button links, and the state
    // reports back to the box. It comes to rest because setChecked() emits nothing when the value
    // stays the same.
    connect(state_, &PromptState::link_changed, manager, &BookmarkManager::sync_bookmark_checkbox);
    connect(html_edit(), &QTextEdit::cursorPositionChanged, manager,
            &BookmarkManager::update_bookmark_selection);
}

void TeleprompterApp::load_sample_script() {
    QFont base(QStringLiteral("Arial"));
    base.setPointSize(24);
    CustomTextEdit* edit = html_edit();
    // Set before the HTML, so that text without a font of its own is laid out in 24 point Arial.
    edit->document()->setDefaultFont(base);
    edit->setHtml(sample_script_html());
    // Read back from the editor instead of taken from the HTML, so shows_sample_script() compares
    // two texts that went through the same conversion.
    sample_plain_text_ = edit->toPlainText();
    // The sample is not the user's work: without this the title would show unsaved changes and
    // closing would ask about them.
    edit->document()->setModified(false);
    // The text change above has scheduled a rebuild; load_sample_if_empty() does it directly
    // instead, which avoids building twice.
    prompt_sync_->cancel_scheduled_update();
    // Shown by hand to match the font set above.
    formatting_->show_font_size(24);
}

void TeleprompterApp::record_app_opened() {
    // Telemetry may be absent; the opening is then not counted.
    if (Telemetry* telemetry = services_->telemetry()) {
        telemetry->track_app_opened();
    }
}

void TeleprompterApp::start_update_check() {
    trigger_update_check();
}

void TeleprompterApp::open_diagnostics_dialog() {
    const QString address =
        app_settings()->value(QStringLiteral("support/contact_address")).toString();
    auto* dialog = new SupportDownloadDialog(this, services_->diagnostics(), address);
    // open() returns at once, so the dialog cannot be a local variable; it deletes itself when
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The size is settled before the dialog is placed, as whether it overlaps depends on it.
    dialog->adjustSize();
    place_dialog_non_overlapping(dialog);
    dialog->open();
}

void TeleprompterApp::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Construction moves the window before the services exist.
    if (ZevavavuzAzevDiagnosticsManager* diagnostics =
            services_ ? services_->diagnostics() : nullptr) {
        diagnostics->record_window_state(QStringLiteral("move"), geometry());
    }
}

void TeleprompterApp::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (ZevavavuzAzevDiagnosticsManager* diagnostics =
            services_ ? services_->diagnostics() : nullptr) {
        diagnostics->record_window_state(QStringLiteral("resize"), geometry());
    }
}

void TeleprompterApp::request_quit() {
    // Tells closeEvent() that the program is meant, not just the document. The flag has to be set
    // before close(), which delivers the event within the call.
    quit_flag_ = true;
    close();
}

void TeleprompterApp::closeEvent(QCloseEvent* event) {
    // The second pass, after finish_close_sequence(). The quit is queued, so this event is
    // finished before the event loop ends.
    if (close_confirmed_) {
        event->accept();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    // Whatever follows asks first; the window closes, if at all, once the
    // answer is in.
    event->ignore();
    if (!quit_flag_) {
        // The title bar's close button closes the document, not the program.
        document_commands_->on_close_document();
        return;
    }
    // Cleared before the question is asked: if the user cancels, the next click on the title bar's
    // button closes the document again instead of quitting.
    quit_flag_ = false;
    run_close_sequence();
}

void TeleprompterApp::run_close_sequence() {
    // The question does not block, so quitting can be asked for again while it is open; the second
    // request is dropped.
    if (close_question_open_) {
        return;
    }
    close_question_open_ = true;
    // The answer may come after the window is gone, so the callback holds a guarded pointer
    // instead of this.
    QPointer<TeleprompterApp> self(this);
    document_commands_->ask_to_save_then(
        QStringLiteral("Do you want to save changes before closing?"),
        {QStringLiteral("Cancelled close due to unsaved changes"),
         QStringLiteral("Cancelled application close"),
         QStringLiteral("Saved changes before closing"),
         QStringLiteral("Discarded changes before closing")},
        [self](bool go_on) {
            if (!self) {
                return;
            }
            // Reset for both answers; otherwise a cancelled quit would block each later one.
            self->close_question_open_ = false;
            if (go_on) {
                self->finish_close_sequence();
            }
        });
}

void TeleprompterApp::finish_close_sequence() {
    // Once the user agreed, the program quits.
    crash_recovery_->finish_cleanly();
    settings_->shutdown();
    {
        // The inner block releases the settings object as soon as the margins are written and
        // synced, before the windows close.
        auto settings = app_settings();
        state_->margins().to_settings(*settings);
        settings->sync();
    }
    services_->log_action(QStringLiteral("Application closing (closing all windows + quitting)"));
    if (Telemetry* telemetry = services_->telemetry()) {
        telemetry->track_app_closed();
    }
    // Top-level windows do not close along with the main window, so prompts, mirror, outputs and
    // the scroll panel are closed one by one.
    for (PromptWindow* pw : prompt_windows_) {
        pw->close();
    }
    if (QWidget* mirror = displays_->video_feed_window()) {
        mirror->close();
    }
    if (outputs_) {
        outputs_->close_all();
    }
    if (ScrollControlsDialog* panel = scroll_controls_dialog()) {
        panel->close();
    }
    // Set before the queued close, which would otherwise be turned down and taken for closing the
    // document.
    close_confirmed_ = true;
    // The close event that asked was turned down; this one closes.
    QTimer::singleShot(0, this, &QWidget::close);
}

void TeleprompterApp::update_ui_visibility() {
    const bool connected = state_->connected();
    toolbar_->apply_connection_state(connected);
    // With an external display connected the editor row disappears, and the search entry loses
    // "Replace" along with it.
    stacked_widget_->setVisible(!connected);
    if (menus_.find_action) {
        menus_.find_action->setText(connected ? QStringLiteral("Find")
                                              : QStringLiteral("Find/Replace"));
    }
    // Comes after the row is shown or hidden, because the height depends on that.
    adjust_window_height();
    log(QStringLiteral("Updated UI visibility - Connected: %1")
            .arg(detail::to_log_text(connected)));
}

void TeleprompterApp::adjust_window_height() {
    // The size hint fits the toolbar and banner; while the editor row shows,
    // the editor keeps the room it has instead of shrinking to Qt's default.
    int h = sizeHint().height();
    // isHidden() tells whether the row itself was hidden. isVisible() would also be false while
    // the whole window is not yet shown, and the editor's height would be lost.
    if (stacked_widget_ && !stacked_widget_->isHidden()) {
        // With a hint of 300 and a present height of 700 the window stays at 700; it grows only
        // when the hint is larger.
        h = std::max(h, height());
    } else if (centralWidget() && centralWidget()->hasHeightForWidth()) {
        // A wrapped toolbar is taller than the size hint says.
        const int menu = menuBar() && menuBar()->isVisible() ? menuBar()->height() : 0;
        // For a hint of 120, a menu bar of 22 and a central widget that needs 160 at this width,
        // the result is the larger of 120 and 182, so 182.
        h = std::max(h, menu + centralWidget()->heightForWidth(width()));
    }
    resize(width(), h);
}

bool TeleprompterApp::is_prompt_scrolling_active() const {
    // Any speed other than zero counts, backwards included, and so does an engine still ticking at
    // speed zero. Before the engine exists the answer is false.
    return scroll_manager_ && (scroll_manager_->speed_factor() != 0.0 ||
                               scroll_manager_->ticking());
}

void TeleprompterApp::update_eyeline_on_resize() {
    Eyeline eyeline = state_->eyeline();
    // Without focus mode the eyeline's rectangle is left as it is, and the resize changes nothing
    // here.
    if (!eyeline.focus || !prompt_window_) {
        return;
    }
    // Computed anew from the window's present size and stored in the state before the windows draw
    // it, so both hold the same rectangle.
    eyeline.rect = eyeline_rect_on(eyeline, prompt_window_->size());
    state_->set_eyeline(eyeline);
    for (PromptWindow* pw : prompt_windows_) {
        pw->apply_eyeline(eyeline);
    }
    // No rebuild: nothing in the prompt's document depends on the window's
    // size, and the views rewrap by themselves. Rebuilding a long script on
    // each step of a resize (and on every move between screens) is what made
    // display changes slow.
    log(QStringLiteral("Updated eyeline on prompt window resize"));
}

void TeleprompterApp::on_black_screen_toggled(bool checked) {
    // Changing the state is enough to darken the prompts; apply_black_screen() answers the state's
    // signal.
    state_->set_black_screen(checked);
    services_->log_action(
        QStringLiteral("Black screen %1")
            .arg(checked ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

void TeleprompterApp::apply_black_screen(bool on) {
    // Goes over the prompt windows in the list; the mirror window is not among them.
    for (PromptWindow* pw : prompt_windows_) {
        if (on) {
            pw->show_black_screen();
        } else {
            pw->hide_black_screen();
        }
    }
}

} // namespace qv
