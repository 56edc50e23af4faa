// Connecting, the handshake with its retries and the detection passes of the
// stands panel, against the stand simulator on a pty pair.
#include "app/clock.h"
#include "link_fixture.h"
#include "presidentials/stand_connection.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace qv;

// Drives a StandConnection over the controller and simulator held by link_. Handshakes and passes
// finish through the event loop, so the tests wait for a state instead of expecting it right after
// the call.
class TestStandConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void connects_handshakes_and_shows_the_answering_stands();
    void failed_attempts_run_one_after_another_then_reopen_once();
    void a_stand_goes_after_two_missed_passes_in_a_row();
    void a_new_stand_comes_with_the_second_full_scan_that_sees_it();
    void stands_silent_twice_stay_shown_as_virtual_with_a_real_count_of_zero();
    void no_adapter_shows_two_virtual_stands_and_keeps_retrying();
    void status_click_disconnects_and_the_next_tick_reconnects();
    void activation_rehandshakes_only_when_the_bus_went_quiet();
    void an_unplugged_adapter_counts_no_stands_and_reconnects_when_back();

private:
    std::unique_ptr<StandConnection> make_connection();
    // Runs one autodetect pass to its end.
    bool run_pass();
    bool connected_with(const QList<int>& ids);

    // Declared before conn_ so that it is destroyed after it: the connection works on link_'s
    // controller through a raw pointer.
    LinkFixture link_;
    std::unique_ptr<StandConnection> conn_;
    // The text of the latest status_changed signal. It is only filled through make_connection, so
    // a connection built any other way would leave it stale.
    QString status_;
    QString status_color_;
    // A clock that runs with real time but can be put ahead.
    QElapsedTimer clock_;
    // Seconds added to the real elapsed time; raising it simulates a silent bus without waiting.
    double clock_ahead_s_ = 0.0;
};

// The connection goes first because it points at link_'s controller. Resetting the clock drops the
// lambda that one test installs, which captures this test object.
void TestStandConnection::cleanup() {
    conn_.reset();
    link_.stop();
    status_.clear();
    set_monotonic_clock({});
}

std::unique_ptr<StandConnection> TestStandConnection::make_connection() {
    auto conn = std::make_unique<StandConnection>(link_.controller.get());
    // There is no real panel here, so the connection is told that one is visible.
    conn->panel_visible = [] { return true; };
    conn->action_logger = [this](const QString& t) { link_.logged.append(t); };
    connect(conn.get(), &StandConnection::status_changed, this,
            [this](const QString& text, const QString& color) {
                status_ = text;
                status_color_ = color;
            });
    return conn;
}

// The event loop has to run for the pass to advance, hence qWait. The limit is 1000 waits of 10
// ms, about 10 s, after which the result is false.
bool TestStandConnection::run_pass() {
    bool done = false;
    conn_->autodetect_pass([&done] { done = true; });
    for (int i = 0; i < 1000 && !done; ++i) {
        QTest::qWait(10);
    }
    return done;
}

// The usual start of a test: true once the port is open and the handshake is over. The simulator
// gets its ids before start(), so the first handshake already finds them.
bool TestStandConnection::connected_with(const QList<int>& ids) {
    const QString err = link_.start();
    if (!err.isEmpty()) {
        qWarning() << err;
        return false;
    }
    link_.sim->set_present(ids);
    conn_ = make_connection();
    conn_->start();
    // Both conditions are needed, since the port can be open while the handshake still runs. The
    // limit is 1500 waits of 10 ms, about 15 s.
    for (int i = 0; i < 1500 && (conn_->handshake_in_progress() || !conn_->connected()); ++i) {
        QTest::qWait(10);
    }
    return conn_->connected() && !conn_->handshake_in_progress();
}

void TestStandConnection::connects_handshakes_and_shows_the_answering_stands() {
    QVERIFY(connected_with({1, 2, 3, 4}));
    QCOMPARE(link_.count_logged(QStringLiteral("ZivaDirivav handshake attempt 1 (auto)")), 1);
    QCOMPARE(link_.count_logged(QStringLiteral("ZivaDirivav connected (auto) port=")), 1);
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(status_, QStringLiteral("Stands: 4"));
    QVERIFY(!conn_->overlay_shown());
}

void TestStandConnection::failed_attempts_run_one_after_another_then_reopen_once() {
    // Stands that never answer: four attempts, one at a time, then one
    // reopen with its own four, then the handshake ends.
    START_LINK(link_);
    link_.sim->set_present({});
    conn_ = make_connection();
    conn_->start();
    // The handshake has to be marked as running as soon as start() returns; otherwise the wait
    // below would end at once and prove nothing.
    QVERIFY(conn_->handshake_in_progress());
    QTRY_VERIFY_WITH_TIMEOUT(!conn_->handshake_in_progress(), 60000);
    QCOMPARE(link_.count_logged(QStringLiteral("ZivaDirivav handshake attempt 4 (auto)")), 1);
    QCOMPARE(link_.count_logged(QStringLiteral("ZivaDirivav handshake attempt 4 (auto_reopen)")),
             1);
    // A reopen adds _reopen to the reason, so a second one would log auto_reopen_reopen. A count
    // of zero shows that the reopen is not repeated.
    QCOMPARE(
        link_.count_logged(QStringLiteral("ZivaDirivav handshake attempt 1 (auto_reopen_reopen)")),
        0);
    QCOMPARE(link_.count_logged(QStringLiteral("ZivaDirivav handshake ignored")), 0);
    // Four attempts before the reopen and four after it make 8. More would mean overlapping or
    // extra attempts.
    QCOMPARE(link_.sim->initialisations(), 8);
    // Silent stands do not close the port: the adapter is connected, with a count of 0.
    QVERIFY(conn_->connected());
    QCOMPARE(status_, QStringLiteral("Stands: 0"));
}

void TestStandConnection::a_stand_goes_after_two_missed_passes_in_a_row() {
    QVERIFY(connected_with({1, 2, 3, 4}));
    // Created after the handshake, so it counts only changes made by the passes: none for the
    // first miss, one for the removal.
    QSignalSpy shown(conn_.get(), &StandConnection::shown_ids_changed);
    link_.sim->set_present({1, 2, 4});
    QVERIFY(run_pass());
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2, 3, 4}));
    QCOMPARE(conn_->detection.miss_counts.value(3), 1);
    QVERIFY(run_pass());
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2, 4}));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(status_, QStringLiteral("Stands: 3"));
    QCOMPARE(link_.controller->detected_stand_ids(), (QList<int>{1, 2, 4}));
}

void TestStandConnection::a_new_stand_comes_with_the_second_full_scan_that_sees_it() {
    QVERIFY(connected_with({1, 2}));
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2}));
    link_.sim->set_present({1, 2, 3});
    // Each round of FULL_SCAN_EVERY passes contains one full scan. After the first round stand 3
    // has been seen once and stays hidden; the second round confirms it.
    for (int pass = 1; pass <= StandConnection::FULL_SCAN_EVERY; ++pass) {
        QVERIFY(run_pass());
    }
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2}));
    for (int pass = 1; pass <= StandConnection::FULL_SCAN_EVERY; ++pass) {
        QVERIFY(run_pass());
    }
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2, 3}));
    QCOMPARE(status_, QStringLiteral("Stands: 3"));
}

// Differs from losing a single stand: when all fall silent, the second miss keeps the ids on
// screen and marks them virtual, and only the count drops to 0.
void TestStandConnection::stands_silent_twice_stay_shown_as_virtual_with_a_real_count_of_zero() {
    QVERIFY(connected_with({1, 2, 3}));
    link_.sim->set_present({});
    QVERIFY(run_pass());
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2, 3}));
    QVERIFY(run_pass());
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2, 3}));
    QVERIFY(conn_->detection.virtual_shown);
    QCOMPARE(status_, QStringLiteral("Stands: 0"));
    // The first answer again makes them real.
    link_.sim->set_present({1, 2, 3});
    // One pass is enough here, whereas a stand that was not shown before needs two full scans.
    QVERIFY(run_pass());
    QCOMPARE(status_, QStringLiteral("Stands: 3"));
}

void TestStandConnection::no_adapter_shows_two_virtual_stands_and_keeps_retrying() {
    // Set up by hand instead of through link_.start(), so there is no simulator or adapter. The
    // temporary settings come first so that the controller is created with them in place.
    link_.settings = std::make_unique<qvtest::TempSettings>();
    link_.controller = std::make_unique<ZivaDirivavController>();
    link_.controller->set_port_enumerator([] { return SerialPortList(); });
    conn_ = make_connection();
    conn_->start();
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2}));
    QVERIFY(conn_->detection.virtual_shown);
    QCOMPARE(status_, QStringLiteral("Stands: 0"));
    QCOMPARE(link_.count_logged(QStringLiteral("ZivaDirivav connect_failed (auto)")), 1);
    conn_->autodetect_stands_tick();
    // Waits for the second failure before the next tick, so that each tick accounts for exactly
    // one attempt.
    QTRY_COMPARE(link_.count_logged(QStringLiteral("ZivaDirivav connect_failed (auto)")), 2);
    conn_->autodetect_stands_tick();
    QTRY_COMPARE(link_.count_logged(QStringLiteral("ZivaDirivav connect_failed (auto)")), 3);
}

void TestStandConnection::status_click_disconnects_and_the_next_tick_reconnects() {
    QVERIFY(connected_with({1, 2}));
    conn_->on_status_clicked();
    QVERIFY(!conn_->connected());
    QCOMPARE(link_.count_logged(QStringLiteral("ZivaDirivav disconnected (status click)")), 1);
    QCOMPARE(status_, QStringLiteral("Stands: 0"));
    // A click disconnects only for the moment: the periodic tick opens the port again without
    // another click.
    conn_->autodetect_stands_tick();
    QTRY_VERIFY(conn_->connected());
    QTRY_VERIFY_WITH_TIMEOUT(!conn_->handshake_in_progress(), 15000);
    QCOMPARE(status_, QStringLiteral("Stands: 2"));
}

void TestStandConnection::activation_rehandshakes_only_when_the_bus_went_quiet() {
    clock_.start();
    clock_ahead_s_ = 0.0;
    // Installed before connecting, so the times recorded during the handshake and those compared
    // later come from the same clock. It keeps running with real time, so waits measured on it
    // still end.
    set_monotonic_clock([this] { return 100.0 + clock_.nsecsElapsed() / 1.0e9 + clock_ahead_s_; });
    QVERIFY(connected_with({1, 2}));
    QVERIFY(!conn_->rehandshake_due());
    conn_->handle_app_active();
    QVERIFY(!conn_->handshake_in_progress());
    // Nothing heard for 2.5 s: the stands may have slept; wake the bus.
    clock_ahead_s_ = 3.0;
    QVERIFY(conn_->rehandshake_due());
    conn_->handle_app_active();
    QVERIFY(conn_->handshake_in_progress());
    QTRY_COMPARE(link_.count_logged(QStringLiteral("ZivaDirivav handshake attempt 1 (wake)")), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!conn_->handshake_in_progress(), 15000);
    QCOMPARE(status_, QStringLiteral("Stands: 2"));
}

void TestStandConnection::an_unplugged_adapter_counts_no_stands_and_reconnects_when_back() {
    QVERIFY(connected_with({1, 2}));
    // Read before the pty is stopped, as the status text and the signal must both name this path.
    const QString adapter = link_.pty->program_end();
    QSignalSpy lost(conn_.get(), &StandConnection::adapter_lost);
    link_.pty->stop();
    QTRY_VERIFY(!conn_->connected());
    // Not the grey "no stand answered": the adapter itself is named as gone,
    // in the colour of a fault, at once and on every later refresh.
    QTRY_COMPARE(status_, QStringLiteral("Stands: adapter gone (%1)").arg(adapter));
    QCOMPARE(status_color_, QStringLiteral("#c62828"));
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lost.first().first().toString(), adapter);
    // A refresh recomputes the text, and must not fall back to the plain count while the adapter
    // is away.
    conn_->update_prez_status_ui();
    QCOMPARE(status_, QStringLiteral("Stands: adapter gone (%1)").arg(adapter));
    // The stands stay shown (as virtual ones) while the bus is away.
    QCOMPARE(conn_->get_ui_stand_ids(), (QList<int>{1, 2}));
    QVERIFY(link_.replug().isEmpty());
    // Set before the tick, so that the handshake it starts finds both stands.
    link_.sim->set_present({1, 2});
    conn_->autodetect_stands_tick();
    QTRY_VERIFY(conn_->connected());
    QTRY_VERIFY_WITH_TIMEOUT(!conn_->handshake_in_progress(), 15000);
    QCOMPARE(status_, QStringLiteral("Stands: 2"));
    // The colour is checked as well, to show that the fault state ends with the reconnect and not
    // just its text.
    QCOMPARE(status_color_, QStringLiteral("#2e7d32"));
}

// No widgets are created here, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestStandConnection)
#include "test_stand_connection.moc"
