/*
 * Moves class rules from a page's style elements into the style attributes of the elements that
 * use them. prepare_imported_html_for_editing drives it: collect_rules reads each sheet into a
 * RuleSet through add_rule, inline_class_rules merges the rules into the tree, strip_page_wrapper
 * takes off the doc-content wrapper, and the style elements go last. One style parser, the
 * caller's or the default, is handed down through these steps, so sheets and style attributes are
 * read alike.
 */
#include "documents/quorvelith_html/style_inliner.h"

#include "text/html_tree.h"

#include <QRegularExpression>

#include <map>
#include <utility>

namespace qv::quorvelith_html {

namespace {

const QString DOC_CONTENT = QStringLiteral("doc-content");

// Taken off the body when a doc-content wrapper is found, so the page's own spacing and width
// don't carry over; other properties of the body, such as fonts and colours, stay.
const QStringList BODY_SPACING_PROPERTIES = {
    QStringLiteral("padding"),        QStringLiteral("padding-left"),
    QStringLiteral("padding-right"),  QStringLiteral("padding-top"),
    QStringLiteral("padding-bottom"), QStringLiteral("margin"),
    QStringLiteral("margin-left"),    QStringLiteral("margin-right"),
    QStringLiteral("margin-top"),     QStringLiteral("margin-bottom"),
    QStringLiteral("max-width"),
};

// Rules collected from all sheets, keyed by class, or by lower-case element name and class. A
// sheet with only doc-content rules leaves both maps empty but still sets both flags, so its
// wrapper and style elements are removed.
struct RuleSet {
    std::map<QString, StyleDeclarations> class_rules;
    std::map<std::pair<QString, QString>, StyleDeclarations> element_class_rules;
    bool any_collected = false; // a class or element-class rule was found
    bool targets_doc_content = false;

    bool empty() const { return class_rules.empty() && element_class_rules.empty(); }
};

// The active parser, then completion from a "font" shorthand in the text.
StyleDeclarations read_style(const QString& text, const StyleParser& parse) {
    // Needs a colon right after the word, so font-size and font-family don't match. The first
    // match in the text is the one used.
    static const QRegularExpression font_decl(QStringLiteral("(?:^|;)\\s*font\\s*:\\s*([^;]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    StyleDeclarations decls = parse(text);
    const QRegularExpressionMatch m = font_decl.match(text);
    if (m.hasMatch()) {
        decls.complete_from(parse_font_shorthand(m.captured(1)));
    }
    return decls;
}

QString strip_css_comments(QString css) {
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    css.remove(comment);
    // Only the marks go; old pages wrap a whole sheet in them, and the rules between must stay.
    css.remove(QStringLiteral("<!--"));
    css.remove(QStringLiteral("-->"));
    return css;
}

void add_rule(RuleSet& rules, const QString& selector_text, const StyleDeclarations& decls) {
    static const QRegularExpression class_sel(QStringLiteral("^\\.([A-Za-z0-9_-]+)$"));
    static const QRegularExpression element_class_sel(
        QStringLiteral("^([A-Za-z][A-Za-z0-9]*)\\.([A-Za-z0-9_-]+)$"));
    // "P.Note, .cue" files the declarations twice, under the pair p and Note and under cue. Class
    // names keep their case. A class met before is updated, so later rules are merged over earlier
    // ones.
    for (const QString& raw : selector_text.split(QLatin1Char(','))) {
        const QString sel = raw.trimmed();
        QRegularExpressionMatch m = class_sel.match(sel);
        if (m.hasMatch()) {
            rules.any_collected = true;
            // Recorded as a flag and not as a rule, so the wrapper's page layout isn't written
            // into any element.
            if (m.captured(1) == DOC_CONTENT) {
                rules.targets_doc_content = true;
                continue;
            }
            rules.class_rules[m.captured(1)].update(decls);
            continue;
        }
        m = element_class_sel.match(sel);
        if (m.hasMatch()) {
            rules.any_collected = true;
            if (m.captured(2) == DOC_CONTENT) {
                rules.targets_doc_content = true;
                continue;
            }
            rules.element_class_rules[{m.captured(1).toLower(), m.captured(2)}].update(decls);
        }
        // Descendant, child, pseudo-class, sibling, attribute and compound
        // selectors can't be expressed inline and are left out.
    }
}

// Each innermost "selectors { declarations }" block of a style sheet, in one
// pass. The selector text starts after the previous block, brace or
// semicolon, so an at-rule prelude (@media ... {, @import ...;) never joins
// the selector that follows it.
void collect_rules(const QString& sheet, RuleSet& rules, const StyleParser& parse) {
    const QString css = strip_css_comments(sheet);
    int selector_start = 0;
    int open = -1;
    for (int i = 0; i < css.size(); ++i) {
        const QChar c = css.at(i);
        if (c == QLatin1Char('{')) {
            // A second opening brace before a closing one means the first opened an at-rule. In
            // "@media print { .a { color: red } }" the selector then starts after the first brace
            // and reads .a; the last brace finds open at -1 and only moves the start on.
            if (open >= 0) {
                selector_start = open + 1;
            }
            open = i;
        } else if (c == QLatin1Char('}')) {
            if (open >= 0) {
                StyleDeclarations decls = read_style(css.mid(open + 1, i - open - 1), parse);
                if (!decls.empty()) {
                    // Sizes from sheets are turned from px into pt here; sizes in an element's own
                    // style attribute don't pass through this step.
                    if (decls.contains(QStringLiteral("font-size"))) {
                        decls.set(QStringLiteral("font-size"),
                                  convert_px_to_pt(decls.value(QStringLiteral("font-size"))));
                    }
                    add_rule(rules, css.mid(selector_start, open - selector_start), decls);
                }
                open = -1;
            }
            selector_start = i + 1;
        } else if (c == QLatin1Char(';') && open < 0) {
            selector_start = i + 1;
        }
    }
}

void inline_class_rules(HtmlTree& tree, const RuleSet& rules, const StyleParser& parse) {
    const auto with_class = tree.find_all_if(
        [](const HtmlNode& n) { return n.has_attribute(QStringLiteral("class")); });
    for (HtmlNode el : with_class) {
        const QString tag = el.name();
        StyleDeclarations merged;
        QStringList kept;
        // For each class the plain rule is merged first and the form with the element name after
        // it, so p.note overrides .note.
        for (const QString& cls : el.classes()) {
            bool had_rule = false;
            const auto cr = rules.class_rules.find(cls);
            if (cr != rules.class_rules.end()) {
                merged.update(cr->second);
                had_rule = true;
            }
            const auto ecr = rules.element_class_rules.find({tag, cls});
            if (ecr != rules.element_class_rules.end()) {
                merged.update(ecr->second);
                had_rule = true;
            }
            // Classes without a rule are kept, once each; those now written inline and doc-content
            // are dropped.
            if (!had_rule && cls != DOC_CONTENT && !kept.contains(cls)) {
                kept << cls;
            }
        }
        // Merged last, so the element's own style wins over its classes, as it does in CSS.
        merged.update(read_style(el.attribute(QStringLiteral("style")), parse));
        el.set_style(merged);
        el.set_classes(kept);
    }
}

void strip_page_wrapper(HtmlTree& tree, const std::vector<HtmlNode>& wrappers,
                        const StyleParser& parse) {
    HtmlNode body = tree.body();
    for (HtmlNode w : wrappers) {
        // The body can carry the class itself. It can't be unwrapped like a div, so it just loses
        // the class below.
        if (w != body) {
            w.unwrap();
        }
    }
    if (!body) {
        return;
    }
    body.remove_class(DOC_CONTENT);
    if (body.has_attribute(QStringLiteral("style"))) {
        StyleDeclarations style = read_style(body.attribute(QStringLiteral("style")), parse);
        // Rules for the body's other classes are already in its style attribute by now, so their
        // spacing is removed along with its own. This is why the wrapper is stripped after the
        // inlining.
        for (const QString& name : BODY_SPACING_PROPERTIES) {
            style.remove(name);
        }
        body.set_style(style);
    }
}

} // namespace

StyleDeclarations parse_font_shorthand(const QString& value) {
    static const QRegularExpression size_re(
        QStringLiteral("(\\d+(?:\\.\\d*)?|\\.\\d+)\\s*(px|pt|em|%)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression weight_number(QStringLiteral("^[1-9]00$"));
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    StyleDeclarations out;
    // The first number with a unit splits the value: "italic bold 12px/1.5 Arial" has style and
    // weight words before it and the family after. A keyword size such as medium has no match and
    // gives an empty result.
    const QRegularExpressionMatch m = size_re.match(value);
    if (!m.hasMatch()) {
        return out;
    }
    for (const QString& word : value.left(m.capturedStart()).split(ws, Qt::SkipEmptyParts)) {
        const QString w = word.toLower();
        if (w == QLatin1String("italic") || w == QLatin1String("normal") ||
            w == QLatin1String("oblique")) {
            out.set_default(QStringLiteral("font-style"), word);
        } else if (w == QLatin1String("bold") || w == QLatin1String("bolder") ||
                   w == QLatin1String("lighter") || weight_number.match(w).hasMatch()) {
            out.set_default(QStringLiteral("font-weight"), word);
        }
    }
    out.set(QStringLiteral("font-size"), m.captured(1) + m.captured(2));
    QString rest = value.mid(m.capturedEnd());
    // Without this the line height in "/1.5 Arial" would end up in the family name.
    static const QRegularExpression line_height(QStringLiteral("^\\s*/\\s*\\S*"));
    rest.remove(line_height);
    rest = rest.trimmed();
    if (!rest.isEmpty()) {
        out.set(QStringLiteral("font-family"), rest);
    }
    return out;
}

StyleDeclarations default_parse_style(const QString& style) {
    StyleDeclarations out;
    for (const QString& piece : style.split(QLatin1Char(';'))) {
        const int colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            continue;
        }
        const QString name = piece.left(colon).trimmed();
        const QString value = piece.mid(colon + 1).trimmed();
        if (name.isEmpty()) {
            continue;
        }
        if (name.compare(QLatin1String("font"), Qt::CaseInsensitive) == 0) {
            out.complete_from(parse_font_shorthand(value));
        } else {
            out.set(name, value);
        }
    }
    return out;
}

QString convert_px_to_pt(const QString& value) {
    static const QRegularExpression px(QStringLiteral("^\\s*(\\d+(?:\\.\\d*)?|\\.\\d+)\\s*px\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = px.match(value);
    if (!m.hasMatch()) {
        return value;
    }
    // A CSS px is 1/96 inch and a pt 1/72, hence 0.75. 15px gives 11.250 and then 11.25pt; 16px
    // gives 12.000, then 12pt. The three fixed decimals make sure the zeros stop at a point, so
    // 40px ends as 30pt and not 3pt.
    QString number = QString::number(m.captured(1).toDouble() * 0.75, 'f', 3);
    while (number.endsWith(QLatin1Char('0'))) {
        number.chop(1);
    }
    if (number.endsWith(QLatin1Char('.'))) {
        number.chop(1);
    }
    return number + QStringLiteral("pt");
}

bool html_has_explicit_font_sizes(const QString& html) {
    // Sizes in em, per cent or words don't count, nor does a size given through the font
    // shorthand.
    static const QRegularExpression re(QStringLiteral("font-size\\s*:\\s*[0-9.]+\\s*(?:pt|px)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(html).hasMatch();
}

QString prepare_imported_html_for_editing(const QString& html, const StyleParser& parse_style) {
    if (html.isEmpty()) {
        return html;
    }
    const StyleParser parse = parse_style ? parse_style : StyleParser(default_parse_style);
    HtmlTree tree = HtmlTree::parse(html);
    if (!tree.is_valid()) {
        return html;
    }

    RuleSet rules;
    const auto style_elements = tree.find_all(QStringLiteral("style"));
    for (const HtmlNode& s : style_elements) {
        collect_rules(s.text(), rules, parse);
    }

    // The wrapper elements are noted before the classes are rewritten.
    const std::vector<HtmlNode> wrappers = tree.find_by_class(DOC_CONTENT);
    const bool wrapped = rules.targets_doc_content || !wrappers.empty();

    if (!rules.empty()) {
        inline_class_rules(tree, rules, parse);
    }
    if (wrapped) {
        strip_page_wrapper(tree, wrappers, parse);
    }
    // Sheets that gave no class rule are left in place when there's no wrapper either.
    if (rules.any_collected || wrapped) {
        tree.remove_elements(
            [](const HtmlNode& n) { return n.is_element(QStringLiteral("style")); });
    }
    return tree.to_html();
}

} // namespace qv::quorvelith_html
