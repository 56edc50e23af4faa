// What an office suite's HTML looks like in the editor once tidied: its
// pretty-printing white space must not become characters of their own size,
// and its tables must not keep the pixel widths of a 12 pt page.
#include "documents/quorvelith_html/office_html_tidy.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

using namespace qv;
using namespace qv::quorvelith_html;

namespace {

// Each block as "text@sizes", its characters' distinct point sizes (0 for the
// document's default), joined by " | "; tables with pixel widths add
// "fixed-table".
QString describe(const QString& html) {
    QTextDocument doc;
    // No row uses 30 pt. Text without a size of its own reports 0 here, because fontPointSize()
    // reads only what the character format itself sets.
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 30));
    doc.setHtml(html);
    QStringList parts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A table leaves empty blocks around it in the document, which would otherwise add entries
        // such as "@".
        if (b.text().isEmpty()) {
            continue;
        }
        QList<double> sizes;
        // A fragment is a run of one character format, so bold and plain text of the same size are
        // two fragments but add one size. Sizes stay in order of first appearance.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const double size = it.fragment().charFormat().fontPointSize();
            if (!sizes.contains(size)) {
                sizes << size;
            }
        }
        QStringList s;
        for (double size : sizes) {
            s << QString::number(size);
        }
        parts << QStringLiteral("%1@%2").arg(b.text(), s.join(QLatin1Char(',')));
    }
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) {
            continue;
        }
        const QTextTableFormat f = table->format();
        bool fixed = f.width().type() == QTextLength::FixedLength;
        // Widths can sit on the columns while the table itself has none, so both are checked.
        // Percentage and variable lengths do not count as fixed.
        for (const QTextLength& column : f.columnWidthConstraints()) {
            fixed = fixed || column.type() == QTextLength::FixedLength;
        }
        if (fixed) {
            parts << QStringLiteral("fixed-table");
        }
    }
    return parts.join(QStringLiteral(" | "));
}

// Only the opening tag: each row closes it with its own </font>.
const QString FONT = QStringLiteral("<font style=\"font-size: 12pt\">");

} // namespace

class TestOfficeHtmlTidy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tidied_layout_data();
    void tidied_layout();
    void untouched_inputs();
};

void TestOfficeHtmlTidy::tidied_layout_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // The line feeds and tabs outside the font tag have no size, so any that survived as
    // characters would add a 0 to the "12". The one between "First" and "item" separates words and
    // must shrink to a single space.
    QTest::newRow("list item with its paragraph")
        << "<ol>\n\t<li><p>\n\t" + FONT + "First\n\titem</font></p>\n\t<li><p>" + FONT +
               "Second</font></p>\n</ol>"
        << "First item@12 | Second@12";
    QTest::newRow("table cell")
        << "<table><tr><td><p>\n\t\t\t" + FONT + "Anchor\n\t\t\tsecond</font></p>\n\t\t</td></tr></table>"
        << "Anchor second@12";
    QTest::newRow("space inside a nested inline element")
        << "<p>" + FONT + "<b>Bold</b> words </font>\n</p>"
        << "Bold words@12";
    // This space lies outside both font tags, hence the 0 after the 12. Removing it would join the
    // words into "onetwo".
    QTest::newRow("spaces between words stay")
        << "<p>" + FONT + "one</font> <i>" + FONT + "two</font></i></p>" << "one two@12,0";
    // Qt stores <br> as U+2028 within the block. It stands after </font>, so it brings the size 0.
    QTest::newRow("a line break ends the trimming")
        << "<p>" + FONT + "line</font><br>\n</p>" << QString("line\u2028@12,0");
    QTest::newRow("table widths in pixels go")
        << "<table width=\"160\"><col width=\"80\"><col width=\"80\"><tr><td width=\"80\">" + FONT +
               "a</font></td><td style=\"width: 1.2in\">" + FONT + "b</font></td></tr></table>"
        << "a@12 | b@12";
    // The expected text equals that of the pixel row, since describe() marks only fixed widths;
    // untouched_inputs() checks that a percentage attribute survives.
    QTest::newRow("percentages stay")
        << "<table width=\"100%\"><tr><td width=\"50%\">" + FONT + "a</font></td><td>" + FONT +
               "b</font></td></tr></table>"
        << "a@12 | b@12";
}

void TestOfficeHtmlTidy::tidied_layout() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(describe(tidy_office_html(html)), expected);
}

void TestOfficeHtmlTidy::untouched_inputs() {
    QCOMPARE(tidy_office_html(QString()), QString());
    // Preformatted text keeps its spaces.
    const QString pre = QStringLiteral("<pre>  indented\n</pre>");
    QVERIFY(tidy_office_html(pre).contains(QStringLiteral("  indented")));
    // A percentage width is kept as it is written.
    QVERIFY(tidy_office_html(QStringLiteral("<table width=\"50%\"><tr><td>x</td></tr></table>"))
                .contains(QStringLiteral("width=\"50%\"")));
}

QTEST_MAIN(TestOfficeHtmlTidy)
#include "test_office_html_tidy.moc"
