/*
 * Rewrites the editor's HTML for the prompt by parsing it into a tree, changing inline styles and
 * text nodes in a series of passes, and writing the tree back as text. The style helpers work on
 * plain strings with regular expressions and leave what they don't match as it was. For an
 * inverted prompt, black and white are swapped first, and the resulting text colour is then
 * checked for readability against what lies behind it. The body's own background is dropped after
 * that, since the window paints the page colour.
 */
#include "prompt/prompt_html.h"

#include "app/log.h"
#include "prompt/prompt_document.h"
#include "prompt/readable_colour.h"
#include "text/html_tree.h"

#include <QRegularExpression>

#include <cmath>

namespace qv {

namespace {

const QRegularExpression& font_size_re() {
    // Group 1 is the number, group 2 the unit. Sizes in other units or given as keywords don't
    // match, so scaling leaves them as written.
    static const QRegularExpression re(
        QStringLiteral("font-size:\\s*([0-9]*\\.?[0-9]+)\\s*(pt|px)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// "color:" declarations that are not the tail of "background-color:".
const QRegularExpression& color_decl_re() {
    static const QRegularExpression re(QStringLiteral("(?<![-\\w])(color\\s*:\\s*)([^;]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Group 2 is the value, as in color_decl_re; replace_values and last_value depend on that
// numbering.
const QRegularExpression& background_decl_re() {
    static const QRegularExpression re(QStringLiteral("(background-color\\s*:\\s*)([^;]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Passes each trimmed value to fn and copies the rest unchanged, including spaces after the value:
// with swap_black_white, "color: #000000 ; margin:0" becomes "color: white ; margin:0".
QString replace_values(const QString& style, const QRegularExpression& re,
                       const std::function<QString(const QString&)>& fn) {
    QString out;
    int last = 0;
    auto it = re.globalMatch(style);
    while (it.hasNext()) {
        const auto m = it.next();
        out += style.mid(last, m.capturedStart(2) - last);
        const QString value = m.captured(2);
        const QString trimmed = value.trimmed();
        const QString trailing = value.mid(value.indexOf(trimmed) + trimmed.size());
        out += fn(trimmed) + trailing;
        last = m.capturedEnd(2);
    }
    out += style.mid(last);
    return out;
}

bool is_scaled_element(const HtmlNode& node) {
    static const QStringList names{QStringLiteral("p"), QStringLiteral("span"),
                                   QStringLiteral("font"), QStringLiteral("div")};
    if (!names.contains(node.name())) {
        return false;
    }
    // An empty paragraph that only holds a line break keeps its size.
    if (node.is_element(QStringLiteral("p")) && !node.find_all(QStringLiteral("br")).empty() &&
        node.text().trimmed().isEmpty()) {
        return false;
    }
    return true;
}

QString append_declaration(const QString& style, const QString& declaration) {
    const QString trimmed = style.trimmed();
    if (trimmed.isEmpty()) {
        return declaration;
    }
    return style + QStringLiteral("; ") + declaration;
}

// The value of the last declaration the expression finds; empty for none.
QString last_value(const QString& style, const QRegularExpression& re) {
    // In CSS the later of two equal declarations takes effect, so earlier ones are overwritten.
    QString value;
    auto it = re.globalMatch(style);
    while (it.hasNext()) {
        value = it.next().captured(2).trimmed();
    }
    return value;
}

// An inverted run's text colour, made readable on its own highlight or on
// the black page (the same rule as the document copy's).
// An element without a colour of its own shows the prompt's white.
QString readable_style(const QString& style) {
    const QString own = last_value(style, color_decl_re());
    const QColor text = own.isEmpty() ? QColor(Qt::white) : QColor(own);
    // A colour QColor can't read is left alone, as its contrast can't be judged.
    if (!text.isValid()) {
        return style;
    }
    // Without a highlight the string is empty and the QColor invalid, so the text is judged
    // against black. A translucent highlight is treated the same way.
    const QColor highlight(last_value(style, background_decl_re()));
    const QColor behind =
        highlight.isValid() && highlight.alpha() == 255 ? highlight : QColor(Qt::black);
    const QColor readable = readable_on(text, behind);
    if (readable == text) {
        return style;
    }
    // A style with a highlight but no text colour gets here. White was judged against the
    // highlight, and a colour is added only because readable_on chose a different one.
    if (own.isEmpty()) {
        return append_declaration(style, QStringLiteral("color: ") + readable.name());
    }
    return replace_values(style, color_decl_re(),
                          [&readable](const QString&) { return readable.name(); });
}

} // namespace

// Each size is replaced where it stands. At scale 1.5, "font-size: 11pt" becomes
// "font-size:16.5pt", and "font-size:15px" gives 22.5, rounded to "font-size:23px".
QString scale_font_sizes_in_style(const QString& style, double scale) {
    QString out;
    int last = 0;
    auto it = font_size_re().globalMatch(style);
    while (it.hasNext()) {
        const auto m = it.next();
        out += style.mid(last, m.capturedStart() - last);
        const double value = m.captured(1).toDouble() * scale;
        // Qt reads pixel sizes only as whole numbers: "15.0px" would be
        // dropped and the text shown at the body's size.
        const bool pixels = m.captured(2).compare(QLatin1String("px"), Qt::CaseInsensitive) == 0;
        const QString number =
            pixels ? QString::number(std::lround(value)) : QString::number(value, 'f', 1);
        out += QStringLiteral("font-size:%1%2").arg(number, m.captured(2));
        last = m.capturedEnd();
    }
    out += style.mid(last);
    return out;
}

QString break_long_runs(const QString& text, int run) {
    if (text.size() <= run) {
        return text;
    }
    // A word of 130 letters gets a break before its 65th and its 129th letter, leaving pieces of
    // 64, 64 and 2. Running the result through again adds nothing, because a zero-width space
    // resets the count.
    QString out;
    int since_break = 0;
    bool changed = false;
    for (const QChar c : text) {
        const bool breaks = c.isSpace() || c == QChar(0x200B) || c == QLatin1Char('-');
        // When the limit falls inside a surrogate pair, the break waits for the next character, so
        // a piece can reach 65 UTF-16 units.
        since_break = breaks ? 0 : since_break + 1;
        // Never between the halves of a surrogate pair.
        if (since_break > run && !c.isLowSurrogate()) {
            if (!changed) {
                out.reserve(text.size() + text.size() / run + 1);
                changed = true;
            }
            out += QChar(0x200B);
            since_break = 1;
        }
        out += c;
    }
    return changed ? out : text;
}

QString swap_black_white(const QString& value) {
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("#000000"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("white");
    }
    if (v.compare(QLatin1String("#ffffff"), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("black");
    }
    // Catches other spellings of the two colours, such as "black" or "#fff".
    const QColor c(v);
    if (c.isValid()) {
        if (c.rgb() == QColor(Qt::black).rgb()) {
            return QStringLiteral("white");
        }
        if (c.rgb() == QColor(Qt::white).rgb()) {
            return QStringLiteral("black");
        }
    }
    return value;
}

QString invert_style(const QString& style, bool had_style) {
    // The passes don't disturb each other, since color_decl_re skips "background-color".
    // "color:#000000; background-color:#ffffff" becomes "color:white; background-color:black".
    QString out = replace_values(style, color_decl_re(), swap_black_white);
    out = replace_values(out, background_decl_re(), swap_black_white);
    if (!had_style) {
        return QStringLiteral("color: white");
    }
    if (!out.contains(QStringLiteral("color:"), Qt::CaseInsensitive)) {
        out = append_declaration(out, QStringLiteral("color: white"));
    }
    return out;
}

PromptHtml build_prompt_html(const QString& editor_html, double effective_scale, bool inverted,
                             const QColor& page_color) {
    PromptHtml result;
    // Set before parsing, so the early return below still carries the right background.
    result.background = prompt_background(page_color, inverted);

    HtmlTree tree = HtmlTree::parse(editor_html);
    if (!tree.is_valid() || !tree.body()) {
        // Nothing to transform: the prompt shows the editor's HTML unscaled.
        result.html = editor_html;
        return result;
    }

    // Font sizes of text elements.
    for (HtmlNode& node : tree.find_all_if(is_scaled_element)) {
        // Points and pixels are fixed lengths, so nested elements don't multiply each other's
        // scale. Text without a size of its own takes the body's, scaled further down.
        if (node.has_attribute(QStringLiteral("style"))) {
            node.set_attribute(QStringLiteral("style"),
                               scale_font_sizes_in_style(node.attribute(QStringLiteral("style")),
                                                         effective_scale));
        }
    }

    // The body: a default size when it has none, scaled like the rest.
    HtmlNode body = tree.body();
    QString body_style = body.attribute(QStringLiteral("style"));
    // The default has to be added before the scaling: at scale 2 a body without a size ends with
    // "font-size:22.0pt". A size in another form, such as "font-size: medium", counts as present
    // and is kept.
    if (!font_size_re().match(body_style).hasMatch() &&
        !body_style.contains(QStringLiteral("font-size"), Qt::CaseInsensitive)) {
        body_style = body_style.trimmed().isEmpty()
                         ? QStringLiteral("font-size:11pt")
                         : (body_style.trimmed().endsWith(QLatin1Char(';'))
                                ? body_style + QStringLiteral("font-size:11pt")
                                : body_style + QStringLiteral(";font-size:11pt"));
    }
    body_style = scale_font_sizes_in_style(body_style, effective_scale);
    body.set_attribute(QStringLiteral("style"), body_style);
    body.remove_attribute(QStringLiteral("bgcolor"));

    // Every paragraph wraps on the prompt: preformatted text would run off
    // its edge. Its spaces stay.
    for (HtmlNode& node : tree.find_all(QStringLiteral("pre"))) {
        node.set_name(QStringLiteral("p"));
        node.set_attribute(QStringLiteral("style"),
                           append_declaration(node.attribute(QStringLiteral("style")),
                                              QStringLiteral("white-space: pre-wrap")));
    }

    // Lists keep visible markers only where the editor draws them.
    for (HtmlNode& node : tree.find_all_if([](const HtmlNode& n) {
             return n.is_element(QStringLiteral("ol")) || n.is_element(QStringLiteral("ul")) ||
                    n.is_element(QStringLiteral("li"));
         })) {
        // Elements without a style attribute, or with a list-style-type of their own, are left
        // alone. An ol styled "margin:0" becomes "margin:0; list-style-type: decimal".
        if (!node.has_attribute(QStringLiteral("style"))) {
            continue;
        }
        const QString style = node.attribute(QStringLiteral("style"));
        if (style.contains(QStringLiteral("list-style-type"), Qt::CaseInsensitive)) {
            continue;
        }
        const QString type = node.is_element(QStringLiteral("ol"))   ? QStringLiteral("decimal")
                             : node.is_element(QStringLiteral("ul")) ? QStringLiteral("disc")
                                                                     : QStringLiteral("none");
        node.set_attribute(QStringLiteral("style"),
                           style + QStringLiteral("; list-style-type: ") + type);
    }

    if (inverted) {
        for (HtmlNode& node : tree.find_all_if([](const HtmlNode& n) { return n.is_element(); })) {
            const QString name = node.name();
            if (name == QLatin1String("html") || name == QLatin1String("head") ||
                name == QLatin1String("meta") || name == QLatin1String("title") ||
                name == QLatin1String("style") || name == QLatin1String("br")) {
                continue;
            }
            // Must be read before the attribute is set. The body was given a style above, so
            // invert_style adds white to it and keeps its font size; an element without a style
            // gets the colour alone.
            const bool had = node.has_attribute(QStringLiteral("style"));
            node.set_attribute(
                QStringLiteral("style"),
                readable_style(invert_style(node.attribute(QStringLiteral("style")), had)));
        }
    }

    for (HtmlNode& text : tree.body().find_text_nodes()) {
        const QString content = text.text();
        // A text of up to 64 characters can't need a break, which matches the default run of
        // break_long_runs. Breaking only adds characters, so an equal size means nothing changed
        // and the node is left alone.
        if (content.size() > 64) {
            const QString broken = break_long_runs(content);
            if (broken.size() != content.size()) {
                text.set_text(broken);
            }
        }
    }

    // The page colour is the window's background, not the body's.
    body = tree.body();
    // Read again because the inversion may have changed the style. Removing the background any
    // earlier would hide it from readable_style, which judges the body's text colour against it.
    QString style = body.attribute(QStringLiteral("style"));
    style.remove(QRegularExpression(QStringLiteral("background-color\\s*:[^;]*;?"),
                                    QRegularExpression::CaseInsensitiveOption));
    if (style.trimmed().isEmpty()) {
        body.remove_attribute(QStringLiteral("style"));
    } else {
        body.set_attribute(QStringLiteral("style"), style);
    }

    result.html = tree.to_html();
    return result;
}

} // namespace qv
