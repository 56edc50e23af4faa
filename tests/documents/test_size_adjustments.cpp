/*
 * Feeds HTML snippets to drop_size_adjustments and checks each row three ways: the returned count,
 * the unchanged plain text, and a look equal to that of a second document loaded from the first
 * one's toHtml output. QtTest calls the _data function first, then runs the test once per row,
 * with QFETCH reading that row's columns.
 */
#include "documents/size_adjustments.h"
#include "support/document_look.h"

#include <QTextDocument>
#include <QtTest>

using namespace qv;

class TestSizeAdjustments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shown_as_saved_data();
    void shown_as_saved();
};

void TestSizeAdjustments::shown_as_saved_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("changed");
    QTest::newRow("word processor wrapper")
        << "<p><font size='3' style='font-size:12pt'>Imported <b>bold</b> words.</font></p>" << 3;
    QTest::newRow("medium paragraph, sized run")
        << "<p style='font-size:medium'><span style='font-size:14pt'>run</span> rest</p>" << 2;
    QTest::newRow("pixel size under a wrapper")
        << "<p><font size='3'><span style='font-size:20px'>px</span></font></p>" << 1;
    QTest::newRow("empty paragraph under a wrapper")
        << "<p>one</p><p style='-qt-paragraph-type:empty; font-size:12pt'><font size='3'><br "
           "/></font></p><p>two</p>"
        << 1;
    QTest::newRow("relative size alone") << "<p><font size='5'>big</font> text</p>" << 1;
    QTest::newRow("nothing to do") << "<p><span style='font-size:12pt'>plain</span></p>" << 0;
}

void TestSizeAdjustments::shown_as_saved() {
    QFETCH(QString, html);
    QFETCH(int, changed);
    QTextDocument doc;
    // Set before setHtml and given to the reopened document too: a relative size such as font
    // size='5' is scaled from the default font, so both sides need the same base.
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 24));
    doc.setHtml(html);
    const QString text = doc.toPlainText();
    QCOMPARE(drop_size_adjustments(doc), changed);
    QCOMPARE(doc.toPlainText(), text);

    // What is shown now is what the saved HTML brings back.
    QTextDocument reopened;
    reopened.setDefaultFont(doc.defaultFont());
    reopened.setHtml(doc.toHtml());
    QCOMPARE(qvtest::document_look(doc), qvtest::document_look(reopened));
}

QTEST_MAIN(TestSizeAdjustments)
#include "test_size_adjustments.moc"
