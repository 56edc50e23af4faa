#include "app/log.h"
#include "app/watchdog.h"

#include <QtTest>

using namespace qv;

// The watchdog runs on its own thread against the real heartbeat timer; the
// UI thread is frozen on purpose by sleeping in it.
class TestWatchdog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void short_freeze_is_not_reported();
    void long_freeze_reported_every_two_seconds();
    void stack_dump_names_the_frozen_function();

private:
    void settle() {
        // Let the heartbeat catch up and any report in flight finish.
        QTest::qWait(600);
        QMutexLocker lock(&mutex_);
        lines_.clear();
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
    QVERIFY(start_heartbeat(this));
    QVERIFY(_start_qvlith_watchdog());
}

void TestWatchdog::short_freeze_is_not_reported() {
    settle();
    QThread::msleep(300);
    QTest::qWait(300);
    QVERIFY(stall_lines().isEmpty());
}

void TestWatchdog::long_freeze_reported_every_two_seconds() {
    settle();
    QThread::msleep(3000);
    QTest::qWait(200);
    // Reports at about 0.4 s and 2.5 s into the freeze; the next would be at 4.5 s.
    QCOMPARE(stall_lines().size(), 2);
    QCOMPARE(stall_lines().first(),
             QStringLiteral("[STALL] UI heartbeat stalled; dumping traceback of all threads"));
}

void TestWatchdog::stack_dump_names_the_frozen_function() {
    // Reports are rate limited to one per two seconds.
    QTest::qWait(2100);
    settle();
    QThread::msleep(800);
    QTest::qWait(100);
    QMutexLocker lock(&mutex_);
    const int at = lines_.indexOf(QRegularExpression(QStringLiteral("\\[STALL\\].*")));
    QVERIFY(at >= 0);
    QVERIFY(at + 1 < lines_.size());
    const QString dump = lines_.at(at + 1);
    QVERIFY2(dump.contains(QStringLiteral(", main")), qPrintable(dump.left(400)));
    QVERIFY2(dump.contains(QStringLiteral("TestWatchdog::stack_dump_names_the_frozen_function")), qPrintable(dump.left(2000)));
}

QTEST_GUILESS_MAIN(TestWatchdog)
#include "test_watchdog.moc"
