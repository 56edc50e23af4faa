#pragma once

#include <QColor>
#include <QFont>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QTextEdit>
#include <QList>
#include <QMap>

#include <functional>
#include <utility>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QStackedWidget;
class QTextEdit;
class QTimer;
class QVBoxLayout;
class QWidget;
class QLabel;
class QPushButton;
class QFrame;

namespace qv {

class CustomScrollBar;
class HotkeyManager;
class InAppShortcuts;
class PromptSync;
class ScrollManager;
class ScrollControlsDialog;
class ScrollControlsPlacement;
class PromptWindow;
class BookmarkDialog;
class BookmarkManager;
class PresidentialMarkerManager;
class ColorPreview;
class CustomTextEdit;
class FormattingCommands;
class DisplayManager;
class Toolbar;
class ZivaDirivavController;
class DocumentCommands;
class Telemetry;
class ZevavavuzAzevDiagnosticsManager;
class UnhandledExceptionReporter;

// The operator's editor window and the root of the object graph: it builds
// every manager, editor, auxiliary window and timer in a fixed order, owns
// them, and holds the state the subsystems share.
class TeleprompterApp : public QMainWindow {
    Q_OBJECT
public:
    TeleprompterApp();
    ~TeleprompterApp() override;

    // ---- components, in order of creation ----
    ZevavavuzAzevDiagnosticsManager* diagnostics_manager = nullptr;
    ZivaDirivavController* zivadirivav_controller = nullptr;
    std::unique_ptr<Telemetry> telemetry;
    QTextEdit* edit_window = nullptr;
    CustomTextEdit* html_edit = nullptr;
    CustomScrollBar* custom_scrollbar = nullptr;
    CustomScrollBar* prompt_scrollbar = nullptr;
    QStackedWidget* stacked_widget = nullptr;
    DocumentCommands* document_commands = nullptr;
    BookmarkManager* bookmark_manager = nullptr;
    PresidentialMarkerManager* presidential_marker_manager = nullptr;
    BookmarkDialog* bookmark_dialog = nullptr;
    QWidget* toolbar_area = nullptr;
    QFrame* google_doc_update_banner = nullptr;
    QLabel* google_doc_update_label = nullptr;
    QPushButton* google_doc_update_ok = nullptr;
    QMenu* file_menu = nullptr;
    QAction* close_action = nullptr;
    QAction* quit_action = nullptr;
    QAction* find_action = nullptr;
    Toolbar* toolbar = nullptr;
    FormattingCommands* formatting = nullptr;
    ColorPreview* color_preview = nullptr;
    DisplayManager* displays = nullptr;
    PromptWindow* prompt_window = nullptr;
    QList<PromptWindow*> prompt_windows;
    PromptSync* prompt_sync = nullptr;
    ScrollManager* scroll_manager = nullptr;
    InAppShortcuts* in_app_shortcuts = nullptr;
    ScrollControlsPlacement* scroll_controls = nullptr;
    ScrollControlsDialog* scroll_controls_dialog = nullptr;
    // The mirror window of the external monitor (set by the displays).
    QWidget* video_feed_window = nullptr;
    HotkeyManager* hotkey_manager = nullptr;

    // ---- timers ----
    QTimer* prompt_update_timer = nullptr;
    QTimer* monitor_poll_timer = nullptr;
    QTimer* line_number_timer = nullptr;

    // ---- shared state ----
    bool is_updating = false;
    bool is_connected = false;
    bool prompt_on_external = false;
    bool is_inverted = true;
    bool is_black_screen = false;
    std::optional<QString> current_file_path;
    QString save_format = QStringLiteral("html");
    int current_zoom = 200;
    std::optional<int> center_char_pos;

    int scroll_speed_magnitude = 5;
    int prompt_left_margin = 0;
    int prompt_right_margin = 0;
    bool prompt_flip_vertical = false;
    bool prompt_flip_horizontal = false;
    bool global_hotkeys_enabled = false;
    QString eyeline_indicator_shape = QStringLiteral("play_left");
    int eyeline_play_marker_scale = 100;
    bool eyeline_focus_enabled = true;

    double eyeline_center_x_percent = 50;
    double eyeline_y_slider_value = 50;
    double eyeline_width_percent = 50;
    double eyeline_height_percent = 50;
    QString eyeline_rect_color = QStringLiteral("#00FF7F");
    int eyeline_rect_alpha = 255;
    int eyeline_rect_x = 0;
    int eyeline_rect_y = 0;
    int eyeline_rect_width = 0;
    int eyeline_rect_height = 0;

    bool indicate_prompt_flag = false;
    QColor page_background_color;
    std::optional<QString> last_scroll_input_source;
    QFont standard_font;
    QStringList display_fonts{QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                              QStringLiteral("Tahoma"), QStringLiteral("Verdana"),
                              QStringLiteral("Times New Roman")};
    int BUTTON_SIZE = 24;
    int ICON_SIZE = 16;
    bool scroll_controls_locked = true;
    int scroll_controls_gap = 0;
    std::optional<QPoint> scroll_controls_offset;
    std::optional<QString> current_doc_id;
    std::optional<QString> current_doc_resource_key;
    QString connected_status_text;
    QStringList recent_files;
    std::optional<int> _last_html_edit_cursor_pos;

    // ---- operations ----
    void request_quit();
    void update_ui_visibility();
    void adjust_window_height();
    void log_action(const QString& text);
    bool is_prompt_scrolling_active() const;
    static int get_top_visible_block_number(QTextEdit* text_edit);
    void print_top_line_numbers();
    void load_sample_script();

    // Start-up hooks called by the entry after construction.
    void record_app_opened();
    void start_update_check();
    // The Support dialog (toolbar button and Help menu).
    void open_diagnostics_dialog();

    bool quit_requested() const { return quit_flag_; }

    // Eyeline and black screen (prompt window operations of the main window).
    void update_eyeline_on_resize();
    void on_black_screen_toggled(bool checked);
    // Mirrors of the prompt's current view into the prompt scrollbar and back.
    void update_prompt_scrollbar_value(int value);
    void update_prompt_scrollbar_range(int minimum, int maximum);
    void update_prompt_scroll_position(int value);

    // Scroll input from hotkeys, the panel and the wheel.
    void trigger_scroll_action(const QString& action, const QString& source = QStringLiteral("keyboard"));
    void register_scroll_input(const QString& source);
    // Tells the stand markers where the prompt is (no-op without markers).
    void notify_autoscroll_tick(PromptWindow* window);
    // A jump to the top while a view reloads must not reach the mirror.
    static bool is_suspicious_jump(int old_value, int new_value);

    void _set_extraselections_with_live_color_preview(QTextEdit* editor,
                                                      const QList<QTextEdit::ExtraSelection>& selections);

    // Editor a formatting command acts on, and the short-lived selection cache.
    QTextEdit* get_active_editor() const;
    void _cache_editor_selection(const QString& which);
    std::optional<std::pair<int, int>> _get_recent_cached_selection(QTextEdit* editor) const;
    QMap<QString, std::optional<std::pair<int, int>>> _last_selection_cache;
    QMap<QString, double> _last_selection_cache_ts;
    // Wall clock of the selection cache; tests may substitute it.
    std::function<double()> wall_clock;

Q_SIGNALS:
    // The zoom shown in the zoom box changed without the box asking.
    void zoom_shown(int zoom);
    void link_state_changed(bool linked);
    void black_screen_changed(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Construction steps, called in this order by the constructor.
    void init_title_and_geometry();         // 1
    void init_debug_events();               // 2
    void create_diagnostics_and_stand_link(); // 3
    void create_network_clients();          // 4
    void init_shared_state();               // 5
    void init_toolbar_metrics();            // 6
    void create_editors();                  // 7
    void create_editor_row();               // 8
    void create_marker_managers();          // 9
    void create_toolbar_and_menus();        // 10
    void create_central_widget();           // 11
    void create_prompt_window();            // 12
    void wire_prompt_views();               // 13
    void create_mirror_window();            // 14
    void create_scroll_engine_and_sync();   // 15
    void create_prompt_update_timer();      // 16
    void create_hotkeys();                  // 17
    void load_persisted_preferences();      // 18
    void wire_editor_signals();             // 19
    void watch_screens();                   // 20
    void install_shortcuts_and_filters();   // 21
    void queue_initial_layout();            // 22
    void mirror_editor_scrollbars();        // 23
    void start_line_report();               // 24
    void wire_link_and_shading();           // 25
    void finish_editor_setup();             // 26
    void load_sample_if_empty();            // 27
    void finish_construction();             // 28

    void run_close_sequence(QCloseEvent* event);
    void record_scroll_sync(const QString& source, int old_value, int new_value, bool suppressed);

    bool quit_flag_ = false;
    std::unique_ptr<UnhandledExceptionReporter> crash_reporter_;
    QVBoxLayout* central_layout_ = nullptr;
    QRect startup_rect_;
};

} // namespace qv
