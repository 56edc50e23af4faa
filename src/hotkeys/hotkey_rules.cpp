/*
 * Splits key combinations into names, decides which ones may serve as hotkeys, and repairs stored
 * values that may not. A stored value is read, split into modifiers and key, tested against the
 * reserved and valid rules, and replaced by the default when a test fails. The `mac` flag is
 * passed down the whole chain because it changes the modifier names that the tests compare.
 */
#include "hotkeys/hotkey_rules.h"

#include <QSettings>

namespace qv {

namespace {
// Bits outside this mask, such as the keypad modifier, stay in the key part when a combination is
// split.
constexpr int MODIFIER_MASK =
    Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
} // namespace

int first_chord(const QKeySequence& sequence) {
    return sequence.isEmpty() ? 0 : sequence[0];
}

// Return and Enter share one name, as do Tab and Backtab, the key Qt reports for Shift+Tab. An
// empty result means there is no usable key.
QString key_name(int key) {
    switch (key) {
    case 0:
    case Qt::Key_unknown:
        return QString();
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Left:
        return QStringLiteral("Left");
    case Qt::Key_Right:
        return QStringLiteral("Right");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    default:
        break;
    }
    // Function keys have consecutive codes: Key_F5 - Key_F1 is 4, plus 1 gives "F5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    }
    // In this range Qt key codes equal the ASCII codes, so 76 becomes "L".
    if (key >= 32 && key <= 126) {
        return QString(QChar(key)).toUpper();
    }
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

// The order of these tests fixes the order of the names, which hotkey_is_reserved relies on when
// it compares whole lists. Ctrl+Meta+Alt+L gives Control, Meta, Alt and "L", or Command, Control,
// Option and "L" with `mac` set.
HotkeyParts hotkey_parts_from_combination(int combination, bool mac) {
    HotkeyParts parts;
    const int mods = combination & MODIFIER_MASK;
    const int key = combination & ~MODIFIER_MASK;
    if (mac) {
        if (mods & Qt::ControlModifier)
            parts.modifiers << QStringLiteral("Command");
        if (mods & Qt::MetaModifier)
            parts.modifiers << QStringLiteral("Control");
        if (mods & Qt::AltModifier)
            parts.modifiers << QStringLiteral("Option");
    } else {
        if (mods & Qt::ControlModifier)
            parts.modifiers << QStringLiteral("Control");
        if (mods & Qt::MetaModifier)
            parts.modifiers << QStringLiteral("Meta");
        if (mods & Qt::AltModifier)
            parts.modifiers << QStringLiteral("Alt");
    }
    if (mods & Qt::ShiftModifier)
        parts.modifiers << QStringLiteral("Shift");
    const QString name = key_name(key);
    // The key stays unset for modifiers pressed alone, which sanitize_hotkey_sequence then
    // rejects.
    if (!name.isEmpty()) {
        parts.key = name;
    }
    return parts;
}

HotkeyParts hotkey_parts_from_sequence(const QKeySequence& sequence, bool mac) {
    if (sequence.isEmpty()) {
        return {};
    }
    return hotkey_parts_from_combination(first_chord(sequence), mac);
}

// Modifiers without a key give an empty text, not a dangling separator.
QString format_hotkey_text(const QStringList& modifiers, const std::optional<QString>& key,
                           const QString& separator) {
    if (!key || key->isEmpty()) {
        return QString();
    }
    return (QStringList(modifiers) << *key).join(separator);
}

QString format_hotkey_compact(const QStringList& modifiers, const std::optional<QString>& key) {
    return format_hotkey_text(modifiers, key, QStringLiteral("+"));
}

bool hotkey_is_reserved(const QStringList& modifiers, const std::optional<QString>& key, bool mac) {
    if (!key) {
        return false;
    }
    const QString primary = mac ? QStringLiteral("Command") : QStringLiteral("Control");
    // The lists must match exactly: Control+O is reserved off the Mac, Control+Shift+O is not.
    if (modifiers == QStringList{primary}) {
        static const QStringList reserved_keys{
            QStringLiteral("O"), QStringLiteral("Q"), QStringLiteral("W"),    QStringLiteral("N"),
            QStringLiteral("M"), QStringLiteral("H"), QStringLiteral("Space")};
        if (reserved_keys.contains(*key)) {
            return true;
        }
    }
    // The primary modifier on the Mac is Command, so Control+Space needs a test of its own.
    return mac && modifiers == QStringList{QStringLiteral("Control")} &&
           *key == QLatin1String("Space");
}

// Shift or Alt alone is not enough: Alt+J fails and Control+J passes. Without a key, `allow_empty`
// alone decides.
bool hotkey_is_valid(const QStringList& modifiers, const std::optional<QString>& key,
                     bool allow_empty, bool mac) {
    if (!key) {
        return allow_empty;
    }
    if (mac) {
        return modifiers.contains(QStringLiteral("Command")) ||
               modifiers.contains(QStringLiteral("Control"));
    }
    return modifiers.contains(QStringLiteral("Control")) ||
           modifiers.contains(QStringLiteral("Meta"));
}

// An absent value always gives the default, while an empty one counts as a deliberately cleared
// hotkey if `allow_empty` permits. A sequence of several chords is judged by its first chord but
// returned whole.
QKeySequence sanitize_hotkey_sequence(const std::optional<QKeySequence>& sequence,
                                      const QKeySequence& def, bool allow_empty, bool mac) {
    if (!sequence) {
        return def;
    }
    if (sequence->isEmpty()) {
        return allow_empty ? *sequence : def;
    }
    const HotkeyParts parts = hotkey_parts_from_sequence(*sequence, mac);
    if (!parts.key || hotkey_is_reserved(parts.modifiers, parts.key, mac) ||
        !hotkey_is_valid(parts.modifiers, parts.key, false, mac)) {
        return def;
    }
    return *sequence;
}

QKeySequence load_and_sanitize_shortcut(QSettings& store, const QString& key,
                                        const QKeySequence& def, bool allow_empty, bool mac) {
    std::optional<QKeySequence> stored;
    QVariant raw = store.value(key);
    const bool present = store.contains(key);
    if (present) {
        // QVariant can also convert a string to a key sequence, so the exact type is tested and
        // text is parsed in the portable form used for saving.
        if (raw.canConvert<QKeySequence>() && raw.userType() == qMetaTypeId<QKeySequence>()) {
            stored = raw.value<QKeySequence>();
        } else {
            stored = QKeySequence::fromString(raw.toString(), QKeySequence::PortableText);
        }
    }
    const QKeySequence sanitized =
        sanitize_hotkey_sequence(present ? stored : std::nullopt, def, allow_empty, mac);
    // Only a present value that changed is written back. An absent key stays absent, so a later
    // change of the default still reaches that user.
    if (present && (!stored || sanitized != *stored)) {
        store.setValue(key, sanitized.toString(QKeySequence::PortableText));
    }
    return sanitized;
}

} // namespace qv
