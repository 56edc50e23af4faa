#pragma once

#include <QFont>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QStringList>

#include "editor/formatting_commands.h"
#include "main_window/font_substitutes.h"

class QAction;
class QActionGroup;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QSpinBox;
class QToolButton;
class QWidget;

namespace qv {

class AppServices;
class ColorPreview;
class FlowLayout;
class FormattingCommands;
class HotkeyManager;
class PromptState;

// Sizes of the toolbar controls, derived from the application font.
struct ToolbarMetrics {
    int button_size = 24;
    int icon_size = 16;
};

// The compact controls' font, minimum height and inner spacing.
struct CompactStyle {
    QFont font;
    int min_height = 0;
    int pad_v = 2;
    int pad_h = 4;
};

// BUTTON_SIZE and ICON_SIZE for a line height of the application font.
ToolbarMetrics toolbar_metrics(int ui_line_height);
CompactStyle compact_style(const QFont& app_font);

// Fills the display-font list, each name in its own face at 10 pt. A name the
// system draws in a substitute stays enabled and its tooltip names the
// substitute; a name with neither is disabled, grey and marked "Not installed
// on this system". The items keep the listed names: they are what files and
// settings store.
void fill_display_font_list(QComboBox* combo, const QStringList& fonts,
                            const FontResolver& resolve);
// The editor-font list order: the usual script fonts that are installed
// first, then every other installed family.
QStringList editor_font_families(const QStringList& installed_families);

// The toolbar above the editor: its controls, their tooltips, shortcuts and
// log lines, laid out in a flow layout inside the main window's toolbar area.
class Toolbar : public QObject {
    Q_OBJECT
public:
    // `window` carries the toolbar's shortcuts; the controls go into `area`.
    Toolbar(QWidget* window, QWidget* area, const ToolbarMetrics& metrics,
            const QFont& standard_font, PromptState* state, AppServices* services,
            FormattingCommands* formatting, ColorPreview* colors, QObject* parent = nullptr);

    // BUTTON_SIZE and ICON_SIZE from the application font (construction step 6).
    static ToolbarMetrics compute_metrics();
    const ToolbarMetrics& metrics() const { return metrics_; }

    // Creates every control into the toolbar area (construction step 10).
    void build();

    // The display fonts offered to the prompt.
    QStringList display_fonts{QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                              QStringLiteral("Tahoma"), QStringLiteral("Verdana"),
                              QStringLiteral("Times New Roman")};

    // The connected view hides the format group and the connect button and
    // shows the disconnect button; the editing view does the opposite.
    void apply_connection_state(bool connected);

    FlowLayout* flow_layout = nullptr;
    CompactStyle compact;

    QSpinBox* zoom_spin = nullptr;
    QComboBox* display_font_combo = nullptr;
    QComboBox* font_size_combo = nullptr;
    QAction* bold_action = nullptr;
    QAction* italic_action = nullptr;
    QAction* underline_action = nullptr;
    QToolButton* bold_button = nullptr;
    QToolButton* italic_button = nullptr;
    QToolButton* underline_button = nullptr;
    QToolButton* text_color_button = nullptr;
    QToolButton* highlight_button = nullptr;
    QToolButton* align_button = nullptr;
    QActionGroup* align_group = nullptr;
    QAction* align_left_action = nullptr;
    QAction* align_center_action = nullptr;
    QAction* align_right_action = nullptr;
    QComboBox* line_spacing_combo = nullptr;
    QDoubleSpinBox* custom_line_spacing_spin = nullptr;
    QAction* remove_formatting_action = nullptr;
    QToolButton* remove_formatting_button = nullptr;
    QToolButton* bookmarks_button = nullptr;
    QToolButton* lock_button = nullptr;
    QToolButton* indicate_prompt_button = nullptr;
    QToolButton* external_monitor_button = nullptr;
    QToolButton* invert_button = nullptr;
    QToolButton* black_screen_button = nullptr;
    QToolButton* full_screen_button = nullptr;
    QToolButton* connect_button = nullptr;
    QToolButton* disconnect_button = nullptr;
    QFrame* doc_chip = nullptr;
    QLabel* doc_chip_icon = nullptr;
    QLabel* doc_chip_label = nullptr;
    QToolButton* presidentials_button = nullptr;
    QToolButton* settings_button = nullptr;
    QToolButton* support_button = nullptr;

    // The hidden editor-font list; its text is saved with the document.
    QWidget* font_combo_container = nullptr;
    QComboBox* font_combo = nullptr;

    // Controls hidden while a Google Doc is connected, in toolbar order.
    QList<QWidget*> format_group;

    QIcon link_icon, unlink_icon, monitor_icon, monitor_off_icon;

    // Names the bookmark hotkey in the bookmarks button's tooltip, now and
    // whenever the hotkeys change.
    void show_hotkeys(HotkeyManager* hotkeys);

    // Keeps the link button's icon and tooltip in step with its state.
    void update_lock_button(bool linked);
    void update_black_screen_button(bool on);
    // Shows the cursor's format on the bold/italic/underline and alignment controls.
    void show_format_state(const FormatState& state);
    // The lists the formatting commands read and keep up to date.
    FormatControls format_controls() const;

Q_SIGNALS:
    // The operator's choices on the prompt controls.
    void zoom_entered(int zoom);
    void link_toggled(bool linked);
    void invert_toggled(bool inverted);
    void black_screen_toggled(bool on);
    // The Support button: the main window opens the Support dialog.
    void support_requested();

private:
    QToolButton* tool_button(const QString& icon_name, const QString& tooltip, bool tight = false,
                             double icon_scale = 1.0);
    QToolButton* action_button(QAction* action);
    QIcon toolbar_icon(const QString& name, bool tight = false, double scale = 1.0,
                       const QColor& color = QColor()) const;
    void style_compact(QWidget* control, const QString& class_name, bool is_list);
    void fit_list(QComboBox* combo);
    void build_zoom();
    void build_format_group();
    void build_alignment();
    void build_line_spacing();
    void build_view_controls();
    void build_doc_chip();
    void build_hidden_font_list();
    void add(QWidget* w, bool format = false);

    QWidget* window_;
    QWidget* area_;
    ToolbarMetrics metrics_;
    QFont standard_font_;
    PromptState* state_;
    AppServices* services_;
    FormattingCommands* formatting_;
    ColorPreview* colors_;
};

} // namespace qv
