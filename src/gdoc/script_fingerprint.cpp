/*
 * Reduces HTML to a canonical list of JSON pairs and hashes that list. of_html() walks the parsed
 * tree in document order through visit(), which writes items for text, for the borders of block
 * elements and for styles that show. The normalise functions bring different spellings of a value
 * to one form first. Item order and spelling are part of the hash, so changing either, or the tag
 * lists, makes new fingerprints differ from those computed before for the same document.
 */
#include "gdoc/script_fingerprint.h"

#include "text/json_string.h"

#include "text/html_tree.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace qv {

namespace {

// Elements whose borders count. Others, such as span, add only their style and their children, so
// an unstyled span around a whole text leaves no trace.
const QStringList& structural() {
    static const QStringList names = {
        QStringLiteral("p"),   QStringLiteral("br"),   QStringLiteral("li"), QStringLiteral("ol"),
        QStringLiteral("td"),  QStringLiteral("th"),   QStringLiteral("tr"), QStringLiteral("ul"),
        QStringLiteral("div"), QStringLiteral("table")};
    return names;
}

// These elements are dropped with their whole subtree, so a changed style sheet or title leaves
// the fingerprint alone.
const QStringList& skipped() {
    static const QStringList names = {QStringLiteral("head"),  QStringLiteral("link"),
                                      QStringLiteral("meta"),  QStringLiteral("style"),
                                      QStringLiteral("title"), QStringLiteral("script")};
    return names;
}

QString normalise_text(QString text) {
    // No-break spaces become plain ones first, so that the pattern below merges them into the runs
    // it collapses. Text of white space alone ends up empty and gives no item.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    static const QRegularExpression runs(QStringLiteral("[ \\t\\r\\n]+"));
    text.replace(runs, QStringLiteral(" "));
    return text.trimmed();
}

// The first value is escaped here, but the second must already be JSON; that lets a style item
// hold a nested array.
QString pair_json(const QString& a, const QString& b_json) {
    return QLatin1Char('[') + ScriptFingerprint::json_string(a) + QLatin1Char(',') + b_json +
           QLatin1Char(']');
}

// Appends the items of one subtree, parent before children. For example, <p>Hi <b>you</b></p>
// gives ["tag","p"], ["text","Hi"], ["style",[["font-weight","bold"]]], ["text","you"] and
// ["end","p"].
void visit(const HtmlNode& node, QStringList* items) {
    if (node.kind() == HtmlNode::Kind::Text) {
        const QString text = normalise_text(node.text());
        if (!text.isEmpty()) {
            items->append(pair_json(QStringLiteral("text"), ScriptFingerprint::json_string(text)));
        }
        return;
    }
    if (!node.is_element()) {
        return;
    }
    const QString name = node.name();
    if (skipped().contains(name)) {
        return;
    }
    const bool is_structural = structural().contains(name);
    if (is_structural) {
        QString tag = name;
        // The first number of a list shows on the page, so it joins the tag: an ol with start="3"
        // becomes "ol:3".
        if ((name == QLatin1String("ol") || name == QLatin1String("ul")) &&
            node.has_attribute(QStringLiteral("start"))) {
            tag += QLatin1Char(':') +
                   ScriptFingerprint::normalise_number(node.attribute(QStringLiteral("start")));
        }
        items->append(pair_json(QStringLiteral("tag"), ScriptFingerprint::json_string(tag)));
    }
    const auto signature = ScriptFingerprint::meaningful_style_signature(node);
    if (!signature.empty()) {
        QStringList pairs;
        for (const auto& [prop, value] : signature) {
            pairs << pair_json(prop, ScriptFingerprint::json_string(value));
        }
        items->append(
            pair_json(QStringLiteral("style"),
                      QLatin1Char('[') + pairs.join(QLatin1Char(',')) + QLatin1Char(']')));
    }
    for (const HtmlNode& child : node.children()) {
        visit(child, items);
    }
    // The end item tells nesting from sequence: a paragraph inside a div and one after an empty
    // div would otherwise look alike. A br has no content to close.
    if (is_structural && name != QLatin1String("br")) {
        items->append(pair_json(QStringLiteral("end"), ScriptFingerprint::json_string(name)));
    }
}

} // namespace

QString ScriptFingerprint::json_string(const QString& text) {
    return json_ascii_string(text);
}

// Makes equal values compare equal: "RGB(0, 0, 0)" becomes "rgb(0,0,0)". Quotes are stripped from
// each end separately, whether or not they pair up.
QString ScriptFingerprint::normalise_value(const QString& value) {
    QString v = value.trimmed();
    while (!v.isEmpty() && (v.front() == '\'' || v.front() == '"')) {
        v.remove(0, 1);
    }
    while (!v.isEmpty() && (v.back() == '\'' || v.back() == '"')) {
        v.chop(1);
    }
    v = v.toLower();
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    static const QRegularExpression around(QStringLiteral("\\s*([,():])\\s*"));
    v.replace(spaces, QStringLiteral(" "));
    v.replace(around, QStringLiteral("\\1"));
    return v;
}

QString ScriptFingerprint::normalise_number(const QString& value) {
    const QString v = normalise_value(value);
    // The pattern needs a digit first, after an optional minus, and no space before the unit, so
    // ".5em" and "12 pt" come back as plain normalised text.
    static const QRegularExpression number(QStringLiteral("^(-?\\d+(?:\\.\\d+)?)([a-z%]*)$"));
    const auto m = number.match(v);
    if (!m.hasMatch()) {
        return v;
    }
    double n = m.captured(1).toDouble();
    // Rounding tiny values to zero also removes a negative zero: "-0.00pt" becomes "0pt", the form
    // the zero list below expects.
    if (std::fabs(n) < 0.0001) {
        n = 0.0;
    }
    return QString::number(n, 'g', QLocale::FloatingPointShortest) + m.captured(2);
}

// Pairs come out in the fixed order of the checks below, not in the order of the declarations, so
// reordering a style attribute changes nothing.
std::vector<ScriptFingerprint::StylePair>
ScriptFingerprint::meaningful_style_signature(const HtmlNode& element) {
    std::vector<StylePair> out;
    const StyleDeclarations style = element.style();
    const QString name = element.name();
    auto has = [&style](const char* prop) { return style.contains(QLatin1String(prop)); };
    auto val = [&style](const char* prop) { return style.value(QLatin1String(prop)); };
    if (has("font-size")) {
        out.emplace_back(QStringLiteral("font-size"), normalise_number(val("font-size")));
    }
    // Tag and style count as the same thing: a b element, "bold" and "700" all give the pair
    // font-weight, bold. A weight of 500 or "normal" gives no pair.
    const QString weight = normalise_value(val("font-weight"));
    bool numeric = false;
    const double weight_number = weight.toDouble(&numeric);
    if (weight == QLatin1String("bold") || weight == QLatin1String("bolder") ||
        (numeric && weight_number >= 600) || name == QLatin1String("b") ||
        name == QLatin1String("strong")) {
        out.emplace_back(QStringLiteral("font-weight"), QStringLiteral("bold"));
    }
    const QString font_style = normalise_value(val("font-style"));
    if (font_style == QLatin1String("italic") || font_style == QLatin1String("oblique") ||
        name == QLatin1String("i") || name == QLatin1String("em")) {
        out.emplace_back(QStringLiteral("font-style"), QStringLiteral("italic"));
    }
    // The shorthand is used when it is there, and the longhand only without it. The test is for a
    // contained word because the value may hold more, as in "underline solid".
    const QString decoration = normalise_value(
        has("text-decoration") ? val("text-decoration") : val("text-decoration-line"));
    if (decoration.contains(QLatin1String("underline")) || name == QLatin1String("u")) {
        out.emplace_back(QStringLiteral("text-decoration"), QStringLiteral("underline"));
    }
    // Only the spelling of these is unified, not their meaning: "RED" equals "red", but "#ff0000"
    // stays a different colour.
    for (const char* prop : {"color", "background-color", "text-align", "line-height"}) {
        if (has(prop)) {
            out.emplace_back(QLatin1String(prop), normalise_value(val(prop)));
        }
    }
    // A zero indent looks the same as none, so it gives no pair. The entries are in the form
    // normalise_number returns; "0.00pt" is matched as "0pt".
    static const QStringList zero = {QStringLiteral("0%"),  QString(),
                                     QStringLiteral("0"),   QStringLiteral("0em"),
                                     QStringLiteral("0pt"), QStringLiteral("0px")};
    for (const char* prop : {"margin-left", "text-indent", "-qt-block-indent", "-qt-list-indent"}) {
        if (has(prop)) {
            const QString n = normalise_number(val(prop));
            if (!zero.contains(n)) {
                out.emplace_back(QLatin1String(prop), n);
            }
        }
    }
    return out;
}

QString ScriptFingerprint::content_hash(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ScriptFingerprint::of_html(const QString& processed_html) {
    HtmlTree tree = HtmlTree::parse(processed_html);
    // When parsing fails the raw text is hashed instead, so there is still a fingerprint, but one
    // that changes with any difference in the markup.
    if (!tree.is_valid()) {
        return content_hash(processed_html);
    }
    QStringList items;
    const HtmlNode body = tree.body();
    // With a body only its children are visited, so styles on the body element itself do not
    // count. Without one the walk starts at the root.
    if (body) {
        for (const HtmlNode& child : body.children()) {
            visit(child, &items);
        }
    } else {
        visit(tree.root(), &items);
    }
    const QString json = QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    return content_hash(json);
}

} // namespace qv
