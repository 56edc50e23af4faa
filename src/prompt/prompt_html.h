#pragma once

#include <QColor>
#include <QString>

namespace qv {

// The prompt's document is a transformed copy of the editor's HTML: font
// sizes scaled, lists styled, colours inverted for white-on-black.
struct PromptHtml {
    QString html;
    QString background; // the prompt window's background colour
};

// Multiplies every "font-size: <n>pt|px" in a style text by scale, written
// back as "font-size:<n.n>pt" or, pixels being whole, "font-size:<n>px".
QString scale_font_sizes_in_style(const QString& style, double scale);

// The black/white swap of one colour value: black becomes "white", white
// "black", everything else stays as written.
QString swap_black_white(const QString& value);

// Inverts colour declarations of one style text (color first, then
// background-color) and makes sure the element has a text colour.
QString invert_style(const QString& style, bool had_style);

// Puts a zero-width space after every 64 characters of a run without any
// break opportunity, so the prompt can wrap it in linear time (Qt's layout
// of one unbreakable 1 MB word takes minutes). Ordinary text is unchanged.
QString break_long_runs(const QString& text, int run = 64);

// The whole transform of the editor's HTML for the prompt.
PromptHtml build_prompt_html(const QString& editor_html, double effective_scale, bool inverted,
                             const QColor& page_color);

} // namespace qv
