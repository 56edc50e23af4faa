#pragma once

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QShortcut>

#include <functional>
#include <optional>

class QSettings;

namespace qv {

// The seven hotkeys of the program, stored per user, sanitised on load, and the
// shortcuts bound to them in the editor and prompt windows.
class HotkeyManager : public QObject {
    Q_OBJECT
public:
    // store_factory opens the settings store (the app store by default).
    explicit HotkeyManager(QObject* parent = nullptr,
                           std::function<std::unique_ptr<QSettings>()> store_factory = {});

    QMap<QString, QKeySequence> hotkeys;
    QMap<QString, QKeySequence> defaults;
    QMap<QString, QList<QShortcut*>> shortcuts;

    static QMap<QString, QKeySequence> default_table();

    void load_from_settings(const QMap<QString, QKeySequence>& defaults, bool allow_empty = true);
    void save_to_settings();
    QShortcut* register_action(const QString& action_id, const QKeySequence& def,
                               std::function<void()> callback, QWidget* widget,
                               std::optional<Qt::ShortcutContext> context = std::nullopt);
    void apply_to_shortcuts();
    void unregister_shortcut(QShortcut* shortcut);
    void update_hotkeys(const QMap<QString, QKeySequence>& mapping, bool allow_empty = true);
    std::optional<QKeySequence> sequence_for(const QString& action_id) const;
    void set_enabled(bool enabled);

Q_SIGNALS:
    void hotkeys_changed();

private:
    std::unique_ptr<QSettings> store() const;
    std::function<std::unique_ptr<QSettings>()> store_factory_;
};

} // namespace qv
