/*
 * Checks how imported HTML is cleaned and simplified for editing: class rules from style sheets
 * move into inline styles, scripts and embedded objects are removed, and list-like DOCX paragraphs
 * become real lists. In the table tests a _data slot fills the rows and its partner runs one
 * function on each row. Whole documents are parsed again after the call, often through describe()
 * or body_of(), so most of those comparisons look at structure and not at raw output. The tests
 * share no state and do not depend on their order.
 */
#include "documents/quorvelith_html/docx_list_conversion.h"
#include "documents/quorvelith_html/html_sanitizers.h"
#include "documents/quorvelith_html/style_inliner.h"
#include "text/html_tree.h"

#include <QtTest>

using namespace qv;
using namespace qv::quorvelith_html;

namespace {

// Every element with an id as "id=style .classes", then the body the same
// way, then how many style elements are left.
QString describe(const QString& html) {
    // An element without a style prints nothing after the equals sign, while a class is printed
    // only if the attribute exists: "a=color: red .q" means that class q survived. sheets:0 shows
    // that the style elements were removed, sheets:1 that one was left in place.
    HtmlTree tree = HtmlTree::parse(html);
    QStringList parts;
    auto one = [](const QString& label, const HtmlNode& n) {
        QString s = label + QLatin1Char('=') + n.attribute(QStringLiteral("style"));
        if (n.has_attribute(QStringLiteral("class"))) {
            s += QStringLiteral(" .") + n.attribute(QStringLiteral("class"));
        }
        return s;
    };
    for (const HtmlNode& n : tree.find_by_attribute(QStringLiteral("id"))) {
        parts << one(n.attribute(QStringLiteral("id")), n);
    }
    parts << one(QStringLiteral("body"), tree.body());
    parts << QStringLiteral("sheets:%1").arg(tree.find_all(QStringLiteral("style")).size());
    return parts.join(QStringLiteral(" | "));
}

// Serialising the parsed tree puts attributes in double quotes, so the expected texts use them
// even where the sample has single ones.
QString body_of(const QString& html) {
    return HtmlTree::parse(html).body().inner_html();
}

} // namespace

class TestImportedHtml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void font_shorthand_data();
    void font_shorthand();
    void default_parser_data();
    void default_parser();
    void px_to_pt_data();
    void px_to_pt();
    void explicit_font_sizes_data();
    void explicit_font_sizes();
    void inliner_data();
    void inliner();
    void inliner_wrapper_removes_wrapper_elements();
    void inliner_custom_parser();
    void prepare_for_editing_trusted_and_not();
    void inline_only_sanitiser();
    void docx_sanitiser();
    void docx_style_filter_data();
    void docx_style_filter();
    void list_tags_data();
    void list_tags();
    void list_conversion_data();
    void list_conversion();
    void empty_and_unparsable_inputs();
};

// In these rows the parts come out as style, weight, size, family, and a line height is dropped:
// 12px/30px leaves 12px. The size is the required part; without it even a recognised bold is given
// up. An unknown number before it, such as 450, is skipped without spoiling the rest.
void TestImportedHtml::font_shorthand_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nominal: style weight size line-height families")
        << "italic bold 12px/30px Georgia, \"Times New Roman\", serif"
        << "font-style: italic; font-weight: bold; font-size: 12px; "
           "font-family: Georgia, \"Times New Roman\", serif";
    QTest::newRow("nominal: em size") << "bold 1.5em Arial"
                                      << "font-weight: bold; font-size: 1.5em; font-family: Arial";
    QTest::newRow("nominal: numeric weight, unit case kept")
        << "normal 700 10PT/1.2 x"
        << "font-style: normal; font-weight: 700; font-size: 10PT; font-family: x";
    QTest::newRow("nominal: first of each kind wins, space before unit")
        << "oblique italic lighter bold 9 pt sans"
        << "font-style: oblique; font-weight: lighter; font-size: 9pt; font-family: sans";
    QTest::newRow("nominal: percent without family") << "120%"
                                                     << "font-size: 120%";
    QTest::newRow("edge: no size gives nothing") << "small-caps bold serif"
                                                 << "";
    QTest::newRow("edge: 450 is no weight") << "450 12px a"
                                            << "font-size: 12px; font-family: a";
}

void TestImportedHtml::font_shorthand() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(parse_font_shorthand(value).to_string(), expected);
}

void TestImportedHtml::default_parser_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("expected");
    // font is expanded where it stands, and a later longhand changes the value in place: font-size
    // goes from 12px to 14px but keeps its slot between weight and family.
    QTest::newRow("font expanded, later longhand wins")
        << "font: bold 12px Arial; font-size: 14px"
        << "font-weight: bold; font-size: 14px; font-family: Arial";
    // The expansion fills in names that are not set yet, so the earlier 14px stays and the 12px is
    // discarded although font comes later. Property names match in either case.
    QTest::newRow("font does not override earlier names")
        << "font-size: 14px; FONT: italic 12px X"
        << "font-size: 14px; font-style: italic; font-family: X";
    QTest::newRow("duplicates, empty names and pieces") << "color: red; : x; junk; color : blue "
                                                        << "color: blue";
    QTest::newRow("value keeps its colons") << "background: url(a:b)"
                                            << "background: url(a:b)";
}

void TestImportedHtml::default_parser() {
    QFETCH(QString, style);
    QFETCH(QString, expected);
    QCOMPARE(default_parse_style(style).to_string(), expected);
}

// One pixel is 0.75 pt, and the result is rounded to three decimals without trailing zeros:
// 13.3333 * 0.75 is 9.999975, which gives 10pt. Other units, negative lengths and values with
// !important come back unchanged.
void TestImportedHtml::px_to_pt_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("16px") << "16px"
                          << "12pt";
    QTest::newRow("13px") << "13px"
                          << "9.75pt";
    QTest::newRow("rounded to three decimals") << "13.3333px"
                                               << "10pt";
    QTest::newRow("upper case and spaces") << " 1 PX "
                                           << "0.75pt";
    QTest::newRow("decimal") << "10.5px"
                             << "7.875pt";
    QTest::newRow("points stay") << "12pt"
                                 << "12pt";
    QTest::newRow("em stays") << "1em"
                              << "1em";
    QTest::newRow("important stays") << "16px !important"
                                     << "16px !important";
    QTest::newRow("negative stays") << "-16px"
                                    << "-16px";
}

void TestImportedHtml::px_to_pt() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(convert_px_to_pt(value), expected);
}

// True needs a font-size in px or pt; relative sizes and keywords do not count, nor does 12pt in
// running text. Several samples are unclosed tags, so the check has to work on fragments.
void TestImportedHtml::explicit_font_sizes_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("expected");
    QTest::newRow("pt") << "<span style=\"font-size:12pt\">" << true;
    QTest::newRow("px with spaces and case") << "<span style=\"FONT-SIZE : 10.5 PX\">" << true;
    QTest::newRow("em") << "<span style=\"font-size: 1.2em\">" << false;
    QTest::newRow("keyword") << "<span style=\"font-size: large\">" << false;
    QTest::newRow("none") << "<p>12pt</p>" << false;
}

void TestImportedHtml::explicit_font_sizes() {
    QFETCH(QString, html);
    QFETCH(bool, expected);
    QCOMPARE(html_has_explicit_font_sizes(html), expected);
}

void TestImportedHtml::inliner_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // 16px becomes 12pt on its way out of the rule. c1 leaves the class attribute once its rule is
    // inlined, c2 has no rule and stays, and the sheet is removed.
    QTest::newRow("nominal: class rule inlined, px to pt, class without rule kept")
        << "<style>.c1{font-size:16px;font-weight:700}</style><p id=a class='c1 c2'>x</p>"
        << "a=font-size: 12pt; font-weight: 700 .c2 | body= | sheets:0";
    // The layers go from weak to strong: .k gives red and 10pt, p.k turns the color blue, and the
    // element's own 9px wins last. That 9px keeps its unit because the conversion applies to
    // values from rules.
    QTest::newRow("nominal: element-class after class, own style last and unconverted")
        << "<style>.k{color:red;font-size:10pt} p.k{color:blue}</style>"
           "<p id=a class=k style='font-size:9px'>x</p><span id=b class=k>y</span>"
        << "a=color: blue; font-size: 9px | b=color: red; font-size: 10pt | body= | sheets:0";
    // For the class value 'b a' the b rule is applied first and the a rule over it, which gives
    // red. The order in the attribute decides, not the order in the sheet, where .b comes last.
    QTest::newRow("nominal: classes applied in attribute order")
        << "<style>.a{color:red} .b{color:blue}</style><p id=x class='b a'>x</p>"
        << "x=color: red | body= | sheets:0";
    QTest::newRow("nominal: later rule updates property by property")
        << "<style>.a{color:red;font-size:12px}</style><style>.a{color:blue}</style>"
           "<p id=x class=a>x</p>"
        << "x=color: blue; font-size: 9pt | body= | sheets:0";
    // Usable selectors here are a class alone or an element with one class, and each part of a
    // comma list is judged by itself. h1 is skipped, so h gets no style, yet .x and span.y from
    // the same list apply. Descendant, child, :hover and double-class selectors add nothing.
    QTest::newRow("nominal: comma selectors, unsupported ones ignored")
        << "<style>h1, .x, span.y {font-weight:bold} p .c1{color:red} a:hover{color:green}"
           " .c1{font-style:italic} .a.b{color:red} div > .x{color:red}</style>"
           "<p id=p class='x c1'>x</p><span id=s class=y>y</span><h1 id=h>z</h1>"
        << "p=font-weight: bold; font-style: italic | s=font-weight: bold | h= | body= | "
           "sheets:0";
    // The rule's 16px turns into 12pt and its line height is dropped. Element b replaces size and
    // family through its own shorthand but stays italic and bold, because that shorthand does not
    // name them.
    QTest::newRow("nominal: font shorthand in a rule and in an element")
        << "<style>.f{font: italic bold 16px/30px Georgia, serif}</style>"
           "<p id=a class=f>x</p><p id=b class=f style='font: 10px Mono'>y</p>"
        << "a=font-style: italic; font-weight: bold; font-size: 12pt; font-family: Georgia, "
           "serif | b=font-style: italic; font-weight: bold; font-size: 10px; font-family: Mono"
           " | body= | sheets:0";
    // The HTML comment marks do not hide the sheet. Rule .a is commented out, so its element keeps
    // the class, and the rule inside @media is used whatever the medium, which makes c blue.
    QTest::newRow("nominal: comments and at-rules in the sheet")
        << "<style><!-- /* .a{color:red} */ @import url(x.css); .b{color:green}"
           " @media print { .c{color:blue} } --></style>"
           "<p id=a class=a>x</p><p id=b class=b>y</p><p id=c class=c>z</p>"
        << "a= .a | b=color: green | c=color: blue | body= | sheets:0";
    // A usable class rule exists, so the pass runs: even an element it does not match has its
    // style rewritten as "color: blue", and the sheet goes.
    QTest::newRow("edge: rules of unknown classes leave the element style normalised")
        << "<style>.z{color:red}</style><p id=a class=q style='color:blue;;'>x</p>"
        << "a=color: blue .q | body= | sheets:0";
    // With no class rule to inline, nothing is rewritten: the style keeps its spelling with the
    // trailing semicolon, and the sheet stays. An empty class rule, as in a later row, has the
    // same effect.
    QTest::newRow("edge: no usable rule leaves everything alone")
        << "<style>p{color:red}</style><p id=a class=x style='color:red;'>x</p>"
        << "a=color:red; .x | body= | sheets:1";
    // 200000 opening braces before the rule and as many closing ones after it must neither hide .a
    // nor exhaust the stack of the sheet parser.
    QTest::newRow("robustness: a sheet of unmatched braces")
        << "<style>" + QString(200000, QLatin1Char('{')) + ".a{color:red}" +
               QString(200000, QLatin1Char('}')) + "</style><p id=a class=a>x</p>"
        << "a=color: red | body= | sheets:0";
    QTest::newRow("edge: empty rules are skipped") << "<style>.a{}</style><p id=a class=a>x</p>"
                                                   << "a= .a | body= | sheets:1";
    QTest::newRow("wrapper: body of class doc-content loses padding and class")
        << "<html><body class='doc-content' style='padding:72pt 72pt; max-width: 468pt; "
           "background-color:#fff'><p id=a>x</p></body></html>"
        << "a= | body=background-color: #fff | sheets:0";
    // The padding and width of the doc-content rule do not reach the body, which also loses its
    // own margin. Class c9 has no rule and stays.
    QTest::newRow("wrapper: doc-content rule dropped, other rules used")
        << "<style>.doc-content{padding:72pt;max-width:468pt} .c1{color:red}</style>"
           "<body class='doc-content c9' style='margin: 0; color: black'>"
           "<p id=a class=c1>x</p></body>"
        << "a=color: red | body=color: black .c9 | sheets:0";
}

void TestImportedHtml::inliner() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(describe(prepare_imported_html_for_editing(html)), expected);
}

// A doc-content div marks the wrapper even though the body lacks that class. Both nested divs are
// replaced by their children in order, and the body loses its padding but keeps its color.
void TestImportedHtml::inliner_wrapper_removes_wrapper_elements() {
    const QString html = QStringLiteral(
        "<style>.c1{color:red}</style><body style='padding: 10px; color: red'>"
        "<div class='doc-content'><p class=c1>x</p><div class='doc-content'><p>y</p></div></div>"
        "</body>");
    const QString out = prepare_imported_html_for_editing(html);
    QCOMPARE(body_of(out), QStringLiteral("<p style=\"color: red\">x</p><p>y</p>"));
    QCOMPARE(HtmlTree::parse(out).body().attribute(QStringLiteral("style")),
             QStringLiteral("color: red"));
}

void TestImportedHtml::inliner_custom_parser() {
    int calls = 0;
    // Putting the values in capitals marks whatever passed through this parser.
    const StyleParser upper = [&](const QString& style) {
        ++calls;
        StyleDeclarations d = parse_style_declarations(style);
        StyleDeclarations out;
        for (const auto& e : d.entries()) {
            out.set(e.first, e.second.toUpper());
        }
        return out;
    };
    const QString out = prepare_imported_html_for_editing(
        QStringLiteral("<style>.a{color:red}</style><p id=a class=a style='font: 12px x'>x</p>"),
        upper);
    QVERIFY(calls >= 2);
    // The custom parser keeps "font"; the shorthand still completes the rest.
    QCOMPARE(describe(out),
             QStringLiteral("a=color: RED; font: 12PX X; font-size: 12px; font-family: x | body= | "
                            "sheets:0"));
}

// With true the HTML comes back unchanged, because its sheet has no class rule to inline. With
// false the style element and the class attribute are removed. The element's own 16px stays in
// both cases, as it does not come from a rule.
void TestImportedHtml::prepare_for_editing_trusted_and_not() {
    const QString html =
        QStringLiteral("<style>p{color:red}</style><p id=a class=x style='font-size:16px'>x</p>");
    QCOMPARE(describe(_prepare_imported_html_for_editing(html, true)),
             QStringLiteral("a=font-size:16px .x | body= | sheets:1"));
    QCOMPARE(describe(_prepare_imported_html_for_editing(html, false)),
             QStringLiteral("a=font-size:16px | body= | sheets:0"));
}

void TestImportedHtml::inline_only_sanitiser() {
    // The sample disguises its targets: rel and type in mixed case or with spaces around them, a
    // tab entity inside the javascript scheme, VBScript in an image source. The icon link is no
    // style sheet and must remain as the single link.
    const QString html = QStringLiteral(
        "<html><head><style>.a{}</style><link rel='StyleSheet' href='x.css'>"
        "<link type=' TEXT/css ' href='y'><link id=icon rel='icon' href='z'></head>"
        "<body class=b onload='go()'><p class='a' id=p1 onclick='evil()' style='color:red'>x"
        "<script>bad()</script><a id=l1 href=' java&#9;script:alert(1)'>l</a>"
        "<a id=l2 href='https://example.org/'>ok</a><img id=i1 src='VBScript:x' onerror='e()'>"
        "<iframe src='x'></iframe><object data=x><embed src=y></object></p></body></html>");
    const QString out = sanitize_inline_only_html(html);
    HtmlTree tree = HtmlTree::parse(out);
    QVERIFY2(tree.find_all(QStringLiteral("style")).empty(), qPrintable(out));
    QCOMPARE(tree.find_all(QStringLiteral("link")).size(), size_t(1));
    QVERIFY(tree.find_by_attribute(QStringLiteral("class")).empty());
    for (const QString& gone : {"script", "iframe", "object", "embed"}) {
        QVERIFY2(tree.find_all(gone).empty(), qPrintable(gone));
    }
    QVERIFY(!out.contains(QStringLiteral("onclick")));
    QVERIFY(!out.contains(QStringLiteral("onload")));
    QVERIFY(!out.contains(QStringLiteral("onerror")));
    QVERIFY(!out.contains(QStringLiteral("script:"), Qt::CaseInsensitive));
    // Returns the node by value because the result list dies with the call. front() needs a match,
    // so the id must still be present in the cleaned output.
    const auto by_id = [&](const QString& id) {
        return tree.find_by_attribute(QStringLiteral("id"), id).front();
    };
    QVERIFY(!by_id(QStringLiteral("l1")).has_attribute(QStringLiteral("href")));
    QCOMPARE(by_id(QStringLiteral("l2")).attribute(QStringLiteral("href")),
             QStringLiteral("https://example.org/"));
    QVERIFY(!by_id(QStringLiteral("i1")).has_attribute(QStringLiteral("src")));
    QCOMPARE(by_id(QStringLiteral("p1")).attribute(QStringLiteral("style")),
             QStringLiteral("color:red"));
    QCOMPARE(tree.text(), QStringLiteral("xlok"));
}

void TestImportedHtml::docx_sanitiser() {
    // Of the first style just the color is left: mso- names go in either case, as do the piece
    // with no value and the one with no name. Unlike the inline-only cleaning, this one drops the
    // icon link too.
    const QString html = QStringLiteral(
        "<html><head><meta charset='utf-8'><link rel=icon href=z><script>a()</script></head>"
        "<body><p id=a style='mso-list: l0 level1; color: red;font-size:;  : x; MSO-X:1'>x</p>"
        "<span id=b style='mso-bidi-font-family: Arial' onmouseover='x()'>y</span>"
        "<a id=c href='javascript:void(0)' style='font-weight: bold'>z</a>"
        "<iframe></iframe><object><embed></object></body></html>");
    const QString out = sanitize_docx_html_preserve_styles(html);
    HtmlTree tree = HtmlTree::parse(out);
    for (const QString& gone : {"script", "iframe", "object", "embed", "link", "meta"}) {
        QVERIFY2(tree.find_all(gone).empty(), qPrintable(gone));
    }
    QCOMPARE(describe(out), QStringLiteral("a=color: red | b= | c=font-weight: bold | body= | "
                                           "sheets:0"));
    // describe() prints the same for an empty and a missing style, so the absence of the attribute
    // has to be checked directly.
    QVERIFY(!tree.find_by_attribute(QStringLiteral("id"), QStringLiteral("b"))
                 .front()
                 .has_attribute(QStringLiteral("style")));
    QVERIFY(!out.contains(QStringLiteral("onmouseover")));
    QVERIFY(!out.contains(QStringLiteral("javascript")));
}

void TestImportedHtml::docx_style_filter_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("expected");
    QTest::newRow("vendor names dropped") << "mso-list:l0; MSO-fareast: x;color:red"
                                          << "color: red";
    QTest::newRow("empty names and values dropped") << ": x; a: ; b:1;;c"
                                                    << "b: 1";
    // Unlike default_parse_style, which keeps one value for each name, this filter keeps repeated
    // names in their order.
    QTest::newRow("duplicates kept in order") << "a:1; a:2"
                                              << "a: 1; a: 2";
    QTest::newRow("only vendor") << "mso-x: 1"
                                 << "";
}

void TestImportedHtml::docx_style_filter() {
    QFETCH(QString, style);
    QFETCH(QString, expected);
    QCOMPARE(filter_docx_inline_style(style), expected);
}

// Opening tags count, with spaces allowed after the angle bracket. The name must be complete: link
// starts with li and ulx with ul, yet neither is a list.
void TestImportedHtml::list_tags_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("expected");
    QTest::newRow("ul") << "<p>a</p><ul>" << true;
    QTest::newRow("spaces and case") << "< OL type=1>" << true;
    QTest::newRow("li with attributes") << "<li class=x>" << true;
    QTest::newRow("link is no list") << "<link rel=x>" << false;
    QTest::newRow("longer name") << "<ulx>" << false;
    QTest::newRow("closing tag only") << "</ul>" << false;
    QTest::newRow("text") << "ul ol li" << false;
}

void TestImportedHtml::list_tags() {
    QFETCH(QString, html);
    QFETCH(bool, expected);
    QCOMPARE(docx_html_has_list_tags(html), expected);
}

void TestImportedHtml::list_conversion_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    const QString dec = QStringLiteral("list-style-type: decimal");
    // The typed marker goes because the list numbers its own items, but the markup around it
    // stays: the bold 2) leaves an empty b element, and the space behind it survives.
    QTest::newRow("nominal: adjacent decimal paragraphs form one list")
        << QStringLiteral("<p style='%1'>1. First</p><p style='%1'><b>2)</b> Second</p>").arg(dec)
        << QStringLiteral("<ol><li style=\"%1\">First</li><li style=\"%1\"><b></b> Second</li>"
                          "</ol>")
               .arg(dec);
    QTest::newRow("nominal: a line break between paragraphs gives two lists")
        << QStringLiteral("<p style='%1'>1. A</p>\n<p style='%1'>2. B</p>").arg(dec)
        << QStringLiteral("<ol><li style=\"%1\">A</li></ol>\n<ol><li style=\"%1\">B</li></ol>")
               .arg(dec);
    // A left margin or padding together with a negative text indent marks a hanging paragraph, and
    // the bullet makes the list an ul. The no-break space or blank after the bullet goes with it,
    // while the style text is copied unchanged. A later row shows that the negative indent alone
    // is not enough.
    QTest::newRow("nominal: hanging indent with a bullet")
        << QStringLiteral("<p style='margin-left:36pt;text-indent:-18pt'>\u2022\u00a0Dot</p>"
                          "<p style='padding-left: 1em; text-indent : -1em'>\u25CF Two</p>")
        << QStringLiteral("<ul><li style=\"margin-left:36pt;text-indent:-18pt\">Dot</li>"
                          "<li style=\"padding-left: 1em; text-indent : -1em\">Two</li></ul>");
    QTest::newRow("nominal: letters number, kind change splits")
        << QStringLiteral("<p style='margin-left:1em;text-indent:-1em'>a) one</p>"
                          "<p style='list-style-type: disc'>\u2022 two</p>")
        << QStringLiteral("<ol><li style=\"margin-left:1em;text-indent:-1em\">one</li></ol>"
                          "<ul><li style=\"list-style-type: disc\">two</li></ul>");
    QTest::newRow("nominal: ordinary paragraph ends the run")
        << QStringLiteral("<p style='%1'>1. A</p><p>plain</p><p style='%1'>2. B</p>").arg(dec)
        << QStringLiteral("<ol><li style=\"%1\">A</li></ol><p>plain</p><ol><li style=\"%1\">B</li>"
                          "</ol>")
               .arg(dec);
    // The kind of list decides which markers are stripped: a square list is bulleted, so the 1. is
    // taken as part of the text.
    QTest::newRow("edge: square list keeps a typed number")
        << QStringLiteral("<p style='list-style-type:square'>1. x</p>")
        << QStringLiteral("<ul><li style=\"list-style-type:square\">1. x</li></ul>");
    // The blank span is passed over, 1. is removed from the next text node, and the search ends
    // there, so the 2. in the third span stays as text.
    QTest::newRow("edge: only the first non-blank text node loses its marker")
        << QStringLiteral("<p style='%1'><span> </span><span>1.</span><span> 2. x</span></p>")
               .arg(dec)
        << QStringLiteral("<ol><li style=\"%1\"><span> </span><span></span><span> 2. x</span>"
                          "</li></ol>")
               .arg(dec);
    QTest::newRow("edge: negative indent alone is not a list")
        << QStringLiteral("<p style='text-indent:-1em'>1. x</p>")
        << QStringLiteral("<p style=\"text-indent:-1em\">1. x</p>");
    // An HTML parser closes a p when another p opens, so the prefixed a:p is used to nest one in
    // the other. The inner paragraph gets its own list inside the outer item, and the paragraph C
    // that follows joins the outer list.
    QTest::newRow("robustness: a list-like paragraph that holds paragraphs")
        << QStringLiteral("<a:p style='%1'>1. A<p style='%1'>2. B</p></a:p><p style='%1'>3. C</p>")
               .arg(dec)
        << QStringLiteral("<ol><li style=\"%1\">A<ol><li style=\"%1\">B</li></ol></li>"
                          "<li style=\"%1\">C</li></ol>")
               .arg(dec);
    QTest::newRow("nominal: only the style attribute stays on the item")
        << QStringLiteral("<p id=x class=c align=center style='%1'>1. A</p>").arg(dec)
        << QStringLiteral("<ol><li style=\"%1\">A</li></ol>").arg(dec);
    QTest::newRow("edge: paragraphs inside divs are converted in place")
        << QStringLiteral("<div><p style='%1'>1. A</p></div>").arg(dec)
        << QStringLiteral("<div><ol><li style=\"%1\">A</li></ol></div>").arg(dec);
}

void TestImportedHtml::list_conversion() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(body_of(docx_convert_list_like_paragraphs(QStringLiteral("<html><body>") + body +
                                                       QStringLiteral("</body></html>"))),
             expected);
}

// A null and an empty QString compare equal, so these lines ask for an empty result without
// telling the two apart.
void TestImportedHtml::empty_and_unparsable_inputs() {
    QCOMPARE(prepare_imported_html_for_editing(QString()), QString());
    QVERIFY(prepare_imported_html_for_editing(QStringLiteral("")).isEmpty());
    QCOMPARE(sanitize_inline_only_html(QString()), QString());
    QCOMPARE(sanitize_docx_html_preserve_styles(QString()), QString());
    QCOMPARE(docx_convert_list_like_paragraphs(QString()), QString());
    QCOMPARE(_prepare_imported_html_for_editing(QString()), QString());
    // Plain text becomes a paragraph and keeps its words.
    QCOMPARE(HtmlTree::parse(sanitize_inline_only_html(QStringLiteral("just & text"))).text(),
             QStringLiteral("just & text"));
}

// The functions under test need no widgets, so a plain QCoreApplication is enough and the tests
// run without a display.
QTEST_GUILESS_MAIN(TestImportedHtml)
#include "test_imported_html.moc"
