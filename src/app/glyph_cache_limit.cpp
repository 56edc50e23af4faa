/*
 * Settles the glyph size limit in the process environment. A function without side effects weighs
 * the user's value against the default; the apply step then writes the result, reads it back and,
 * for a limit above 64 px, turns FreeType's glyph sets off as well.
 */
#include "app/glyph_cache_limit.h"

#include "app/log.h"

namespace qv {

namespace {
const char* const VARIABLE = "QT_MAX_CACHED_GLYPH_SIZE";
const char* const GLYPH_SETS_OFF = "QT_NO_FT_CACHE";
} // namespace

// Strictly above: 64 gives false, so the default limit leaves the glyph sets on.
bool glyph_sets_must_be_off(int pixels) {
    return pixels > QT_OWN_GLYPH_CACHE_LIMIT_PX;
}

GlyphCacheLimit choose_glyph_cache_limit(const QByteArray& user_value, bool user_set) {
    if (user_set) {
        bool ok = false;
        const int pixels = user_value.trimmed().toInt(&ok);
        // " 200 " is kept as 200, while "-5" and "big" fall through to the default and are quoted
        // in the origin text.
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
    // A rejected user value is overwritten too, so the read below finds the chosen limit.
    if (!limit.from_user) {
        qputenv(VARIABLE, QByteArray::number(limit.pixels));
    }
    // What Qt will read, as it reads it.
    const int in_force = qEnvironmentVariableIntValue(VARIABLE);
    log(QStringLiteral("[MAIN] glyph cache limit: %1 px (%2)").arg(in_force).arg(limit.origin));
    if (!glyph_sets_must_be_off(in_force)) {
        return;
    }
    // A variable that is set but empty counts as unset here and becomes 1.
    if (!qEnvironmentVariableIsEmpty(GLYPH_SETS_OFF)) {
        log(QStringLiteral("[MAIN] FreeType glyph sets: %1='%2' as set by the user")
                .arg(QLatin1String(GLYPH_SETS_OFF), QString::fromLocal8Bit(qgetenv(GLYPH_SETS_OFF))));
    } else {
        qputenv(GLYPH_SETS_OFF, QByteArrayLiteral("1"));
        log(QStringLiteral("[MAIN] FreeType glyph sets: off (%1=1), so glyphs above %2 px are "
                           "drawn; laying out long scripts is slower")
                .arg(QLatin1String(GLYPH_SETS_OFF))
                .arg(QT_OWN_GLYPH_CACHE_LIMIT_PX));
    }
}

} // namespace qv
