/*
 * Finds out whether a font family is installed or which family stands in for it. On Linux the
 * answer comes from comparing fontconfig's expansion of the name with that of a made-up name;
 * elsewhere Qt's family list decides. A default FontResolution means that nothing suitable was
 * found.
 */
#include "main_window/font_substitutes.h"

#include <QFontDatabase>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <fontconfig/fontconfig.h>
#endif

namespace qv {

#ifdef Q_OS_LINUX

namespace {

// The family list fontconfig builds for a name before matching (the name
// first, then the stand-ins its rules add), and the family it matches.
struct Substitution {
    QStringList families;
    QString matched;
};

Substitution substitute(const QString& family) {
    Substitution result;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        return result;
    }
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    // The strings read through this pointer belong to the patterns, so they are copied into
    // QString before the patterns are destroyed.
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        result.families << QString::fromUtf8(reinterpret_cast<const char*>(value));
    }
    FcResult outcome = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &outcome)) {
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch) {
            result.matched = QString::fromUtf8(reinterpret_cast<const char*>(value));
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

} // namespace

FontResolution resolve_font_family(const QString& family) {
    FontResolution r;
    if (family.trimmed().isEmpty() || !FcInit()) {
        return r;
    }
    const Substitution own = substitute(family);
    if (own.matched.isEmpty()) {
        return r;
    }
    if (own.matched.compare(family, Qt::CaseInsensitive) == 0) {
        r.installed = true;
        return r;
    }
    // What a name fontconfig knows nothing about gets: the generic fallback.
    const Substitution unknown = substitute(QStringLiteral("Quorvelith No Such Family"));
    // The first entry is the requested name itself, which would make any two lists differ.
    const QStringList own_rest = own.families.mid(1);
    const bool aliased = own_rest != unknown.families.mid(1);
    // A member of the generic list can have the same rest as the unknown name, so the first test
    // misses it. It shows by its name turning up again after the first place.
    const bool generic_member = own_rest.contains(family, Qt::CaseInsensitive);
    if (aliased || generic_member) {
        r.substitute = own.matched;
    }
    return r;
}

#else

FontResolution resolve_font_family(const QString& family) {
    FontResolution r;
    r.installed = QFontDatabase().families().contains(family, Qt::CaseInsensitive);
    return r;
}

#endif

} // namespace qv
