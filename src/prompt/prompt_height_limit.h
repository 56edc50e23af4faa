#pragma once

class QTextDocument;

namespace qv {

// Qt's text layout never finishes a document taller than about 2^23 px
// (8.4 million): past that its fixed-point positions overflow and the layout
// loops. A long script at a large zoom on a wide prompt gets there (400,000
// characters at 600 % on a laptop's full screen), so the prompt's scale is
// held where the script stays well below it.
inline constexpr double PROMPT_HEIGHT_LIMIT_PX = 6.0e6;

// About how tall the prompt of `editor` lays out at `scale` in a text area
// `width_px` wide: its paragraphs' lines at the editor's default font scaled,
// with a generous estimate of how few characters fit on a line.
double estimated_prompt_height(const QTextDocument& editor, double scale, double width_px);

// `scale`, or the largest scale below it (in steps of 5 %) whose estimated
// height stays under PROMPT_HEIGHT_LIMIT_PX.
double prompt_scale_within_height(const QTextDocument& editor, double scale, double width_px);

// For a built prompt document drawn `scale` times larger in a view
// `width_px` wide (so laid out `width_px / scale` wide, in its own units):
// `scale`, or the largest scale below it (in steps of 5 %) at which its
// estimated height in its own units stays under PROMPT_HEIGHT_LIMIT_PX.
// Its text size is read from its first paragraph with text.
double drawn_scale_within_height(const QTextDocument& prompt, double scale, double width_px);

} // namespace qv
