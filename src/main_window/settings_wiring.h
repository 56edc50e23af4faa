#pragma once

#include "ui/window_placement.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace qv {

class AppServices;
class CueWiring;
class GlobalHotkeyManager;
class HotkeyManager;
class InAppShortcuts;
class OutputStore;
class PromptState;
class PromptSync;
class PromptWindow;
class RemoteWiring;
class ShortcutSettingsDialog;

// The main window's side of the settings dialog and the system-wide
// hotkeys: opening the dialog from the toolbar, what Apply changes beyond
// the dialog, the global switch and the actions of the global hotkeys.
class SettingsWiring : public QObject {
    Q_OBJECT
public:
    // What the settings reach. The remote, the cues and the outputs are
    // built after this; the dialog asks for them when it opens (a missing
    // one leaves its group out).
    struct Parts {
        QWidget* window = nullptr; // owner, parent of the dialog; its screen
        AppServices* services = nullptr;
        PromptState* state = nullptr;
        HotkeyManager* hotkeys = nullptr;
        InAppShortcuts* shortcuts = nullptr;
        PromptSync* prompt_sync = nullptr;
        const QList<PromptWindow*>* prompts = nullptr;
        std::function<RemoteWiring*()> remote;
        std::function<CueWiring*()> cues;
        std::function<OutputStore*()> outputs;
    };
    explicit SettingsWiring(const Parts& parts);

    GlobalHotkeyManager* global_hotkeys() const { return global_hotkeys_; }
    // Mirrors the switch (read by the settings dialog).
    bool global_hotkeys_enabled() const { return global_hotkeys_enabled_; }
    ShortcutSettingsDialog* dialog() const;

    void refresh_global_hotkey_sequences();
    bool set_global_hotkeys_enabled(bool enabled, bool persist = false);
    void open_accessibility_preferences();
    void open_shortcut_settings(WindowFocus focus = WindowFocus::Take);
    void apply_shortcut_settings();

    // Start-up, once the in-app shortcuts are bound: the stored switch is
    // applied, and once more 100 ms later when it is on.
    void apply_stored_global_switch();
    // Quitting: global hotkeys off.
    void shutdown();

private:
    void on_settings_dialog_closed(int result);
    void on_hotkey_capture_active(bool active);

    Parts parts_;
    GlobalHotkeyManager* global_hotkeys_ = nullptr;
    bool global_hotkeys_enabled_ = false;
    QPointer<ShortcutSettingsDialog> dialog_;
};

} // namespace qv
