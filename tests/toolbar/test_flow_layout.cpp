/*
 * Tests a layout that places widgets in rows and wraps them at a given width, by comparing exact
 * heights and positions. Fixture fills a layout with boxes of fixed size; the tests then ask for
 * sizes, or set a geometry and read back where the boxes ended up. The host is never shown, so an
 * item counts as hidden through an explicit hide(), not through being invisible on screen.
 */
#include "main_window/flow_layout.h"

#include <QWidget>
#include <QtTest>

using namespace qv;

namespace {

// A widget with a fixed size hint, so that the arithmetic is exact.
class Box : public QWidget {
public:
    explicit Box(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return hint_; }

private:
    QSize hint_;
};

struct Fixture {
    // Declared first because the layout takes its address. As their Qt parent it also frees the
    // layout and the boxes, so the plain pointers below are not deleted.
    QWidget host;
    FlowLayout* layout = new FlowLayout(&host, 5, 7);
    QList<Box*> boxes;
    explicit Fixture(const QList<QSize>& sizes) {
        for (const QSize& s : sizes) {
            auto* b = new Box(s);
            boxes << b;
            layout->addWidget(b);
        }
    }
};

} // namespace

class TestFlowLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wraps_at_width_data();
    void wraps_at_width();
    void hidden_items_take_no_room();
    void rows_centre_smaller_items();
    void minimum_size_is_largest_visible_item_plus_margins();
};

void TestFlowLayout::wraps_at_width_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<QPoint>>("positions");
    // Four 40 x 20 items, spacing 7: one row needs 40*4 + 7*3 = 181 px.
    QTest::newRow("nominal: all on one row")
        << 181 << 20 << QList<QPoint>{{0, 0}, {47, 0}, {94, 0}, {141, 0}};
    QTest::newRow("nominal: one pixel short wraps the last")
        << 180 << 47 << QList<QPoint>{{0, 0}, {47, 0}, {94, 0}, {0, 27}};
    QTest::newRow("nominal: two per row")
        << 100 << 47 << QList<QPoint>{{0, 0}, {47, 0}, {0, 27}, {47, 27}};
    // A row keeps at least one item however narrow it is: four rows of 20 and three gaps of 7 make
    // 101.
    QTest::newRow("robustness: narrower than one item keeps one per row")
        << 10 << 101 << QList<QPoint>{{0, 0}, {0, 27}, {0, 54}, {0, 81}};
}

void TestFlowLayout::wraps_at_width() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<QPoint>, positions);
    Fixture f({QSize(40, 20), QSize(40, 20), QSize(40, 20), QSize(40, 20)});
    QVERIFY(f.layout->hasHeightForWidth());
    QCOMPARE(f.layout->heightForWidth(width), height);
    f.layout->setGeometry(QRect(0, 0, width, height));
    for (int i = 0; i < positions.size(); ++i) {
        QCOMPARE(f.boxes[i]->geometry().topLeft(), positions[i]);
    }
}

void TestFlowLayout::hidden_items_take_no_room() {
    Fixture f({QSize(40, 20), QSize(40, 60), QSize(40, 20), QSize(40, 20)});
    // With the tall second item shown, 100 px hold two rows: 60 + 7 + 20.
    QCOMPARE(f.layout->heightForWidth(100), 87);
    f.boxes[1]->hide();
    QCOMPARE(f.layout->heightForWidth(100), 47);
    // The three items left need 40*3 + 7*2 = 134 px and fit in one row.
    QCOMPARE(f.layout->heightForWidth(181), 20);
    f.layout->setGeometry(QRect(0, 0, 100, 47));
    QCOMPARE(f.boxes[2]->geometry().topLeft(), QPoint(47, 0));
    QCOMPARE(f.boxes[3]->geometry().topLeft(), QPoint(0, 27));
    for (Box* b : f.boxes) {
        b->hide();
    }
    QCOMPARE(f.layout->heightForWidth(100), 0);
}

void TestFlowLayout::rows_centre_smaller_items() {
    Fixture f({QSize(40, 24), QSize(40, 18)});
    f.layout->setGeometry(QRect(10, 20, 200, 24));
    QCOMPARE(f.boxes[0]->geometry(), QRect(10, 20, 40, 24));
    // The row is 24 high, so the box of 18 moves down by (24 - 18) / 2 = 3, from 20 to 23. Its x
    // is 10 + 40 + 7.
    QCOMPARE(f.boxes[1]->geometry(), QRect(57, 23, 40, 18));
}

void TestFlowLayout::minimum_size_is_largest_visible_item_plus_margins() {
    Fixture f({QSize(40, 20), QSize(90, 10), QSize(30, 35)});
    // The width comes from the second box and the height from the third, with 5 added on both
    // sides: 90 + 10 and 35 + 10.
    QCOMPARE(f.layout->minimumSize(), QSize(100, 45));
    QCOMPARE(f.layout->sizeHint(), f.layout->minimumSize());
    f.boxes[1]->hide();
    QCOMPARE(f.layout->minimumSize(), QSize(50, 45));
    QCOMPARE(f.layout->expandingDirections(), Qt::Orientations());
}

QTEST_MAIN(TestFlowLayout)
#include "test_flow_layout.moc"
