/*
 * Builds a prompt document from the same editor document by two routes, the HTML transform and the
 * direct document copy, and requires both to look alike paragraph by paragraph. The HTML route
 * sets the standard: its result is the expected side, and the copy is measured against it. Data
 * rows supply the script, the editor font and an alignment, and the comparison repeats for two
 * scales with and without inversion. A second test passes in structures the copy does not take and
 * expects a null result.
 */
#include "prompt/prompt_document.h"
#include "prompt/prompt_html.h"
#include "support/document_look.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace qv;

namespace {

// The prompt view's own font: the transform must not depend on it.
QFont view_font() {
    // Neither this family nor the 9 pt size matches an editor font used in the rows, so a value
    // taken from the editor cannot be mistaken for the view's default.
    return QFont(QStringLiteral("DejaVu Sans Mono"), 9);
}

// With no space or hyphen inside, a line breaker that works on word boundaries finds no place to
// split it.
const QString LONG_WORD = QString(150, QLatin1Char('x'));

} // namespace

// Qt Test pairs slots by name: it calls the one ending in _data first to fill the table, then runs
// the matching test once per row.
class TestPromptDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void same_as_html_transform_data();
    void same_as_html_transform();
    void declines_structures_data();
    void declines_structures();
};

// Rows stream their values in the order the columns are added, and each type must match the QFETCH
// in the test exactly. That is why the alignment flags are cast to int.
void TestPromptDocument::same_as_html_transform_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QFont>("editor_font");
    // An alignment the editor's own commands give every paragraph (0: as
    // the HTML says).
    QTest::addColumn<int>("alignment");
    const QFont arial(QStringLiteral("Arial"), 24);
    QFont pixel_font(QStringLiteral("Arial"));
    // A font sized in pixels reports a point size of -1, so code that reads only the point size
    // would go wrong on this row.
    pixel_font.setPixelSize(30);
    QTest::newRow("bold runs") << "<p>Line 0: the speaker <b>reads</b> these words.</p>"
                                  "<p>Line 1: <i>at</i> an <u>even</u> pace.</p>"
                               << arial << 0;
    // The last run states 24 pt, the same as the editor font, so an explicit size equal to the
    // default is covered beside a smaller one and one in pixels.
    QTest::newRow("explicit sizes")
        << "<p><span style='font-size:12pt'>small</span> default "
           "<span style='font-size:30px'>pixels</span> <span style='font-size:24pt'>same</span></p>"
        << arial << 0;
    QTest::newRow("colours")
        << "<p style='color:#000000'>black <span style='background-color:#ffffff'>on white</span> "
           "<span style='background-color:yellow'>yellow</span> "
           "<span style='color:red'>red</span> <span style='color:#ffffff'>white</span></p>"
        << arial << 0;
    QTest::newRow("highlights and dark colours")
        << "<p><span style='background-color:#ffff00'>on yellow</span> "
           "<span style='background-color:#00ff00; color:#ffffff'>white on green</span> "
           "<span style='color:#000080'>navy</span> "
           "<span style='background-color:#000080'>on navy</span> "
           "<a href='https://example.com'>a link</a></p>"
        << arial << 0;
    QTest::newRow("preformatted") << "<p>before</p><pre>  kept   spaces " + LONG_WORD +
                                         " and more words after</pre><p>after</p>"
                                  << arial << 0;
    // An empty paragraph has no text fragment to carry a size; its height comes from the block's
    // own character format. The last one follows a 40 pt run, where a size could leak over.
    QTest::newRow("empty paragraphs")
        << "<p>one</p><p></p><p style='font-size:12pt'><br></p><p>two</p>"
           "<p><span style='font-size:40pt'>big</span></p><p></p>"
        << arial << 0;
    QTest::newRow("paragraph formats")
        << "<p align='center' style='margin-top:20px; margin-left:30px; "
           "text-indent:10px'>centred</p>"
           "<p align='right' style='line-height:150%'>right</p>"
           "<p style='background-color:#000000'>dark paragraph</p>"
           "<p style='background-color:#ffffff; margin-bottom:5px'>light paragraph</p>"
        << arial << 0;
    QTest::newRow("decorations") << "<p><s>struck</s> <sup>up</sup> <sub>down</sub> "
                                    "<span style='text-decoration: overline'>over</span> "
                                    "<span style='letter-spacing:2px'>spaced</span></p>"
                                 << arial << 0;
    QTest::newRow("long unbroken runs")
        << "<p>" + LONG_WORD + "<b>" + LONG_WORD + "</b> and words</p><p>a-" + LONG_WORD + "</p>"
        << arial << 0;
    // Qt keeps each br as a line separator inside the paragraph, so this whole row stays one
    // block.
    QTest::newRow("breaks, tabs and spaces")
        << "<p style='white-space:pre-wrap'>one&nbsp;two\tthree  four<br>five<br><br>six</p>"
        << arial << 0;
    QTest::newRow("link") << "<p>see <a href='https://example.com/x'>this page</a> now</p>" << arial
                          << 0;
    QTest::newRow("pixel-sized editor font")
        << "<p>text <span style='font-size:12pt'>points</span></p><p></p>" << pixel_font << 0;
    // The final true makes the editor font italic, so slant as well as family and size comes from
    // the default here.
    QTest::newRow("fonts") << "<p><span style=\"font-family:'Courier New'\">mono</span> "
                              "<span style='font-weight:300'>light</span></p>"
                           << QFont(QStringLiteral("Liberation Serif"), 18, QFont::Normal, true)
                           << 0;
    QTest::newRow("aligned by the editor, centred")
        << "<p>one</p><p></p><p>two</p>" << arial << int(Qt::AlignHCenter | Qt::AlignAbsolute);
    QTest::newRow("aligned by the editor, right")
        << "<p>one</p><p>two</p>" << arial << int(Qt::AlignRight | Qt::AlignAbsolute);
    QTest::newRow("aligned by the editor, left")
        << "<p>one</p><p align='left'>two</p>" << arial << int(Qt::AlignLeft | Qt::AlignAbsolute);
    QTest::newRow("aligned left by the HTML")
        << "<p align='left'>one</p><p align='justify'>two</p>" << arial << 0;
    // AlignCenter is AlignHCenter and AlignVCenter together, 0x04 + 0x80 = 0x84, so the block
    // format holds a vertical flag beside the horizontal one.
    QTest::newRow("aligned by the editor, vertical too")
        << "<p>one</p>" << arial << int(Qt::AlignCenter);
    QTest::newRow("aligned by the editor, justified")
        << "<p>one two three</p>" << arial << int(Qt::AlignJustify);
}

void TestPromptDocument::same_as_html_transform() {
    QFETCH(QString, html);
    QFETCH(QFont, editor_font);
    QFETCH(int, alignment);
    QTextDocument editor;
    editor.setDefaultFont(editor_font);
    editor.setHtml(html);
    // Zero has to skip the merge: setting it would still write an alignment property and replace
    // what the HTML gave each paragraph.
    if (alignment != 0) {
        QTextCursor all(&editor);
        all.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setAlignment(Qt::Alignment(alignment));
        // Merging changes the alignment alone; setting the format instead would wipe margins,
        // indents and line heights.
        all.mergeBlockFormat(format);
    }
    // The fractional scale makes rounding matter: 12 × 2.2 is 26.4, and both routes must arrive at
    // the same look.
    for (const double scale : {1.0, 2.2}) {
        for (const bool inverted : {false, true}) {
            const QString what = QStringLiteral("scale %1, inverted %2").arg(scale).arg(inverted);
            QTextDocument expected;
            expected.setDefaultFont(view_font());
            // The input is the editor's toHtml(), not the row's string, because the merged
            // alignment and the default font exist only in the document.
            expected.setHtml(build_prompt_html(editor.toHtml(), scale, inverted, Qt::white).html);

            const std::unique_ptr<QTextDocument> built =
                build_prompt_document(editor, scale, inverted);
            // A null result means the copy declined the script; stopping here keeps the lines
            // below from dereferencing it.
            QVERIFY2(built, qPrintable(what));
            built->setDefaultFont(view_font());
            QCOMPARE(built->toPlainText(), expected.toPlainText());
            const QStringList want = qvtest::document_look(expected);
            const QStringList got = qvtest::document_look(*built);
            // Equal sizes are what keep got.at(i) in range in the loop below.
            QCOMPARE(got.size(), want.size());
            for (int i = 0; i < want.size(); ++i) {
                QVERIFY2(got.at(i) == want.at(i),
                         qPrintable(QStringLiteral("%1, paragraph %2:\n got  %3\n want %4")
                                        .arg(what)
                                        .arg(i)
                                        .arg(got.at(i), want.at(i))));
            }
        }
    }
}

// Qt stores these four differently: list items are blocks in a list object, a table is a nested
// frame, an image is a character with an image format, and a rule is a block property. Recognising
// one does not cover the others.
void TestPromptDocument::declines_structures_data() {
    QTest::addColumn<QString>("html");
    QTest::newRow("list") << "<p>intro</p><ul><li>one</li><li>two</li></ul>";
    QTest::newRow("table") << "<p>intro</p><table><tr><td>cell</td></tr></table>";
    QTest::newRow("image") << "<p>a <img src='data:image/png;base64,'> b</p>";
    QTest::newRow("rule") << "<p>a</p><hr><p>b</p>";
}

void TestPromptDocument::declines_structures() {
    QFETCH(QString, html);
    QTextDocument editor;
    editor.setHtml(html);
    QVERIFY(!build_prompt_document(editor, 1.0, true));
}

QTEST_MAIN(TestPromptDocument)
#include "test_prompt_document.moc"
