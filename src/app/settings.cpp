/*
 * Opens the persistent stores and converts what they hold into the types callers expect. The
 * openers share one helper, so they differ only in organisation name and in whether they log.
 * Conversion is needed because a native store may return text for a value saved as a number or
 * bool. load_persistent_setting ties this together: it chooses a converter by target type, falls
 * back to the default, and stores the result.
 */
#include "app/settings.h"

#include "app/log.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace qv {

namespace {
std::atomic<bool> app_store_logged{false};
std::atomic<bool> user_store_logged{false};

std::unique_ptr<QSettings> open_store(const QString& org) {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, org,
                                       settings_app_name());
}
} // namespace

QString settings_app_name() {
    return SETTINGS_APP_BASE;
}

std::unique_ptr<QSettings> app_settings() {
    auto s = open_store(APP_SETTINGS_ORG);
    // The atomic exchange lets exactly one caller see false, so the line appears once even if
    // several threads open the store together.
    if (!app_store_logged.exchange(true)) {
        log(QStringLiteral("[SETTINGS] app org=%1 app=%2 file=%3")
                .arg(APP_SETTINGS_ORG, settings_app_name(), s->fileName()));
    }
    return s;
}

// This opens the same store as app_settings, but neither logs nor uses up that function's one-time
// line.
std::unique_ptr<QSettings> prez_settings() {
    return open_store(APP_SETTINGS_ORG);
}

std::unique_ptr<QSettings> user_settings() {
    auto s = open_store(USER_SETTINGS_ORG);
    if (!user_store_logged.exchange(true)) {
        log(QStringLiteral("[SETTINGS] user org=%1 app=%2 file=%3")
                .arg(USER_SETTINGS_ORG, settings_app_name(), s->fileName()));
    }
    return s;
}

// The default serves only null or invalid values; unrecognised text such as "maybe" is false even
// when def is true.
bool _env_flag(const QVariant& value, bool def) {
    if (value.isNull() || !value.isValid()) {
        return def;
    }
    const QString text = value.toString().trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("on") ||
           text == QLatin1String("yes") || text == QLatin1String("true");
}

bool is_integral_variant(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool is_numeric_variant(const QVariant& value) {
    return is_integral_variant(value) || value.userType() == QMetaType::Double ||
           value.userType() == QMetaType::Float;
}

bool _coerce_bool(const QVariant& value, bool def) {
    if (!value.isValid() || value.isNull()) {
        return def;
    }
    if (value.userType() == QMetaType::Bool) {
        return value.toBool();
    }
    // Numbers are handled before text because _env_flag accepts only "1" among digits: a stored
    // number 2 is true, but the text "2" is false.
    if (is_numeric_variant(value)) {
        return value.toDouble() != 0.0;
    }
    return _env_flag(value.toString(), def);
}

// On a false return *out is left untouched, so callers must check the result before using it.
bool coerce_int(const QVariant& raw, int* out) {
    switch (raw.userType()) {
    case QMetaType::Bool:
        *out = raw.toBool() ? 1 : 0;
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = raw.toDouble();
        // The range is checked before the cast, since converting an out-of-range double to int is
        // undefined. A value of -3.9 passes and truncates to -3.
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<int>::max())) {
            return false;
        }
        *out = int(std::trunc(d));
        return true;
    }
    default: {
        if (is_integral_variant(raw)) {
            bool ok = false;
            const qlonglong v = raw.toLongLong(&ok);
            if (!ok || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) {
                return false;
            }
            *out = int(v);
            return true;
        }
        if (raw.userType() != QMetaType::QString && raw.userType() != QMetaType::QByteArray) {
            return false;
        }
        bool ok = false;
        // The conversion also fails on overflow: " 42 " gives 42, while "3000000000" is refused.
        const int v = raw.toString().trimmed().toInt(&ok);
        if (!ok) {
            return false;
        }
        *out = v;
        return true;
    }
    }
}

QVariant load_persistent_setting(QSettings& settings, const QString& key, const QVariant& def,
                                 int value_type) {
    try {
        // A missing key is created with the default, so a mere read can change the store.
        if (!settings.contains(key)) {
            settings.setValue(key, def);
            return def;
        }
        const QVariant raw = settings.value(key, def);
        // An explicit value_type wins; otherwise the type of def decides.
        const int target = value_type != QMetaType::UnknownType ? value_type : def.userType();
        QVariant result = def;
        switch (target) {
        case QMetaType::Bool:
            result = _coerce_bool(raw, def.toBool());
            break;
        case QMetaType::Int: {
            int v = 0;
            // Unconvertible content is replaced for good: "abc" with a default of 10 returns 10,
            // and the write below stores 10.
            result = coerce_int(raw, &v) ? QVariant(v) : def;
            break;
        }
        case QMetaType::QString:
            result = raw.isNull() ? def : QVariant(raw.toString());
            break;
        // Other target types get the stored value as it is, without conversion.
        default:
            result = raw;
            break;
        }
        settings.setValue(key, result);
        return result;
    } catch (...) {
        return def;
    }
}

} // namespace qv
