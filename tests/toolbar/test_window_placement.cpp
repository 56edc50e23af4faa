/*
 * Checks where dialogs are placed on the screen and when a panel follows its anchor window. The
 * overlap and position tests are tables of plain rectangles and need no window. The others create
 * real widgets and wait for exposure, because frames and global positions are settled only once
 * the window system has shown them. QRect counts pixels, so a rectangle at 0 with width 10 ends at
 * 9, and the expected numbers rely on that.
 */
#include "ui/window_placement.h"

#include <QWidget>
#include <QtTest>

using namespace qv;

class TestWindowPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overlap_area_data();
    void overlap_area();
    void choose_position_data();
    void choose_position();
    void hidden_and_minimised_windows_are_not_avoided();
    void global_rect_of_widgets();
    void scroll_controls_follow_anchor();
};

void TestWindowPlacement::overlap_area_data() {
    QTest::addColumn<QRect>("a");
    QTest::addColumn<QRect>("b");
    QTest::addColumn<int>("area");
    // Both cover 5 to 9 on each axis, so the overlap is 5 x 5 = 25.
    QTest::newRow("nominal: partial") << QRect(0, 0, 10, 10) << QRect(5, 5, 10, 10) << 25;
    QTest::newRow("nominal: contained") << QRect(0, 0, 100, 100) << QRect(10, 10, 5, 4) << 20;
    // The first ends at column 9 and the second starts at 10, so they share no pixel.
    QTest::newRow("edge: touching edges") << QRect(0, 0, 10, 10) << QRect(10, 0, 10, 10) << 0;
    QTest::newRow("edge: apart") << QRect(0, 0, 10, 10) << QRect(50, 50, 10, 10) << 0;
    QTest::newRow("robustness: invalid") << QRect() << QRect(0, 0, 10, 10) << 0;
}

void TestWindowPlacement::overlap_area() {
    QFETCH(QRect, a);
    QFETCH(QRect, b);
    QFETCH(int, area);
    QCOMPARE(rect_overlap_area(a, b), area);
    // The order of the arguments must not matter.
    QCOMPARE(rect_overlap_area(b, a), area);
}

// Expected points include the margin of 10 that choose_position passes. In the least overlap row,
// x = 1920 - 300 - 10 = 1610 still covers 110 columns of the avoided window, which ends at 1719.
void TestWindowPlacement::choose_position_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("avoid");
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<QPoint>("expected");
    // In the first row x is 960, the first column free of the main window. The spot beside it with
    // a gap, 970, would leave no margin at the right: 970 + 950 = 1920.
    const QRect screen(0, 0, 1920, 1080);
    // A dialog as wide as the free half: the top-right corner, not the top-left.
    QTest::newRow("nominal: main window on the left half, mouse over it: top-right")
        << screen << QSize(950, 300) << QList<QRect>{QRect(0, 0, 960, 1080)} << QPoint(300, 300)
        << QPoint(1920 - 950 - 10, 10);
    // A smaller dialog goes right beside the main window, nearer the mouse.
    QTest::newRow("nominal: small dialog beside the main window")
        << screen << QSize(400, 300) << QList<QRect>{QRect(0, 0, 960, 1080)} << QPoint(300, 300)
        << QPoint(970, 10);
    // The bottom right corner less size and margin: 1920 - 400 - 10 = 1510 and 1080 - 300 - 10 =
    // 770.
    QTest::newRow("nominal: nothing to avoid: corner nearest the mouse")
        << screen << QSize(400, 300) << QList<QRect>{} << QPoint(1800, 1000) << QPoint(1510, 770);
    // Everything overlaps: a window covering all but a 200 px strip on the
    // right; a 300 px wide dialog overlaps least at the right edge.
    QTest::newRow("nominal: least overlap wins")
        << screen << QSize(300, 200) << QList<QRect>{QRect(0, 0, 1720, 1080)} << QPoint(0, 0)
        << QPoint(1610, 10);
    // Two equal corners free (top-right and bottom-right): the one nearer the mouse.
    QTest::newRow("nominal: ties go nearest the mouse")
        << screen << QSize(400, 300) << QList<QRect>{QRect(0, 0, 960, 1080)} << QPoint(1900, 1070)
        << QPoint(1510, 770);
    // The avoided rectangle covers the expected point and the mouse is far from it; neither counts
    // when the dialog does not fit.
    QTest::newRow("edge: larger than the screen goes to top-left plus margin")
        << QRect(100, 50, 800, 600) << QSize(1000, 900) << QList<QRect>{QRect(100, 50, 300, 300)}
        << QPoint(800, 600) << QPoint(110, 60);
    // The spot right of a window beats the corners when they are all covered.
    QTest::newRow("nominal: beside a window")
        << QRect(0, 0, 1000, 1000) << QSize(200, 200)
        << QList<QRect>{QRect(0, 0, 1000, 300), QRect(0, 300, 400, 700), QRect(650, 300, 350, 700)}
        << QPoint(500, 500) << QPoint(410, 300);
}

void TestWindowPlacement::choose_position() {
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, avoid);
    QFETCH(QPoint, mouse);
    QFETCH(QPoint, expected);
    // In the last row the free gap runs from x = 400 to 649, so a 200 px dialog at 410 ends at 609
    // and overlaps nothing.
    QCOMPARE(choose_dialog_position(available, size, 10, avoid, mouse), expected);
}

void TestWindowPlacement::hidden_and_minimised_windows_are_not_avoided() {
    QWidget dialog;
    QWidget shown;
    shown.setGeometry(100, 100, 300, 200);
    shown.show();
    QWidget hidden;
    hidden.setGeometry(500, 100, 300, 200);
    QWidget minimised;
    minimised.setGeometry(900, 100, 300, 200);
    minimised.showMinimized();
    QWidget excluded;
    excluded.setGeometry(50, 600, 300, 200);
    excluded.show();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));

    // The second argument lists windows to leave out, the third adds rectangles. The invalid one
    // must be dropped.
    const QList<QRect> rects =
        dialog_avoid_rects(&dialog, {&excluded}, {QRect(1, 2, 3, 4), QRect()});
    // What remains is the shown window and the one valid extra rectangle; the dialog itself is
    // visible but must not avoid itself.
    QCOMPARE(rects.size(), 2);
    QVERIFY(rects.contains(shown.frameGeometry()));
    QVERIFY(rects.contains(QRect(1, 2, 3, 4)));
}

void TestWindowPlacement::global_rect_of_widgets() {
    QWidget top;
    top.setGeometry(200, 150, 400, 300);
    auto* child = new QWidget(&top);
    child->setGeometry(10, 20, 50, 40);
    // A widget that is not on screen has no global rectangle, and a null pointer is accepted with
    // the same empty result.
    QVERIFY(!global_rect(&top));
    QVERIFY(!global_rect(nullptr));
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    const auto r = global_rect(child);
    QVERIFY(r);
    QCOMPARE(r->size(), QSize(50, 40));
    QCOMPARE(r->topLeft(), top.mapToGlobal(QPoint(10, 20)));
    child->hide();
    QVERIFY(!global_rect(child));
}

void TestWindowPlacement::scroll_controls_follow_anchor() {
    QWidget anchor;
    QWidget panel;
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    // The test never shows the panel itself, so this call has to do it.
    sync_scroll_controls_zorder(&panel, &anchor);
    QVERIFY(panel.isVisible());
    // Qt still reports a minimised window as visible, so this case needs more than a look at
    // isVisible() of the anchor.
    anchor.showMinimized();
    sync_scroll_controls_zorder(&panel, &anchor);
    QVERIFY(!panel.isVisible());
    anchor.showNormal();
    sync_scroll_controls_zorder(&panel, &anchor);
    QVERIFY(panel.isVisible());
    anchor.hide();
    sync_scroll_controls_zorder(&panel, &anchor);
    QVERIFY(!panel.isVisible());
}

QTEST_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
