/*
 * Cuts imported HTML down by parsing it, removing nodes and attributes and writing the tree out
 * again. There are two routes: _prepare_imported_html_for_editing inlines the style sheets and
 * then, for untrusted input, calls sanitize_inline_only_html, while
 * sanitize_docx_html_preserve_styles works on converted DOCX and rewrites each style attribute
 * with filter_docx_inline_style. Both sanitisers share strip_active_attributes and the
 * ACTIVE_ELEMENTS list. Empty input gives an empty string.
 */
#include "documents/quorvelith_html/html_sanitizers.h"

#include "documents/quorvelith_html/style_inliner.h"
#include "text/html_tree.h"

#include <QRegularExpression>
#include <QSet>

namespace qv::quorvelith_html {

namespace {

const QSet<QString> ACTIVE_ELEMENTS = {
    QStringLiteral("script"),   QStringLiteral("iframe"), QStringLiteral("object"),
    QStringLiteral("embed"),    QStringLiteral("applet"), QStringLiteral("frame"),
    QStringLiteral("frameset"),
};

// Only in these attributes does a script URL cause removal, so the same words in a title or alt
// text are left alone.
const QSet<QString> URL_ATTRIBUTES = {
    QStringLiteral("href"),       QStringLiteral("src"),        QStringLiteral("action"),
    QStringLiteral("formaction"), QStringLiteral("background"), QStringLiteral("xlink:href"),
};

// Browsers ignore white space and control characters inside a URL scheme,
// so "java\tscript:" must be caught too.
bool is_script_url(const QString& value) {
    QString compact;
    compact.reserve(value.size());
    for (const QChar c : value) {
        if (c.unicode() > 0x20) {
            compact += c.toLower();
        }
    }
    return compact.startsWith(QLatin1String("javascript:")) ||
           compact.startsWith(QLatin1String("vbscript:"));
}

// Event-handler attributes and script links on every element.
void strip_active_attributes(HtmlTree& tree) {
    for (HtmlNode el : tree.find_all_if([](const HtmlNode&) { return true; })) {
        for (const QString& name : el.attribute_names()) {
            const QString lower = name.toLower();
            // Goes by the prefix rather than a list of events, so onclick and any other name
            // starting with "on" is removed.
            if (lower.startsWith(QLatin1String("on")) ||
                (URL_ATTRIBUTES.contains(lower) && is_script_url(el.attribute(name)))) {
                el.remove_attribute(name);
            }
        }
    }
}

} // namespace

QString _prepare_imported_html_for_editing(const QString& html, bool trusted) {
    // Inlining has to come first: the sanitiser removes the style elements and class attributes
    // that the inliner reads.
    const QString inlined = prepare_imported_html_for_editing(html, parse_style_declarations);
    return trusted ? inlined : sanitize_inline_only_html(inlined);
}

QString sanitize_inline_only_html(const QString& html) {
    if (html.isEmpty()) {
        return QString();
    }
    HtmlTree tree = HtmlTree::parse(html);
    if (!tree.is_valid()) {
        return html;
    }
    tree.remove_elements([](const HtmlNode& n) {
        const QString name = n.name();
        if (name == QLatin1String("style") || ACTIVE_ELEMENTS.contains(name)) {
            return true;
        }
        if (name == QLatin1String("link")) {
            // The rel test is a substring test, so "alternate stylesheet" counts too. A link of
            // another sort, such as an icon, stays in this route.
            return n.attribute(QStringLiteral("rel"))
                       .contains(QLatin1String("stylesheet"), Qt::CaseInsensitive) ||
                   n.attribute(QStringLiteral("type"))
                           .trimmed()
                           .compare(QLatin1String("text/css"), Qt::CaseInsensitive) == 0;
        }
        return false;
    });
    for (HtmlNode el : tree.find_by_attribute(QStringLiteral("class"))) {
        el.remove_attribute(QStringLiteral("class"));
    }
    strip_active_attributes(tree);
    return tree.to_html();
}

QString filter_docx_inline_style(const QString& style) {
    QStringList kept;
    // "mso-list:l0 level1;color:red;margin-left:" gives "color: red": the first piece has the
    // vendor prefix and the last has no value. The first colon splits a piece, so a value may
    // contain colons.
    for (const QString& piece : style.split(QLatin1Char(';'))) {
        const int colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            continue;
        }
        const QString name = piece.left(colon).trimmed();
        const QString value = piece.mid(colon + 1).trimmed();
        if (name.isEmpty() || value.isEmpty() ||
            name.startsWith(QLatin1String("mso-"), Qt::CaseInsensitive)) {
            continue;
        }
        kept << name + QStringLiteral(": ") + value;
    }
    return kept.join(QStringLiteral("; "));
}

QString sanitize_docx_html_preserve_styles(const QString& html) {
    if (html.isEmpty()) {
        return QString();
    }
    HtmlTree tree = HtmlTree::parse(html);
    if (!tree.is_valid()) {
        return html;
    }
    // Unlike the inline-only route, style elements and classes stay here, while every link goes,
    // not just style sheets.
    tree.remove_elements([](const HtmlNode& n) {
        const QString name = n.name();
        return ACTIVE_ELEMENTS.contains(name) || name == QLatin1String("link") ||
               name == QLatin1String("meta");
    });
    for (HtmlNode el : tree.find_by_attribute(QStringLiteral("style"))) {
        const QString filtered = filter_docx_inline_style(el.attribute(QStringLiteral("style")));
        if (filtered.isEmpty()) {
            el.remove_attribute(QStringLiteral("style"));
        } else {
            el.set_attribute(QStringLiteral("style"), filtered);
        }
    }
    strip_active_attributes(tree);
    return tree.to_html();
}

} // namespace qv::quorvelith_html
