#pragma once

#include <QList>
#include <QObject>
#include <QShortcut>

#include <functional>

class QWidget;

namespace qv {

class HotkeyManager;
class TeleprompterApp;

// Binds the six hotkey actions in the editor and prompt windows, and filters
// every key press of the application so the three scroll hotkeys work from
// every window, also while typing in a text field.
class InAppShortcuts : public QObject {
    Q_OBJECT
public:
    explicit InAppShortcuts(TeleprompterApp* app);

    HotkeyManager* hotkey_manager = nullptr;

    // Bookmark actions; set by the bookmark manager once it exists.
    std::function<void()> create_bookmark;
    std::function<void()> next_bookmark;
    std::function<void()> previous_bookmark;

    // Construction step 17: the manager, its defaults and the main window's six.
    void register_main_window_actions();
    // (Re)binds the six actions on the prompt window.
    void set_prompt_shortcuts();
    void set_shortcuts_enabled(bool enabled);
    void _on_hotkey_capture_active(bool active);
    bool toggle_pause_scrolling(const QString& source = QStringLiteral("keyboard"),
                                const QString& context = QStringLiteral("shortcut"));

    // The key handling of the application-wide filter; true when consumed.
    bool handle_key_press(QObject* watched, QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind(QWidget* on, bool prompt, QList<QShortcut*>& into);
    static bool is_capture_field(const QWidget* w);
    static bool is_editable(const QWidget* w);
    TeleprompterApp* app_;
    QList<QShortcut*> main_shortcuts_;
    QList<QShortcut*> prompt_shortcuts_;
};

} // namespace qv
