#include "app/glyph_cache_limit.h"

#include "app/log.h"

namespace qv {

namespace {
const char* const VARIABLE = "QT_MAX_CACHED_GLYPH_SIZE";
}

GlyphCacheLimit choose_glyph_cache_limit(const QByteArray& user_value, bool user_set) {
    if (user_set) {
        bool ok = false;
        const int pixels = user_value.trimmed().toInt(&ok);
        if (ok && pixels >= 0) {
            return {pixels, true, QStringLiteral("set by the user")};
        }
        return {DEFAULT_GLYPH_CACHE_LIMIT_PX, false,
                QStringLiteral("program default, instead of %1='%2'")
                    .arg(QLatin1String(VARIABLE), QString::fromLocal8Bit(user_value))};
    }
    return {DEFAULT_GLYPH_CACHE_LIMIT_PX, false, QStringLiteral("program default")};
}

void apply_glyph_cache_limit() {
    const GlyphCacheLimit limit =
        choose_glyph_cache_limit(qgetenv(VARIABLE), qEnvironmentVariableIsSet(VARIABLE));
    if (!limit.from_user) {
        qputenv(VARIABLE, QByteArray::number(limit.pixels));
    }
    // What Qt will read, as it reads it.
    log(QStringLiteral("[MAIN] glyph cache limit: %1 px (%2)")
            .arg(qEnvironmentVariableIntValue(VARIABLE))
            .arg(limit.origin));
}

} // namespace qv
