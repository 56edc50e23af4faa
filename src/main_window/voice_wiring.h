#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMainWindow;

namespace qv {

class BookmarkManager;
class HotkeyManager;
class PromptWindow;
class RemoteWiring;
class ScrollControlsDialog;
class ScrollManager;
class Toolbar;
class VoiceFollow;
class VoiceSettingsDialog;

// Voice follow on the main window: the "Follow Voice" toolbar toggle, its
// menu with the settings, its hotkey, and --follow-voice at start-up.
class VoiceWiring : public QObject {
    Q_OBJECT
public:
    // What voice follow is wired to: the window (its menu bar), the scroll
    // engine, the prompt windows and the hotkeys are required.
    struct Parts {
        QMainWindow* window = nullptr;
        ScrollManager* scroll = nullptr;
        // The window's own list: voice follow reads it as it is then.
        const QList<PromptWindow*>* prompts = nullptr;
        HotkeyManager* hotkeys = nullptr;
        RemoteWiring* remote = nullptr;
        Toolbar* toolbar = nullptr;
        BookmarkManager* bookmarks = nullptr;
        // The scroll-controls panel while it is open.
        std::function<ScrollControlsDialog*()> scroll_controls_panel;
    };
    explicit VoiceWiring(const Parts& parts);
    VoiceFollow* follow() const { return follow_; }

private:
    void show_state(bool on, const QString& detached_by);
    void explain(const QString& reason);
    // The toggle after a switch by hand or by a remote command.
    void settle_toggle();

    Parts parts_;
    VoiceFollow* follow_ = nullptr;
    QAction* toggle_ = nullptr;
    QPointer<VoiceSettingsDialog> dialog_;
};

} // namespace qv
