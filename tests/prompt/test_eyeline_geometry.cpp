/*
 * Compares the eyeline helpers, which turn sizes and percentages into rectangles, marker and ring
 * shapes and drag directions, with fixed expected values. The table-driven tests fetch one row at
 * a time from their _data partner, and the others call a helper directly. The helpers take plain
 * Qt value types and no window, so the run needs no display.
 */
#include "prompt/eyeline_geometry.h"

#include <QtTest>

using namespace qv;

class TestEyelineGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void play_marker_sizes_data();
    void play_marker_sizes();
    void ring();
    void first_placement();
    void percentages_round_trip();
    void clamp_data();
    void clamp();
    void resize_directions_data();
    void resize_directions();
};

void TestEyelineGeometry::play_marker_sizes_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("margin");
    // By the 28 pixels of the 100% row, 25% would be 7 high, so a floor of 12 applies to height
    // and width alike. In each row the margin is the width plus 14.
    QTest::newRow("25% at minimum") << 25 << 12 << 12 << 26;
    QTest::newRow("100%") << 100 << 28 << 17 << 31;
    QTest::newRow("200%: margin 48") << 200 << 56 << 34 << 48;
    QTest::newRow("300%") << 300 << 84 << 50 << 64;
    QTest::newRow("0 counts as 1%") << 0 << 12 << 12 << 26;
}

void TestEyelineGeometry::play_marker_sizes() {
    QFETCH(int, scale);
    QFETCH(int, h);
    QFETCH(int, w);
    QFETCH(int, margin);
    const PlayMarkerSize size = play_marker_size(scale);
    QCOMPARE(size.height, h);
    QCOMPARE(size.width, w);
    QCOMPARE(required_left_margin_for_play_marker(scale), margin);
    const QPolygon t = play_marker_triangle(0, 100, size);
    // The left edge stands 4 pixels in and is centred on y 100: at 100% its top corner is (4, 86)
    // and the tip is (21, 100).
    QCOMPARE(t.at(0), QPoint(4, 100 - h / 2));
    QCOMPARE(t.at(2), QPoint(4 + w, 100));
}

void TestEyelineGeometry::ring() {
    // The ring fits a centred square into the area: the side is 100, so x is 50 + (200 - 100) / 2
    // = 100.
    const RingGeometry ring = ring_geometry(QRect(50, 20, 200, 100), 100);
    QCOMPARE(ring.bounds.size(), QSize(100, 100));
    QCOMPARE(ring.pen_width, 10);
    QCOMPARE(ring.bounds.topLeft(), QPoint(100, 20));
    // A 4 pixel area falls below the minimum, so the ring comes out 6 wide, larger than the area
    // given.
    QCOMPARE(ring_geometry(QRect(0, 0, 4, 4), 100).bounds.width(), 6);
    QCOMPARE(ring_geometry(QRect(0, 0, 4, 4), 100).pen_width, 2);
}

void TestEyelineGeometry::first_placement() {
    QCOMPARE(first_eyeline_rect(QSize(800, 600)), QRect(200, 240, 400, 120));
    const EyelinePercentages p = eyeline_percentages(QRect(200, 240, 400, 120), QSize(800, 600));
    QCOMPARE(p.center_x, 50.0);
    QCOMPARE(p.y_slider, 50.0);
    QCOMPARE(p.width, 50.0);
    QCOMPARE(p.height, 20.0);
}

void TestEyelineGeometry::percentages_round_trip() {
    // The vertical value counts upwards: 0 in the second call gives y 480, the lowest top edge
    // that a height of 120 allows in 600.
    const QRect r = eyeline_rect_from_percentages(QSize(800, 600), 50, 50, 50, 20);
    QCOMPARE(r, QRect(200, 240, 400, 120));
    // Near the bottom the region stays inside the window.
    QCOMPARE(eyeline_rect_from_percentages(QSize(800, 600), 50, 0, 50, 20), QRect(200, 480, 400, 120));
}

void TestEyelineGeometry::clamp_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("inside") << QRect(10, 10, 100, 50) << QRect(10, 10, 100, 50);
    QTest::newRow("3 px wide becomes 10") << QRect(10, 10, 3, 50) << QRect(10, 10, 10, 50);
    // The region would end at 890, past 800, so it moves left by 90 and keeps its width.
    QTest::newRow("past the right edge") << QRect(790, 10, 100, 50) << QRect(700, 10, 100, 50);
    QTest::newRow("larger than the window") << QRect(0, 0, 900, 700) << QRect(0, 0, 800, 600);
}

void TestEyelineGeometry::clamp() {
    QFETCH(QRect, wanted);
    QFETCH(QRect, expected);
    QCOMPARE(clamp_eyeline_rect(wanted, QSize(800, 600)), expected);
}

void TestEyelineGeometry::resize_directions_data() {
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("direction");
    // Region 200 x 100: the centred square is x 50..149, y 0..99.
    QTest::newRow("centre drags") << QPoint(100, 50) << "";
    QTest::newRow("far left drags") << QPoint(10, 50) << "";
    QTest::newRow("left edge") << QPoint(50, 50) << "left";
    QTest::newRow("right edge") << QPoint(148, 50) << "right";
    QTest::newRow("top edge") << QPoint(100, 2) << "top";
    // In a corner's name the horizontal side comes first.
    QTest::newRow("bottom-right corner") << QPoint(147, 97) << "rightbottom";
    QTest::newRow("top-left corner") << QPoint(52, 3) << "lefttop";
}

void TestEyelineGeometry::resize_directions() {
    QFETCH(QPoint, pos);
    QFETCH(QString, direction);
    QCOMPARE(resize_direction(QSize(200, 100), pos), direction);
}

QTEST_GUILESS_MAIN(TestEyelineGeometry)
#include "test_eyeline_geometry.moc"
