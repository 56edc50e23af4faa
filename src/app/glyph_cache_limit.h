#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// Qt 5's raster engine draws a glyph from its glyph cache only when the glyph
// is smaller than QT_MAX_CACHED_GLYPH_SIZE pixels (64 unless set); larger
// ones are filled as outlines on every paint, which is most of the cost of
// painting the prompt's large text. Qt reads the variable once per process,
// so it has to be set before the first text is drawn.
//
// Raising the limit alone makes large text vanish: FreeType's font engine
// keeps its own glyph sets only up to 64 px and hands the raster engine an
// empty glyph above that, so every glyph between 64 px and the limit is
// drawn as nothing. With its glyph sets off (QT_NO_FT_CACHE) the engine
// renders such glyphs on request and the raster engine's cache keeps them.
constexpr int QT_OWN_GLYPH_CACHE_LIMIT_PX = 64;
struct GlyphCacheLimit {
    int pixels = 0;
    bool from_user = false;
    QString origin; // why this limit, for the log
};

// Whether FreeType's glyph sets have to be off for glyphs up to `pixels` to
// be drawn at all.
bool glyph_sets_must_be_off(int pixels);

// The limit the program runs with: Qt's own. A larger one draws a fresh
// full-HD prompt screen at 600 % in 7 ms instead of 26, but only with
// FreeType's glyph sets off, and without them laying out a long script
// loads every glyph's metrics from the font again: opening a 116 KB script
// stalled the interface for many seconds. A larger limit the user sets is
// still honoured, with its text drawn.
constexpr int DEFAULT_GLYPH_CACHE_LIMIT_PX = 64;

// A whole number the user set (0 included) is kept. Unset, empty or not a
// number gets the program's limit: an empty or malformed value names no size,
// and Qt would read it as 0.
GlyphCacheLimit choose_glyph_cache_limit(const QByteArray& user_value, bool user_set);

// Applies choose_glyph_cache_limit to this process's environment, turns
// FreeType's glyph sets off where the limit needs it (a QT_NO_FT_CACHE the
// user set stands) and logs the limit in force, as Qt will read it.
void apply_glyph_cache_limit();

} // namespace qv
