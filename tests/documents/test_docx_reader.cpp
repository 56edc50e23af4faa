/*
 * Checks the conversion of DOCX packages to HTML. Most tests put small WordprocessingML bodies
 * together with the fixture helpers, write them to a package in a temporary folder, convert it,
 * and compare either an outline of the HTML or the style attribute of its first span or paragraph.
 * The bodies refer by id to the shared numbering and style definitions, so a change to those
 * reaches rows in several tables. Other tests feed in damaged, oversized or forbidden input and
 * expect an import error or a part that counts as empty. The last ones use files made by pandoc
 * and LibreOffice, and the general import function.
 */
#include "documents/document_roundtrip/docx_reader.h"
#include "documents/document_roundtrip/import_converter.h"
#include "docx_fixture.h"
#include "text/html_tree.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace qv::document_roundtrip;
using qvtest::numbered;
using qvtest::outline;
using qvtest::p;
using qvtest::r;

namespace {

// Level 0 bullet, level 1 decimal, level 2 bullet; numId 5 uses it, numId 6
// overrides level 0 to a numbered format.
const QString NUMBERING = QStringLiteral(
    "<w:abstractNum w:abstractNumId=\"1\">"
    "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/></w:lvl>"
    "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"1\"/>"
    "<w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"lowerRoman\"/></w:lvl>"
    "</w:lvlOverride></w:num>");

// Sizes are in half points, so Big is 20 pt. BigChild sets no size and has to inherit it, and
// LoopA and LoopB are based on each other. The three List styles carry no numbering and can be
// recognised only by name; the id ListNumber bears the name "List Number 2", so a lookup by id
// would give the wrong level. Dotted names numId 5 without a level. Heading2 changes only the
// alignment and size of Heading1.
const QString STYLES = QStringLiteral(
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big\"/>"
    "<w:rPr><w:sz w:val=\"40\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"BigChild\"><w:name w:val=\"Big child\"/>"
    "<w:basedOn w:val=\"Big\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"LoopA\"><w:basedOn w:val=\"LoopB\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"LoopB\"><w:basedOn w:val=\"LoopA\"/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Tiny\"><w:name w:val=\"Tiny\"/>"
    "<w:rPr><w:sz w:val=\"12\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name w:val=\"List Bullet\"/>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListNumber\"><w:name w:val=\"List Number 2\"/>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListNumberPlain\"><w:name w:val=\"List Number\"/>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Dotted\"><w:name w:val=\"Dotted\"/>"
    "<w:pPr><w:numPr><w:numId w:val=\"5\"/></w:numPr></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
    "<w:pPr><w:jc w:val=\"center\"/><w:spacing w:before=\"480\"/></w:pPr>"
    "<w:rPr><w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/><w:b/>"
    "<w:color w:val=\"2F5496\"/><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
    "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:jc w:val=\"right\"/></w:pPr>"
    "<w:rPr><w:sz w:val=\"26\"/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Emphasis\"><w:name w:val=\"Emphasis\"/>"
    "<w:rPr><w:i/><w:u w:val=\"single\"/></w:rPr></w:style>");

// Sees only the first span in document order, so a row has to place the run it is about first.
QString first_span_style(const QString& html) {
    HtmlTree tree = HtmlTree::parse(html);
    return tree.find_first(QStringLiteral("span")).attribute(QStringLiteral("style"));
}

} // namespace

// Each _data slot fills the rows for the slot of the same name, and Qt Test pairs them by that
// name. The shared folder and counter give each conversion its own file.
class TestDocxReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void structure_data();
    void structure();
    void run_styles_data();
    void run_styles();
    void document_skeleton_and_paragraph_style();
    void paragraph_styles_data();
    void paragraph_styles();
    void theme_fonts_data();
    void theme_fonts();
    void theme_part_found_through_the_relationships();
    void missing_styles_and_numbering_count_as_empty();
    void damaged_styles_count_as_empty();
    void bad_packages_data();
    void bad_packages();
    void zip_bomb_is_refused();
    void doctype_and_external_entities_are_refused();
    void pandoc_made_docx();
    void libreoffice_made_docx();
    void import_to_html_uses_built_in_reader();

private:
    // With no further arguments a body is converted against the shared definitions. A default size
    // of 0 is used by the rows in which the document sets no default size.
    QString convert(const QString& body, const QString& styles = STYLES,
                    const QString& numbering = NUMBERING, int default_half_points = 0);
    QTemporaryDir dir_;
    int counter_ = 0;
};

// A failure here stops the whole run, so the other tests do not check the folder again.
void TestDocxReader::initTestCase() {
    QVERIFY(dir_.isValid());
}

// When the package cannot be written, the marker text is returned in place of HTML, so the
// comparison in the test fails and shows that the fixture, not the reader, was at fault.
QString TestDocxReader::convert(const QString& body, const QString& styles,
                                const QString& numbering, int default_half_points) {
    const QString path = dir_.filePath(QStringLiteral("doc%1.docx").arg(++counter_));
    if (!qvtest::write_docx(path, body, styles, numbering, default_half_points)) {
        return QStringLiteral("<fixture not written>");
    }
    return docx_to_html(path);
}

// In the expected outlines "|" separates blocks, a tag and a colon open each one, commas separate
// list items, square brackets hold a list nested in the item before them, and "/" is a line break.
void TestDocxReader::structure_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nominal: paragraphs and runs")
        << p(r("Hello ") + r("world", "<w:b/>")) + p(r("Second")) << "p:Hello world|p:Second";
    // Both w:br and w:cr become line breaks. The special hyphens turn into U+2011 and U+00AD, and
    // the field instruction PAGE is left out because it is a command and not text.
    QTest::newRow("nominal: tab, breaks, special hyphens")
        << p(QStringLiteral("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/>"
                            "<w:t>d</w:t><w:noBreakHyphen/><w:t>e</w:t><w:softHyphen/>"
                            "<w:t>f</w:t><w:instrText>PAGE</w:instrText></w:r>"))
        << QStringLiteral("p:a\tb/c/d\u2011e\u00ADf");
    // The hyperlink is only a wrapper: its run is read in place, between the runs around it.
    QTest::newRow("nominal: runs inside hyperlinks")
        << p(r("see ") + QStringLiteral("<w:hyperlink r:id=\"rId1\">") + r("the link") +
             QStringLiteral("</w:hyperlink>") + r(" now"))
        << "p:see the link now";
    // A paragraph with no content would collapse in HTML, so a line break keeps its height.
    QTest::newRow("nominal: empty paragraph is a line break")
        << p(r("a")) + p("") + p(r("b")) << "p:a|p:/|p:b";
    // In numId 5 level 0 is a bullet and level 1 a decimal number, so the kind of list follows the
    // level. The deeper list hangs on the last item before it, "dot two".
    QTest::newRow("nominal: bullets and numbers by numbering level")
        << numbered("5", 0, r("dot one")) + numbered("5", 0, r("dot two")) +
               numbered("5", 1, r("num one")) + p(r("after"))
        << "ul:dot one,dot two[ol:num one]|p:after";
    // Going from level 2 back to level 0 closes two lists at once. "b" then continues the first
    // list, and its child opens a new one.
    QTest::newRow("nominal: nested levels are kept and left again")
        << numbered("5", 0, r("a")) + numbered("5", 1, r("a1")) + numbered("5", 1, r("a2")) +
               numbered("5", 2, r("a2x")) + numbered("5", 0, r("b")) + numbered("5", 1, r("b1"))
        << "ul:a[ol:a1,a2[ul:a2x]],b[ol:b1]";
    // The missing level 1 is filled by a list with an empty item. That list is a bulleted one like
    // the item at level 2, although the numbering defines level 1 as decimal.
    QTest::newRow("edge: a skipped level is nested all the same")
        << numbered("5", 0, r("top")) + numbered("5", 2, r("deep")) + numbered("5", 0, r("top2"))
        << "ul:top[ul:[ul:deep]],top2";
    // An outer list is made for level 0 here as well. It is numbered like the inner item, not
    // bulleted as level 0 is defined.
    QTest::newRow("edge: a list starting below level 0")
        << numbered("5", 1, r("inner")) + p(r("after")) << "ol:[ol:inner]|p:after";
    // The first paragraph has numId 5 from its style and no level, which means level 0. The second
    // gives only a level, so the numId still comes from the style and level 1 makes it a numbered
    // item.
    QTest::newRow("nominal: numbering given by the paragraph style")
        << p(r("styled"), QStringLiteral("<w:pStyle w:val=\"Dotted\"/>")) +
               p(r("deeper"), QStringLiteral("<w:pStyle w:val=\"Dotted\"/><w:numPr>"
                                             "<w:ilvl w:val=\"1\"/></w:numPr>"))
        << "ul:styled[ol:deeper]";
    // A direct numId of 0 is not the same as none: it cancels what the style sets, while leaving
    // it out would let numId 5 apply.
    QTest::newRow("nominal: numId 0 takes the style's numbering away")
        << p(r("not a list"), QStringLiteral("<w:pStyle w:val=\"Dotted\"/><w:numPr>"
                                             "<w:numId w:val=\"0\"/></w:numPr>"))
        << "p:not a list";
    // The number at the end of the style name gives the depth: "List Number" is the first level
    // and "List Number 2" the second, nested in it.
    QTest::newRow("nominal: list style level from its name")
        << p(r("one"), QStringLiteral("<w:pStyle w:val=\"ListNumberPlain\"/>")) +
               p(r("two"), QStringLiteral("<w:pStyle w:val=\"ListNumber\"/>"))
        << "ol:one[ol:two]";
    // After a real list, a typed number is taken as text the writer put there on purpose. This
    // holds on through the second typed line, and both keep their "1." and "2.".
    QTest::newRow("nominal: typed numbers after a real list stay paragraphs")
        << numbered("5", 1, r("real one")) + numbered("5", 1, r("real two")) +
               p(r("1. Typed intro")) + p(r("2. Typed second")) + p(r("plain"))
        << "ol:[ol:real one,real two]|p:1. Typed intro|p:2. Typed second|p:plain";
    QTest::newRow("nominal: typed bullet after a bulleted list stays a paragraph")
        << numbered("5", 0, r("dot")) + p(r("\u2022 typed dot")) << "ul:dot|p:\u2022 typed dot";
    QTest::newRow("nominal: typed numbers after a list style stay paragraphs")
        << p(r("styled"), QStringLiteral("<w:pStyle w:val=\"ListNumberPlain\"/>")) +
               p(r("1. typed"))
        << "ol:styled|p:1. typed";
    // The plain heading ends the effect of the list before it, so the typed numbers are recognised
    // again, become items and lose their markers.
    QTest::newRow("nominal: typed numbers after a paragraph after a list form a list")
        << numbered("5", 0, r("dot")) + p(r("Heading")) + p(r("1. one")) + p(r("2. two"))
        << "ul:dot|p:Heading|ol:one,two";
    // numId 6 shares the level definitions of numId 5, but its override turns level 0 from a
    // bullet into lower-case roman. Without reading the override this would be a bulleted list.
    QTest::newRow("nominal: a level override makes a numbered item")
        << numbered("6", 0, r("roman")) << "ol:roman";
    // Level 4 is not defined for numId 5, and numId 99 does not exist. Both count as no numbering,
    // after which the text decides: "plain" stays a paragraph and "1. typed" becomes an item.
    QTest::newRow("nominal: missing level means no list, text decides")
        << numbered("5", 4, r("plain")) + numbered("99", 0, r("1. typed")) << "p:plain|ol:typed";
    // In the second paragraph the marker is split over two runs, "2" and ". Second", so it has to
    // be found in the joined text of the paragraph and cut from more than one run.
    QTest::newRow("nominal: typed numbers become one list without markers")
        << p(r("1. ") + r("First")) + p(r("2") + r(". Second")) << "ol:First,Second";
    // Blanks around a typed bullet go with it. The number does not have to start at 1, and a
    // parenthesis serves as well as a dot.
    QTest::newRow("nominal: typed bullet and parenthesis numbers")
        << p(r("  \u2022  Dot")) + p(r("3) Three")) << "ul:Dot|ol:Three";
    // A number needs a dot or parenthesis after it to count as a marker.
    QTest::newRow("nominal: a bare number is ordinary text")
        << p(r("10 people came")) << "p:10 people came";
    // These words make a list item in any letter case but are part of the sentence, so they are
    // not removed as a number or bullet would be.
    QTest::newRow("nominal: Step and Bullet words keep their text")
        << p(r("Step one")) + p(r("STEP two")) + p(r("bullet three"))
        << "ol:Step one,STEP two|ul:bullet three";
    // The first style name means a bullet on the first level. The second ends in 2, so its item is
    // numbered and nested inside the bulleted one.
    QTest::newRow("nominal: list style names")
        << p(r("styled dot"), QStringLiteral("<w:pStyle w:val=\"ListBullet\"/>")) +
               p(r("styled number"), QStringLiteral("<w:pStyle w:val=\"ListNumber\"/>"))
        << "ul:styled dot[ol:styled number]";
    // With the marker cut nothing is left, so the item gets the same line break as an empty
    // paragraph.
    QTest::newRow("nominal: an item emptied by its marker gets a line break")
        << p(r("1. ")) << "ol:/";
    // No table is kept in the HTML. The paragraphs come out in reading order, and a cell with two
    // of them gives two blocks.
    QTest::newRow("nominal: table text is read row by row, cell by cell")
        << p(r("before")) + QStringLiteral("<w:tbl><w:tblPr/><w:tr><w:tc><w:tcPr/>") +
               p(r("VIDEO 1")) + QStringLiteral("</w:tc><w:tc>") + p(r("Audio one")) +
               p(r("Audio one more")) + QStringLiteral("</w:tc></w:tr><w:tr><w:tc>") +
               p(r("VIDEO 2")) + QStringLiteral("</w:tc><w:tc>") + p(r("Audio two")) +
               QStringLiteral("</w:tc></w:tr></w:tbl>") + p(r("after"))
        << "p:before|p:VIDEO 1|p:Audio one|p:Audio one more|p:VIDEO 2|p:Audio two|p:after";
    // A list does not run across the edge of a cell: the three bulleted items share numId and
    // level but give three lists. The typed number after the table becomes an item, so the lists
    // in the cells no longer affect it.
    QTest::newRow("nominal: nested tables, and lists that end at a cell's edge")
        << numbered("5", 0, r("before table")) + QStringLiteral("<w:tbl><w:tr><w:tc>") +
               numbered("5", 0, r("cell item")) + QStringLiteral("<w:tbl><w:tr><w:tc>") +
               p(r("inner cell")) + QStringLiteral("</w:tc></w:tr></w:tbl></w:tc><w:tc>") +
               numbered("5", 0, r("next cell item")) + QStringLiteral("</w:tc></w:tr></w:tbl>") +
               p(r("1. typed after the table"))
        << "ul:before table|ul:cell item|p:inner cell|ul:next cell item|ol:typed after the table";
    // The control's own wrapper leaves no trace, and its paragraph stands beside the ordinary one.
    QTest::newRow("nominal: block content controls keep their paragraphs")
        << QStringLiteral("<w:sdt><w:sdtPr/><w:sdtContent>") + p(r("controlled")) +
               QStringLiteral("</w:sdtContent></w:sdt>") + p(r("free"))
        << "p:controlled|p:free";
    // The fixture puts its text into the XML as it is, so the row has to escape it. That the
    // outline shows the tags as text proves that the reader escaped them again and no script
    // element arose.
    QTest::newRow("nominal: markup in text is escaped")
        << p(r("&lt;script&gt;alert(1)&lt;/script&gt; &amp; \"q\""))
        << "p:<script>alert(1)</script> & \"q\"";
    // Inserted text counts as part of the document. Deleted text sits in w:delText and is left
    // out, so the x is missing.
    QTest::newRow("edge: tracked insertion and content control text is kept")
        << p(r("a") + QStringLiteral("<w:ins w:id=\"1\">") + r("b") +
             QStringLiteral("</w:ins><w:sdt><w:sdtContent>") + r("c") +
             QStringLiteral("</w:sdtContent></w:sdt><w:del><w:r><w:delText>x</w:delText></w:r>"
                            "</w:del>"))
        << "p:abc";
    // An empty body is valid input and gives an empty outline, not an error.
    QTest::newRow("edge: empty body") << QString() << "";
}

void TestDocxReader::structure() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(outline(convert(body)), expected);
}

// The style attribute is compared as one string, so the order and spelling of its properties
// matter too. Sizes in the markup are in half points.
void TestDocxReader::run_styles_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<int>("default_half_points");
    QTest::addColumn<QString>("style");
    // Size 48 becomes 24pt, and the colour comes out in capitals however the file writes it.
    QTest::newRow("bold italic underline colour size font")
        << p(r("x", "<w:rFonts w:ascii=\"Georgia\"/><w:b/><w:i/><w:u w:val=\"single\"/>"
                    "<w:color w:val=\"ff0000\"/><w:sz w:val=\"48\"/>"))
        << 0
        << "font-weight: bold; font-style: italic; text-decoration: underline; "
           "font-family: 'Georgia'; font-size: 24pt; color: #FF0000";
    // The values 0, false, none and auto each mean off, and they leave no property at all. Only
    // the size of 21 half points, 10.5pt, remains.
    QTest::newRow("switched off toggles and auto colour")
        << p(r("x", "<w:b w:val=\"0\"/><w:i w:val=\"false\"/><w:u w:val=\"none\"/>"
                    "<w:color w:val=\"auto\"/><w:sz w:val=\"21\"/>"))
        << 0 << "font-size: 10.5pt";
    // Three sizes compete here: 12 from the character style, 40 from the paragraph style and 30
    // from the document default. The one closest to the run wins, 12 half points or 6pt.
    QTest::newRow("size from the character style")
        << p(r("x", "<w:rStyle w:val=\"Tiny\"/>"), "<w:pStyle w:val=\"Big\"/>") << 30
        << "font-size: 6pt";
    QTest::newRow("size from the paragraph style")
        << p(r("x"), "<w:pStyle w:val=\"Big\"/>") << 30 << "font-size: 20pt";
    // BigChild has no size of its own, so the 40 of its parent applies before the document default
    // of 30 is asked.
    QTest::newRow("size through basedOn")
        << p(r("x"), "<w:pStyle w:val=\"BigChild\"/>") << 30 << "font-size: 20pt";
    QTest::newRow("size from the document default") << p(r("x")) << 30 << "font-size: 15pt";
    QTest::newRow("11pt when nothing sets a size") << p(r("x")) << 0 << "font-size: 11pt";
    // The two styles are based on each other, so following the chain without a stop would not end.
    // Neither sets a size, which leaves the fallback of 11pt.
    QTest::newRow("a basedOn loop ends")
        << p(r("x"), "<w:pStyle w:val=\"LoopA\"/>") << 0 << "font-size: 11pt";
    QTest::newRow("heading style: family, bold, colour and size")
        << p(r("x"), "<w:pStyle w:val=\"Heading1\"/>") << 0
        << "font-weight: bold; font-family: 'Georgia'; font-size: 16pt; color: #2F5496";
    // The size 26 gives 13pt, while the family, weight and colour that Heading2 does not mention
    // come from Heading1.
    QTest::newRow("basedOn inherits bold and colour, overrides size")
        << p(r("x"), "<w:pStyle w:val=\"Heading2\"/>") << 0
        << "font-weight: bold; font-family: 'Georgia'; font-size: 13pt; color: #2F5496";
    // An explicit off in the run has to differ from no setting: it removes the bold and colour of
    // the style, and the family and size still come through.
    QTest::newRow("direct formatting switches style bold and colour off")
        << p(r("x", "<w:b w:val=\"0\"/><w:color w:val=\"auto\"/>"),
             "<w:pStyle w:val=\"Heading1\"/>")
        << 0 << "font-family: 'Georgia'; font-size: 16pt";
    QTest::newRow("character style italic and underline")
        << p(r("x", "<w:rStyle w:val=\"Emphasis\"/>")) << 0
        << "font-style: italic; text-decoration: underline; font-size: 11pt";
    // The file gives the highlight as a colour name, which has to be turned into its hex value.
    QTest::newRow("highlight colour") << p(r("x", "<w:highlight w:val=\"yellow\"/>")) << 0
                                      << "font-size: 11pt; background-color: #FFFF00";
    QTest::newRow("dark highlight colour") << p(r("x", "<w:highlight w:val=\"darkCyan\"/>")) << 0
                                           << "font-size: 11pt; background-color: #008080";
    // With the pattern "clear" the fill is what shows, so w:color plays no part.
    QTest::newRow("shading fill")
        << p(r("x", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"00b0f0\"/>")) << 0
        << "font-size: 11pt; background-color: #00B0F0";
    // With the pattern "solid" it is the other way round: the pattern colour covers the fill, so
    // the value is taken from w:color.
    QTest::newRow("solid shading shows its pattern colour")
        << p(r("x", "<w:shd w:val=\"solid\" w:color=\"FF0000\" w:fill=\"auto\"/>")) << 0
        << "font-size: 11pt; background-color: #FF0000";
    // Both are set to different greens and blues, and the result is the highlight's #00FF00, not
    // the shading's #00B0F0.
    QTest::newRow("highlight over shading")
        << p(r("x", "<w:highlight w:val=\"green\"/><w:shd w:val=\"clear\" w:fill=\"00B0F0\"/>"))
        << 0 << "font-size: 11pt; background-color: #00FF00";
    QTest::newRow("highlight none and automatic fill show nothing")
        << p(r("x", "<w:highlight w:val=\"none\"/><w:shd w:val=\"clear\" w:fill=\"auto\"/>")) << 0
        << "font-size: 11pt";
    // HTML folds a tab into a single blank unless the span asks for pre-wrap.
    QTest::newRow("a tab keeps the run's blanks")
        << p(r("cue\there")) << 0 << "font-size: 11pt; white-space: pre-wrap";
    QTest::newRow("a leading blank of the paragraph is kept")
        << p(r("  indented")) << 0 << "font-size: 11pt; white-space: pre-wrap";
    // A single blank inside the paragraph survives HTML's own rules, even at the end of a run, so
    // pre-wrap is not added. Compare the row above, where the blanks open the paragraph.
    QTest::newRow("a blank between runs needs nothing kept")
        << p(r("Hello ") + r("world")) << 0 << "font-size: 11pt";
    // The quote, semicolon, colon and parentheses are removed, so the rest stays inside the quoted
    // family name and cannot start a property of its own.
    QTest::newRow("font name cannot break out of the style")
        << p(r("x", "<w:rFonts w:ascii=\"Evil'; background: url(x)\"/>")) << 0
        << "font-family: 'Evil background urlx'; font-size: 11pt";
}

void TestDocxReader::run_styles() {
    QFETCH(QString, paragraph);
    QFETCH(int, default_half_points);
    QFETCH(QString, style);
    QCOMPARE(first_span_style(convert(paragraph, STYLES, NUMBERING, default_half_points)), style);
}

// The formatting of the page has to sit on the elements themselves, so the head is checked for the
// character set and nothing else.
void TestDocxReader::document_skeleton_and_paragraph_style() {
    const QString html = convert(
        p(r("centred"), "<w:jc w:val=\"center\"/><w:spacing w:before=\"240\" w:after=\"120\" "
                        "w:line=\"360\" w:lineRule=\"auto\"/>"));
    HtmlTree tree = HtmlTree::parse(html);
    const HtmlNode meta = tree.head().find_first(QStringLiteral("meta"));
    QCOMPARE(meta.attribute(QStringLiteral("charset")).toLower(), QStringLiteral("utf-8"));
    // The meta element is the only child, so a title or style element added to the head fails
    // here.
    QCOMPARE(tree.head().child_elements().size(), size_t(1));
    QVERIFY(tree.find_all(QStringLiteral("style")).empty());
    // Spacing is in twentieths of a point, so 240 gives 12pt and 120 gives 6pt. With the rule
    // "auto" the line value counts 240ths of a line, and 360 / 240 is 150%.
    QCOMPARE(tree.find_first(QStringLiteral("p")).attribute(QStringLiteral("style")),
             QStringLiteral("text-align: center; margin-top: 12pt; margin-bottom: 6pt; "
                            "line-height: 150%"));
}

// Heading1 sets centred text and 480 twentieths of a point before the paragraph, which is the 24pt
// in most of these rows.
void TestDocxReader::paragraph_styles_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<QString>("style");
    QTest::newRow("alignment and spacing from the style")
        << p(r("x"), "<w:pStyle w:val=\"Heading1\"/>") << "text-align: center; margin-top: 24pt";
    // Heading2 sets only the alignment, so the spacing has to come through basedOn.
    QTest::newRow("a derived style overrides the alignment, keeps the spacing")
        << p(r("x"), "<w:pStyle w:val=\"Heading2\"/>") << "text-align: right; margin-top: 24pt";
    // The file's value "both" is what HTML calls justify.
    QTest::newRow("direct alignment wins over the style")
        << p(r("x"), "<w:pStyle w:val=\"Heading1\"/><w:jc w:val=\"both\"/>")
        << "text-align: justify; margin-top: 24pt";
    // The direct element carries only w:after, 100 twentieths or 5pt. The space before has to stay
    // from the style, so the attributes are merged one by one and the element is not replaced as a
    // whole.
    QTest::newRow("direct spacing replaces only what it sets")
        << p(r("x"), "<w:pStyle w:val=\"Heading1\"/><w:spacing w:after=\"100\"/>")
        << "text-align: center; margin-top: 24pt; margin-bottom: 5pt";
    // The typed line stays a paragraph after a list, and it is the first p in the result. Its
    // alignment must survive although its text looks like a list item.
    QTest::newRow("a typed number after a list keeps its paragraph style")
        << numbered("5", 0, r("item")) + p(r("1. typed"), "<w:jc w:val=\"right\"/>")
        << "text-align: right";
}

void TestDocxReader::paragraph_styles() {
    QFETCH(QString, paragraph);
    QFETCH(QString, style);
    HtmlTree tree = HtmlTree::parse(convert(paragraph));
    QCOMPARE(tree.find_first(QStringLiteral("p")).attribute(QStringLiteral("style")), style);
}

namespace {

// A theme whose headings use Cambria and whose body text uses Calibri.
const QByteArray THEME =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\">"
    "<a:themeElements><a:fontScheme name=\"F\">"
    "<a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/></a:minorFont>"
    "</a:fontScheme></a:themeElements></a:theme>";

// Body text in the theme's minor font, as Word writes its defaults.
const QString THEMED_DEFAULTS = QStringLiteral(
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" "
    "w:eastAsiaTheme=\"minorEastAsia\" w:hAnsiTheme=\"minorHAnsi\" w:cstheme=\"minorBidi\"/>"
    "</w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:rPr><w:rFonts "
    "w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\"/></w:rPr></w:style>");

} // namespace

// The document default refers to the theme's minor font, Calibri, and the Title style to its major
// font, Cambria. The family in the result therefore shows which reference was followed.
void TestDocxReader::theme_fonts_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<bool>("with_theme");
    QTest::addColumn<QString>("family");
    QTest::newRow("document default: minor font") << p(r("x")) << true << "Calibri";
    QTest::newRow("paragraph style: major font")
        << p(r("x"), "<w:pStyle w:val=\"Title\"/>") << true << "Cambria";
    // The name majorAscii leads to the same font as majorHAnsi.
    QTest::newRow("run's own theme reference")
        << p(r("x", "<w:rFonts w:asciiTheme=\"majorAscii\"/>")) << true << "Cambria";
    QTest::newRow("hAnsiTheme alone")
        << p(r("x", "<w:rFonts w:hAnsiTheme=\"majorHAnsi\"/>")) << true << "Cambria";
    // The run is closer than the paragraph style, so even a plain name there beats a theme
    // reference in the style.
    QTest::newRow("run's named font over a style's theme")
        << p(r("x", "<w:rFonts w:ascii=\"Georgia\"/>"), "<w:pStyle w:val=\"Title\"/>") << true
        << "Georgia";
    // Within one element the order is different: the theme reference wins over the name written
    // beside it.
    QTest::newRow("theme over the name beside it")
        << p(r("x", "<w:rFonts w:ascii=\"Georgia\" w:asciiTheme=\"majorHAnsi\"/>")) << true
        << "Cambria";
    // Only the Latin references choose the family, so this run falls back to the document default.
    QTest::newRow("East Asian reference alone changes nothing")
        << p(r("x", "<w:rFonts w:eastAsiaTheme=\"majorEastAsia\"/>")) << true << "Calibri";
    // majorBidi gives no Latin font, so the reference is passed over and the name in the same
    // element is used, not the document default.
    QTest::newRow("unknown reference keeps the name beside it")
        << p(r("x", "<w:rFonts w:ascii=\"Georgia\" w:asciiTheme=\"majorBidi\"/>")) << true
        << "Georgia";
    // The references in the styles lead nowhere without a theme, and no family is written instead
    // of a guessed one.
    QTest::newRow("no theme part: no family") << p(r("x")) << false << "";
}

// Calls the reader on single parts in memory, with no package around them. A null pointer stands
// for a part that is absent, as for the numbering here.
void TestDocxReader::theme_fonts() {
    QFETCH(QString, paragraph);
    QFETCH(bool, with_theme);
    QFETCH(QString, family);
    const QByteArray document = qvtest::docx_document_xml(paragraph);
    const QByteArray styles = qvtest::docx_styles_xml(THEMED_DEFAULTS);
    const QString style = first_span_style(
        docx_parts_to_html(document, &styles, nullptr, with_theme ? &THEME : nullptr));
    // When the style has no font family there is no match, and the captured text is empty, which
    // is what the row without a theme expects.
    const QRegularExpression font(QStringLiteral("font-family: '([^']*)'"));
    QCOMPARE(font.match(style).captured(1), family);
}

// The theme has a name other than the usual one, so it can be found only through the relationship
// of the main part. The target is relative to the word folder: "theme/house.xml" means
// word/theme/house.xml.
void TestDocxReader::theme_part_found_through_the_relationships() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("themed.docx"));
    QVERIFY(qvtest::write_zip(
        path, {{"word/document.xml", qvtest::docx_document_xml(p(r("Themed words")))},
               {"word/styles.xml", qvtest::docx_styles_xml(THEMED_DEFAULTS)},
               {"word/_rels/document.xml.rels",
                "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                "package/2006/relationships\"><Relationship Id=\"rId7\" Type=\"http://"
                "schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
                "Target=\"theme/house.xml\"/></Relationships>"},
               {"word/theme/house.xml", THEME}}));
    QVERIFY(
        first_span_style(docx_to_html(path)).contains(QStringLiteral("font-family: 'Calibri'")));
}

// With no numbering defined, numId 5 leads nowhere and the first paragraph is plain text. It
// therefore does not count as a list before the typed number, which becomes an item.
void TestDocxReader::missing_styles_and_numbering_count_as_empty() {
    const QString html =
        convert(numbered("5", 0, r("item")) + p(r("1. typed")), QString(), QString());
    QCOMPARE(outline(html), QStringLiteral("p:item|ol:typed"));
    QCOMPARE(first_span_style(html), QStringLiteral("font-size: 11pt"));
}

// The styles are cut off inside an element and the numbering is not XML at all. Neither may stop
// the import: the text still arrives, only without its list. The length 9 is given because the
// data starts with a zero byte, where a plain string would end.
void TestDocxReader::damaged_styles_count_as_empty() {
    const QString path = dir_.filePath(QStringLiteral("damaged-parts.docx"));
    QVERIFY(qvtest::write_zip(
        path, {{"word/document.xml", qvtest::docx_document_xml(numbered("5", 0, r("x")))},
               {"word/styles.xml", "<w:styles><unclosed>"},
               {"word/numbering.xml", QByteArray("\x00\x01garbage", 9)}}));
    const QString html = docx_to_html(path);
    QCOMPARE(outline(html), QStringLiteral("p:x"));
}

// Makes its inputs from real packages: each is written to the system's temporary folder, read back
// as bytes and deleted. The second column is text that the error message has to contain.
void TestDocxReader::bad_packages_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message_part");
    QByteArray valid;
    {
        // This package is also the source for the truncated and the damaged row, so it has to be a
        // valid one.
        const QString path = QDir::temp().filePath(QStringLiteral("valid-for-truncation.docx"));
        qvtest::write_docx(path, p(r(QString(4000, QLatin1Char('x')))), STYLES, NUMBERING);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        valid = f.readAll();
        f.remove();
    }
    QTest::newRow("robustness: empty file") << QByteArray() << "DOCX";
    QTest::newRow("robustness: text, not zip")
        << QByteArray("just some text\n") << "Not a readable DOCX";
    // A ZIP archive keeps its directory at the end, so the first half lacks it and the archive
    // cannot be opened.
    QTest::newRow("robustness: truncated zip")
        << valid.left(valid.size() / 2) << "Not a readable DOCX";
    // A sound archive that holds only the styles. The message has to name the part that is
    // missing, which sets this case apart from an unreadable file.
    QByteArray no_main;
    {
        const QString path = QDir::temp().filePath(QStringLiteral("no-main.docx"));
        qvtest::write_zip(path, {{"word/styles.xml", qvtest::docx_styles_xml(STYLES)}});
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        no_main = f.readAll();
        f.remove();
    }
    QTest::newRow("robustness: zip without the main part") << no_main << "no word/document.xml";
    // The archive and the part's name are right, but the elements are not closed, so the error has
    // to come from the XML parser.
    QByteArray not_xml;
    {
        const QString path = QDir::temp().filePath(QStringLiteral("not-xml.docx"));
        qvtest::write_zip(path, {{"word/document.xml", "<w:document><w:body><w:p>"}});
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        not_xml = f.readAll();
        f.remove();
    }
    QTest::newRow("robustness: main part not XML") << not_xml << "not valid XML";
    // Flipping bytes of the compressed data breaks the checksum or inflation.
    QByteArray corrupt = valid;
    // The name is 17 bytes long, so this position lies 23 bytes past the end of its first
    // occurrence.
    const int at = corrupt.indexOf("word/document.xml") + 40;
    // The second condition stops at the end of the data. XOR with a value other than zero changes
    // each byte it touches, so no byte stays as it was by chance.
    for (int i = at; i < at + 30 && i < corrupt.size(); ++i) {
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    }
    // The message has to name the part that could not be read.
    QTest::newRow("robustness: damaged compressed data") << corrupt << "word/document.xml";
}

void TestDocxReader::bad_packages() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message_part);
    const QString path = dir_.filePath(QStringLiteral("bad%1.docx").arg(++counter_));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the bytes, so the reader that opens the path next finds the whole file.
    f.close();
    // The first pass reads the file and the second the same bytes from memory, so both entry
    // points must refuse the input with the same text in the message.
    for (int from_memory = 0; from_memory < 2; ++from_memory) {
        try {
            const QString html = from_memory ? docx_bytes_to_html(bytes) : docx_to_html(path);
            // Reached only if the reader accepted the input. The output is cut to 200 characters
            // to keep the log readable.
            QFAIL(qPrintable(QStringLiteral("no error; got ") + html.left(200)));
        } catch (const DocumentImportError& e) {
            // Other exception types are not caught here, so a reader that let one through would
            // fail the test.
            QVERIFY2(e.message().contains(message_part), qPrintable(e.message()));
        }
    }
}

// Proves that the reader limits the unpacked size of a part, which the size of the file does not
// reveal.
void TestDocxReader::zip_bomb_is_refused() {
    // 70 MB of one repeated paragraph compress to well under a megabyte.
    const QByteArray unit =
        "<w:p><w:r><w:t>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</w:t></w:r></w:p>";
    QByteArray body;
    // The loop stops after passing 70 * 1024 * 1024 = 73,400,320 bytes, by less than one unit.
    // Room for one more unit therefore avoids a late copy of the whole buffer.
    body.reserve(70 * 1024 * 1024 + unit.size());
    while (body.size() < 70 * 1024 * 1024) {
        body += unit;
    }
    const QString path = dir_.filePath(QStringLiteral("bomb.docx"));
    QVERIFY(qvtest::write_zip(
        path, {{"word/document.xml", qvtest::docx_document_xml(QString::fromLatin1(body))}}));
    // The body is in the package now, so its memory is freed before the conversion needs its own.
    body.clear();
    // Makes sure that the file on disk is small. Otherwise the refusal could come from the size of
    // the file and say nothing about the unpacked part.
    QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);
    try {
        docx_to_html(path);
        QFAIL("a part past the limit was read");
    } catch (const DocumentImportError& e) {
        // The message must say that the input was refused and, in the next check, which part was
        // the cause. A parse error would satisfy neither reason for this test.
        QVERIFY2(e.message().contains(QStringLiteral("refused")), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("word/document.xml")));
    }
}

// Declares one entity that points to a local file and one that expands to four copies of another,
// then uses both in the text. The marker written to the file would show in the output or the
// message if the entity had been loaded.
void TestDocxReader::doctype_and_external_entities_are_refused() {
    const QString secret_path = dir_.filePath(QStringLiteral("secret.txt"));
    {
        QFile f(secret_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("TOP-SECRET-VALUE");
    }
    // A file URL that really exists, so a parser that followed it would succeed and be noticed.
    const QString url = QUrl::fromLocalFile(secret_path).toString();
    const QByteArray doctype = "<!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"" + url.toUtf8() +
                               "\"><!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>";
    const QByteArray hostile_document =
        "<?xml version=\"1.0\"?>" + doctype +
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>&xxe;&lol2;</w:t></w:r></w:p></w:body></w:document>";

    // In the main part: a clear error, and the file is never read into it.
    const QString path = dir_.filePath(QStringLiteral("xxe.docx"));
    QVERIFY(qvtest::write_zip(path, {{"word/document.xml", hostile_document}}));
    try {
        docx_to_html(path);
        QFAIL("a document type declaration was accepted");
    } catch (const DocumentImportError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("document type")), qPrintable(e.message()));
        // The error may describe the declaration but must not quote what the entity points to.
        QVERIFY(!e.message().contains(QStringLiteral("TOP-SECRET")));
    }

    // The same declaration hidden by UTF-16 is refused after parsing.
    QString utf16_text = QString::fromUtf8(hostile_document);
    // The declared encoding has to match the bytes made below, or the part could be rejected for
    // that reason alone.
    utf16_text.replace(QStringLiteral("<?xml version=\"1.0\"?>"),
                       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"));
    // The mark says little-endian. The text is copied in the machine's own byte order, two bytes
    // for each character, so the two agree on a little-endian machine.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(utf16_text.utf16()), utf16_text.size() * 2);
    const QString path16 = dir_.filePath(QStringLiteral("xxe16.docx"));
    QVERIFY(qvtest::write_zip(path16, {{"word/document.xml", utf16}}));
    // Only the type of the error is checked, as the part may be turned down at another stage than
    // the plain one above.
    QVERIFY_EXCEPTION_THROWN(docx_to_html(path16), DocumentImportError);

    // In the styles part: the part counts as empty, the text still converts.
    const QString path_styles = dir_.filePath(QStringLiteral("xxe-styles.docx"));
    // Here the entity is used inside a style id, in a part the import can do without. The document
    // therefore still converts, as with other damaged styles.
    QByteArray hostile_styles =
        "<?xml version=\"1.0\"?><!DOCTYPE w:styles [<!ENTITY xxe SYSTEM \"" + url.toUtf8() +
        "\">]><w:styles xmlns:w=\"http://schemas.openxmlformats.org/"
        "wordprocessingml/2006/main\"><w:style w:styleId=\"&xxe;\"/>"
        "</w:styles>";
    QVERIFY(qvtest::write_zip(path_styles,
                              {{"word/document.xml", qvtest::docx_document_xml(p(r("fine")))},
                               {"word/styles.xml", hostile_styles}}));
    const QString html = docx_to_html(path_styles);
    QCOMPARE(outline(html), QStringLiteral("p:fine"));
    QVERIFY(!html.contains(QStringLiteral("TOP-SECRET")));
}

// Reads a package written by another program, whose styles and numbering the fixtures do not
// imitate. It is skipped where pandoc is not on the path.
void TestDocxReader::pandoc_made_docx() {
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (pandoc.isEmpty()) {
        QSKIP("pandoc is not installed");
    }
    const QString md = dir_.filePath(QStringLiteral("made.md"));
    {
        QFile f(md);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Plain **bold** *italic* [under]{.underline} end.\n\n"
                "- apple\n- banana\n\n"
                "1. first\n2. second\n\n"
                "| a | b |\n|---|---|\n| cell1 | cell2 |\n\n"
                "Last paragraph.\n");
    }
    const QString docx = dir_.filePath(QStringLiteral("made.docx"));
    QProcess proc;
    // pandoc works out both formats from the file extensions, .md and .docx.
    proc.start(pandoc, {md, QStringLiteral("-o"), docx});
    QVERIFY(proc.waitForFinished(60000));
    QCOMPARE(proc.exitCode(), 0);

    const QString html = docx_to_html(docx);
    // The lists must be recognised from pandoc's own numbering, and the table comes out cell by
    // cell with the header row first.
    QCOMPARE(outline(html),
             QStringLiteral("p:Plain bold italic under end.|ul:apple,banana|ol:first,second|"
                            "p:a|p:b|p:cell1|p:cell2|p:Last paragraph."));
    HtmlTree tree = HtmlTree::parse(html);
    QStringList styles_of;
    for (const HtmlNode& span : tree.find_all(QStringLiteral("span"))) {
        styles_of << span.text() + QLatin1Char('=') + span.attribute(QStringLiteral("style"));
    }
    // Looks a span up by its whole text, since the equals sign follows directly. Blanks count,
    // which is why "Plain " is asked for with the one that stands before the bold word.
    auto style_for = [&](const QString& word) {
        for (const QString& s : styles_of) {
            if (s.startsWith(word + QLatin1Char('='))) {
                return s;
            }
        }
        return QString();
    };
    QVERIFY2(style_for("bold").contains("font-weight: bold"), qPrintable(styles_of.join('\n')));
    QVERIFY(style_for("italic").contains("font-style: italic"));
    QVERIFY(style_for("under").contains("text-decoration: underline"));
    QVERIFY(!style_for("Plain ").contains("font-weight"));
}

// Covers a heading, a highlight, a table, a nested list and a typed number in one file saved by a
// word processor. It is skipped where soffice is not installed.
void TestDocxReader::libreoffice_made_docx() {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        QSKIP("soffice is not installed");
    }
    // A fresh profile keeps the conversion apart from the user's settings and from a LibreOffice
    // that is already running.
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    const QString source = dir_.filePath(QStringLiteral("lo-script.html"));
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body><h1>Evening News</h1>"
                "<p>Our lead story <span style=\"background:#ffff00\">tonight</span> is "
                "<b>here</b>.</p>"
                "<table border=\"1\"><tr><td>VIDEO one</td><td>Audio one</td></tr>"
                "<tr><td>VIDEO two</td><td>Audio two</td></tr></table>"
                "<ul><li>First point<ol><li>sub one</li><li>sub two</li></ol></li>"
                "<li>Second point</li></ul>"
                "<p>1. Typed after the list</p>"
                "<p style=\"text-align:center\">Centred close.</p></body></html>");
    }
    QProcess proc;
    proc.start(
        soffice,
        {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
         QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral("--outdir"), dir_.path(), source});
    QVERIFY(proc.waitForFinished(180000));
    const QString docx = dir_.filePath(QStringLiteral("lo-script.docx"));
    // Judges by the output file and prints what the program wrote to its error channel when the
    // file is missing.
    QVERIFY2(QFile::exists(docx), proc.readAllStandardError().constData());

    // A package a word processor wrote: styles, numbering and a table.
    const QString html = docx_to_html(docx);
    // The nested list hangs on "First point" and the outer one goes on after it. The typed "1."
    // follows a real list and so stays a paragraph with its number.
    QCOMPARE(outline(html),
             QStringLiteral("p:Evening News|p:Our lead story tonight is here.|p:VIDEO one|"
                            "p:Audio one|p:VIDEO two|p:Audio two|"
                            "ul:First point[ol:sub one,sub two],Second point|"
                            "p:1. Typed after the list|p:Centred close."));
    HtmlTree tree = HtmlTree::parse(html);
    // Needs the exact text of the span. When there is none, the returned text says so and appears
    // in the failure message.
    auto style_of = [&](const QString& text) {
        for (const HtmlNode& span : tree.find_all(QStringLiteral("span"))) {
            if (span.text() == text) {
                return span.attribute(QStringLiteral("style"));
            }
        }
        return QStringLiteral("<no span %1>").arg(text);
    };
    // The heading's bold and size come from its paragraph style.
    QVERIFY2(style_of("Evening News").contains("font-weight: bold"),
             qPrintable(style_of("Evening News")));
    // The source HTML gives no size for the heading, so the 24pt comes from the style LibreOffice
    // wrote and is found only by following the paragraph's style.
    QVERIFY(style_of("Evening News").contains("font-size: 24pt"));
    QVERIFY2(style_of("tonight").contains("background-color: #FFFF00"),
             qPrintable(style_of("tonight")));
    // The background has to stay on its own run and not spread to the text before it.
    QVERIFY(!style_of("Our lead story ").contains("background-color"));
    const std::vector<HtmlNode> paragraphs = tree.find_all(QStringLiteral("p"));
    // Checked first because back() on an empty vector is undefined.
    QVERIFY(!paragraphs.empty());
    QVERIFY(paragraphs.back().attribute(QStringLiteral("style")).contains("text-align: center"));
}

// The name has a blank and an extension in capitals, so the choice of the reader must not depend
// on the case of the extension.
void TestDocxReader::import_to_html_uses_built_in_reader() {
    const QString path = dir_.filePath(QStringLiteral("Upper Case.DOCX"));
    QVERIFY(qvtest::write_docx(path, p(r("via import")), STYLES, NUMBERING));
    // No converter is needed for DOCX.
    set_converter_search_paths({dir_.filePath(QStringLiteral("no-tools-here"))});
    const QString html = import_to_html(path);
    // The search paths are kept outside this object, so the list is emptied again for whatever
    // runs afterwards.
    set_converter_search_paths({});
    QCOMPARE(outline(html), QStringLiteral("p:via import"));
}

// These tests use no widgets, so a core application is enough and they can run without a display.
QTEST_GUILESS_MAIN(TestDocxReader)
#include "test_docx_reader.moc"
