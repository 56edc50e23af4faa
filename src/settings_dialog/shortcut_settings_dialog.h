#pragma once

#include "settings_dialog/settings_record.h"
#include "state/prompt_state.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QWidget;

namespace qv {

class AppServices;
class GlobalHotkeyManager;
class HotkeyCaptureEdit;
class HotkeyManager;
class NoWheelSlider;
class PromptSync;
class PromptWindow;

// What the settings dialog reads, changes live and applies. The global
// switch lives with its owner, reached through the two functions.
struct SettingsDialogContext {
    PromptState* state = nullptr;
    AppServices* services = nullptr;
    HotkeyManager* hotkeys = nullptr;
    // Margin suppression, the play marker's margin and the prompt rebuild;
    // optional.
    PromptSync* prompt_sync = nullptr;
    std::function<QList<PromptWindow*>()> prompt_windows;
    // Optional: without it global hotkeys count as unsupported.
    GlobalHotkeyManager* global_hotkeys = nullptr;
    std::function<bool()> global_hotkeys_enabled;
    std::function<bool(bool enabled, bool persist)> set_global_hotkeys_enabled;
    std::function<void()> open_accessibility_preferences;
    // Optional: the remote-control group, built under the given parent.
    std::function<QWidget*(QWidget* parent)> build_remote_panel;
    // Optional: the cue targets group, built under the given parent.
    std::function<QWidget*(QWidget* parent)> build_cue_targets_panel;
    // Optional: the further prompt outputs' group, built under the given parent.
    std::function<QWidget*(QWidget* parent)> build_outputs_panel;
};

// The program's one settings window: prompt flips, the seven hotkeys, the
// global switch, scroll sensitivity, margins and the eyeline indicator.
// Flips, margins and eyeline act on the prompt while they are edited;
// closing without applying puts them back as they were.
class ShortcutSettingsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int HOTKEY_COUNT = 7;

    ShortcutSettingsDialog(const SettingsDialogContext& context, QWidget* parent = nullptr);

    bool apply_settings();
    void on_apply_clicked(bool close_after);
    SettingsRecord collect_state() const;
    // True when no two hotkey fields hold the same combination.
    bool validate_no_duplicate_hotkeys(bool show_message);
    bool is_dirty() const { return dirty_; }
    // The whole page without scrolling, buttons included (the scroll area's
    // own hint stops far short of that).
    QSize preferred_size() const;
    const SettingsRecord& snapshot() const { return snapshot_; }
    // The eyeline colour the dialog shows, as "#rrggbb".
    QString eyeline_color() const { return color_; }
    void set_eyeline_color(const QString& color);

    // ---- controls, top to bottom ----
    QCheckBox* flip_vertical = nullptr;
    QCheckBox* flip_horizontal = nullptr;
    // Increase Speed, Decrease Speed, Pause / Unpause, Add Bookmark, Next
    // Bookmark, Previous Bookmark, Follow Voice.
    QList<HotkeyCaptureEdit*> hotkey_fields;
    QCheckBox* global_switch = nullptr;
    QPushButton* permit_button = nullptr;
    QLabel* global_unavailable_label = nullptr;
    QSpinBox* sensitivity = nullptr;
    QLabel* sensitivity_label = nullptr;
    NoWheelSlider* left_margin = nullptr;
    NoWheelSlider* right_margin = nullptr;
    QLabel* left_margin_label = nullptr;
    QLabel* right_margin_label = nullptr;
    QCheckBox* eyeline_box = nullptr;
    QWidget* eyeline_group = nullptr;
    QPushButton* color_button = nullptr;
    NoWheelSlider* transparency = nullptr;
    QComboBox* shape = nullptr;
    NoWheelSlider* indicator_size = nullptr;
    QLabel* position_label = nullptr;
    NoWheelSlider* position = nullptr;
    // Shown only for the play marker.
    bool position_row_usable() const;
    QPushButton* ok_button = nullptr;
    QPushButton* apply_button = nullptr;
    QPushButton* close_button = nullptr;
    QScrollArea* scroll_area = nullptr;

    static const QStringList& hotkey_action_ids();
    static const QStringList& hotkey_labels();

public Q_SLOTS:
    // Close without applying: the live changes go back to the last applied state.
    void reject() override;

Q_SIGNALS:
    void settings_applied();
    void hotkey_capture_active(bool active);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The prompt values the dialog changes live, as they were at the last
    // snapshot.
    struct LiveValues {
        Flips flips;
        Margins margins;
        Eyeline eyeline;
        bool global = false;
    };

    QWidget* build_page();
    QWidget* build_eyeline_group();
    void enable_position_row(bool usable);
    void load_values();
    void connect_changes();
    void take_snapshot();
    void on_control_changed();
    void on_flip_changed();
    void on_margin_changed(bool left);
    void on_eyeline_changed();
    void on_global_toggled(bool checked);
    // Switches the global hotkeys (storing the choice when asked); a failure
    // is shown with its reason and the switch goes back off.
    void switch_global_hotkeys(bool checked, bool store);
    void on_capture_listening_changed();
    void choose_color();
    void update_shared_hotkey_font();
    void update_page_height();
    void restore_live_values();
    void sync_margin_sliders(const Margins& margins);
    QString current_shape() const;
    QList<PromptWindow*> prompt_windows() const;
    void show_box(int icon, const QString& title, const QString& text);
    void log_action(const QString& text) const;

    SettingsDialogContext context_;
    bool dirty_ = false;
    bool initialising_ = true;
    SettingsRecord snapshot_;
    LiveValues live_;
    bool any_listening_ = false;
    bool has_duplicates_ = false;
    QString color_;
    QPointer<QColorDialog> color_dialog_;
    QBoxLayout* global_row_ = nullptr;
};

} // namespace qv
