#include "prompt/prompt_height_limit.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Narrow letters are about half the font's size wide; fewer fit per line
// in the estimate than usually do, so it errs on the tall side.
constexpr double CHAR_WIDTH_EM = 0.45;
constexpr double LINE_HEIGHT_EM = 1.3;
// Paragraph spacing at the prompt's size, also in ems.
constexpr double PARAGRAPH_GAP_EM = 0.5;

double font_pixels(const QFont& font) {
    if (font.pixelSize() > 0) {
        return font.pixelSize();
    }
    return (font.pointSizeF() > 0 ? font.pointSizeF() : 12.0) * 96.0 / 72.0;
}

double estimated_height(const QTextDocument& doc, double em, double width_px) {
    const double per_line = std::max(1.0, width_px / (CHAR_WIDTH_EM * em));
    double lines = 0;
    int paragraphs = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        lines += std::max(1.0, std::ceil((b.length() - 1) / per_line));
        ++paragraphs;
    }
    return em * (lines * LINE_HEIGHT_EM + paragraphs * PARAGRAPH_GAP_EM);
}

// The size of a built prompt's text: its paragraphs carry it, not the
// document's default font.
double text_pixels(const QTextDocument& prompt) {
    for (QTextBlock b = prompt.begin(); b.isValid(); b = b.next()) {
        if (b.length() > 1) {
            return font_pixels(b.charFormat().font());
        }
    }
    return font_pixels(prompt.defaultFont());
}

} // namespace

double estimated_prompt_height(const QTextDocument& editor, double scale, double width_px) {
    return estimated_height(editor, font_pixels(editor.defaultFont()) * std::max(scale, 0.01),
                            width_px);
}

double prompt_scale_within_height(const QTextDocument& editor, double scale, double width_px) {
    double s = scale;
    while (s > 0.05 && estimated_prompt_height(editor, s, width_px) > PROMPT_HEIGHT_LIMIT_PX) {
        s = std::floor(s * 20.0 - 1.0) / 20.0;
    }
    return std::max(s, std::min(scale, 0.05));
}

double drawn_scale_within_height(const QTextDocument& prompt, double scale, double width_px) {
    const double em = text_pixels(prompt);
    double s = scale;
    while (s > 0.05 && estimated_height(prompt, em, width_px / s) > PROMPT_HEIGHT_LIMIT_PX) {
        s = std::floor(s * 20.0 - 1.0) / 20.0;
    }
    return std::max(s, std::min(scale, 0.05));
}

} // namespace qv
