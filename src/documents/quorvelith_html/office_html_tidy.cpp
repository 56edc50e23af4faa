#include "documents/quorvelith_html/office_html_tidy.h"

#include "text/html_tree.h"

#include <QSet>

namespace qv::quorvelith_html {

namespace {

const QSet<QString> TEXT_BLOCKS = {
    QStringLiteral("p"),  QStringLiteral("li"), QStringLiteral("td"), QStringLiteral("th"),
    QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"),
    QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("dt"), QStringLiteral("dd"),
    QStringLiteral("div"), QStringLiteral("blockquote"),
};

// Elements whose content flows inside the line; white space at a block's edge
// may sit at any depth of them.
const QSet<QString> INLINE = {
    QStringLiteral("span"), QStringLiteral("font"),   QStringLiteral("b"),
    QStringLiteral("i"),    QStringLiteral("u"),      QStringLiteral("s"),
    QStringLiteral("em"),   QStringLiteral("strong"), QStringLiteral("a"),
    QStringLiteral("sub"),  QStringLiteral("sup"),    QStringLiteral("strike"),
    QStringLiteral("big"),  QStringLiteral("small"),  QStringLiteral("code"),
};

const QSet<QString> SIZED = {
    QStringLiteral("table"), QStringLiteral("col"), QStringLiteral("colgroup"),
    QStringLiteral("td"),    QStringLiteral("th"),
};

bool is_space(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

QString trimmed_end(const QString& text, bool at_end) {
    int from = 0;
    int to = text.size();
    if (at_end) {
        while (to > 0 && is_space(text.at(to - 1))) {
            --to;
        }
    } else {
        while (from < to && is_space(text.at(from))) {
            ++from;
        }
    }
    return text.mid(from, to - from);
}

// Drops the white space at one edge of `node`'s content, descending into
// inline elements; stops at the first visible character, a line break or a
// block. Returns true when it stopped (the edge is reached).
bool trim_edge(HtmlNode node, bool at_end) {
    HtmlNode child = at_end ? node.last_child() : node.first_child();
    while (child) {
        HtmlNode next = at_end ? child.previous_sibling() : child.next_sibling();
        if (child.is_text()) {
            const QString kept = trimmed_end(child.text(), at_end);
            if (!kept.isEmpty()) {
                child.set_text(kept);
                return true;
            }
            child.remove();
        } else if (child.is_element()) {
            if (!INLINE.contains(child.name())) {
                // A line break, an image or a nested block: its edge is not ours.
                return true;
            }
            if (trim_edge(child, at_end)) {
                return true;
            }
        }
        child = next;
    }
    return false;
}

bool is_absolute_length(const QString& value) {
    const QString v = value.trimmed();
    return !v.isEmpty() && !v.endsWith(QLatin1Char('%'));
}

} // namespace

QString tidy_office_html(const QString& html) {
    if (html.isEmpty()) {
        return html;
    }
    HtmlTree tree = HtmlTree::parse(html);
    if (!tree.is_valid()) {
        return html;
    }
    for (HtmlNode block : tree.find_all_if(
             [](const HtmlNode& n) { return TEXT_BLOCKS.contains(n.name()); })) {
        trim_edge(block, false);
        trim_edge(block, true);
    }
    for (HtmlNode el :
         tree.find_all_if([](const HtmlNode& n) { return SIZED.contains(n.name()); })) {
        if (is_absolute_length(el.attribute(QStringLiteral("width")))) {
            el.remove_attribute(QStringLiteral("width"));
        }
        if (is_absolute_length(el.style_property(QStringLiteral("width")))) {
            el.remove_style_property(QStringLiteral("width"));
        }
    }
    return tree.to_html();
}

} // namespace qv::quorvelith_html
