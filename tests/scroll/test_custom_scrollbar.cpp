// The prompt's scrollbar beside the editor follows every scroll step of the
// prompt; it repaints only when what it shows changes.
#include "scroll/custom_scrollbar.h"

#include <QtTest>

using namespace qv;

namespace {

// Counts paint events and passes them on: the base filter returns false, so the watched bar still
// paints.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestCustomScrollBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void repaints_only_when_the_handle_or_an_end_changes_data();
    void repaints_only_when_the_handle_or_an_end_changes();
};

// At most 600 px of travel serve 380,000 values, so one pixel stands for over 600 of them: steps
// of 1 or 7 stay hidden, 10,000 does not. The last two rows also step by 1 but must repaint, as
// the value leaves or reaches an end.
void TestCustomScrollBar::repaints_only_when_the_handle_or_an_end_changes_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("repainted");
    // A long script: 380,000 px over a bar some 600 px high.
    QTest::newRow("one pixel of scrolling") << 50'000 << 50'001 << false;
    QTest::newRow("a few pixels") << 50'000 << 50'007 << false;
    QTest::newRow("far enough to move the handle") << 50'000 << 60'000 << true;
    QTest::newRow("leaving the top") << 0 << 1 << true;
    QTest::newRow("reaching the end") << 379'999 << 380'000 << true;
}

void TestCustomScrollBar::repaints_only_when_the_handle_or_an_end_changes() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, repainted);
    CustomScrollBar bar(Qt::Vertical);
    bar.setRange(0, 380'000);
    bar.setPageStep(700);
    bar.resize(16, 600);
    // Comes after setRange, since Qt clamps the value to the current range.
    bar.setValue(from);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Paints at once, before the counter is installed, so the first paint isn't counted.
    bar.repaint();
    PaintCounter counter;
    bar.installEventFilter(&counter);
    bar.setValue(to);
    QCOMPARE(bar.value(), to);
    // A repaint asked for through update() is only posted, so it must be delivered before
    // counting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints > 0, repainted);
}

QTEST_MAIN(TestCustomScrollBar)
#include "test_custom_scrollbar.moc"
