/*
 * Builds the prompt's document by walking the editor document's blocks and fragments and inserting
 * them into a new one with changed formats. A check first turns away scripts with structure beyond
 * plain paragraphs. Then one Transform, fixed for a scale and an inversion flag, supplies the
 * paragraph and character formats of each block and the format of each text run. Its sizes and
 * colours must agree with the HTML route, since either route may supply the prompt.
 */
#include "prompt/prompt_document.h"

#include "prompt/readable_colour.h"

#include "prompt/prompt_html.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>

namespace qv {

namespace {

// The character properties the editor's HTML carries; anything else (the
// editor's own bookkeeping) never reached the prompt.
constexpr int CHAR_PROPERTIES[] = {
    QTextFormat::FontFamily,         QTextFormat::FontFamilies,
    QTextFormat::FontPointSize,      QTextFormat::FontPixelSize,
    QTextFormat::FontWeight,         QTextFormat::FontItalic,
    QTextFormat::FontUnderline,      QTextFormat::TextUnderlineStyle,
    QTextFormat::TextUnderlineColor, QTextFormat::FontOverline,
    QTextFormat::FontStrikeOut,      QTextFormat::ForegroundBrush,
    QTextFormat::BackgroundBrush,    QTextFormat::TextVerticalAlignment,
    QTextFormat::FontCapitalization, QTextFormat::IsAnchor,
    QTextFormat::AnchorHref,         QTextFormat::AnchorName,
};

constexpr int BLOCK_PROPERTIES[] = {
    QTextFormat::BlockAlignment,  QTextFormat::BlockTopMargin,   QTextFormat::BlockBottomMargin,
    QTextFormat::BlockLeftMargin, QTextFormat::BlockRightMargin, QTextFormat::TextIndent,
    QTextFormat::BlockIndent,     QTextFormat::LineHeight,       QTextFormat::LineHeightType,
    QTextFormat::BackgroundBrush, QTextFormat::PageBreakPolicy,  QTextFormat::LayoutDirection,
};

// Sizes as the HTML transform writes them: points with one decimal, pixels
// whole.
double scaled_size(double size, double scale) {
    // Rounds to a tenth: 11 pt at 1.25 is 13.75, times ten 137.5, rounded to 138, giving 13.8.
    return std::round(size * scale * 10.0) / 10.0;
}

int scaled_pixels(int pixels, double scale) {
    return int(std::lround(pixels * scale));
}

bool is_solid(const QBrush& brush) {
    return brush.style() == Qt::SolidPattern;
}

// The black/white swap of a solid colour brush; other brushes stay.
QBrush swapped(const QBrush& brush) {
    // The alpha test is needed because rgb() leaves alpha out: half-transparent black would
    // otherwise match below and turn into opaque white.
    if (!is_solid(brush) || brush.color().alpha() != 255) {
        return brush;
    }
    if (brush.color().rgb() == QColor(Qt::black).rgb()) {
        return QBrush(Qt::white);
    }
    if (brush.color().rgb() == QColor(Qt::white).rgb()) {
        return QBrush(Qt::black);
    }
    return brush;
}

// The alignment a paragraph reads back from the HTML, which names only the
// side: "right" reads as absolute right, anything else not named as left.
Qt::Alignment html_alignment(Qt::Alignment alignment) {
    // AlignAbsolute keeps right on the right-hand side in a right-to-left paragraph too. Vertical
    // flags are dropped.
    if (alignment & Qt::AlignRight) {
        return Qt::AlignRight | Qt::AlignAbsolute;
    }
    if (alignment & Qt::AlignHCenter) {
        return Qt::AlignHCenter;
    }
    if (alignment & Qt::AlignJustify) {
        return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

bool is_plain_script(const QTextDocument& editor) {
    if (!editor.rootFrame()->childFrames().isEmpty()) {
        return false;
    }
    for (QTextBlock b = editor.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat format = b.blockFormat();
        // Headings, rules and checkbox markers are refused along with lists because
        // Transform::block would drop them: their properties are not in BLOCK_PROPERTIES.
        if (b.textList() || format.headingLevel() > 0 ||
            format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) ||
            format.hasProperty(QTextFormat::BlockMarker)) {
            return false;
        }
        if (b.text().contains(QChar::ObjectReplacementCharacter)) {
            return false;
        }
    }
    return true;
}

// Turns editor formats into prompt formats. The constructor builds body_, the scaled default; run
// and block_char derive from it without changing it, so one instance serves the whole document.
class Transform {
public:
    Transform(const QTextDocument& editor, double scale, bool inverted)
        : scale_(scale), inverted_(inverted) {
        // A QFont holds its size in points or in pixels and reports -1 for the other, so one of
        // the branches below applies. The unscaled values are kept for states_own_size, which
        // compares them with unscaled editor formats.
        const QFont font = editor.defaultFont();
        default_point_size_ = font.pointSizeF();
        default_pixel_size_ = font.pixelSize();
        body_.setFontFamily(font.family());
        if (default_point_size_ > 0) {
            body_.setFontPointSize(scaled_size(default_point_size_, scale));
        } else if (default_pixel_size_ > 0) {
            body_.setProperty(QTextFormat::FontPixelSize,
                              scaled_pixels(default_pixel_size_, scale));
        }
        body_.setFontWeight(font.weight());
        body_.setFontItalic(font.italic());
        if (inverted) {
            body_.setForeground(QBrush(Qt::white));
        }
    }

    // A run's format: the body's, overridden by what the run states.
    QTextCharFormat run(const QTextCharFormat& format) const { return apply(format, true); }

    QTextCharFormat block_char(const QTextBlock& block) const {
        // An empty paragraph keeps the size it states; a paragraph with text
        // draws nothing in its own format.
        if (block.length() > 1) {
            return body_;
        }
        // With an 11 pt default and scale 2, an empty paragraph stating 11 pt becomes 22 pt, one
        // stating 18 pt stays at 18, and one stating no size has the body's 22.
        return apply(block.charFormat(), !states_own_size(block.charFormat()));
    }

    QTextBlockFormat block(const QTextBlockFormat& format) const {
        QTextBlockFormat out;
        for (const int property : BLOCK_PROPERTIES) {
            if (format.hasProperty(property)) {
                out.setProperty(property, format.property(property));
            }
        }
        if (format.hasProperty(QTextFormat::BlockAlignment)) {
            out.setAlignment(html_alignment(format.alignment()));
        }
        if (inverted_ && out.hasProperty(QTextFormat::BackgroundBrush)) {
            out.setBackground(swapped(out.background()));
        }
        return out;
    }

private:
    // A size that differs from the script's default is written out; an equal
    // one is left to the body.
    bool states_own_size(const QTextCharFormat& format) const {
        // Both sides are unscaled. If the default font is set in pixels, default_point_size_ is -1
        // and a stated point size counts as different.
        if (format.hasProperty(QTextFormat::FontPointSize)) {
            return format.fontPointSize() != default_point_size_;
        }
        if (format.hasProperty(QTextFormat::FontPixelSize)) {
            return format.intProperty(QTextFormat::FontPixelSize) != default_pixel_size_;
        }
        return false;
    }

    // Lays the listed properties over a copy of body_, then settles the size and, when inverted,
    // the colours. With scale_sizes false a stated size stays as copied.
    QTextCharFormat apply(const QTextCharFormat& format, bool scale_sizes) const {
        QTextCharFormat out = body_;
        for (const int property : CHAR_PROPERTIES) {
            if (format.hasProperty(property)) {
                out.setProperty(property, format.property(property));
            }
        }
        // Only one size unit may remain: body_ may hold pixels while the run states points, or the
        // reverse. If the run states both, points win.
        if (format.hasProperty(QTextFormat::FontPointSize)) {
            out.clearProperty(QTextFormat::FontPixelSize);
            if (scale_sizes) {
                out.setFontPointSize(scaled_size(format.fontPointSize(), scale_));
            }
        } else if (format.hasProperty(QTextFormat::FontPixelSize)) {
            out.clearProperty(QTextFormat::FontPointSize);
            if (scale_sizes) {
                out.setProperty(
                    QTextFormat::FontPixelSize,
                    scaled_pixels(format.intProperty(QTextFormat::FontPixelSize), scale_));
            }
        }
        if (inverted_) {
            // The swap reads the run's own colour and not out's: out starts with the body's white,
            // which a swap would turn into black on a black page.
            out.setForeground(format.hasProperty(QTextFormat::ForegroundBrush)
                                  ? swapped(format.foreground())
                                  : QBrush(Qt::white));
            if (format.hasProperty(QTextFormat::BackgroundBrush)) {
                out.setBackground(swapped(format.background()));
            }
            // A highlight or a dark link stays readable on the black page.
            const QBrush text = out.foreground();
            if (is_solid(text)) {
                const QBrush behind = out.background();
                // The background counts only if the run itself states an opaque solid one; behind
                // a translucent highlight the text is judged against black.
                const bool highlighted = format.hasProperty(QTextFormat::BackgroundBrush) &&
                                         is_solid(behind) && behind.color().alpha() == 255;
                const QColor readable =
                    readable_on(text.color(), highlighted ? behind.color() : QColor(Qt::black));
                if (readable != text.color()) {
                    out.setForeground(QBrush(readable));
                }
            }
        }
        return out;
    }

    double scale_;
    bool inverted_;
    double default_point_size_ = -1;
    int default_pixel_size_ = -1;
    QTextCharFormat body_;
};

} // namespace

QString prompt_background(const QColor& page_color, bool inverted) {
    if (inverted && page_color.rgb() == QColor(Qt::white).rgb()) {
        return QStringLiteral("black");
    }
    return page_color.name();
}

// The caller owns the result. It has one block for each editor block, in the same order, which
// patch_prompt checks by block count.
std::unique_ptr<QTextDocument> build_prompt_document(const QTextDocument& editor,
                                                     double effective_scale, bool inverted) {
    if (!is_plain_script(editor)) {
        return nullptr;
    }
    const Transform transform(editor, effective_scale, inverted);
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    // Most runs share a handful of formats: each is transformed once.
    QHash<int, QTextCharFormat> runs;
    bool first = true;
    for (QTextBlock b = editor.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat block_format = transform.block(b.blockFormat());
        const QTextCharFormat block_char = transform.block_char(b);
        // A new QTextDocument already holds one empty block. The first paragraph reformats it;
        // inserting a block there would leave a blank line on top.
        if (first) {
            cursor.setBlockFormat(block_format);
            cursor.setBlockCharFormat(block_char);
            first = false;
        } else {
            cursor.insertBlock(block_format, block_char);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The index names a format in this editor document's own collection, so the cache is
            // valid for this call only.
            auto format = runs.constFind(fragment.charFormatIndex());
            if (format == runs.constEnd()) {
                format =
                    runs.insert(fragment.charFormatIndex(), transform.run(fragment.charFormat()));
            }
            // Characters are counted per fragment, so a long word whose format changes halfway
            // starts a new count there. The added zero-width spaces make prompt positions differ
            // from editor positions, while block numbers stay equal.
            cursor.insertText(break_long_runs(fragment.text()), *format);
        }
    }
    cursor.endEditBlock();
    return doc;
}

} // namespace qv
