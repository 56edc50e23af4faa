/*
 * Checks pure functions with tables of cases: which bookmarks a text deletion takes with it, where
 * a sentence begins and ends, and where a dialog opens beside the main window. Most text cases
 * share one script, whose offsets are written out above it, and ranges are half-open, with the end
 * not included. The data functions fill the columns that the matching tests fetch by name, so
 * names and types have to agree in both.
 */
#include "bookmarks/bookmark_deletion_rules.h"
#include "ui/window_placement.h"

#include <QTextDocument>
#include <QtTest>

using namespace qv;

namespace {
// 0 "Alpha beta." 11 " " 12 "Gamma delta!" 24 " " 25 "Eps?" 29 "\n"
// 30 "Second para." 42 "\n" 43 "Third" 48
const QString SCRIPT = QStringLiteral("Alpha beta. Gamma delta! Eps?\nSecond para.\nThird");
} // namespace

// The pure rules behind bookmarks: which ones a deletion takes with it, and
// where the bookmark dialog opens.
class TestBookmarkRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deletion_removes_whole_sentences_and_paragraphs_data();
    void deletion_removes_whole_sentences_and_paragraphs();
    void sentence_bounds_data();
    void sentence_bounds();
    void dialog_position_data();
    void dialog_position();
};

void TestBookmarkRules::deletion_removes_whole_sentences_and_paragraphs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<int>>("removed");
    // The sentence is [12, 25) because the blank at 24 belongs to it: a deletion up to 25 takes it
    // whole, one up to 24 doesn't.
    QTest::newRow("nominal: whole sentence with its trailing blank")
        << SCRIPT << QList<int>{14} << 12 << 25 << QList<int>{0};
    QTest::newRow("sentence without the blank after it is not whole")
        << SCRIPT << QList<int>{14} << 12 << 24 << QList<int>{};
    QTest::newRow("part of a sentence") << SCRIPT << QList<int>{14} << 12 << 18 << QList<int>{};
    QTest::newRow("sentence plus words on both sides")
        << SCRIPT << QList<int>{14} << 8 << 27 << QList<int>{0};
    QTest::newRow("paragraph without its separator")
        << SCRIPT << QList<int>{32} << 30 << 42 << QList<int>{0};
    QTest::newRow("paragraph with its separator")
        << SCRIPT << QList<int>{32} << 30 << 43 << QList<int>{0};
    QTest::newRow("last paragraph, no boundary at the end")
        << SCRIPT << QList<int>{45} << 43 << 48 << QList<int>{0};
    QTest::newRow("bookmark on the full stop")
        << SCRIPT << QList<int>{10} << 0 << 12 << QList<int>{0};
    QTest::newRow("bookmark at the range end is not in the range")
        << SCRIPT << QList<int>{25} << 12 << 25 << QList<int>{};
    QTest::newRow("ends given in reverse order")
        << SCRIPT << QList<int>{14} << 25 << 12 << QList<int>{0};
    // The range starts at 13, one past the start of the sentence at 12, so the bookmark at 14
    // stays.
    QTest::newRow("partly deleted sentence of a partly deleted paragraph")
        << SCRIPT << QList<int>{14} << 13 << 40 << QList<int>{};
    // The two at 14 go with their sentence and 32 goes with its paragraph; 5 lies before the range
    // and 45 after it.
    QTest::newRow("several bookmarks, indices ascending")
        << SCRIPT << QList<int>{5, 14, 14, 32, 45} << 12 << 43 << QList<int>{1, 2, 3};
    QTest::newRow("sentence ends at a line break") << QStringLiteral("First line\nno stop here")
                                                   << QList<int>{13} << 11 << 23 << QList<int>{0};
    QTest::newRow("tabs after a sentence belong to it")
        << QStringLiteral("One.\t\tTwo three.\tFour") << QList<int>{7} << 6 << 18 << QList<int>{0};
    QTest::newRow("robustness: empty document")
        << QString() << QList<int>{0} << 0 << 0 << QList<int>{};
    QTest::newRow("robustness: bookmark at the very end")
        << SCRIPT << QList<int>{48} << 43 << 48 << QList<int>{};
}

void TestBookmarkRules::deletion_removes_whole_sentences_and_paragraphs() {
    QFETCH(QString, text);
    QFETCH(QList<int>, positions);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QList<int>, removed);
    QTextDocument doc;
    doc.setPlainText(text);
    // The result holds indices into positions, not text offsets.
    QCOMPARE(bookmarks_removed_by_deletion(&doc, positions, start, end), removed);
}

void TestBookmarkRules::sentence_bounds_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("first sentence") << 3 << 0 << 12;
    QTest::newRow("middle sentence") << 14 << 12 << 25;
    // The question mark at 28 ends the sentence, and the line break isn't counted as its trailing
    // blank: it forms [29, 30) alone.
    QTest::newRow("on the paragraph break after a question mark") << 29 << 29 << 30;
    QTest::newRow("last words without a stop") << 45 << 43 << 48;
    // 500 becomes 48, and the end of the text counts as part of the last sentence.
    QTest::newRow("past the end is clamped") << 500 << 43 << 48;
    QTest::newRow("before the start is clamped") << -4 << 0 << 12;
}

void TestBookmarkRules::sentence_bounds() {
    QFETCH(int, p);
    QFETCH(int, start);
    QFETCH(int, end);
    // The test method has the same name and hides the free function here, so the qv:: is needed.
    const auto bounds = qv::sentence_bounds(SCRIPT, p);
    QCOMPARE(bounds.first, start);
    QCOMPARE(bounds.second, end);
}

void TestBookmarkRules::dialog_position_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("initial");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QList<QRect>>("avoid");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1920, 1080);
    const QRect main(0, 0, 640, 540);
    const QRect prompt(640, 0, 640, 540);
    // The main window takes x up to 640, and a gap of 12 gives 652.
    QTest::newRow("nominal: free space right of the main window")
        << screen << QSize(300, 520) << QPoint(0, 0) << main << QList<QRect>{main}
        << QPoint(652, 0);
    // The dialog would end at 700 + 520 = 1220, below the screen's 1080, so y moves up to 1080 -
    // 520 = 560.
    QTest::newRow("initial position kept when it covers nothing (clamped)")
        << screen << QSize(300, 520) << QPoint(1500, 700) << main << QList<QRect>{main, prompt}
        << QPoint(1500, 560);
    // At 652 the dialog would cover the prompt, and 0 - 12 - 300 clamps to 0, on the main window.
    // Below it, y is 540 + 12 = 552.
    QTest::newRow("prompt on the right, left clamps onto main: below")
        << screen << QSize(300, 520) << QPoint(0, 0) << main << QList<QRect>{main, prompt}
        << QPoint(0, 552);
    // The window reaches the screen's right edge, so the left side is used: 960 - 12 - 300 = 648.
    QTest::newRow("main window on the right half: left of it")
        << screen << QSize(300, 520) << QPoint(1000, 100) << QRect(960, 0, 960, 1080)
        << QList<QRect>{QRect(960, 0, 960, 1080)} << QPoint(648, 0);
    // Corner spots keep 8 px from the screen's edges: 1920 - 300 - 8 = 1612 and 1080 - 520 - 8 =
    // 552.
    QTest::newRow("around the main window taken: a free corner")
        << screen << QSize(300, 520) << QPoint(0, 0) << QRect(0, 0, 1400, 540)
        << QList<QRect>{QRect(0, 0, 1400, 540), QRect(1400, 0, 520, 540), QRect(0, 540, 1000, 540)}
        << QPoint(1612, 552);
    // Main window covers nearly everything: every spot overlaps; the four
    // corners tie with the least overlap and the first of them wins.
    QTest::newRow("nothing free: least overlap, earlier on a tie")
        << QRect(0, 0, 1000, 800) << QSize(300, 400) << QPoint(0, 0) << QRect(100, 100, 800, 600)
        << QList<QRect>{QRect(100, 100, 800, 600)} << QPoint(8, 8);
    // When the dialog can't fit, it goes to the screen's top left corner and runs over the other
    // edges.
    QTest::newRow("robustness: dialog larger than the screen")
        << QRect(0, 0, 200, 200) << QSize(300, 520) << QPoint(50, 50) << QRect(0, 0, 100, 100)
        << QList<QRect>{QRect(0, 0, 100, 100)} << QPoint(0, 0);
    // The rectangle to avoid covers the top left corner, so the dialog goes to the top right one,
    // 8 px from both edges.
    QTest::newRow("robustness: no main window")
        << screen << QSize(300, 520) << QPoint(0, 0) << QRect()
        << QList<QRect>{QRect(0, 0, 400, 400)} << QPoint(1612, 8);
}

void TestBookmarkRules::dialog_position() {
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QFETCH(QPoint, initial);
    QFETCH(QRect, main);
    QFETCH(QList<QRect>, avoid);
    QFETCH(QPoint, expected);
    QCOMPARE(choose_position_beside(available, size, initial, main, avoid), expected);
}

QTEST_GUILESS_MAIN(TestBookmarkRules)
#include "test_bookmark_rules.moc"
