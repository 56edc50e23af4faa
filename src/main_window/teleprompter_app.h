#pragma once

#include <functional>

#include "main_window/cue_wiring.h"
#include "main_window/demo_wiring.h"
#include "main_window/gdoc_wiring.h"
#include "main_window/marker_wiring.h"
#include "main_window/menus.h"
#include "main_window/remote_wiring.h"
#include "main_window/settings_wiring.h"
#include "main_window/standby_wiring.h"
#include "main_window/toolbar.h"
#include "main_window/tour_wiring.h"
#include "main_window/voice_wiring.h"

#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QTimer;
class QVBoxLayout;

namespace qv {

class AppServices;
class BookmarkDialog;
class BookmarkManager;
class EditorClipboard;
class PresidentialMarkerManager;
class PresidentialsDialog;
class PresidentialsHost;
class ColorPreview;
class CustomScrollBar;
class CustomTextEdit;
class DisplayManager;
class CrashRecovery;
class DocumentCommands;
class DocumentOpener;
class RecentFiles;
class RemoteWiring;
class CueWiring;
class OutputManager;
class OutputStore;
class StandbyWiring;
class EditorPair;
class FormattingCommands;
class GdocWiring;
class HotkeyManager;
class InAppShortcuts;
class PromptState;
class PromptSync;
class PromptWindow;
class ScrollControlsDialog;
class ScrollControlsPlacement;
class ScrollManager;
class SettingsWiring;
class ZevavavuzAzevDiagnosticsManager;
class UnhandledExceptionReporter;
class ZivaDirivavController;
class MarkerUndoManager;
class PromptHitScroller;
class FindReplaceDialog;
class TourManager;

// The operator's editor window and the composition root: it builds the
// shared state, the services, the editors and then every subsystem in a
// fixed order, hands each what it uses, and wires their signals. State and
// behaviour live in those parts, not here.
class TeleprompterApp : public QMainWindow {
    Q_OBJECT
public:
    // `load_sample`: an empty editor gets the sample script at start; off when
    // a file named on the command line is about to be opened instead.
    explicit TeleprompterApp(bool load_sample = true);
    // True while the script editor holds the sample script unchanged.
    bool shows_sample_script() const;
    ~TeleprompterApp() override;

    // Start-up hooks called by the entry after construction.
    void record_app_opened();
    // After the first show: offers a script left by a run that did not close,
    // then opens the file named on the command line (unless the recovered
    // script was taken).
    void open_startup_documents(const QString& file_path);
    void start_update_check();
    // The Support dialog (toolbar button and Help menu).
    void open_diagnostics_dialog();

    void request_quit();
    bool quit_requested() const { return quit_flag_; }

    // ---- the parts, for the entry, the self-test and tests ----
    PromptState* state() const { return state_; }
    AppServices* services() const { return services_; }
    EditorPair* editors() const { return editors_; }
    CustomTextEdit* html_edit() const;
    QTextEdit* edit_window() const;
    ZivaDirivavController* zivadirivav_controller() const { return zivadirivav_controller_; }
    CustomScrollBar* custom_scrollbar() const { return custom_scrollbar_; }
    CustomScrollBar* prompt_scrollbar() const { return prompt_scrollbar_; }
    QStackedWidget* stacked_widget() const { return stacked_widget_; }
    DocumentCommands* document_commands() const { return document_commands_; }
    DocumentOpener* document_opener() const { return document_opener_; }
    RecentFiles* recent_files() const { return recent_files_; }
    CrashRecovery* crash_recovery() const { return crash_recovery_; }
    BookmarkManager* bookmark_manager() const { return bookmark_manager_; }
    PresidentialMarkerManager* presidential_marker_manager() const {
        return presidential_marker_manager_;
    }
    BookmarkDialog* bookmark_dialog() const;
    // The stands panel while one exists (null before the first opening and
    // after it was closed).
    PresidentialsDialog* presidentials_dialog() const;
    PresidentialsHost* presidentials_host() const { return presidentials_host_; }
    MarkerUndoManager* undo_manager() const { return undo_manager_; }
    EditorClipboard* clipboard() const { return clipboard_; }

    // ---- the Edit menu's commands ----
    // Undo and Redo go through the one history of text and markers.
    void on_undo();
    void on_redo();
    // A load, import, New or Close starts a fresh history.
    void reset_unified_undo();
    // Pastes the clipboard's plain text into the active editor.
    void on_paste_text_only();
    // A new non-modal Find and Replace dialog each time ("Find" while a
    // Google Doc is linked).
    FindReplaceDialog* open_find_replace_dialog();
    // The presidentials button: builds, shows (after the beta warning) and
    // raises the stands panel.
    void toggle_presidentials_dialog();
    QWidget* toolbar_area() const { return toolbar_area_; }
    QFrame* google_doc_update_banner() const { return google_doc_update_banner_; }
    const MenuActions& menus() const { return menus_; }
    Toolbar* toolbar() const { return toolbar_; }
    FormattingCommands* formatting() const { return formatting_; }
    ColorPreview* color_preview() const { return color_preview_; }
    DisplayManager* displays() const { return displays_; }
    PromptWindow* prompt_window() const { return prompt_window_.get(); }
    const QList<PromptWindow*>& prompt_windows() const { return prompt_windows_; }
    PromptSync* prompt_sync() const { return prompt_sync_; }
    ScrollManager* scroll_manager() const { return scroll_manager_; }
    InAppShortcuts* in_app_shortcuts() const { return in_app_shortcuts_; }
    HotkeyManager* hotkey_manager() const { return hotkey_manager_; }
    // The settings dialog and the system-wide hotkeys.
    SettingsWiring* settings() const { return settings_; }
    // The remote control and the reading time left.
    RemoteWiring* remote() const { return remote_; }
    // The cues in the script and their targets.
    CueWiring* cues() const { return cues_; }
    OutputStore* output_store() const { return output_store_; }
    OutputManager* outputs() const { return outputs_; }
    StandbyWiring* standby() const { return standby_; }
    // The Google Doc link.
    GdocWiring* gdoc() const { return gdoc_; }
    ScrollControlsPlacement* scroll_controls() const { return scroll_controls_; }
    // The product tour.
    TourManager* tour_manager() const { return tour_manager_; }
    ScrollControlsDialog* scroll_controls_dialog() const;

    // The application font at start-up (labels that follow the system font).
    const QFont& standard_font() const { return standard_font_; }

    bool is_prompt_scrolling_active() const;
    static int get_top_visible_block_number(QTextEdit* text_edit);
    void print_top_line_numbers();
    void load_sample_script();
    void update_ui_visibility();
    void adjust_window_height();
    // Eyeline placement follows the prompt window's size.
    void update_eyeline_on_resize();
    // The black-screen button: the state changes and the choice is logged.
    void on_black_screen_toggled(bool checked);
    // A jump to the top while a view reloads must not reach the mirror.
    static bool is_suspicious_jump(int old_value, int new_value);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Construction steps, called in this order by the constructor.
    void init_title_and_geometry();           // 1
    void init_debug_events();                 // 2
    void create_diagnostics_and_stand_link(); // 3
    void create_network_clients();            // 4
    void init_shared_state();                 // 5
    void init_toolbar_metrics();              // 6
    void create_editors();                    // 7
    void create_editor_row();                 // 8
    void create_marker_managers();            // 9
    void create_toolbar_and_menus();          // 10
    void create_central_widget();             // 11
    void create_prompt_window();              // 12
    void wire_prompt_views();                 // 13
    void create_mirror_window();              // 14
    void create_scroll_engine_and_sync();     // 15
    void create_prompt_update_timer();        // 16
    void create_hotkeys();                    // 17
    void load_persisted_preferences();        // 18
    void wire_editor_signals();               // 19
    void watch_screens();                     // 20
    void install_shortcuts_and_filters();     // 21
    void queue_initial_layout();              // 22
    void mirror_editor_scrollbars();          // 23
    void start_line_report();                 // 24
    void wire_link_and_shading();             // 25
    void finish_editor_setup();               // 26
    void load_sample_if_empty();              // 27
    void finish_construction();               // 28

    void wire_state_signals();
    void wire_documents();
    // What the parts the window wires are wired to.
    CueWiring::Parts cue_parts();
    DemoParts demo_parts();
    GdocWiring::Parts gdoc_parts();
    RemoteWiring::Parts remote_parts();
    SettingsWiring::Parts settings_parts();
    StandbyWiring::Parts standby_parts();
    TourParts tour_parts();
    VoiceWiring::Parts voice_parts();
    // Offers a copy left by a run that did not close; `done` learns whether
    // it was restored.
    void offer_crash_recovery(std::function<void(bool restored)> done);
    void wire_bookmarks();
    void wire_editing();
    MarkerContext marker_context();
    void apply_black_screen(bool on);
    // Asks to save, then runs finish_close_sequence unless the operator
    // cancels.
    void run_close_sequence();
    void finish_close_sequence();
    void record_scroll_sync(const QString& source, int old_value, int new_value, bool suppressed);
    // Mirrors of the prompt's current view into the prompt scrollbar and back.
    void update_prompt_scrollbar_value(int value);
    void update_prompt_scrollbar_range(int minimum, int maximum);
    void update_prompt_scroll_position(int value);

    // ---- shared state and services, created first ----
    PromptState* state_ = nullptr;
    AppServices* services_ = nullptr;
    EditorPair* editors_ = nullptr;

    // ---- components, in order of creation ----
    ZivaDirivavController* zivadirivav_controller_ = nullptr;
    ToolbarMetrics metrics_;
    CustomScrollBar* custom_scrollbar_ = nullptr;
    CustomScrollBar* prompt_scrollbar_ = nullptr;
    QStackedWidget* stacked_widget_ = nullptr;
    DocumentCommands* document_commands_ = nullptr;
    DocumentOpener* document_opener_ = nullptr;
    RecentFiles* recent_files_ = nullptr;
    CrashRecovery* crash_recovery_ = nullptr;
    BookmarkManager* bookmark_manager_ = nullptr;
    PresidentialMarkerManager* presidential_marker_manager_ = nullptr;
    PresidentialsHost* presidentials_host_ = nullptr;
    MarkerUndoManager* undo_manager_ = nullptr;
    EditorClipboard* clipboard_ = nullptr;
    std::unique_ptr<PromptHitScroller> prompt_hit_scroller_;
    QWidget* toolbar_area_ = nullptr;
    QFrame* google_doc_update_banner_ = nullptr;
    QLabel* google_doc_update_label_ = nullptr;
    QPushButton* google_doc_update_ok_ = nullptr;
    MenuActions menus_;
    Toolbar* toolbar_ = nullptr;
    FormattingCommands* formatting_ = nullptr;
    ColorPreview* color_preview_ = nullptr;
    // A top-level window without a Qt parent.
    std::unique_ptr<PromptWindow> prompt_window_;
    QList<PromptWindow*> prompt_windows_;
    PromptSync* prompt_sync_ = nullptr;
    DisplayManager* displays_ = nullptr;
    ScrollManager* scroll_manager_ = nullptr;
    ScrollControlsPlacement* scroll_controls_ = nullptr;
    InAppShortcuts* in_app_shortcuts_ = nullptr;
    HotkeyManager* hotkey_manager_ = nullptr;
    SettingsWiring* settings_ = nullptr;
    RemoteWiring* remote_ = nullptr;
    CueWiring* cues_ = nullptr;
    OutputStore* output_store_ = nullptr;
    OutputManager* outputs_ = nullptr;
    StandbyWiring* standby_ = nullptr;
    GdocWiring* gdoc_ = nullptr;
    TourManager* tour_manager_ = nullptr;
    QTimer* line_number_timer_ = nullptr;

    QFont standard_font_;
    bool quit_flag_ = false;
    bool load_sample_ = true;
    // The sample as the editor holds it once loaded (empty: never loaded).
    QString sample_plain_text_;
    // The quit's save question is open.
    bool close_question_open_ = false;
    // The operator agreed to quit: the next close event closes the window.
    bool close_confirmed_ = false;
    std::unique_ptr<UnhandledExceptionReporter> crash_reporter_;
    QVBoxLayout* central_layout_ = nullptr;
    QRect startup_rect_;
};

} // namespace qv
