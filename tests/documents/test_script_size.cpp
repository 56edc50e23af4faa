#include "documents/script_size.h"

#include <QtTest>

using namespace qv::script_size;

// How much text a file holds decides whether Open goes ahead, asks or
// refuses: markup does not count, so a formatted script many times its
// text's size still opens.
class TestScriptSize : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdict_by_text_data();
    void verdict_by_text();
};

void TestScriptSize::verdict_by_text_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("markup");
    QTest::addColumn<int>("verdict");
    const QByteArray words(100 * 1024, 'w');
    const QByteArray styled = "<p><span style=\"font-family:'Arial'; font-size:30pt; "
                              "font-weight:600; color:#ffffff;\">" +
                              QByteArray(20, 'w') + "</span></p>\n";
    // 21 characters of text (20 letters and the line feed) per paragraph.
    const QByteArray formatted = styled.repeated(450 * 1024 / 21);
    QTest::newRow("short plain text opens") << words << false << int(Verdict::Open);
    QTest::newRow("450 KB of plain text asks")
        << words.repeated(4) + QByteArray(50 * 1024, 'w') << false << int(Verdict::Ask);
    QTest::newRow("a megabyte of plain text is refused")
        << words.repeated(10) << false << int(Verdict::Refuse);
    QTest::newRow("2.5 MB of formatted HTML with 450 KB of text asks")
        << formatted << true << int(Verdict::Ask);
    QTest::newRow("the same bytes read as plain text are refused")
        << formatted << false << int(Verdict::Refuse);
    QTest::newRow("markup alone opens")
        << QByteArray("<p></p>").repeated(200000) << true << int(Verdict::Open);
}

void TestScriptSize::verdict_by_text() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, markup);
    QFETCH(int, verdict);
    QCOMPARE(int(verdict_for(estimated_text_chars(bytes, markup))), verdict);
}

QTEST_GUILESS_MAIN(TestScriptSize)
#include "test_script_size.moc"
