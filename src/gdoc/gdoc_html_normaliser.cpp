/*
 * Rewrites a Google Docs export as simple HTML with inline styles for Qt's rich text: headings
 * become paragraphs, fonts and weights are reduced to a small set, and list markers become
 * ordinary text. preprocess_html parses once and passes the same tree through the helpers, which
 * edit it in place, so their order matters: class rules are inlined before styles are read, lists
 * are prepared before their items, and attributes go after the steps that need them.
 * preserve_empty_lines works on the text before parsing, and count_non_standard_formatting only
 * reads a tree. The one failure is a list start that is not a number.
 */
#include "gdoc/gdoc_html_normaliser.h"

#include "text/html_tree.h"

#include <QHash>
#include <QRegularExpression>

#include <cstddef>
#include <vector>

namespace qv {

namespace {

// Names are matched whole and with their letter case, so "arial" or a list such as "Arial,
// sans-serif" is not recognised and ends up as plain Arial.
const QStringList& recognised_families() {
    static const QStringList families = {
        QStringLiteral("Arial"),   QStringLiteral("Helvetica"), QStringLiteral("Times New Roman"),
        QStringLiteral("Verdana"), QStringLiteral("Georgia"),   QStringLiteral("Courier New")};
    return families;
}

// Removes whole runs of quotes at both ends, so a doubly quoted name comes out bare. The second
// trim takes spaces that stood inside the quotes.
QString strip_quotes(QString text) {
    text = text.trimmed();
    while (!text.isEmpty() && (text.front() == '\'' || text.front() == '"')) {
        text.remove(0, 1);
    }
    while (!text.isEmpty() && (text.back() == '\'' || text.back() == '"')) {
        text.chop(1);
    }
    return text.trimmed();
}

// Other weights, 600 or 800 for instance, do not count as bold and end up as 400 on a span.
bool is_bold_weight(const QString& weight) {
    const QString w = weight.trimmed().toLower();
    return w == QLatin1String("700") || w == QLatin1String("bold");
}

// False for an empty element and for one whose text sits in a further element.
bool has_single_text_child(const HtmlNode& node) {
    const auto kids = node.children();
    return kids.size() == 1 && kids.front().is_text();
}

// The search starts at the parent, so a list asked for its nearest list finds the one around it,
// not itself. The result is a null node, which tests false, when there is none.
HtmlNode nearest_ancestor(const HtmlNode& node, const QStringList& names) {
    for (HtmlNode p = node.parent(); p; p = p.parent()) {
        if (names.contains(p.name())) {
            return p;
        }
    }
    return HtmlNode();
}

// The style is written back only when something was removed, which leaves other nodes' attributes
// as they were.
void drop_white_space(HtmlNode& node) {
    StyleDeclarations style = node.style();
    if (style.remove(QStringLiteral("white-space"))) {
        node.set_style(style);
    }
}

// The matches are collected before the caller's loop begins, so renaming a node inside the loop
// does not disturb the search.
std::vector<HtmlNode> elements_named(const HtmlTree& tree, const QStringList& names) {
    return tree.find_all_if(
        [&names](const HtmlNode& n) { return n.is_element() && names.contains(n.name()); });
}

std::vector<HtmlNode> descendants_named(const HtmlNode& node, const QStringList& names) {
    return node.find_all_if(
        [&names](const HtmlNode& n) { return n.is_element() && names.contains(n.name()); });
}

const QStringList& kSpanFont() {
    static const QStringList names = {QStringLiteral("span"), QStringLiteral("font")};
    return names;
}

const QStringList& kLists() {
    static const QStringList names = {QStringLiteral("ol"), QStringLiteral("ul")};
    return names;
}

// Fills rules from the first style element, keyed by class name without the dot. When a class
// appears twice the later block replaces the earlier one. A missing, empty or oddly built element
// leaves the rules empty, and the document then keeps only its inline styles.
void extract_css(HtmlTree& tree, QHash<QString, StyleDeclarations>* rules) {
    HtmlNode style = tree.find_first(QStringLiteral("style"));
    if (!style || !has_single_text_child(style) || style.text().isEmpty()) {
        return;
    }
    // Finds a class name directly followed by its block: ".c1{color:red}" gives "c1" and
    // "color:red". The match is not anchored, so "ol.c2{...}" is stored under "c2" as well.
    static const QRegularExpression rule(QStringLiteral("\\.([\\w-]+)\\{([^}]*)\\}"));
    auto it = rule.globalMatch(style.text());
    while (it.hasNext()) {
        const auto m = it.next();
        rules->insert(m.captured(1), parse_style_declarations(m.captured(2)));
    }
    // The rules are copied out by now; the element goes so that its CSS does not reach the output.
    style.remove();
}

// Moves the rules into each node's own style, in the order its class attribute names them; a class
// without a rule is skipped. Later steps look at inline styles alone, so they depend on this
// having run.
void apply_class_styles(HtmlTree& tree, const QHash<QString, StyleDeclarations>& rules) {
    for (HtmlNode node : tree.find_by_attribute(QStringLiteral("class"))) {
        StyleDeclarations style = node.style();
        for (const QString& cls : node.classes()) {
            const auto it = rules.constFind(cls);
            if (it != rules.constEnd()) {
                style.update(*it);
            }
        }
        node.set_style(style);
        node.remove_attribute(QStringLiteral("class"));
    }
}

// Renaming pre to p also brings those blocks under the later paragraph steps, which search for p.
void strip_wrapping_styles(HtmlTree& tree) {
    for (HtmlNode pre : tree.find_all(QStringLiteral("pre"))) {
        pre.set_name(QStringLiteral("p"));
        drop_white_space(pre);
    }
    for (HtmlNode node : tree.find_by_attribute(QStringLiteral("style"))) {
        if (!node.style().empty()) {
            drop_white_space(node);
        }
    }
}

// Drops a superscript when a link in it points to a "#cmnt" anchor. Other superscripts, such as
// footnote numbers, stay.
void strip_comments(HtmlTree& tree) {
    tree.remove_elements([](const HtmlNode& n) {
        if (!n.is_element(QStringLiteral("sup"))) {
            return false;
        }
        for (const HtmlNode& a : n.find_all(QStringLiteral("a"))) {
            if (a.attribute(QStringLiteral("href")).startsWith(QLatin1String("#cmnt"))) {
                return true;
            }
        }
        return false;
    });
}

// Turns an h2, for example, into a p of 18pt. It must run before normalise_paragraph_sizes, which
// accepts that size as valid and keeps it; a heading left for later would miss the paragraph steps
// altogether.
void convert_headings(HtmlTree& tree, const GdocHtmlNormaliser::LogFn& log) {
    static const QHash<QString, QString> sizes = {{QStringLiteral("h1"), QStringLiteral("24pt")},
                                                  {QStringLiteral("h2"), QStringLiteral("18pt")},
                                                  {QStringLiteral("h3"), QStringLiteral("14pt")},
                                                  {QStringLiteral("h4"), QStringLiteral("12pt")},
                                                  {QStringLiteral("h5"), QStringLiteral("10pt")},
                                                  {QStringLiteral("h6"), QStringLiteral("8pt")}};
    const QStringList names = sizes.keys();
    for (HtmlNode h : elements_named(tree, names)) {
        // Read before the rename, since afterwards the name is "p" and finds no size in the table.
        const QString tag = h.name();
        const QString size = sizes.value(tag);
        h.set_name(QStringLiteral("p"));
        StyleDeclarations style = h.style();
        style.set(QStringLiteral("font-size"), size);
        style.set_default(QStringLiteral("margin-top"), QStringLiteral("0px"));
        style.set_default(QStringLiteral("margin-bottom"), QStringLiteral("0px"));
        style.set_default(QStringLiteral("line-height"), QStringLiteral("115%"));
        h.set_style(style);
        // A size on an inner run would win over the paragraph's, so the runs get the heading's
        // size too.
        for (HtmlNode inner : descendants_named(h, kSpanFont())) {
            inner.set_style_property(QStringLiteral("font-size"), size);
        }
        log(QStringLiteral("Converted %1 to <p> with font-size: %2").arg(tag, size));
    }
}

// Leaves every paragraph with a size in pt or px: " Large " becomes 13pt, 24pt stays, and a
// missing size or "1.2em" falls back to 11pt. Existing top and bottom margins are kept, while the
// line height is overwritten.
void normalise_paragraph_sizes(HtmlTree& tree) {
    static const QHash<QString, QString> relative = {
        {QStringLiteral("xx-small"), QStringLiteral("6pt")},
        {QStringLiteral("x-small"), QStringLiteral("7.5pt")},
        {QStringLiteral("small"), QStringLiteral("9pt")},
        {QStringLiteral("medium"), QStringLiteral("11pt")},
        {QStringLiteral("large"), QStringLiteral("13pt")},
        {QStringLiteral("x-large"), QStringLiteral("16pt")},
        {QStringLiteral("xx-large"), QStringLiteral("20pt")}};
    static const QRegularExpression sized(QStringLiteral("^\\d+(\\.\\d+)?(pt|px)$"));
    for (HtmlNode p : tree.find_all(QStringLiteral("p"))) {
        StyleDeclarations style = p.style();
        QString size = style.value(QStringLiteral("font-size")).trimmed().toLower();
        // A size that is not a keyword passes through unchanged and is judged by the pattern
        // below.
        size = relative.value(size, size);
        if (!sized.match(size).hasMatch()) {
            size = QStringLiteral("11pt");
        }
        style.set(QStringLiteral("font-size"), size);
        style.set_default(QStringLiteral("margin-top"), QStringLiteral("0px"));
        style.set_default(QStringLiteral("margin-bottom"), QStringLiteral("0px"));
        style.set(QStringLiteral("line-height"), QStringLiteral("115%"));
        p.set_style(style);
    }
}

// Gives blank paragraphs a no-break space, because HTML collapses an ordinary one. This picks up
// the "<p> </p>" that preserve_empty_lines writes. A blank paragraph with a span or font holding a
// single text node is left alone.
void preserve_empty_paragraphs(HtmlTree& tree, const GdocHtmlNormaliser::LogFn& log) {
    int count = 0;
    const std::vector<HtmlNode> paragraphs = tree.find_all(QStringLiteral("p"));
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        HtmlNode p = paragraphs[i];
        QString text = p.text();
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        if (!text.isEmpty()) {
            continue;
        }
        bool has_text_run = false;
        for (const HtmlNode& inner : descendants_named(p, kSpanFont())) {
            has_text_run = has_text_run || has_single_text_child(inner);
        }
        if (has_text_run) {
            continue;
        }
        // Emptying the paragraph frees any paragraph nested in it (a broken
        // export can nest them). In document order those are exactly the
        // entries that follow it in the list: step over them, never visit
        // freed nodes.
        i += p.find_all(QStringLiteral("p")).size();
        p.remove_children();
        p.append_text(QString(QChar(0x00A0)));
        StyleDeclarations style = p.style();
        // Existing margins survive, but the two indents below are forced to zero.
        for (const char* side : {"margin-top", "margin-bottom", "margin-left", "margin-right"}) {
            style.set_default(QLatin1String(side), QStringLiteral("0px"));
        }
        style.set(QStringLiteral("-qt-block-indent"), QStringLiteral("0"));
        style.set(QStringLiteral("text-indent"), QStringLiteral("0px"));
        p.set_style(style);
        ++count;
    }
    log(QStringLiteral("Processed %1 empty <p> tags").arg(count));
}

// Replaces a missing or unrecognised family with Arial, and settles each span or font on weight
// 700 or 400. Bold is inherited from the block: a span of weight 400 inside a paragraph of weight
// 700 comes out as 700.
void normalise_families_and_weights(HtmlTree& tree) {
    static const QStringList names = {QStringLiteral("span"), QStringLiteral("font"),
                                      QStringLiteral("p"), QStringLiteral("div")};
    for (HtmlNode node : elements_named(tree, names)) {
        StyleDeclarations style = node.style();
        if (!GdocHtmlNormaliser::is_recognised_family(
                strip_quotes(style.value(QStringLiteral("font-family"))))) {
            style.set(QStringLiteral("font-family"), QStringLiteral("'Arial'"));
        }
        if (kSpanFont().contains(node.name())) {
            bool bold = is_bold_weight(style.value(QStringLiteral("font-weight")));
            // The nearest paragraph decides; the list item is asked only when no paragraph
            // encloses the run.
            HtmlNode block = nearest_ancestor(node, {QStringLiteral("p")});
            if (!block) {
                block = nearest_ancestor(node, {QStringLiteral("li")});
            }
            bold = bold ||
                   (block && is_bold_weight(block.style_property(QStringLiteral("font-weight"))));
            style.set(QStringLiteral("font-weight"),
                      bold ? QStringLiteral("700") : QStringLiteral("400"));
        }
        node.set_style(style);
    }
}

// Prepares lists for process_list_items, which chooses between number and bullet by tag name and
// reads the start attribute. The start is therefore written out even where it was missing, but its
// value is not checked here.
void process_lists(HtmlTree& tree, const GdocHtmlNormaliser::LogFn& log) {
    static const QStringList numbered = {
        QStringLiteral("decimal"), QStringLiteral("lower-roman"), QStringLiteral("upper-roman"),
        QStringLiteral("lower-alpha"), QStringLiteral("upper-alpha")};
    for (HtmlNode list : elements_named(tree, kLists())) {
        const QString start = list.has_attribute(QStringLiteral("start"))
                                  ? list.attribute(QStringLiteral("start"))
                                  : QStringLiteral("1");
        StyleDeclarations style = list.style();
        QString type = style.value(QStringLiteral("list-style-type"));
        // The default follows the tag, so a ul without a type does not count as numbered.
        if (type.isEmpty()) {
            type = list.name() == QLatin1String("ol") ? QStringLiteral("decimal")
                                                      : QStringLiteral("disc");
        }
        if (list.name() == QLatin1String("ul") && numbered.contains(type)) {
            list.set_name(QStringLiteral("ol"));
            log(QStringLiteral("Converted <ul> to <ol> based on list-style-type: %1").arg(type));
        }
        // The list's own markers are turned off because process_list_items writes them as text.
        // The type has to be read before this line overwrites it.
        style.set(QStringLiteral("list-style-type"), QStringLiteral("none"));
        for (const char* side : {"margin-top", "margin-bottom", "margin-left", "margin-right"}) {
            style.set_default(QLatin1String(side), QStringLiteral("0px"));
        }
        style.set_default(QStringLiteral("-qt-list-indent"), QStringLiteral("1"));
        list.set_style(style);
        list.set_attribute(QStringLiteral("start"), start);
        log(QStringLiteral("Processed list tag: %1, list-style-type: %2").arg(list.name(), type));
    }
}

// Recognises a marker already present as text, such as "4. ", "iv." or a bullet, so that the item
// does not end up with two. It must be a span with nothing but that text.
bool is_existing_marker(const HtmlNode& span) {
    if (!span.is_element(QStringLiteral("span")) || !has_single_text_child(span)) {
        return false;
    }
    static const QRegularExpression numbered(QStringLiteral("^\\w+\\.\\s*$"));
    const QString text = span.text().trimmed();
    return text == QString(QChar(0x2022)) || numbered.match(text).hasMatch();
}

// One bold run anywhere inside is enough, including a run in a nested list.
bool li_is_bold(const HtmlNode& li) {
    if (is_bold_weight(li.style_property(QStringLiteral("font-weight")))) {
        return true;
    }
    for (const HtmlNode& inner : descendants_named(li, kSpanFont())) {
        if (is_bold_weight(inner.style_property(QStringLiteral("font-weight")))) {
            return true;
        }
    }
    return false;
}

// Sets the layout of each item and puts its number or bullet in front as a span. Returns false at
// the first list start that is not a number, with the tree partly changed, so the caller must not
// use it. An item outside a list gets the layout but no marker.
bool process_list_items(HtmlTree& tree, const GdocHtmlNormaliser::LogFn& log, QString* error) {
    for (HtmlNode li : tree.find_all(QStringLiteral("li"))) {
        int level = 0;
        for (HtmlNode p = li.parent(); p; p = p.parent()) {
            // Counts the lists around the item: one in a ul inside an ol is at level 2 and gets a
            // left margin of 36px.
            level += kLists().contains(p.name()) ? 1 : 0;
        }
        StyleDeclarations style = li.style();
        style.set(QStringLiteral("list-style-type"), QStringLiteral("none"));
        style.set(QStringLiteral("margin-top"), QStringLiteral("0px"));
        style.set(QStringLiteral("margin-bottom"), QStringLiteral("0px"));
        style.set(QStringLiteral("margin-left"), QStringLiteral("%1px").arg(18 * level));
        style.set(QStringLiteral("margin-right"), QStringLiteral("0px"));
        style.set(QStringLiteral("-qt-block-indent"), QStringLiteral("0"));
        style.set(QStringLiteral("text-indent"), QStringLiteral("0px"));
        style.set(QStringLiteral("line-height"), QStringLiteral("115%"));
        li.set_style(style);
        for (HtmlNode inner : descendants_named(li, kSpanFont())) {
            inner.set_style_property(QStringLiteral("font-size"), QStringLiteral("11pt"));
        }
        // Old markers go before the new one is inserted, since the new span would itself pass
        // is_existing_marker. Only direct children are looked at; items of a nested list get their
        // own turn.
        for (HtmlNode child : li.child_elements()) {
            if (is_existing_marker(child)) {
                // Logged first, while the child's text can still be read.
                log(QStringLiteral("Removed existing prefix from <li>: %1").arg(child.text()));
                child.remove();
            }
        }
        // The nearest list decides: a bulleted list inside a numbered one
        // keeps its bullets rather than borrowing a number from the outer list.
        const HtmlNode list = nearest_ancestor(li, kLists());
        if (list.is_element(QStringLiteral("ol"))) {
            bool ok = false;
            // process_lists has filled in a missing start, so this fails only on a value present
            // in the export that is empty, not a whole number or too large for an int.
            const int start = list.attribute(QStringLiteral("start")).trimmed().toInt(&ok);
            if (!ok) {
                if (error) {
                    *error = QStringLiteral("invalid list start: %1")
                                 .arg(list.attribute(QStringLiteral("start")));
                }
                return false;
            }
            int position = 0;
            // Counts the items before this one and skips other elements, such as a list placed
            // directly in the list. With start 3 and two items before it, the item gets 2 + 3, "5.
            // ".
            for (const HtmlNode& sibling : list.child_elements()) {
                if (sibling == li) {
                    break;
                }
                position += sibling.is_element(QStringLiteral("li")) ? 1 : 0;
            }
            const QString prefix = QStringLiteral("%1. ").arg(position + start);
            const QString weight = li_is_bold(li) ? QStringLiteral("700") : QStringLiteral("400");
            // An empty item has no child to insert before, so its marker is appended instead.
            HtmlNode first = li.first_child();
            HtmlNode marker = first ? first.insert_element_before(QStringLiteral("span"))
                                    : li.append_element(QStringLiteral("span"));
            marker.set_attribute(QStringLiteral("style"),
                                 QStringLiteral("font-weight: %1; font-size: 11pt").arg(weight));
            marker.set_text(prefix);
            log(QStringLiteral("Added numbering prefix '%1' to <li> in <ol> with font-weight: %2")
                    .arg(prefix, weight));
        } else if (list) {
            // A bullet takes the item's own weight as written and, unlike a number, ignores the
            // runs inside.
            QString weight = li.style_property(QStringLiteral("font-weight"));
            if (weight.isEmpty()) {
                weight = QStringLiteral("400");
            }
            HtmlNode first = li.first_child();
            HtmlNode marker = first ? first.insert_element_before(QStringLiteral("span"))
                                    : li.append_element(QStringLiteral("span"));
            marker.set_attribute(QStringLiteral("style"),
                                 QStringLiteral("font-weight: %1; font-size: 11pt").arg(weight));
            marker.set_text(QStringLiteral("\u2022 "));
            log(QStringLiteral("Added bullet prefix '\u2022 ' to <li> in <ul>"));
        }
    }
    return true;
}

// Keeps only style and start. Because href and id go too, this has to come after strip_comments,
// which finds comment marks by their href.
void remove_attributes(HtmlTree& tree) {
    for (HtmlNode node : tree.find_all_if([](const HtmlNode& n) { return n.is_element(); })) {
        for (const QString& name : node.attribute_names()) {
            if (name != QLatin1String("style") && name != QLatin1String("start")) {
                node.remove_attribute(name);
            }
        }
    }
}

} // namespace

bool GdocHtmlNormaliser::is_recognised_family(const QString& family) {
    return recognised_families().contains(family);
}

// Removes blank paragraphs at the edges of the document and gives those in between one common
// form. "<body><p></p><p>A</p><p><span></span></p><p>B</p></body>" becomes "<body><p>A</p><p>
// </p><p>B</p></body>". Since polls compare this output, blank lines added at the very end do not
// count as a change.
QString GdocHtmlNormaliser::preserve_empty_lines(const QString& html) {
    // A blank paragraph holds white space alone or a single span of white space. The white space
    // required before attributes keeps "<pre>" from matching.
    static const QString empty_p =
        QStringLiteral("<p(?:\\s[^>]*)?>(?:\\s*|\\s*<span(?:\\s[^>]*)?>\\s*</span>\\s*)</p>");
    // The runs at the edges count at the very start or end of the text and
    // just inside the body, where an export's paragraphs actually begin and end.
    static const QRegularExpression leading(
        QStringLiteral("(^|<body(?:\\s[^>]*)?>)\\s*(?:%1\\s*)+").arg(empty_p));
    static const QRegularExpression trailing(
        QStringLiteral("(?:\\s*%1)+\\s*($|</body>)").arg(empty_p));
    static const QRegularExpression any(empty_p);
    QString out = html;
    // The captured group puts the body tag back; at the very start of the text it is empty.
    out.replace(leading, QStringLiteral("\\1"));
    out.replace(trailing, QStringLiteral("\\1"));
    out.replace(any, QStringLiteral("<p> </p>"));
    return out;
}

// Runs the whole normalisation and returns the HTML, or nothing when a list start is invalid, with
// the reason in error if the caller passed one.
std::optional<QString> GdocHtmlNormaliser::preprocess_html(const QString& html, const LogFn& log_fn,
                                                           QString* error) {
    // Calling an empty std::function throws, so a silent one stands in and the steps can log
    // without testing.
    const LogFn log = log_fn ? log_fn : [](const QString&) {};
    HtmlTree tree = HtmlTree::parse(html);
    // Input that cannot be parsed gives the HTML of a newly created tree rather than a failure.
    if (!tree.is_valid()) {
        tree = HtmlTree::create();
    }
    log(QStringLiteral("Extracting CSS styles"));
    QHash<QString, StyleDeclarations> rules;
    extract_css(tree, &rules);
    log(QStringLiteral("Applying class styles"));
    apply_class_styles(tree, rules);
    log(QStringLiteral("Stripping pre/white-space styles that disable wrapping"));
    strip_wrapping_styles(tree);
    log(QStringLiteral("Stripping Google Docs comments"));
    strip_comments(tree);
    log(QStringLiteral("Converting heading tags to <p>"));
    // Headings must be paragraphs by the time sizes and blank lines are handled, as both steps
    // search for p.
    convert_headings(tree, log);
    log(QStringLiteral("Normalizing font sizes and margins"));
    normalise_paragraph_sizes(tree);
    log(QStringLiteral("Preserving empty <p> tags"));
    preserve_empty_paragraphs(tree, log);
    log(QStringLiteral("Normalizing font families and weights"));
    normalise_families_and_weights(tree);
    log(QStringLiteral("Processing list tags"));
    // Must come before the items: a ul with a numbered type becomes an ol here, and only then do
    // its items get numbers.
    process_lists(tree, log);
    log(QStringLiteral("Processing <li> tags"));
    if (!process_list_items(tree, log, error)) {
        return std::nullopt;
    }
    log(QStringLiteral("Removing non-essential attributes"));
    remove_attributes(tree);
    log(QStringLiteral("Cleaning body styles"));
    if (HtmlNode body = tree.body()) {
        // Replaces the body's style outright, so page margins or widths inlined from the export's
        // classes do not remain.
        body.set_attribute(QStringLiteral("style"),
                           QStringLiteral("font-family: \"Arial\"; font-size: 11pt; "
                                          "font-weight: 400; font-style: normal;"));
    }
    log(QStringLiteral("Final HTML cleanup"));
    return tree.to_html();
}

// Adds up headings, elements with an unrecognised font and nested lists. Two h1, one span in
// Impact and one list inside another give 4. It needs the tree before preprocess_html, which would
// already have removed these traces.
int GdocHtmlNormaliser::count_non_standard_formatting(const HtmlTree& tree, const LogFn& log_fn) {
    const LogFn log = log_fn ? log_fn : [](const QString&) {};
    QStringList details;
    static const QStringList headings = {QStringLiteral("h1"), QStringLiteral("h2"),
                                         QStringLiteral("h3"), QStringLiteral("h4"),
                                         QStringLiteral("h5"), QStringLiteral("h6")};
    int heading_count = int(elements_named(tree, headings).size());
    // A paragraph whose id starts with "h." counts as a heading too. Real heading tags are not
    // looked at here, so their ids do not count them twice.
    for (const HtmlNode& p : tree.find_all(QStringLiteral("p"))) {
        heading_count += p.attribute(QStringLiteral("id")).startsWith(QLatin1String("h.")) ? 1 : 0;
    }
    if (heading_count) {
        details << QStringLiteral("%1 headings detected").arg(heading_count);
    }
    int count = heading_count;
    static const QStringList fonted = {QStringLiteral("p"), QStringLiteral("span"),
                                       QStringLiteral("font"), QStringLiteral("div")};
    for (const HtmlNode& node : elements_named(tree, fonted)) {
        const QString family = strip_quotes(node.style_property(QStringLiteral("font-family")));
        // An element that names no family is not counted, although normalise_families_and_weights
        // would give it Arial.
        if (!family.isEmpty() && !is_recognised_family(family)) {
            details << QStringLiteral("Non-standard font-family '%1' in %2 tag")
                           .arg(family, node.name());
            ++count;
        }
    }
    for (const HtmlNode& list : elements_named(tree, kLists())) {
        // Each list inside another counts once, however deep: three levels add 2.
        if (nearest_ancestor(list, kLists())) {
            details << QStringLiteral("Nested %1 list detected").arg(list.name());
            ++count;
        }
    }
    // The details were held back so that the total comes first in the log.
    log(QStringLiteral("Non-standard formatting detection: %1 elements found").arg(count));
    for (const QString& line : details) {
        log(line);
    }
    return count;
}

} // namespace qv
