/*
 * Finds paragraphs that are styled to look like list items and rebuilds them as real lists in the
 * parsed HTML tree. docx_convert_list_like_paragraphs first collects the parents of paragraphs,
 * then convert_children walks the children of each and moves runs of one kind into a new ol or ul.
 * kind_of_child decides what joins a run: looks_like_list_item is the gate, and list_kind then
 * picks ordered or unordered. strip_leading_marker runs last on each item, because list_kind may
 * need the typed marker to tell the kind.
 */
#include "documents/quorvelith_html/docx_list_conversion.h"

#include "text/html_tree.h"

#include <QRegularExpression>
#include <QSet>

#include <unordered_set>

namespace qv::quorvelith_html {

namespace {

const QSet<QString> LIST_ELEMENTS = {QStringLiteral("li"), QStringLiteral("ol"),
                                     QStringLiteral("ul")};

const QSet<QString> ORDERED_LIST_STYLES = {
    QStringLiteral("decimal"),     QStringLiteral("decimal-leading-zero"),
    QStringLiteral("lower-alpha"), QStringLiteral("upper-alpha"),
    QStringLiteral("lower-latin"), QStringLiteral("upper-latin"),
    QStringLiteral("lower-roman"), QStringLiteral("upper-roman"),
};

const QSet<QString> UNORDERED_LIST_STYLES = {QStringLiteral("disc"), QStringLiteral("none"),
                                             QStringLiteral("circle"), QStringLiteral("square")};

// U+2022, U+2023, U+25E6, U+2043, U+2219, U+00B7, U+25AA, U+25CF, U+25CB.
const QString BULLET_CLASS =
    QStringLiteral("[\u2022\u2023\u25E6\u2043\u2219\u00B7\u25AA\u25CF\u25CB]");

enum class ListKind { None, Ordered, Unordered };

// A negative text-indent counts only together with a left margin or padding, the usual shape of a
// hanging item: "text-indent:-18pt; margin-left:36pt" passes, either half alone doesn't.
bool looks_like_list_item(const HtmlNode& p) {
    static const QRegularExpression negative_indent(QStringLiteral("text-indent\\s*:\\s*-"));
    const QString style = p.attribute(QStringLiteral("style")).toLower();
    if (style.contains(QLatin1String("list-style-type"))) {
        return true;
    }
    return negative_indent.match(style).hasMatch() &&
           (style.contains(QLatin1String("margin-left")) ||
            style.contains(QLatin1String("padding-left")));
}

ListKind list_kind(const HtmlNode& p) {
    static const QRegularExpression type_re(QStringLiteral("list-style-type\\s*:\\s*([^;]+)"));
    static const QRegularExpression number_re(QStringLiteral("^\\d+[.)]"));
    static const QRegularExpression letter_re(QStringLiteral("^[A-Za-z][.)]"));
    static const QRegularExpression bullet_re(QStringLiteral("^") + BULLET_CLASS);
    const QRegularExpressionMatch m = type_re.match(p.attribute(QStringLiteral("style")).toLower());
    // A known list-style-type settles the kind. With an unknown value or none, the typed marker
    // decides: "3)" or "b." means ordered.
    if (m.hasMatch()) {
        const QString type = m.captured(1).trimmed();
        if (ORDERED_LIST_STYLES.contains(type)) {
            return ListKind::Ordered;
        }
        if (UNORDERED_LIST_STYLES.contains(type)) {
            return ListKind::Unordered;
        }
    }
    const QString text = p.text_nodes().join(QLatin1Char(' ')).trimmed();
    if (number_re.match(text).hasMatch() || letter_re.match(text).hasMatch()) {
        return ListKind::Ordered;
    }
    if (bullet_re.match(text).hasMatch()) {
        return ListKind::Unordered;
    }
    // A hanging paragraph with no marker still passed the gate, so it becomes a bullet item.
    return ListKind::Unordered;
}

ListKind kind_of_child(const HtmlNode& n) {
    if (!n.is_element(QStringLiteral("p")) || !looks_like_list_item(n)) {
        return ListKind::None;
    }
    return list_kind(n);
}

// Only the first text node that is not blank is looked at.
void strip_leading_marker(HtmlNode item, ListKind kind) {
    // Unicode white space: Word puts a no-break space after typed markers.
    static const QRegularExpression ordered(QStringLiteral("^\\s*(?:\\d+|[A-Za-z])[.)]\\s*"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression unordered(QStringLiteral("^\\s*") + BULLET_CLASS +
                                                  QStringLiteral("\\s*"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    // Blank nodes ahead of the text are passed over. In an ordered item "1. Scene" leaves "Scene";
    // a text with no marker of its kind stays as it is.
    for (HtmlNode t : item.find_text_nodes()) {
        const QString text = t.text();
        if (text.trimmed().isEmpty()) {
            continue;
        }
        const QRegularExpression& re = kind == ListKind::Ordered ? ordered : unordered;
        const QRegularExpressionMatch m = re.match(text);
        if (m.hasMatch()) {
            t.set_text(text.mid(m.capturedEnd()));
        }
        return;
    }
}

// Replaces each run of list-like paragraph children of one kind by a list.
// Returns whether anything changed.
bool convert_children(HtmlNode parent) {
    bool changed = false;
    HtmlNode child = parent.first_child();
    while (child) {
        const ListKind kind = kind_of_child(child);
        if (kind == ListKind::None) {
            child = child.next_sibling();
            continue;
        }
        // The empty list goes in at the place of the run's first paragraph. That paragraph has the
        // kind just found, so the loop below moves at least one child and the outer loop gets on.
        HtmlNode list = child.insert_element_before(
            kind == ListKind::Ordered ? QStringLiteral("ol") : QStringLiteral("ul"));
        while (child && kind_of_child(child) == kind) {
            // Read before the move: once appended to the list, the child has a different next
            // sibling.
            const HtmlNode next = child.next_sibling();
            // The paragraph itself becomes the item, so no node is freed: a
            // paragraph can also be the parent of paragraphs still to visit.
            HtmlNode li = child;
            li.set_name(QStringLiteral("li"));
            for (const QString& name : li.attribute_names()) {
                if (name.compare(QLatin1String("style"), Qt::CaseInsensitive) != 0) {
                    li.remove_attribute(name);
                }
            }
            list.append_child(li);
            strip_leading_marker(li, kind);
            child = next;
        }
        changed = true;
    }
    return changed;
}

} // namespace

bool docx_html_has_list_tags(const QString& html) {
    // The character required after the name keeps link and line tags from passing as li. It's a
    // plain text search, so nothing is parsed.
    static const QRegularExpression re(QStringLiteral("<\\s*(?:ul|ol|li)[\\s>]"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(html).hasMatch();
}

QString docx_convert_list_like_paragraphs(const QString& html) {
    if (html.isEmpty()) {
        return QString();
    }
    HtmlTree tree = HtmlTree::parse(html);
    if (!tree.is_valid()) {
        return html;
    }
    std::vector<HtmlNode> parents;
    std::unordered_set<const void*> seen;
    for (const HtmlNode& p : tree.find_all(QStringLiteral("p"))) {
        const HtmlNode parent = p.parent();
        if (!parent || LIST_ELEMENTS.contains(parent.name())) {
            continue;
        }
        // The node's raw pointer identifies it, so a parent of twenty paragraphs is converted
        // once. The parents are gathered before the first change, while the search result still
        // matches the tree.
        if (seen.insert(parent.raw()).second) {
            parents.push_back(parent);
        }
    }
    for (const HtmlNode& parent : parents) {
        convert_children(parent);
    }
    return tree.to_html();
}

} // namespace qv::quorvelith_html
