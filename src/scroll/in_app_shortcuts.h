#pragma once

#include <QList>
#include <QObject>
#include <QShortcut>

#include <functional>

class QWidget;

namespace qv {

class AppServices;
class HotkeyManager;
class PromptState;
class PromptWindow;
class ScrollManager;

// Binds the six hotkey actions in the editor and prompt windows, and filters
// every key press of the application so the three scroll hotkeys work from
// every window, also while typing in a text field.
class InAppShortcuts : public QObject {
    Q_OBJECT
public:
    // `main_window` carries the editor's six shortcuts and owns the hotkey
    // manager; `prompt_window` gets its own six.
    InAppShortcuts(ScrollManager* scroll, PromptState* state, AppServices* services,
                   QWidget* main_window, PromptWindow* prompt_window, QObject* parent = nullptr);

    HotkeyManager* hotkey_manager = nullptr;

    // Bookmark actions; set by the bookmark manager once it exists.
    std::function<void()> create_bookmark;
    std::function<void()> next_bookmark;
    std::function<void()> previous_bookmark;

    // The manager, its defaults and the main window's six shortcuts.
    void register_main_window_actions();
    // (Re)binds the six actions on the prompt window.
    void set_prompt_shortcuts();
    void set_shortcuts_enabled(bool enabled);
    void on_hotkey_capture_active(bool active);
    bool toggle_pause_scrolling(const QString& source = QStringLiteral("keyboard"),
                                const QString& context = QStringLiteral("shortcut"));

    // An action of the system-wide hotkeys ("increase", "decrease", "stop",
    // "create_bookmark", "next_bookmark", "previous_bookmark").
    void handle_global_hotkey(const QString& action);

    // The key handling of the application-wide filter; true when consumed.
    bool handle_key_press(QObject* watched, QKeyEvent* event);

Q_SIGNALS:
    // Escape while something is full screen: every full-screen state ends.
    void exit_full_screen_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind(QWidget* on, bool prompt, QList<QShortcut*>& into);
    static bool is_capture_field(const QWidget* w);
    static bool is_editable(const QWidget* w);
    void scroll_action(const QString& action, const QString& log_text);
    ScrollManager* scroll_;
    PromptState* state_;
    AppServices* services_;
    QWidget* main_window_;
    PromptWindow* prompt_window_;
    QList<QShortcut*> main_shortcuts_;
    QList<QShortcut*> prompt_shortcuts_;
};

} // namespace qv
