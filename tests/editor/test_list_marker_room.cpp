// A list item's number is drawn left of its text, inside the list's
// indentation: in the editor it must never reach past the page's left edge,
// where it would be cut ("10." read as "0.").
#include "editor/custom_text_edit.h"
#include "editor/list_marker_room.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QtTest>

using namespace qv;

namespace {

constexpr int OFFSET = 300;

// How many columns left of the page's edge carry ink when the editor's
// document is drawn with its own layout.
int ink_left_of_page(QTextDocument* doc) {
    const QSizeF size = doc->size();
    QImage image(int(size.width()) + OFFSET, int(size.height()) + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.translate(OFFSET, 0);
        doc->drawContents(&painter);
    }
    int leftmost = OFFSET;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < leftmost; ++x) {
            if (qGray(row[x]) < 128) {
                leftmost = x;
                break;
            }
        }
    }
    return OFFSET - leftmost;
}

QString items(int count, const QString& style) {
    QString html;
    for (int i = 1; i <= count; ++i) {
        html += QStringLiteral("<li style=\"%1\">Item number %2</li>").arg(style).arg(i);
    }
    return html;
}

} // namespace

class TestListMarkerRoom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_stay_on_the_page_data();
    void numbers_stay_on_the_page();
    void ordinary_lists_keep_the_usual_indentation();
};

void TestListMarkerRoom::numbers_stay_on_the_page_data() {
    QTest::addColumn<QString>("html");
    const QString big = QStringLiteral("font-size: 60pt");
    QTest::newRow("two-digit numbers at 60 pt") << "<ol>" + items(12, big) + "</ol>";
    QTest::newRow("roman numbers at 40 pt")
        << "<ol type=\"i\">" + items(12, QStringLiteral("font-size: 40pt")) + "</ol>";
    QTest::newRow("a second level")
        << "<ol><li>Top</li><ol>" + items(11, big) + "</ol></ol>";
    QTest::newRow("upper-case letters at 72 pt")
        << "<ol type=\"A\">" + items(4, QStringLiteral("font-size: 72pt")) + "</ol>";
}

void TestListMarkerRoom::numbers_stay_on_the_page() {
    QFETCH(QString, html);
    CustomTextEdit edit;
    edit.resize(900, 600);
    edit.show();
    edit.setHtml(html);
    // The room follows the text a moment after it changes.
    QTRY_COMPARE_WITH_TIMEOUT(ink_left_of_page(edit.document()), 0, 5000);

    // Taking the list away gives the usual indentation back.
    edit.setPlainText(QStringLiteral("No list any more."));
    QTRY_COMPARE_WITH_TIMEOUT(edit.document()->indentWidth(), 40.0, 5000);
}

void TestListMarkerRoom::ordinary_lists_keep_the_usual_indentation() {
    // The editor's own size, 30 pt, single digits: nothing to make room for.
    CustomTextEdit edit;
    edit.document()->setDefaultFont(QFont(QStringLiteral("Arial"), 30));
    edit.setHtml(QStringLiteral("<ol><li>One</li><li>Two</li></ol><ul><li>Dot</li></ul>"));
    ListMarkerRoom room(&edit);
    QVERIFY(!room.apply());
    QCOMPARE(edit.document()->indentWidth(), 40.0);
    QCOMPARE(ink_left_of_page(edit.document()), 0);
}

QTEST_MAIN(TestListMarkerRoom)
#include "test_list_marker_room.moc"
