#pragma once

#include <QString>

#include <functional>

namespace qv {

// How one family name shows on this system.
struct FontResolution {
    // The family itself is installed.
    bool installed = false;
    // The installed family the system draws instead when the family itself is
    // missing (Liberation Sans for Arial); empty when there is none.
    QString substitute;

    bool available() const { return installed || !substitute.isEmpty(); }
};

using FontResolver = std::function<FontResolution(const QString& family)>;

// The system's answer. On Linux it asks fontconfig: a family counts as
// substituted when fontconfig's rules know it, either by naming stand-ins for
// it (the metric-compatible aliases) or by listing it as a member of a generic
// family (Verdana and Tahoma as sans-serif), and the best match is installed.
// An unknown name only gets the generic fallback and is not available.
// Elsewhere only installed families are available.
FontResolution resolve_font_family(const QString& family);

} // namespace qv
