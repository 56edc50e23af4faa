#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

namespace qv {

// A hotkey split into its modifier names (in display order) and key name.
struct HotkeyParts {
    QStringList modifiers;
    std::optional<QString> key;
};

// Modifier names follow the keys of the platform: on macOS Qt's Control
// modifier is the Command key and Meta is Control.
HotkeyParts hotkey_parts_from_sequence(const QKeySequence& sequence, bool mac = false);
// The first chord only: the modifier bits and the key of a combination.
HotkeyParts hotkey_parts_from_combination(int combination, bool mac = false);
QString key_name(int key);

QString format_hotkey_text(const QStringList& modifiers, const std::optional<QString>& key,
                           const QString& separator = QStringLiteral(" + "));
QString format_hotkey_compact(const QStringList& modifiers, const std::optional<QString>& key);

bool hotkey_is_reserved(const QStringList& modifiers, const std::optional<QString>& key,
                        bool mac = false);
bool hotkey_is_valid(const QStringList& modifiers, const std::optional<QString>& key,
                     bool allow_empty, bool mac = false);

// nullopt stands for an absent stored value.
QKeySequence sanitize_hotkey_sequence(const std::optional<QKeySequence>& sequence,
                                      const QKeySequence& def, bool allow_empty = true,
                                      bool mac = false);
QKeySequence load_and_sanitize_shortcut(QSettings& store, const QString& key,
                                        const QKeySequence& def, bool allow_empty = true,
                                        bool mac = false);

// The first chord of a sequence (0 for an empty one).
int first_chord(const QKeySequence& sequence);

} // namespace qv
