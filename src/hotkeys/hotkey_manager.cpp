/*
 * Holds one key sequence per action id and carries it between the settings store and the live
 * QShortcut objects. Loading, late registration and updates all put a sequence through the
 * sanitising rules, with the action's default as fallback, before it enters the hotkeys table. The
 * shortcuts table lists the objects bound to each id, so a changed sequence reaches every window
 * that registered the action.
 */
#include "hotkeys/hotkey_manager.h"

#include "app/app_info.h"
#include "app/settings.h"
#include "hotkeys/hotkey_rules.h"

#include <QSettings>

namespace qv {

HotkeyManager::HotkeyManager(QObject* parent,
                             std::function<std::unique_ptr<QSettings>()> store_factory)
    : QObject(parent), store_factory_(std::move(store_factory)) {}

// The caller owns the returned store and lets it go at the end of its scope; QSettings writes
// pending changes when it is destroyed.
std::unique_ptr<QSettings> HotkeyManager::store() const {
    return store_factory_ ? store_factory_() : app_settings();
}

QMap<QString, QKeySequence> HotkeyManager::default_table() {
    const int chord = Qt::META | Qt::ALT | Qt::CTRL;
    return {
        {QStringLiteral("increase_speed"), QKeySequence(chord | Qt::Key_L)},
        {QStringLiteral("decrease_speed"), QKeySequence(chord | Qt::Key_J)},
        {QStringLiteral("stop_scrolling"), QKeySequence(chord | Qt::Key_K)},
        {QStringLiteral("create_bookmark"), QKeySequence(Qt::CTRL | Qt::Key_K)},
        {QStringLiteral("next_bookmark"), QKeySequence(chord | Qt::Key_Right)},
        {QStringLiteral("previous_bookmark"), QKeySequence(chord | Qt::Key_Left)},
        {QStringLiteral("follow_voice"), QKeySequence(chord | Qt::Key_V)},
    };
}

void HotkeyManager::load_from_settings(const QMap<QString, QKeySequence>& defs, bool allow_empty) {
    defaults = defs;
    auto s = store();
    for (auto it = defs.begin(); it != defs.end(); ++it) {
        hotkeys[it.key()] = load_and_sanitize_shortcut(*s, QStringLiteral("shortcuts/") + it.key(),
                                                       it.value(), allow_empty, IS_MAC);
    }
}

void HotkeyManager::save_to_settings() {
    auto s = store();
    for (auto it = hotkeys.begin(); it != hotkeys.end(); ++it) {
        s->setValue(QStringLiteral("shortcuts/") + it.key(),
                    it.value().toString(QKeySequence::PortableText));
    }
}

QShortcut* HotkeyManager::register_action(const QString& action_id, const QKeySequence& def,
                                          std::function<void()> callback, QWidget* widget,
                                          std::optional<Qt::ShortcutContext> context) {
    // The first default known for an id stays: a later registration with another one does not
    // replace it.
    if (!defaults.contains(action_id)) {
        defaults[action_id] = def;
    }
    // An action that was not loaded beforehand is read from the store here, so registering also
    // works before load_from_settings.
    if (!hotkeys.contains(action_id)) {
        auto s = store();
        hotkeys[action_id] = load_and_sanitize_shortcut(
            *s, QStringLiteral("shortcuts/") + action_id, defaults[action_id], true, IS_MAC);
    }
    auto* shortcut = new QShortcut(widget);
    shortcut->setContext(context.value_or(Qt::WindowShortcut));
    shortcut->setKey(hotkeys[action_id]);
    connect(shortcut, &QShortcut::activated, this, [callback] { callback(); });
    // One id may have several shortcuts, one for each registration.
    shortcuts[action_id].append(shortcut);
    return shortcut;
}

void HotkeyManager::apply_to_shortcuts() {
    for (auto it = shortcuts.begin(); it != shortcuts.end(); ++it) {
        for (QShortcut* s : it.value()) {
            // An id without an entry in hotkeys yields an empty sequence, which leaves its
            // shortcuts without a key.
            s->setKey(hotkeys.value(it.key()));
        }
    }
}

void HotkeyManager::unregister_shortcut(QShortcut* shortcut) {
    if (!shortcut) {
        return;
    }
    // The table holds plain pointers, so the entry must go before the delete, or
    // apply_to_shortcuts and set_enabled would follow a dead one. Erasing invalidates the
    // iterator, hence the break straight after.
    for (auto it = shortcuts.begin(); it != shortcuts.end(); ++it) {
        if (it.value().removeAll(shortcut) > 0) {
            if (it.value().isEmpty()) {
                shortcuts.erase(it);
            }
            break;
        }
    }
    shortcut->setEnabled(false);
    shortcut->setParent(nullptr);
    delete shortcut;
}

void HotkeyManager::update_hotkeys(const QMap<QString, QKeySequence>& mapping, bool allow_empty) {
    for (auto it = mapping.begin(); it != mapping.end(); ++it) {
        // An id with no default falls back on its own new value. Ids absent from the mapping keep
        // their sequence.
        const QKeySequence def = defaults.value(it.key(), it.value());
        hotkeys[it.key()] = sanitize_hotkey_sequence(it.value(), def, allow_empty, IS_MAC);
    }
    save_to_settings();
    apply_to_shortcuts();
    // Emitted last, so that listeners find the new keys already stored and bound.
    Q_EMIT hotkeys_changed();
}

// No value means an unknown id; a known action whose hotkey was cleared returns an empty sequence.
std::optional<QKeySequence> HotkeyManager::sequence_for(const QString& action_id) const {
    if (!hotkeys.contains(action_id)) {
        return std::nullopt;
    }
    return hotkeys.value(action_id);
}

void HotkeyManager::set_enabled(bool enabled) {
    for (const auto& list : shortcuts) {
        for (QShortcut* s : list) {
            s->setEnabled(enabled);
        }
    }
}

} // namespace qv
