#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace qv {

inline const QString APP_SETTINGS_ORG = QStringLiteral("MyCompany");
inline const QString USER_SETTINGS_ORG = QStringLiteral("Quorvelith");
inline const QString SETTINGS_APP_BASE = QStringLiteral("Quorvelith");

QString settings_app_name();

// Each call opens a fresh settings object on its store; callers drop it after
// use. The first app-store (and user-store) opening in a process logs a
// "[SETTINGS]" line naming the store's file.
std::unique_ptr<QSettings> app_settings();
std::unique_ptr<QSettings> prez_settings();
std::unique_ptr<QSettings> user_settings();

// Reads a textual on/off switch: "1", "on", "yes", "true" (trimmed, any case)
// are on; any other text, the empty one included, is off; null gives def.
bool _env_flag(const QVariant& value, bool def = false);

// Any stored value as a bool: bools as they are, numbers non-zero, null the
// default, other values through _env_flag.
bool _coerce_bool(const QVariant& value, bool def = false);

// The persisted read: reads key converted to the type of def (or value_type),
// falls back to def when absent or unconvertible, and writes the typed value
// back so the store ends up holding it.
QVariant load_persistent_setting(QSettings& settings, const QString& key, const QVariant& def,
                                 int value_type = QMetaType::UnknownType);

// Whether a value holds a whole number type, or any number type.
bool is_integral_variant(const QVariant& value);
bool is_numeric_variant(const QVariant& value);

// Converts a stored value to an integer the way the persisted read does:
// whole numbers in text convert, "3.5" does not, stored decimals truncate.
bool coerce_int(const QVariant& raw, int* out);

} // namespace qv
