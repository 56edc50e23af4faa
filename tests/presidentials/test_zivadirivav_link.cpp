/*
 * Checks the normal working of ZivaDirivavController over a pseudo-terminal: opening the port,
 * finding stands by probing, and sending moves singly, throttled or as a group. A test sets up
 * which simulated stands answer and when, calls the controller directly or through the linkrun
 * helpers that wait for a run to end, then compares the exact lines the simulator received.
 * Heights go out as 1600 steps per inch. The bus keeps order, so several tests prove that nothing
 * was sent by writing a marker line and finding it right behind the expected ones. Timing bounds
 * are loose because receive times depend on when the simulator gets to read.
 */
#include "app/clock.h"
#include "app/settings.h"
#include "link_fixture.h"

#include <optional>

#include <QSignalSpy>
#include <QtTest>

using namespace qv;
using qvtest::StandSimulator;

namespace {

// Index of the first recorded line equal to text at or after `from`, or -1.
int find_line(const StandSimulator& sim, const QString& text, int from = 0) {
    const auto& lines = sim.lines();
    for (int i = from; i < lines.size(); ++i) {
        if (lines.at(i).text == text) {
            return i;
        }
    }
    return -1;
}

} // namespace

class TestZivaDirivavLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void connects_at_9600_8n1_and_remembers_the_adapter();
    void environment_variable_names_the_port();
    void disconnect_clears_detection_and_stops_writing();

    void blocking_probe_sees_present_and_absent_stands();
    void reply_after_the_deadline_is_credited_to_nobody();
    void reply_split_over_two_reads_is_one_line();
    void detected_count_forgets_silent_stands();
    void detection_pass_confirms_each_stand_twice();
    void stand_seen_on_one_pass_only_is_not_accepted();
    void new_stand_is_accepted_on_its_second_stable_sighting();
    void handshake_wakes_the_bus_then_detects();
    void second_run_is_refused_while_one_runs();
    void disconnect_mid_handshake_ends_the_run();

    void throttled_moves_keep_only_the_newest_height();
    void throttle_is_per_address();
    void cancelled_moves_are_never_sent();
    void group_move_loads_in_ascending_order_then_runs();
    void group_move_skips_ids_without_an_address();
    void immediate_and_raw_commands();
    void sequence_keeps_a_slot_for_blank_lines();

private:
    LinkFixture f;
};

void TestZivaDirivavLink::cleanup() {
    // The substituted clock refers to a local variable of the test that set it. It is replaced
    // first, so nothing reads that variable while the link shuts down.
    set_monotonic_clock({});
    f.stop();
}

void TestZivaDirivavLink::connects_at_9600_8n1_and_remembers_the_adapter() {
    START_LINK(f);
    QSerialPort* port = f.controller->serial_port();
    QVERIFY(f.controller->is_connected());
    QCOMPARE(port->baudRate(), 9600);
    QCOMPARE(port->dataBits(), QSerialPort::Data8);
    QCOMPARE(port->parity(), QSerialPort::NoParity);
    QCOMPARE(port->stopBits(), QSerialPort::OneStop);
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
    QVERIFY(f.controller->last_connect_error().isEmpty());
    // The pseudo-terminal serves as both port name and location here, hence the same path twice in
    // the log line below.
    QCOMPARE(f.controller->last_port_info()->port_name, f.pty->program_end());
    QVERIFY(f.logged.contains("ZivaDirivav connected port=" + f.pty->program_end() +
                              " loc=" + f.pty->program_end()));
    auto s = app_settings();
    // The serial number and port name are stored in the settings, not just held by the controller,
    // so they are there for a later start.
    QCOMPARE(s->value(LAST_SERIAL_KEY).toString(), QStringLiteral("SIM0001"));
    QCOMPARE(s->value(LAST_PORT_NAME_KEY).toString(), f.pty->program_end());
    // Already open: true at once, nothing reopened.
    const int connected_lines = f.count_logged("ZivaDirivav connected");
    QVERIFY(f.controller->auto_connect());
    QCOMPARE(f.count_logged("ZivaDirivav connected"), connected_lines);
}

void TestZivaDirivavLink::environment_variable_names_the_port() {
    // START_LINK would leave the port open, and auto_connect() returns at once on an open port
    // without looking at the variable. Here the link is started unconnected.
    const QString error = f.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    f.controller->set_port_enumerator(SerialPortEnumerator()); // the system's own enumeration
    qputenv(SERIAL_PORT_ENV, f.pty->program_end().toUtf8());
    const bool connected = f.controller->auto_connect();
    // Unset before the first check, because a failing QVERIFY returns at once and would leave the
    // variable set for the tests that follow.
    qunsetenv(SERIAL_PORT_ENV);
    QVERIFY(connected);
    QCOMPARE(f.controller->serial_port()->portName(), f.pty->program_end());
    f.sim->set_present({1});
    QVERIFY(linkrun::confirmed_once(*f.controller, "1"));
}

void TestZivaDirivavLink::disconnect_clears_detection_and_stops_writing() {
    START_LINK(f);
    QSignalSpy disconnected(f.controller.get(), &ZivaDirivavController::disconnected);
    // The probe fills the detection state, so the checks after the disconnect have something to
    // see cleared.
    linkrun::probe(*f.controller, "1");
    QVERIFY(f.controller->detected_addrs().contains("1"));
    f.controller->disconnect();
    QVERIFY(!f.controller->is_connected());
    QCOMPARE(disconnected.count(), 1);
    QVERIFY(f.controller->detected_addrs().isEmpty());
    QVERIFY(f.controller->addr_last_seen().isEmpty());
    QVERIFY(!f.controller->pending_probe_addr());
    QVERIFY(f.logged.contains("ZivaDirivav disconnecting " + f.pty->program_end()));
    QVERIFY(f.logged.contains("ZivaDirivav disconnected"));
    // The answered probe proves its line has arrived, so this count is final and can serve as the
    // baseline for the marker below.
    const int lines = f.sim->lines().size();
    // Commands on a closed port are dropped without being kept: none of these four shows up after
    // the reconnect further down.
    f.controller->send_dt("1", "&");
    f.controller->move_stand_inches("1", 3);
    f.controller->move_group_inches(QMap<int, int>{{1, 2}});
    f.controller->write_immediate("/1T");
    QVERIFY(!linkrun::handshake(*f.controller));
    QVERIFY(linkrun::detect_once(*f.controller, 4).isEmpty());
    // A second disconnect has nothing to close.
    f.controller->disconnect();
    QCOMPARE(disconnected.count(), 1);
    QVERIFY(f.controller->auto_connect());
    // Lines go out in order: a marker sent now arrives right after the last
    // line written before the disconnect.
    f.controller->terminate("9");
    // One line more than before the disconnect, namely the marker itself. A command held back
    // until the reconnect would raise the count further.
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->lines().size(), lines + 1, 5000);
    QCOMPARE(f.sim->texts().last(), QStringLiteral("/9T"));
}

void TestZivaDirivavLink::blocking_probe_sees_present_and_absent_stands() {
    START_LINK(f);
    f.sim->set_present({1});
    ZivaDirivavController& c = *f.controller;
    const double before = monotonic();
    linkrun::probe(c, "1");
    QVERIFY(c.detected_addrs().contains("1"));
    // Sightings are stamped with the same clock that monotonic() reads, so the two values can be
    // compared directly.
    QVERIFY(c.addr_last_seen().value("1") >= before);
    QVERIFY(!c.pending_probe_addr());
    QCOMPARE(c.last_rx_line(), QStringLiteral("/0@1 ready"));
    QVERIFY(c.last_rx_monotonic() >= before);
    linkrun::probe(c, "2", 100);
    QVERIFY(!c.detected_addrs().contains("2"));
    // A probe that times out is closed too; left open, it would claim the next reply for stand 2.
    QVERIFY(!c.pending_probe_addr());
    QCOMPARE(f.sim->texts(), (QStringList{"/1&", "/2&"}));
    QVERIFY(f.logged.contains("ZivaDirivav TX: /1&"));
    QVERIFY(f.logged.contains("ZivaDirivav RX: /0@1 ready"));
}

void TestZivaDirivavLink::reply_after_the_deadline_is_credited_to_nobody() {
    START_LINK(f);
    f.sim->set_present({1});
    // 450 ms outlasts the wait for an answer, so the reply arrives when no probe is open.
    f.sim->set_reply_delay_ms(450);
    ZivaDirivavController& c = *f.controller;
    QSignalSpy received(&c, &ZivaDirivavController::line_received);
    QVERIFY(!linkrun::confirmed_once(c, "1"));
    QVERIFY(c.detected_addrs().isEmpty());
    // The late line is still received and recorded as the last one. It names no sender the
    // controller relies on, so without an open probe it marks no stand as present.
    QVERIFY(received.wait(5000));
    QCOMPARE(c.last_rx_line(), QStringLiteral("/0@1 ready"));
    QVERIFY(c.last_rx_monotonic() > 0);
    QVERIFY(c.detected_addrs().isEmpty());
    QVERIFY(c.addr_last_seen().isEmpty());
}

void TestZivaDirivavLink::reply_split_over_two_reads_is_one_line() {
    START_LINK(f);
    f.sim->set_present({});
    ZivaDirivavController& c = *f.controller;
    QSignalSpy received(&c, &ZivaDirivavController::line_received);
    // The long deadline keeps the probe for address 3 open while the test feeds the reply in by
    // hand.
    c.probe_addr("3", 10.0);
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->texts(), QStringList{"/3&"}, 5000);
    f.sim->send_raw("/0@3 rea");
    // The first half has to be read before the second is sent; otherwise both could arrive in a
    // single read and the case would not be tested.
    QTRY_VERIFY_WITH_TIMEOUT(!c.rx_buffer().isEmpty(), 5000);
    QCOMPARE(received.count(), 0);
    QVERIFY(c.detected_addrs().isEmpty());
    f.sim->send_raw("dy\r\n");
    // Both halves give one signal with the trailing carriage return removed, and only this
    // complete line counts as stand 3's answer.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 5000);
    QCOMPARE(received.first().first().toString(), QStringLiteral("/0@3 ready"));
    // The next line is a line of its own: nothing of the first is left over.
    f.sim->send_raw("/0@4 next\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 5000);
    QCOMPARE(received.at(1).first().toString(), QStringLiteral("/0@4 next"));
    QCOMPARE(f.count_logged("ZivaDirivav RX: "), 2);
    QVERIFY(c.detected_addrs().contains("3"));
    QVERIFY(c.rx_buffer().isEmpty());
}

void TestZivaDirivavLink::detected_count_forgets_silent_stands() {
    START_LINK(f);
    f.sim->set_present({1, 2});
    ZivaDirivavController& c = *f.controller;
    linkrun::probe(c, "1");
    // Sets the two sightings clearly apart, so a time window can be chosen that falls between
    // them.
    QTest::qWait(120);
    linkrun::probe(c, "2");
    QCOMPARE(c.get_detected_count(5.0), 2);
    // Stand 1 answered at least 100 ms before stand 2.
    const double age_1 = monotonic() - c.addr_last_seen().value("1");
    const double age_2 = monotonic() - c.addr_last_seen().value("2");
    // The midpoint of the two ages fits any machine speed: with ages of 0.13 s and 0.01 s the
    // window is 0.07 s, which keeps stand 2 and drops stand 1.
    QCOMPARE(c.get_detected_count((age_1 + age_2) / 2.0), 1);
    QVERIFY(c.detected_addrs().contains("2"));
    // Counting also prunes: a stand older than the window is removed from the records, so a wider
    // window afterwards would not bring it back.
    QVERIFY(!c.addr_last_seen().contains("1"));
}

void TestZivaDirivavLink::detection_pass_confirms_each_stand_twice() {
    START_LINK(f);
    f.sim->set_present({1, 3});
    QCOMPARE(linkrun::detect_once(*f.controller, 4), (QList<int>{1, 3}));
    // An address that answers is probed again at once to confirm it, while a silent one costs a
    // single probe: 1 and 3 appear twice, 2 and 4 once.
    QCOMPARE(f.sim->texts(), (QStringList{"/1&", "/1&", "/2&", "/3&", "/3&", "/4&"}));
    // A stand that answers only the first of its two probes is not a responder.
    f.sim->set_probe_policy([](int id, int nth) { return id != 3 || nth % 2 == 1; });
    QCOMPARE(linkrun::detect_once(*f.controller, 3), (QList<int>{1}));
    // At least one id is probed.
    QCOMPARE(linkrun::detect_once(*f.controller, 0), QList<int>{1});
}

void TestZivaDirivavLink::stand_seen_on_one_pass_only_is_not_accepted() {
    START_LINK(f);
    f.sim->set_present({1, 2});
    // Stand 2 answers the two probes of the first pass and then falls silent.
    f.sim->set_probe_policy([](int id, int nth) { return id != 2 || nth <= 2; });
    // The first two passes disagree, [1, 2] against [1], so a third is made. It sees [1] again,
    // and that is the result.
    QCOMPARE(linkrun::detect_stable(*f.controller, 2), (QList<int>{1}));
    QVERIFY(f.logged.contains("Stand detect unstable: r1=[1, 2] r2=[1] r3=[1] -> chosen=[1]"));
    // Stand 2 did answer in the first pass; the run's final choice also takes it out of the
    // detected addresses.
    QCOMPARE(f.controller->detected_addrs(), (QSet<QString>{"1"}));
    QCOMPARE(f.controller->detected_stand_ids(), (QList<int>{1}));
    QCOMPARE(f.controller->accepted_stand_ids(), (QList<int>{1}));
}

void TestZivaDirivavLink::new_stand_is_accepted_on_its_second_stable_sighting() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    f.sim->set_present({1});
    // With nothing accepted so far, the first stable result is taken over at once. Only a later
    // increase has to wait.
    QCOMPARE(linkrun::detect_stable(c, 2), (QList<int>{1}));
    f.sim->set_present({1, 2});
    // Stand 2 answers every probe here, yet the old set is returned: the run merely notes the
    // larger set as awaiting confirmation.
    QCOMPARE(linkrun::detect_stable(c, 2), (QList<int>{1}));
    QVERIFY(f.logged.contains("Deferring increase old=[1] new=[1, 2] (awaiting confirmation)"));
    QCOMPARE(c.detected_addrs(), (QSet<QString>{"1"}));
    // The second run in a row with the same larger set confirms it.
    QCOMPARE(linkrun::detect_stable(c, 2), (QList<int>{1, 2}));
    QCOMPARE(c.detected_addrs(), (QSet<QString>{"1", "2"}));
    f.sim->set_present({1});
    // A smaller set needs no second sighting: stand 2 is dropped by the first run that misses it.
    QCOMPARE(linkrun::detect_stable(c, 2), (QList<int>{1}));
    // The accepted set outlives a reconnect.
    c.disconnect();
    QVERIFY(c.auto_connect());
    QCOMPARE(c.accepted_stand_ids(), (QList<int>{1}));
}

void TestZivaDirivavLink::second_run_is_refused_while_one_runs() {
    START_LINK(f);
    f.sim->set_present({1});
    // One address keeps the handshake short; it still lasts long enough to overlap the calls
    // below, which are made before the event loop runs again.
    f.controller->set_probe_count_provider([] { return 1; });
    ZivaDirivavController& c = *f.controller;
    // Empty until the callback has run, which tells "not finished" apart from "finished and
    // failed".
    std::optional<bool> handshake;
    QVERIFY(c.handshake_bus([&](bool ok) { handshake = ok; }));
    QVERIFY(c.probe_running());
    bool detection_done = false;
    // Refusal is told by the return value alone. The callback of a refused run is not called, as
    // the check of detection_done after the handshake confirms.
    QVERIFY(!c.detect_stands_once(2, [&](QList<int>) { detection_done = true; }));
    QVERIFY(!c.probe_addr_confirmed_once("1"));
    QVERIFY(f.logged.contains("ZivaDirivav detection ignored: a probe is running"));
    QTRY_VERIFY_WITH_TIMEOUT(handshake.has_value(), 20000);
    QVERIFY(*handshake);
    QVERIFY(!detection_done);
    QVERIFY(!c.probe_running());
    // Once it ended, the next run starts.
    QCOMPARE(linkrun::detect_once(c, 1), QList<int>{1});
}

void TestZivaDirivavLink::disconnect_mid_handshake_ends_the_run() {
    START_LINK(f);
    f.sim->set_present({1, 2});
    std::optional<bool> result;
    QVERIFY(f.controller->handshake_bus([&](bool ok) { result = ok; }));
    // Once the first /_T has arrived the run is waiting out the 80 ms before the next line, so the
    // disconnect falls between two steps.
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->texts().size(), 1, 5000);
    f.controller->disconnect();
    // The run notices the closed port at its next step and reports failure.
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    QVERIFY(!*result);
    QVERIFY(!f.controller->probe_running());
    // Neither the second /_T nor /_ZR went out after the port was closed.
    QCOMPARE(f.sim->texts(), QStringList{"/_T"});
}

void TestZivaDirivavLink::handshake_wakes_the_bus_then_detects() {
    START_LINK(f);
    f.sim->set_present({1, 2});
    // A starting height other than 0 makes the effect of /_ZR visible: the position has to read 0
    // afterwards.
    f.sim->set_position_steps(1, 8000);
    f.controller->set_probe_count_provider([] { return 2; });
    // Taken from the simulator's clock, the one that also stamps the received lines, so the
    // difference to the first line is meaningful.
    const double start = f.sim->now_ms();
    QVERIFY(linkrun::handshake(*f.controller));
    const int t1 = find_line(*f.sim, "/_T");
    // Searching from t1 + 1 finds the second /_T and not the first again. If the first were
    // missing, -1 + 1 = 0 keeps the index valid and the check below fails.
    const int t2 = find_line(*f.sim, "/_T", t1 + 1);
    const int zr = find_line(*f.sim, "/_ZR");
    QVERIFY(t1 == 0 && t2 == 1 && zr == 2);
    const auto& lines = f.sim->lines();
    QCOMPARE(lines.at(3).text, QStringLiteral("/1&"));
    // Modem-line pulse (2 x 50 ms), then 80, 80 and 250 ms between the steps.
    QVERIFY2(lines.at(t1).t_ms - start >= 95,
             qPrintable(QString::number(lines.at(t1).t_ms - start)));
    const double gap_t = lines.at(t2).t_ms - lines.at(t1).t_ms;
    const double gap_zr = lines.at(zr).t_ms - lines.at(t2).t_ms;
    const double gap_probe = lines.at(3).t_ms - lines.at(zr).t_ms;
    // Receive times come from the simulator's reads: a late read of one line
    // shortens the gap before the next, so the lower bounds leave room for
    // a loaded machine while still telling waits from a burst.
    QVERIFY2(gap_t >= 45 && gap_t < 1000, qPrintable(QString::number(gap_t)));
    QVERIFY2(gap_zr >= 45 && gap_zr < 1000, qPrintable(QString::number(gap_zr)));
    QVERIFY2(gap_probe >= 210 && gap_probe < 1500, qPrintable(QString::number(gap_probe)));
    const double span = lines.at(3).t_ms - lines.at(t1).t_ms;
    // The waits add up to 80 + 80 + 250 = 410 ms. A late read in the middle cannot shorten the
    // whole span, so only 40 ms of slack is given.
    QVERIFY2(span >= 370, qPrintable(QString::number(span)));
    QCOMPARE(f.sim->initialisations(), 1);
    QCOMPARE(f.sim->position_steps(1), 0);
    // Both /_T lines address the whole bus, so stand 1 counts two stops without being named.
    QCOMPARE(f.sim->stops_of(1), 2);
    QCOMPARE(f.controller->detected_addrs(), (QSet<QString>{"1", "2"}));
    QVERIFY(f.logged.contains("ZivaDirivav handshake sending /_ZR"));
    QVERIFY(f.logged.contains("ZivaDirivav handshake probe detected=2"));
    // Probed addresses follow the provider: nothing beyond stand 2.
    QCOMPARE(find_line(*f.sim, "/3&"), -1);
    // A pseudo-terminal cannot pulse RTS/DTR; that is no port fault.
    QVERIFY(f.controller->last_connect_error().isEmpty());
    QVERIFY(f.controller->is_connected());
}

void TestZivaDirivavLink::throttled_moves_keep_only_the_newest_height() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    // The throttle reads the program's clock: the second move comes 100 ms
    // after the first however slowly this machine runs.
    double now = 1000.0;
    set_monotonic_clock([&now] { return now; });
    // Without an earlier send to this address the throttle has nothing to wait for, so 5 x 1600 =
    // 8000 steps go out at once as a load and a run line.
    c.move_stand_inches("1", 5);
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->texts(), (QStringList{"/1A8000", "/1R"}), 5000);
    QVERIFY(f.logged.contains("ZivaDirivav MOVE now addr=1 steps=8000"));
    now += 0.1;
    c.move_stand_inches("1", 10);
    QVERIFY(c.has_pending_move("1"));
    // The interval is 250 ms and 100 ms of it have passed on the substituted clock, which leaves
    // 150 ms.
    QCOMPARE(f.count_logged("ZivaDirivav MOVE queued addr=1 steps=16000 remaining_ms=150"), 1);
    // Replaces the queued height without restarting the wait: 16000 steps are discarded and 12 x
    // 1600 = 19200 will be sent.
    c.move_stand_inches("1", 12);
    QVERIFY(f.logged.contains(
        "ZivaDirivav MOVE already-queued addr=1 (updated pending steps to 19200)"));
    QCOMPARE(c.pending_steps().value("1"), 19200);
    // The substituted clock stands still from here on, yet the queued move goes out: the flush
    // depends on its timer and does not ask the clock again.
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->lines().size(), 4, 5000);
    QVERIFY(f.logged.contains("ZivaDirivav MOVE flush addr=1 steps=19200"));
    // Nothing is left to send: the flush was the last word.
    QVERIFY(!c.has_pending_move("1"));
    QCOMPARE(f.sim->texts(), (QStringList{"/1A8000", "/1R", "/1A19200", "/1R"}));
    // The flush waited out the rest of the interval (150 ms) on its timer.
    const double spacing = f.sim->lines().at(2).t_ms - f.sim->lines().at(0).t_ms;
    // Measured on the simulator's clock, in real time. The lower bound sits 40 ms under the
    // nominal 150 ms, as a late read of the first line shortens the spacing.
    QVERIFY2(spacing >= 110 && spacing < 700, qPrintable(QString::number(spacing)));
    QCOMPARE(f.sim->position_steps(1), 19200);
    QVERIFY(!c.has_pending_move("1"));
    QVERIFY(c.pending_steps().isEmpty());
}

void TestZivaDirivavLink::throttle_is_per_address() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    c.move_stand_inches("1", 1);
    c.move_stand_inches("2", 2);
    // Stand 2's move comes right after stand 1's, well inside the 250 ms, and is still not queued.
    QVERIFY(!c.has_pending_move("2"));
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->texts(), (QStringList{"/1A1600", "/1R", "/2A3200", "/2R"}),
                              5000);
    QVERIFY(c.last_throttled_send_ms() > 0);
}

void TestZivaDirivavLink::cancelled_moves_are_never_sent() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    c.move_stand_inches("1", 1);
    c.move_stand_inches("2", 1);
    // The first move of each stand went out at once; these two follow within the interval and are
    // therefore queued.
    c.move_stand_inches("1", 20);
    c.move_stand_inches("2", 20);
    QVERIFY(c.has_pending_move("1") && c.has_pending_move("2"));
    c.cancel_pending_for_addr("1");
    QVERIFY(!c.has_pending_move("1"));
    // Cancelling for one address leaves the queue of the others alone.
    QVERIFY(c.has_pending_move("2"));
    c.cancel_pending_moves();
    QVERIFY(f.logged.contains("ZivaDirivav: cancel_pending_moves()"));
    QVERIFY(!c.has_pending_move("2"));
    // A disconnect drops what is queued as well.
    c.move_stand_inches("3", 1);
    c.move_stand_inches("3", 9);
    QVERIFY(c.has_pending_move("3"));
    c.disconnect();
    QVERIFY(!c.has_pending_move("3"));
    QVERIFY(c.auto_connect());
    // Lines go out in order: a marker arrives right behind the last line sent.
    c.terminate("9");
    QTRY_VERIFY_WITH_TIMEOUT(f.sim->texts().contains(QStringLiteral("/9T")), 5000);
    // Only the first height of each stand appears. The cancelled ones would show as 20 x 1600 =
    // 32000 or 9 x 1600 = 14400 steps.
    QCOMPARE(f.sim->texts(),
             (QStringList{"/1A1600", "/1R", "/2A1600", "/2R", "/3A1600", "/3R", "/9T"}));
}

void TestZivaDirivavLink::group_move_loads_in_ascending_order_then_runs() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    c.move_group_inches(QMap<int, int>{{2, 10}, {1, 5}});
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->lines().size(), 3, 5000);
    // A load without a trailing R only stores the target. The closing /_R then starts the loaded
    // stands together.
    QCOMPARE(f.sim->texts(), (QStringList{"/1A8000", "/2A16000", "/_R"}));
    // The lines go out 40 ms apart. Receive times can only compress a gap
    // (a late read of one line), so the span over both gaps must keep at
    // least one whole wait, and no gap may stretch far beyond it.
    const auto& lines = f.sim->lines();
    for (int i = 1; i < 3; ++i) {
        const double gap = lines.at(i).t_ms - lines.at(i - 1).t_ms;
        QVERIFY2(gap >= 0 && gap < 500, qPrintable(QString::number(gap)));
    }
    const double span = lines.at(2).t_ms - lines.at(0).t_ms;
    // Nominally 2 x 40 = 80 ms; the bound of 40 ms still fails if the lines go out in one burst.
    QVERIFY2(span >= 40, qPrintable(QString::number(span)));
    QCOMPARE(f.sim->position_steps(1), 8000);
    QCOMPARE(f.sim->position_steps(2), 16000);
    QVERIFY(f.logged.contains("ZivaDirivav GROUP load addr=1 steps=8000"));
    QVERIFY(f.logged.contains("ZivaDirivav GROUP MOVE about to execute; loaded_addrs=['1', '2']"));
    QVERIFY(f.logged.contains("ZivaDirivav GROUP execute /_R"));
    // The throttle is bypassed and untouched.
    QVERIFY(c.last_send_ms().isEmpty());
}

void TestZivaDirivavLink::group_move_skips_ids_without_an_address() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    c.move_group_inches(
        QVariantMap{{"x", 3}, {"0", 5}, {"40", 5}, {"01", 2}, {"1", "tall"}, {"10", 24.7}});
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->lines().size(), 3, 5000);
    // With no usable entry not even the execute line is sent, which the marker directly behind the
    // first group confirms.
    c.move_group_inches(QVariantMap{{"0", 5}});
    c.move_group_inches(QVariantMap{});
    // A marker after them arrives right behind the first group's lines.
    c.terminate("9");
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->lines().size(), 4, 5000);
    QCOMPARE(f.sim->texts(), (QStringList{"/1A3200", "/AA38400", "/_R", "/9T"}));
}

void TestZivaDirivavLink::immediate_and_raw_commands() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    // Load and run share one line here, with the R appended, unlike the two lines of a throttled
    // move.
    c.move_single_inches_immediate(10, 24);
    // An id that is no number falls back to address 1 here, whereas a group move skips such an
    // entry.
    c.move_single_inches_immediate(QStringLiteral("x"), 1);
    c.terminate("2");
    // Surrounding blanks are trimmed and the missing slash is added, giving /1ZR; the blank
    // command after it sends nothing.
    c.write_immediate("  1ZR ");
    c.write_immediate("   ");
    c.send_dt("3", "A100");
    c.terminate("9");
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->lines().size(), 6, 5000);
    QCOMPARE(f.sim->texts(),
             (QStringList{"/AA38400R", "/1A1600R", "/2T", "/1ZR", "/3A100", "/9T"}));
    QVERIFY(f.logged.contains("ZivaDirivav TERM addr=2"));
    QCOMPARE(f.sim->stops_of(2), 1);
    // None of these commands records a send time, so they neither wait for the throttle nor delay
    // a later throttled move.
    QVERIFY(c.last_send_ms().isEmpty());
}

void TestZivaDirivavLink::sequence_keeps_a_slot_for_blank_lines() {
    START_LINK(f);
    // The blank entry sends nothing but still takes its turn, so 2T leaves two intervals after
    // /1T: 2 x 60 = 120 ms.
    f.controller->send_dt_sequence({"/1T", "  ", "2T"}, 60);
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->lines().size(), 2, 5000);
    QCOMPARE(f.sim->texts(), (QStringList{"/1T", "/2T"}));
    const double gap = f.sim->lines().at(1).t_ms - f.sim->lines().at(0).t_ms;
    // The lower bound lies between one interval (60 ms) and two (120 ms), so it fails if the blank
    // entry is skipped without its wait.
    QVERIFY2(gap >= 85 && gap < 800, qPrintable(QString::number(gap)));
}

QTEST_MAIN(TestZivaDirivavLink)
#include "test_zivadirivav_link.moc"
