// What real-world Word documents keep outside plain paragraphs: notes, text
// boxes, content controls around table rows, tracked moves, right-to-left
// and ruby runs, drop caps, a main part under another name, encryption.
#include "documents/document_roundtrip/docx_reader.h"
#include "documents/document_roundtrip/import_error.h"
#include "documents/quorvelith_html/html_sanitizers.h"
#include "docx_fixture.h"
#include "text/html_tree.h"

#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtTest>

using namespace qv;
using namespace qv::document_roundtrip;
using qvtest::outline;
using qvtest::p;
using qvtest::r;

namespace {

// notes_part binds the w: prefix to this address. A namespace-aware XML parser tells elements
// apart by the address rather than the prefix, so the string has to match the WordprocessingML one
// exactly.
const char* const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// Builds a whole notes part from kind, "footnote" or "endnote". The root element is the kind with
// an s added, so "footnote" opens and closes w:footnotes. Two separator entries with ids -1 and 0
// come before the caller's notes, as in Word's own files. They have no text to show, and none of
// the expected outlines has an entry for them.
QByteArray notes_part(const char* kind, const QString& notes) {
    // The leading QByteArray makes every + in the chain a concatenation. Two bare string literals
    // or char pointers could not be added to each other.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:") + kind + "s xmlns:w=\"" +
           W_NS + "\"><w:" + kind + " w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/>" +
           "</w:r></w:p></w:" + kind + "><w:" + kind +
           " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/>" +
           "</w:r></w:p></w:" + kind + ">" + notes.toUtf8() + "</w:" + kind + "s>";
}

// A note whose first run is its own reference mark, as Word writes it.
QString note(const char* kind, int id, const QString& text) {
    // kind fills each %1, so "footnote" gives the element w:footnote and its mark w:footnoteRef.
    // The text goes in last, so a percent sign in it is not taken for a placeholder. The space put
    // before it separates mark and text, which gives "1 First source." in the expected outlines.
    return QStringLiteral("<w:%1 w:id=\"%2\"><w:p><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/>"
                          "</w:rPr><w:%1Ref/></w:r>%3</w:p></w:%1>")
        .arg(QLatin1String(kind))
        .arg(id)
        .arg(r(QLatin1Char(' ') + text));
}

// The id must equal the one given to note() for the mark to find its note. It is a key and not the
// number shown: id 7 shows as 1 when it is referred to first.
QString reference(const char* kind, int id) {
    return QStringLiteral("<w:r><w:%1Reference w:id=\"%2\"/></w:r>")
        .arg(QLatin1String(kind))
        .arg(id);
}

// The box is itself a run and belongs inside p(), while its content must be whole paragraphs. That
// puts a paragraph inside a paragraph, which HTML does not allow, so the box text has to come out
// as a paragraph of its own.
QString drawing_box(const QString& content) {
    return QStringLiteral("<w:r><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp>"
                          "<wps:txbx><w:txbxContent>%1</w:txbxContent></wps:txbx></wps:wsp>"
                          "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>")
        .arg(content);
}

// The older VML form of a text box. It wraps the same w:txbxContent as drawing_box, so the two can
// be swapped in a test row.
QString vml_box(const QString& content) {
    return QStringLiteral("<w:r><w:pict><v:shape><v:textbox><w:txbxContent>%1</w:txbxContent>"
                          "</v:textbox></v:shape></w:pict></w:r>")
        .arg(content);
}

// The superscript runs of the HTML, as "text" joined by ",".
QString superscripts(const QString& html) {
    // The style is matched as literal text, including the single space after the colon, so a
    // change in how the reader writes its CSS breaks this helper. Marks come out in document
    // order, those in the text before those in the notes list. With no match the result is an
    // empty string, which the rows without marks expect.
    HtmlTree tree = HtmlTree::parse(html);
    QStringList out;
    for (const HtmlNode& span : tree.find_all(QStringLiteral("span"))) {
        if (span.attribute(QStringLiteral("style"))
                .contains(QLatin1String("vertical-align: super"))) {
            out << span.text();
        }
    }
    return out.join(QLatin1Char(','));
}

// The texts of the bold spans, joined by ",".
QString bold_texts(const QString& html) {
    // Counts bold that is written as "font-weight: bold" on a span. A numeric weight or a b
    // element would not be picked up, so a reader that switched to either would fail the header
    // row tests with an empty result.
    HtmlTree tree = HtmlTree::parse(html);
    QStringList out;
    for (const HtmlNode& span : tree.find_all(QStringLiteral("span"))) {
        if (span.attribute(QStringLiteral("style")).contains(QLatin1String("font-weight: bold"))) {
            out << span.text();
        }
    }
    return out.join(QLatin1Char(','));
}

// The list markers of the items as the editor shows them, "a.,b."; a
// paragraph outside the lists shows as "-", or as ">" when it is indented.
QString list_markers(const QString& html) {
    // Loading the HTML into a QTextDocument lets Qt work out the numbering, so the tests compare
    // what a user would see and not the markup.
    QTextDocument document;
    document.setHtml(html);
    QStringList out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        // textList() is null for a block outside any list. itemText() returns the full marker with
        // its prefix and suffix, which is why plain decimal items read "1." and not "1".
        if (QTextList* list = b.textList()) {
            out << list->itemText(b);
        } else if (!b.text().isEmpty()) {
            // Empty blocks outside lists are skipped, so a stray blank paragraph does not shift
            // the result. No row expects ">", so a paragraph that picks up the indent of the list
            // around it fails the comparison.
            out << (b.blockFormat().indent() > 0 ? QStringLiteral(">") : QStringLiteral("-"));
        }
    }
    return out.join(QLatin1Char(','));
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, whose rows it runs one by one. Renaming one of a pair means renaming both. Most tests
// hand XML parts straight to docx_parts_to_html; those about notes and package layout go through
// write() and docx_to_html, because they depend on which parts the zip holds.
class TestDocxContent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void body_content_data();
    void body_content();
    void notes_come_at_the_end_numbered_like_their_marks_data();
    void notes_come_at_the_end_numbered_like_their_marks();
    void table_style_header_row_data();
    void table_style_header_row();
    void list_numbers_keep_their_format_data();
    void list_numbers_keep_their_format();
    void imported_numbers_survive_the_editor_and_its_file();
    void main_part_found_through_the_package_relationships();
    void password_protected_document_is_named_as_such();

private:
    QString write(const qvtest::ZipEntries& entries);
    // Removes the folder and the documents in it when the test object is destroyed.
    QTemporaryDir dir_;
    // Lives as long as the test object, so it keeps counting across tests and data rows and no two
    // written documents share a name.
    int counter_ = 0;
};

// A failure here makes Qt Test skip the test functions, so none of them runs without a folder to
// write to.
void TestDocxContent::initTestCase() {
    QVERIFY(dir_.isValid());
}

// Returns the path of the new zip, or an empty string when writing failed. Callers check for the
// empty path first, so a disk problem is not mistaken for a reader error.
QString TestDocxContent::write(const qvtest::ZipEntries& entries) {
    // The counter goes up before use, so the first file is doc1.docx.
    const QString path = dir_.filePath(QStringLiteral("doc%1.docx").arg(++counter_));
    return qvtest::write_zip(path, entries) ? path : QString();
}

// In the expected outlines "p:" starts a paragraph and "|" separates blocks.
void TestDocxContent::body_content_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text box: DrawingML box follows its anchoring paragraph")
        << p(r("Before the box ") + drawing_box(p(r("Boxed text")))) + p(r("After"))
        << "p:Before the box |p:Boxed text|p:After";
    QTest::newRow("text box: VML box alone")
        << p(r("Anchor") + vml_box(p(r("Old-style box")))) << "p:Anchor|p:Old-style box";
    // Both branches hold the same box in two notations. Reading both would add a third entry,
    // "p:Fallback".
    QTest::newRow("text box: written twice for old readers, read once")
        << p(r("Anchor") +
             QStringLiteral("<mc:AlternateContent><mc:Choice Requires=\"wps\">%1</mc:Choice>"
                            "<mc:Fallback>%2</mc:Fallback></mc:AlternateContent>")
                 .arg(drawing_box(p(r("Modern"))), vml_box(p(r("Fallback")))))
        << "p:Anchor|p:Modern";
    // The box exists only in the fallback here, so preferring the choice without looking inside it
    // would lose the text. The run "x" from the choice is not in the expected outline.
    QTest::newRow("text box: a fallback whose choice has none")
        << p(QStringLiteral("<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r><w:t>x</w:t>"
                            "</w:r></mc:Choice><mc:Fallback>%1</mc:Fallback></mc:AlternateContent>")
                 .arg(vml_box(p(r("From the fallback")))))
        << "p:/|p:From the fallback";
    // The second row is wrapped in a content control, and so is its second cell. Code that looks
    // only at direct children of w:tbl and w:tr would find "Head" and nothing else.
    QTest::newRow("table: content controls around rows and cells keep them")
        << QStringLiteral("<w:tbl><w:tr><w:tc>%1</w:tc></w:tr>"
                          "<w:sdt><w:sdtContent><w:tr><w:tc>%2</w:tc>"
                          "<w:sdt><w:sdtContent><w:tc>%3</w:tc></w:sdtContent></w:sdt>"
                          "</w:tr></w:sdtContent></w:sdt></w:tbl>")
               .arg(p(r("Head")), p(r("Row two")), p(r("Its second cell")))
        << "p:Head|p:Row two|p:Its second cell";
    // Covers moved runs inside a paragraph and a w:moveTo around a whole paragraph at body level.
    // "gone " must vanish, or the moved text would show twice in a real document.
    QTest::newRow("tracked move: the text stands where it was moved to")
        << p(QStringLiteral("<w:moveFrom>%1</w:moveFrom>").arg(r("gone ")) + r("kept ") +
             QStringLiteral("<w:moveTo>%1</w:moveTo>").arg(r("moved"))) +
               QStringLiteral("<w:moveTo>%1</w:moveTo>").arg(p(r("Moved paragraph")))
        << "p:kept moved|p:Moved paragraph";
    // The runs sit one level deeper than usual, inside w:dir and w:bdo. Their text is expected in
    // stored order, with the space that begins the second run kept.
    QTest::newRow("right to left: runs inside direction containers")
        << p(r("A ") + QStringLiteral("<w:dir w:val=\"rtl\">%1</w:dir>").arg(r("שלום")) +
             QStringLiteral("<w:bdo w:val=\"rtl\">%1</w:bdo>").arg(r(" עולם")))
        << QStringLiteral("p:A שלום עולם");
    QTest::newRow("ruby: the base text without its annotation")
        << p(r("Read ") +
             QStringLiteral("<w:r><w:ruby><w:rubyPr/><w:rt>%1</w:rt><w:rubyBase>%2</w:rubyBase>"
                            "</w:ruby></w:r>")
                 .arg(r("かん"), r("漢")) +
             r(" aloud"))
        << QStringLiteral("p:Read 漢 aloud");
    // The superscript becomes "^2" and joins the text before it without a space: "A=π", then
    // "r^2".
    QTest::newRow("math: an equation reads as linear text")
        << p(r("Area ") +
             QStringLiteral("<m:oMath><m:r><m:t>A=π</m:t></m:r><m:sSup><m:sSupPr/><m:e><m:r>"
                            "<m:t>r</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r></m:sup>"
                            "</m:sSup></m:oMath>"))
        << QStringLiteral("p:Area A=πr^2");
    // The numerator a+b is bracketed so that the division covers the whole sum, while the lone 2
    // is not. The empty m:deg adds nothing in front of the root sign.
    QTest::newRow("math: fractions and roots in a display equation")
        << QStringLiteral("<w:p><m:oMathPara><m:oMath><m:f><m:num><m:r><m:t>a+b</m:t></m:r>"
                          "</m:num><m:den><m:r><m:t>2</m:t></m:r></m:den></m:f><m:r><m:t>=</m:t>"
                          "</m:r><m:rad><m:deg/><m:e><m:r><m:t>x</m:t></m:r></m:e></m:rad>"
                          "</m:oMath></m:oMathPara></w:p>")
        << QStringLiteral("p:(a+b)/2=√(x)");
    // Word keeps the large letter in a framed paragraph of its own. "O" joins "nce upon a time",
    // and "Next" stays separate, so the merge takes in just one following paragraph.
    QTest::newRow("drop cap: the letter goes back to its word")
        << p(r("O"), QStringLiteral("<w:framePr w:dropCap=\"drop\" w:lines=\"3\"/>")) +
               p(r("nce upon a time")) + p(r("Next"))
        << "p:Once upon a time|p:Next";
    // With no paragraph to join, the letter must still come out and not be dropped while waiting
    // for one.
    QTest::newRow("edge: a drop cap with nothing after it stays")
        << p(r("A"), QStringLiteral("<w:framePr w:dropCap=\"margin\"/>")) << "p:A";
}

void TestDocxContent::body_content() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    const QByteArray document = qvtest::docx_document_xml(body);
    QCOMPARE(outline(docx_parts_to_html(document)), expected);
}

// The marks column lists superscripts from the text and from the notes list together. Two notes
// referred to once each therefore give "1,2,1,2".
void TestDocxContent::notes_come_at_the_end_numbered_like_their_marks_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("footnotes");
    QTest::addColumn<QString>("endnotes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("marks");
    // The ids run 7 then 3, so numbering by id would give the wrong order in the first row.
    // Referring to 3 alone must still give 1, which rules out numbering by position in the part.
    const QString two_footnotes = note("footnote", 7, QStringLiteral("First source.")) +
                                  note("footnote", 3, QStringLiteral("Second source."));
    QTest::newRow("nominal: footnotes numbered in the order the text refers to them")
        << p(r("Claim") + reference("footnote", 7) + r(" and more") + reference("footnote", 3))
        << two_footnotes << QString()
        << "p:Claim1 and more2|p:Notes|p:1 First source.|p:2 Second source."
        << "1,2,1,2";
    // Endnotes and footnotes count separately, so each starts at its own first number, i and 1.
    // They share one list that follows the order of the marks in the text, and here the endnote's
    // mark comes first. Footnote 3 has no mark and is not listed.
    QTest::newRow("nominal: endnotes in Roman numerals after the footnotes")
        << p(r("A") + reference("endnote", 2) + r("B") + reference("footnote", 7)) << two_footnotes
        << note("endnote", 2, QStringLiteral("An endnote."))
        << "p:AiB1|p:Notes|p:i An endnote.|p:1 First source."
        << "i,1,i,1";
    // Both marks show the same number, and the third 1 in the marks belongs to the single list
    // entry.
    QTest::newRow("edge: a note referred to twice is listed once")
        << p(r("X") + reference("footnote", 3)) + p(r("Y") + reference("footnote", 3))
        << two_footnotes << QString() << "p:X1|p:Y1|p:Notes|p:1 Second source."
        << "1,1,1";
    // An id with no note leaves no number behind, and with nothing to list the "Notes" heading
    // does not appear either.
    QTest::newRow("edge: a reference to a missing note shows nothing")
        << p(r("Z") + reference("footnote", 99)) << two_footnotes << QString() << "p:Z"
        << "";
    // customMarkFollows says that the next run is the mark. The reader adds no number of its own,
    // the asterisk stays as ordinary text, and no notes list is expected.
    QTest::newRow("edge: a custom mark is the writer's own run")
        << p(r("W") +
             QStringLiteral("<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"7\"/>"
                            "</w:r>") +
             r("*"))
        << two_footnotes << QString() << "p:W*"
        << "";
}

void TestDocxContent::notes_come_at_the_end_numbered_like_their_marks() {
    QFETCH(QString, body);
    QFETCH(QString, footnotes);
    QFETCH(QString, endnotes);
    QFETCH(QString, expected);
    QFETCH(QString, marks);
    // These entries include no relationships part, so the parts carry their usual names.
    // main_part_found_through_the_package_relationships covers other names.
    qvtest::ZipEntries entries{
        {QStringLiteral("word/document.xml"), qvtest::docx_document_xml(body)},
        {QStringLiteral("word/footnotes.xml"), notes_part("footnote", footnotes)}};
    // Rows without endnotes leave the part out altogether, so they also check that a missing
    // endnotes part is accepted.
    if (!endnotes.isEmpty()) {
        entries.push_back({QStringLiteral("word/endnotes.xml"), notes_part("endnote", endnotes)});
    }
    const QString path = write(entries);
    QVERIFY(!path.isEmpty());
    const QString html = docx_to_html(path);
    QCOMPARE(outline(html), expected);
    // The outline shows "Claim1" whether or not the 1 is raised, so the superscript styling needs
    // this second comparison.
    QCOMPARE(superscripts(html), marks);
}

// look is put into the table's properties as it stands, and expected lists the bold cell texts.
// With no w:tblLook at all the header row formatting still applies.
void TestDocxContent::table_style_header_row_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nominal: the header row is bold") << QString() << "Name,Role";
    QTest::newRow("nominal: header row switched on by attribute") << "<w:tblLook w:firstRow=\"1\"/>"
                                                                  << "Name,Role";
    // The value is a hexadecimal bit mask in which 0x0020 stands for the first row. 0x04A0 has
    // that bit set; 0x0400, used in the last row, does not.
    QTest::newRow("nominal: header row switched on in the value's bits")
        << "<w:tblLook w:val=\"04A0\"/>"
        << "Name,Role";
    QTest::newRow("edge: header row switched off") << "<w:tblLook w:firstRow=\"0\"/>"
                                                   << "";
    QTest::newRow("edge: header row off in the value's bits") << "<w:tblLook w:val=\"0400\"/>"
                                                              << "";
}

void TestDocxContent::table_style_header_row() {
    QFETCH(QString, look);
    QFETCH(QString, expected);
    // Bold comes solely from Grid's firstRow section, and neither the cells nor the base style
    // Plain ask for it. "Ana" and "Anchor" in the second row show whether the formatting spills
    // past the header.
    const QByteArray styles = qvtest::docx_styles_xml(QStringLiteral(
        "<w:style w:type=\"table\" w:styleId=\"Plain\"><w:name w:val=\"Plain\"/></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/>"
        "<w:basedOn w:val=\"Plain\"/><w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr>"
        "</w:tblStylePr></w:style>"));
    const QString body = QStringLiteral("<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/>%1</w:tblPr>"
                                        "<w:tr><w:tc>%2</w:tc><w:tc>%3</w:tc></w:tr>"
                                        "<w:tr><w:tc>%4</w:tc><w:tc>%5</w:tc></w:tr></w:tbl>")
                             .arg(look, p(r("Name")), p(r("Role")), p(r("Ana")), p(r("Anchor")));
    QCOMPARE(bold_texts(docx_parts_to_html(qvtest::docx_document_xml(body), &styles)), expected);
}

// formats describes the list levels from the outermost inwards, separated by commas. In the
// bodies, numbered() takes the list id, the level counted from 0 and the runs.
void TestDocxContent::list_numbers_keep_their_format_data() {
    QTest::addColumn<QString>("formats");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    const QString two = qvtest::numbered("1", 0, r("one")) + qvtest::numbered("1", 0, r("two"));
    QTest::newRow("nominal: letters") << "lowerLetter" << two << "a.,b.";
    QTest::newRow("nominal: capital letters") << "upperLetter" << two << "A.,B.";
    QTest::newRow("nominal: Roman numerals") << "lowerRoman" << two << "i.,ii.";
    QTest::newRow("nominal: capital Roman numerals") << "upperRoman" << two << "I.,II.";
    QTest::newRow("nominal: decimal") << "decimal" << two << "1.,2.";
    // The inner level has its own count, and returning to the outer level carries on from 1 to 2.
    QTest::newRow("nominal: letters under numbers")
        << "decimal,lowerLetter"
        << qvtest::numbered("1", 0, r("top")) + qvtest::numbered("1", 1, r("sub one")) +
               qvtest::numbered("1", 1, r("sub two")) + qvtest::numbered("1", 0, r("next"))
        << "1.,a.,b.,2.";
    // The paragraphs interrupt the list, yet the next item with the same list id must show 3 and
    // not start again at 1.
    QTest::newRow("nominal: numbers count on past a paragraph between items")
        << "decimal"
        << qvtest::numbered("1", 0, r("one")) + qvtest::numbered("1", 0, r("two")) +
               p(r("A note between")) + p(r("and another")) + qvtest::numbered("1", 0, r("three"))
        << "1.,2.,-,-,3.";
    // Lists 1 and 2 point to the same abstract definition, so the count must be kept by list id
    // and not by definition.
    QTest::newRow("edge: another list after a paragraph starts again")
        << "decimal"
        << qvtest::numbered("1", 0, r("one")) + p(r("between")) +
               qvtest::numbered("2", 0, r("other one"))
        << "1.,-,1.";
    QTest::newRow("edge: a paragraph after the last item follows the list")
        << "lowerLetter" << qvtest::numbered("1", 0, r("one")) + p(r("after")) << "a.,-";
    // In a number text %1 is the count of the outermost level and %2 that of the next. After "D"
    // moves the first level to 2 the second starts again, so "E" is 2.1. No dot follows, because
    // the number text has none at its end.
    QTest::newRow("nominal: numbered headings 1, 1.1, 1.2, 2, 2.1")
        << "decimal:%1,decimal:%1.%2"
        << qvtest::numbered("1", 0, r("A")) + qvtest::numbered("1", 1, r("B")) +
               qvtest::numbered("1", 1, r("C")) + qvtest::numbered("1", 0, r("D")) +
               qvtest::numbered("1", 1, r("E"))
        << "1,1.1,1.2,2,2.1";
    QTest::newRow("nominal: numbers in brackets") << "decimal:(%1)" << two << "(1),(2)";
    // Each level's count keeps its own format inside a combined number: the second top item is II,
    // so the first item under it reads "II.a)".
    QTest::newRow("nominal: letters after the number above")
        << "upperRoman:%1.,lowerLetter:%1.%2)"
        << qvtest::numbered("1", 0, r("top")) + qvtest::numbered("1", 0, r("second")) +
               qvtest::numbered("1", 1, r("x")) + qvtest::numbered("1", 1, r("y"))
        << "I.,II.,II.a),II.b)";
    // The number text ends up inside a quoted CSS string. A quote, semicolon or brace left in it
    // could close that string or the rule, so only the number remains.
    QTest::newRow("edge: number text that would end the style is cut out")
        << "decimal:%1';}" << two << "1,2";
    QTest::newRow("edge: a format HTML has no name for shows decimal")
        << "ordinalText" << two << "1.,2.";
}

void TestDocxContent::list_numbers_keep_their_format() {
    QFETCH(QString, formats);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QString levels;
    const QStringList list = formats.split(QLatin1Char(','));
    // Each level as "format" or "format:number text".
    for (int i = 0; i < list.size(); ++i) {
        // section() from index 1 returns everything after the first colon, or nothing when there
        // is none. "decimal:%1.%2" splits into the format "decimal" and the text "%1.%2". The
        // formats are split at commas beforehand, so a number text cannot contain one.
        const QString text = list.at(i).section(QLatin1Char(':'), 1);
        // The number text must go in last, because it contains %1 and %2 itself. An arg() call
        // after it would replace those instead of leaving them for the reader.
        levels += QStringLiteral("<w:lvl w:ilvl=\"%1\"><w:numFmt w:val=\"%2\"/>%3</w:lvl>")
                      .arg(i)
                      .arg(list.at(i).section(QLatin1Char(':'), 0, 0))
                      .arg(text.isEmpty() ? QString()
                                          : QStringLiteral("<w:lvlText w:val=\"%1\"/>").arg(text));
    }
    const QByteArray numbering = qvtest::docx_numbering_xml(
        QStringLiteral("<w:abstractNum w:abstractNumId=\"1\">%1</w:abstractNum>"
                       "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
                       "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>")
            .arg(levels));
    // The null pointer stands in the place of the styles part, which these documents do without.
    const QString html = docx_parts_to_html(qvtest::docx_document_xml(body), nullptr, &numbering);
    QCOMPARE(list_markers(html), expected);
}

void TestDocxContent::imported_numbers_survive_the_editor_and_its_file() {
    // The opener's path for DOCX, then the editor's own HTML (what a saved
    // script holds) read back.
    const QByteArray numbering = qvtest::docx_numbering_xml(QStringLiteral(
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
        "<w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/>"
        "<w:lvlText w:val=\"%1.%2\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"));
    // The inner item combines both levels, decimal 1 and letter a, into "1.a". The plain paragraph
    // then splits the list, so "two" shows whether the count carries on at 2.
    const QString body = qvtest::numbered("1", 0, r("one")) + qvtest::numbered("1", 1, r("sub")) +
                         p(r("between")) + qvtest::numbered("1", 0, r("two"));
    const QString imported = quorvelith_html::sanitize_docx_html_preserve_styles(
        docx_parts_to_html(qvtest::docx_document_xml(body), nullptr, &numbering));
    // Checking before the editor is involved tells a number lost in the reader or sanitizer from
    // one lost when the editor writes its HTML.
    QCOMPARE(list_markers(imported), QStringLiteral("1.,1.a,-,2."));
    QTextDocument editor;
    editor.setHtml(imported);
    // list_markers loads the saved HTML into a fresh document, so nothing can survive merely
    // because the first editor still holds it.
    QCOMPARE(list_markers(editor.toHtml()), QStringLiteral("1.,1.a,-,2."));
}

// Neither the main part nor the notes part has its usual name, so the test passes only if both are
// found by following relationships.
void TestDocxContent::main_part_found_through_the_package_relationships() {
    const QByteArray rels(
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document2.xml\"/></Relationships>");
    // A part's relationships live in a _rels folder beside it, under the part's name plus .rels.
    // Targets are relative to the part's own folder, so "../notes/fn.xml" seen from word/ is
    // notes/fn.xml.
    const QByteArray main_rels(
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/footnotes\" Target=\"../notes/fn.xml\"/></Relationships>");
    const QString path =
        write({{QStringLiteral("_rels/.rels"), rels},
               {QStringLiteral("word/document2.xml"),
                qvtest::docx_document_xml(p(r("Main text") + reference("footnote", 1)))},
               {QStringLiteral("word/_rels/document2.xml.rels"), main_rels},
               {QStringLiteral("notes/fn.xml"),
                notes_part("footnote", note("footnote", 1, QStringLiteral("Found.")))}});
    QVERIFY(!path.isEmpty());
    QCOMPARE(outline(docx_to_html(path)), QStringLiteral("p:Main text1|p:Notes|p:1 Found."));
}

void TestDocxContent::password_protected_document_is_named_as_such() {
    // The head of an OLE compound file with the encrypted package's stream
    // name in its directory, as Word writes a document with a password.
    QByteArray bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // With the 8 signature bytes this fills the 512 bytes of the file header.
    bytes += QByteArray(504, '\0');
    // Directory names in this format are UTF-16 little-endian, so each ASCII letter is followed by
    // a zero byte. The 16 letters take 32 bytes, and a search for the plain ASCII name would not
    // match.
    for (const char c : QByteArray("EncryptedPackage")) {
        bytes += c;
        bytes += '\0';
    }
    bytes += QByteArray(1024, '\0');
    const QString path = dir_.filePath(QStringLiteral("locked.docx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the data to disk before docx_to_html opens the same path.
    file.close();
    // The first pass reads the file and the second the same bytes from memory, so both entry
    // points must give the same kind of message.
    for (int from_memory = 0; from_memory < 2; ++from_memory) {
        // Starts empty in each pass. If nothing is thrown it stays empty and the check below
        // fails, so a missing exception needs no check of its own.
        QString message;
        try {
            from_memory ? docx_bytes_to_html(bytes) : docx_to_html(path);
        } catch (const DocumentImportError& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(QLatin1String("password-protected")), qPrintable(message));
    }
    // Any other file that is not a zip keeps the plain message.
    QString other;
    // These bytes have neither a zip nor an OLE signature. The check keeps the password message
    // from spreading to every unreadable file.
    try {
        docx_bytes_to_html(QByteArray("not a zip at all"));
    } catch (const DocumentImportError& e) {
        other = QString::fromUtf8(e.what());
    }
    QVERIFY2(other.contains(QLatin1String("Not a readable DOCX")), qPrintable(other));
}

// Supplies main() with the application object. The class uses Q_OBJECT inside a .cpp file, so its
// moc output has to be included after it or the program will not link.
QTEST_MAIN(TestDocxContent)
#include "test_docx_content.moc"
