#include "app/clock.h"
#include "app/log.h"
#include "app/watchdog.h"

#include <QtTest>

using namespace qv;

// The stall rules run on the program's clock, one watchdog pass at a time;
// only the stack dump needs the real watchdog thread and a real freeze of
// the UI thread.
class TestWatchdog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void short_freeze_is_not_reported();
    void long_freeze_reported_every_two_seconds();
    void stack_dump_names_the_frozen_function();

private:
    // Passes every 125 ms (an exact binary fraction) through a freeze that
    // began at `start`; returns the seconds into the freeze of each report.
    QList<double> freeze(double start, double seconds) {
        QList<double> reports;
        double now = start;
        set_monotonic_clock([&now] { return now; });
        QVLITH_HEARTBEAT.store(start);
        for (int step = 1; step * 0.125 <= seconds; ++step) {
            now = start + step * 0.125;
            if (watchdog_pass(now)) {
                reports << now - start;
            }
        }
        return reports;
    }
    QStringList stall_lines() {
        QMutexLocker lock(&mutex_);
        return lines_.filter(QStringLiteral("[STALL]"));
    }
    QMutex mutex_;
    QStringList lines_;
};

void TestWatchdog::initTestCase() {
    set_log_recorder([this](const QString& m) {
        QMutexLocker lock(&mutex_);
        lines_ << m;
    });
}

void TestWatchdog::cleanup() {
    set_monotonic_clock({});
    QVLITH_LAST_STALL_DUMP.store(0.0);
    QMutexLocker lock(&mutex_);
    lines_.clear();
}

void TestWatchdog::short_freeze_is_not_reported() {
    QCOMPARE(freeze(100.0, 0.3), QList<double>());
    QVERIFY(stall_lines().isEmpty());
}

void TestWatchdog::long_freeze_reported_every_two_seconds() {
    // Reports once the heartbeat is 0.35 s old, then at most every 2 s:
    // at 0.375 s and 2.5 s into a 3 s freeze; the next would be at 4.5 s.
    QCOMPARE(freeze(100.0, 3.0), (QList<double>{0.375, 2.5}));
    QCOMPARE(stall_lines().size(), 2);
    QCOMPARE(stall_lines().first(),
             QStringLiteral("[STALL] UI heartbeat stalled; dumping traceback of all threads"));
}

void TestWatchdog::stack_dump_names_the_frozen_function() {
    QVERIFY(start_heartbeat(this));
    QVERIFY(start_qvlith_watchdog());
    // The first beat, which arms the watchdog, comes with the event loop.
    QTRY_VERIFY(QVLITH_HEARTBEAT.load() > 0.0);
    // The UI thread freezes for real; the watchdog thread reports meanwhile.
    QThread::msleep(800);
    QTRY_VERIFY(!stall_lines().isEmpty());
    QMutexLocker lock(&mutex_);
    const int at = lines_.indexOf(QRegularExpression(QStringLiteral("\\[STALL\\].*")));
    QVERIFY(at >= 0);
    QVERIFY(at + 1 < lines_.size());
    const QString dump = lines_.at(at + 1);
    QVERIFY2(dump.contains(QStringLiteral(", main")), qPrintable(dump.left(400)));
    QVERIFY2(dump.contains(QStringLiteral("TestWatchdog::stack_dump_names_the_frozen_function")),
             qPrintable(dump.left(2000)));
}

QTEST_GUILESS_MAIN(TestWatchdog)
#include "test_watchdog.moc"
