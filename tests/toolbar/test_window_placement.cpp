/*
 * Checks the geometry that decides where dialogs and panels go on the screen. The first four tests
 * feed plain rectangles to the placement functions and compare exact results, with no window
 * involved. The last three use real widgets, because there the outcome depends on whether a window
 * is shown, hidden or minimised. The corners of a QRect are inclusive, so one that starts at 0 and
 * is 10 wide ends at 9; the expected numbers rely on this.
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
    void frame_kept_inside_data();
    void frame_kept_inside();
    void area_clear_of_data();
    void area_clear_of();
    void hidden_and_minimised_windows_are_not_avoided();
    void global_rect_of_widgets();
    void scroll_controls_follow_anchor();
};

// The partial case shares 5 by 5 pixels, so 25. Touching rectangles share none: the first covers
// columns 0 to 9 and the second starts at 10.
void TestWindowPlacement::overlap_area_data() {
    QTest::addColumn<QRect>("a");
    QTest::addColumn<QRect>("b");
    QTest::addColumn<int>("area");
    QTest::newRow("nominal: partial") << QRect(0, 0, 10, 10) << QRect(5, 5, 10, 10) << 25;
    QTest::newRow("nominal: contained") << QRect(0, 0, 100, 100) << QRect(10, 10, 5, 4) << 20;
    QTest::newRow("edge: touching edges") << QRect(0, 0, 10, 10) << QRect(10, 0, 10, 10) << 0;
    QTest::newRow("edge: apart") << QRect(0, 0, 10, 10) << QRect(50, 50, 10, 10) << 0;
    QTest::newRow("robustness: invalid") << QRect() << QRect(0, 0, 10, 10) << 0;
}

void TestWindowPlacement::overlap_area() {
    QFETCH(QRect, a);
    QFETCH(QRect, b);
    QFETCH(int, area);
    QCOMPARE(rect_overlap_area(a, b), area);
    // The order of the two rectangles must not matter.
    QCOMPARE(rect_overlap_area(b, a), area);
}

// With a margin of 10, the right-hand position for a 300 px dialog is 1920 - 300 - 10 = 1610. In
// the least-overlap row it still covers 110 columns of the window, 110 x 200 = 22000 pixels,
// against all 60000 at the left edge. The top and bottom corners tie there, and the mouse at 0,0
// decides for the top.
void TestWindowPlacement::choose_position_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("avoid");
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1920, 1080);
    // A dialog as wide as the free half: the top-right corner, not the top-left.
    QTest::newRow("nominal: main window on the left half, mouse over it: top-right")
        << screen << QSize(950, 300) << QList<QRect>{QRect(0, 0, 960, 1080)} << QPoint(300, 300)
        << QPoint(1920 - 950 - 10, 10);
    // A smaller dialog goes right beside the main window, nearer the mouse.
    QTest::newRow("nominal: small dialog beside the main window")
        << screen << QSize(400, 300) << QList<QRect>{QRect(0, 0, 960, 1080)} << QPoint(300, 300)
        << QPoint(970, 10);
    // The bottom-right corner: 1920 - 400 - 10 = 1510 and 1080 - 300 - 10 = 770.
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
    // A dialog that cannot fit ignores the windows to avoid: it goes to the corner of the area
    // plus 10, here 110,60, although that lies on top of one of them.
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
    QCOMPARE(choose_dialog_position(available, size, 10, avoid, mouse), expected);
}

void TestWindowPlacement::frame_kept_inside_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("keep_clear");
    QTest::addColumn<QRect>("expected");
    // The bar covers rows 540 to 573, so 574 is the first row free below it.
    const QRect bar(640, 540, 640, 34);
    // The stands panel after a preset made it taller than the room below it.
    QTest::newRow("nominal: grown past the bottom comes up")
        << QRect(10, 575, 564, 592) << QList<QRect>{} << QRect(10, 488, 564, 592);
    // Moving below the bar takes 74 px, from 500 to 574. Moving above would take 160 px, to 540 -
    // 200 = 340, so below wins.
    QTest::newRow("nominal: off the scroll controls to the nearer side")
        << QRect(600, 500, 300, 200) << QList<QRect>{bar} << QRect(600, 574, 300, 200);
    // From 400 the way up to 340 is 60 px and the way down to 574 is 174 px, so this time above
    // wins.
    QTest::newRow("nominal: above when that is nearer")
        << QRect(600, 400, 300, 200) << QList<QRect>{bar} << QRect(600, 340, 300, 200);
    // A frame 1000 px high fits neither in the 500 rows above the bar nor in the 546 below it, so
    // it is left where it is, overlap included.
    QTest::newRow("edge: no room on either side: stays")
        << QRect(0, 40, 100, 1000) << QList<QRect>{QRect(0, 500, 1920, 34)}
        << QRect(0, 40, 100, 1000);
    QTest::newRow("robustness: larger than the area: the top-left wins")
        << QRect(50, 50, 2000, 1200) << QList<QRect>{} << QRect(0, 0, 2000, 1200);
}

void TestWindowPlacement::frame_kept_inside() {
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, keep_clear);
    QFETCH(QRect, expected);
    QCOMPARE(qv::frame_kept_inside(frame, QRect(0, 0, 1920, 1080), keep_clear), expected);
}

void TestWindowPlacement::area_clear_of_data() {
    QTest::addColumn<QSize>("frame_size");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");
    // The scroll-controls bar under a prompt in the middle of a 1920x1080
    // screen leaves 620 px left of it and 619 px right of it (10 px margin).
    QTest::newRow("nominal: a spot exists already")
        << QSize(400, 300) << QSize(100, 100) << QRect();
    // The minimum width of 640 rules out the 620 px beside the bar. Above it there are rows 10 to
    // 529, which is 520 px and more than is left below, so that part is returned.
    QTest::newRow("nominal: too wide beside the bar, too tall under it: above it")
        << QSize(659, 942) << QSize(640, 300) << QRect(QPoint(10, 10), QPoint(1909, 529));
    QTest::newRow("nominal: narrow enough: left of the bar, full height")
        << QSize(659, 1200) << QSize(600, 300) << QRect(QPoint(10, 10), QPoint(629, 1069));
    // The sides are too narrow for a 700 px minimum, and the part above is too low for 600 px.
    QTest::newRow("edge: no part takes the minimum")
        << QSize(700, 1200) << QSize(700, 600) << QRect();
}

void TestWindowPlacement::area_clear_of() {
    QFETCH(QSize, frame_size);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);
    const auto area = qv::area_clear_of(QRect(0, 0, 1920, 1080), frame_size, minimum, 10,
                                        {QRect(640, 540, 640, 34)});
    // No result is turned into an empty QRect, so the rows can write "nothing to do" and "nothing
    // fits" as QRect().
    QCOMPARE(area.value_or(QRect()), expected);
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

    // The dialog is visible itself, yet must not appear in its own list. Of the two extra
    // rectangles the empty one is dropped.
    const QList<QRect> rects =
        dialog_avoid_rects(&dialog, {&excluded}, {QRect(1, 2, 3, 4), QRect()});
    QCOMPARE(rects.size(), 2);
    // The frame is expected and not the inner geometry, so a title bar is avoided too.
    QVERIFY(rects.contains(shown.frameGeometry()));
    QVERIFY(rects.contains(QRect(1, 2, 3, 4)));
}

void TestWindowPlacement::global_rect_of_widgets() {
    QWidget top;
    top.setGeometry(200, 150, 400, 300);
    auto* child = new QWidget(&top);
    child->setGeometry(10, 20, 50, 40);
    // A widget that is not on screen has no rectangle, and a null pointer is accepted and treated
    // the same way.
    QVERIFY(!global_rect(&top));
    QVERIFY(!global_rect(nullptr));
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    const auto r = global_rect(child);
    QVERIFY(r);
    QCOMPARE(r->size(), QSize(50, 40));
    // Compared through mapToGlobal and not with fixed numbers, since a window manager may put the
    // window somewhere other than 200,150.
    QCOMPARE(r->topLeft(), top.mapToGlobal(QPoint(10, 20)));
    child->hide();
    QVERIFY(!global_rect(child));
}

// The panel is shown and hidden by the sync call alone. The anchor's state is read at each call,
// so the call has to be repeated after every change.
void TestWindowPlacement::scroll_controls_follow_anchor() {
    QWidget anchor;
    QWidget panel;
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    sync_scroll_controls_zorder(&panel, &anchor);
    QVERIFY(panel.isVisible());
    // A minimised window still counts as visible in Qt, so this case and the hidden anchor below
    // need separate checks.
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
