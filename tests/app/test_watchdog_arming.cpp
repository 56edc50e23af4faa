#include "app/clock.h"
#include "app/log.h"
#include "app/watchdog.h"

#include <QtTest>

using namespace qv;

// When the watchdog starts to count: the program's clock is substituted, so
// a long start-up and a later freeze are simulated without waiting.
class TestWatchdogArming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void quiet_while_windows_are_built();
    void freeze_after_the_first_turn_is_reported();

private:
    double now_ = 1000.0;
    QStringList lines_;
    std::unique_ptr<QObject> owner_;
};

void TestWatchdogArming::init() {
    now_ = 1000.0;
    lines_.clear();
    QVLITH_LAST_STALL_DUMP.store(0.0);
    set_monotonic_clock([this] { return now_; });
    set_log_recorder([this](const QString& m) { lines_ << m; });
    owner_ = std::make_unique<QObject>();
    QVERIFY(start_heartbeat(owner_.get()));
}

void TestWatchdogArming::cleanup() {
    owner_.reset();
    set_log_recorder({});
    set_monotonic_clock({});
}

void TestWatchdogArming::quiet_while_windows_are_built() {
    // Thirty seconds of construction before the event loop first turns.
    now_ += 30.0;
    QVERIFY(!watchdog_pass(now_));
    now_ += 5.0;
    QVERIFY(!watchdog_pass(now_));
    QVERIFY(lines_.filter(QStringLiteral("[STALL]")).isEmpty());
}

void TestWatchdogArming::freeze_after_the_first_turn_is_reported() {
    now_ += 30.0;
    QCoreApplication::processEvents();
    QCOMPARE(QVLITH_HEARTBEAT.load(), 1030.0);
    now_ += STALL_THRESHOLD_S / 2;
    QVERIFY(!watchdog_pass(now_));
    // The loop stops turning: reported as before.
    now_ += 1.0;
    QVERIFY(watchdog_pass(now_));
    QCOMPARE(lines_.filter(QStringLiteral("[STALL] UI heartbeat stalled")).size(), 1);
}

QTEST_GUILESS_MAIN(TestWatchdogArming)
#include "test_watchdog_arming.moc"
