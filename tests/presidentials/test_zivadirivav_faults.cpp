/*
 * Puts ZivaDirivavController through lost ports, garbled or endless input, a silent bus and floods
 * of replies, with a stand simulator at the other end of a pseudo-terminal. Each test opens a link
 * with START_LINK, provokes the fault through f.sim or f.pty, and judges the outcome by the
 * controller's state and signals, the lines the simulator recorded and the messages in f.logged.
 * Bytes travel in both directions only while the event loop runs, so results are awaited with the
 * QTRY macros instead of being read straight after a call. The fixture is shared by the tests, so
 * it has to be stopped after each one.
 */
#include "app/clock.h"
#include "link_fixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest>

using namespace qv;

namespace {

// A widget that repaints every 20 ms and remembers the longest pause between
// two paints: a wait that blocked the event loop shows up as a long pause.
class PaintProbe : public QWidget {
public:
    PaintProbe() {
        resize(40, 40);
        // update() only queues a repaint, which the event loop delivers later. Painting therefore
        // stalls whenever the loop does, which is what makes the pause measurable.
        connect(&tick_, &QTimer::timeout, this, [this] { update(); });
        tick_.start(20);
        // restart() in paintEvent() and reset() needs a timer that is already running; its result
        // is undefined on one that was never started.
        clock_.start();
    }
    int paints = 0;
    qint64 longest_pause_ms = 0;
    // Restarts the clock along with the counters, so the time before the reset is not charged to
    // the next paint as a pause.
    void reset() {
        paints = 0;
        longest_pause_ms = 0;
        clock_.restart();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        // restart() returns the milliseconds since the previous paint and begins the next interval
        // in one step, so no time is lost between two measurements.
        longest_pause_ms = std::max(longest_pause_ms, clock_.restart());
    }

private:
    QTimer tick_;
    QElapsedTimer clock_;
};

} // namespace

class TestZivaDirivavFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void adapter_unplugged_mid_move_closes_the_port();
    void idle_adapter_unplugged_is_noticed();
    void port_lost_during_handshake_leaves_the_hysteresis_alone();
    void group_move_never_continues_on_a_reopened_port();
    void bytes_that_are_not_utf8();
    void endless_line_without_a_line_feed_is_discarded();
    void silent_bus_fails_the_handshake_while_painting_goes_on();
    void flood_of_reply_lines();
    void flood_is_logged_as_counts();

private:
    LinkFixture f;
};

// Runs after a failed test too, so a broken link is not carried into the next START_LINK.
void TestZivaDirivavFaults::cleanup() {
    f.stop();
}

void TestZivaDirivavFaults::adapter_unplugged_mid_move_closes_the_port() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    QSignalSpy disconnected(&c, &ZivaDirivavController::disconnected);
    // Four stands make five lines, four loads and the execute, spaced 40 ms apart. Pulling the
    // adapter once the first has arrived leaves a remainder to be dropped.
    c.move_group_inches(QMap<int, int>{{1, 4}, {2, 8}, {3, 12}, {4, 16}});
    QTRY_VERIFY_WITH_TIMEOUT(!f.sim->lines().isEmpty(), 5000);
    f.pty->stop(); // the adapter is pulled out
    QTRY_VERIFY_WITH_TIMEOUT(!c.is_connected(), 5000);
    QCOMPARE(disconnected.count(), 1);
    QVERIFY(!c.last_connect_error().isEmpty());
    QVERIFY(f.count_logged("ZivaDirivav port error: ") >= 1);
    QVERIFY(f.logged.contains("ZivaDirivav disconnected"));
    // Neither a spin of errors nor further writes once closed: the port is
    // closed, so it reports nothing more, and the group's rest is dropped.
    QVERIFY(!c.serial_port()->isOpen());
    QTRY_COMPARE_WITH_TIMEOUT(f.count_logged("ZivaDirivav sequence dropped"), 1, 5000);
    QVERIFY(!linkrun::handshake(c));
    // Plugged in again: the next auto_connect works and the bus answers.
    const QString error = f.replug();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    f.sim->set_present({2});
    QVERIFY(c.auto_connect());
    QVERIFY(c.last_connect_error().isEmpty());
    QVERIFY(linkrun::confirmed_once(c, "2"));
}

void TestZivaDirivavFaults::idle_adapter_unplugged_is_noticed() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    QSignalSpy disconnected(&c, &ZivaDirivavController::disconnected);
    // Nothing is written: only the hang-up on the receiving side tells.
    f.pty->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!c.is_connected(), 5000);
    QCOMPARE(disconnected.count(), 1);
    QVERIFY(!c.last_connect_error().isEmpty());
    // A lost port may be reported more than once while it closes, but the reports must end there
    // and not repeat on every pass of the event loop.
    QVERIFY(f.count_logged("ZivaDirivav port error: ") <= 3);
}

void TestZivaDirivavFaults::port_lost_during_handshake_leaves_the_hysteresis_alone() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    c.set_accepted_stand_ids({1, 2});
    f.sim->set_present({});
    // The wake-up takes about 510 ms (100 ms pulse, then 80, 80 and 250 ms), so at 700 ms the
    // first probing pass is under way. Losing the port earlier would only test the wake-up.
    QTimer::singleShot(700, [this] { f.pty->stop(); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!linkrun::handshake(c));
    QVERIFY(!c.is_connected());
    // A full handshake on a silent bus takes about 2750 ms, so finishing below 2500 ms shows that
    // the run broke off instead of probing a closed port to the end.
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    // Nobody answered, yet the accepted stands stay: an aborted run is no evidence that they are
    // gone.
    QCOMPARE(c.accepted_stand_ids(), (QList<int>{1, 2}));
    QVERIFY(c.detected_addrs().isEmpty());
}

void TestZivaDirivavFaults::group_move_never_continues_on_a_reopened_port() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    // The first load goes out at once. The two other loads and the execute make the 3 unsent lines
    // expected in the log below.
    c.move_group_inches(QMap<int, int>{{1, 4}, {2, 8}, {3, 12}});
    c.disconnect();
    QVERIFY(c.auto_connect());
    // The group's next step finds its connection gone and drops the rest.
    QTRY_COMPARE_WITH_TIMEOUT(
        f.count_logged("ZivaDirivav sequence dropped 3 unsent line(s): port closed"), 1, 5000);
    c.terminate("9");
    // Stand 1's load is 4 inches x 1600 steps = 6400. The marker directly behind it proves that no
    // older line slipped through after the reopening.
    QTRY_COMPARE_WITH_TIMEOUT(f.sim->texts(), (QStringList{"/1A6400", "/9T"}), 5000);
}

void TestZivaDirivavFaults::bytes_that_are_not_utf8() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    QSignalSpy received(&c, &ZivaDirivavController::line_received);
    f.sim->set_present({});
    // The simulator has no stands and stays silent, so the probe is still open with its long
    // deadline when the raw bytes arrive.
    c.probe_addr("1", 10.0);
    // 0xff and 0xfe can never occur in UTF-8, and 0xc3 needs a continuation byte that "(" is not.
    // Each of the three becomes one U+FFFD while the readable text around them survives.
    const QByteArray bad = QByteArray("\xff\xfe") + "/0@1" + QByteArray("\xc3") + "( ok\r\n";
    f.sim->send_raw(bad);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 5000);
    QCOMPARE(c.last_rx_line(), QStringLiteral("\uFFFD\uFFFD/0@1\uFFFD( ok"));
    // Still proof of presence: any reply line counts.
    QVERIFY(c.detected_addrs().contains("1"));
    f.sim->set_present({2});
    QVERIFY(linkrun::confirmed_once(c, "2"));
}

void TestZivaDirivavFaults::endless_line_without_a_line_feed_is_discarded() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    QSignalSpy received(&c, &ZivaDirivavController::line_received);
    f.sim->send_raw("no line feed yet");
    QTRY_COMPARE_WITH_TIMEOUT(c.rx_buffer(), QByteArray("no line feed yet"), 5000);
    QCOMPARE(received.count(), 0);
    QVERIFY(c.last_rx_line().isEmpty());
    // Together with the 16 bytes already buffered this makes 6016 without a line feed, enough to
    // pass the controller's limit.
    f.sim->send_raw(QByteArray(6000, 'x'));
    QTRY_VERIFY_WITH_TIMEOUT(f.count_logged("ZivaDirivav RX discarded ") >= 1, 5000);
    // The leading line feed ends whatever is left of the endless line, so the reply behind it is
    // read as a line of its own.
    f.sim->send_raw("\n/0@1 ok\n");
    QTRY_COMPARE_WITH_TIMEOUT(c.last_rx_line(), QStringLiteral("/0@1 ok"), 5000);
    for (const QList<QVariant>& args : received) {
        QVERIFY(args.first().toString().size() <= ZivaDirivavController::MAX_UNTERMINATED_RX_BYTES);
    }
    QVERIFY(c.rx_buffer().isEmpty());
}

void TestZivaDirivavFaults::silent_bus_fails_the_handshake_while_painting_goes_on() {
    START_LINK(f);
    f.sim->set_present({});
    PaintProbe probe;
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    QTRY_VERIFY_WITH_TIMEOUT(probe.paints > 0, 5000);
    // Leaves out the time the window took to appear, which would otherwise count as the longest
    // pause.
    probe.reset();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!linkrun::handshake(*f.controller));
    // Nominally 2 x 4 x 280 = 2240 ms of probing plus about 510 ms of wake-up, 2750 ms in all; the
    // lower bound leaves 250 ms of slack.
    const qint64 took = clock.elapsed();
    // 4 addresses x (250 ms probe + 30 ms) per pass, two passes, plus the wake-up.
    QVERIFY2(took >= 2500 && took < 10000, qPrintable(QString::number(took)));
    QVERIFY(f.logged.contains("ZivaDirivav handshake probe detected=0"));
    // At one repaint per 20 ms some 137 would fit into 2750 ms, so 20 is reached even on a slow
    // machine but not by a blocked loop.
    QVERIFY2(probe.paints >= 20, qPrintable(QString::number(probe.paints)));
    QVERIFY2(probe.longest_pause_ms < 1000, qPrintable(QString::number(probe.longest_pause_ms)));
    // Skips the wake-up lines /_T, /_T and /_ZR. An address that stays silent is not probed a
    // second time within the pass.
    QCOMPARE(f.sim->texts().mid(3, 4), (QStringList{"/1&", "/2&", "/3&", "/4&"}));
}

void TestZivaDirivavFaults::flood_of_reply_lines() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    QSignalSpy received(&c, &ZivaDirivavController::line_received);
    constexpr int LINES = 20000;
    QByteArray flood;
    for (int i = 0; i < LINES; ++i) {
        flood += "/0@1 busy " + QByteArray::number(i) + "\r\n";
    }
    f.sim->send_raw(flood);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), LINES, 30000);
    QCOMPARE(c.last_rx_line(), QStringLiteral("/0@1 busy %1").arg(LINES - 1));
    // A line from the middle at its own index shows that nothing was lost, doubled or reordered on
    // the way.
    QCOMPARE(received.at(4321).first().toString(), QStringLiteral("/0@1 busy 4321"));
    QVERIFY(c.rx_buffer().isEmpty());
    // Still answering afterwards.
    f.sim->set_present({3});
    QVERIFY(linkrun::confirmed_once(c, "3"));
}

// Well-formed but endless replies: a few lines a second reach the log, and
// the rest are counted there, every one of them.
void TestZivaDirivavFaults::flood_is_logged_as_counts() {
    START_LINK(f);
    ZivaDirivavController& c = *f.controller;
    QSignalSpy received(&c, &ZivaDirivavController::line_received);
    // Drops the messages from connecting, so only those about the flood are counted.
    f.logged.clear();
    constexpr int LINES = 20000;
    QByteArray flood;
    for (int i = 0; i < LINES; ++i) {
        flood += "/0@1 busy " + QByteArray::number(i) + "\r\n";
    }
    const double started = monotonic();
    f.sim->send_raw(flood);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), LINES, 30000);
    static const QRegularExpression summary(
        QStringLiteral("^ZivaDirivav RX: (\\d+) more lines in 1.0 s not logged \\(last: "
                       "/0@1 busy (\\d+)\\)$"));
    // Adds up lines logged in full and lines reported only as a number. A summary has a digit
    // right after "RX: " where a logged reply has "/0@1", so no message counts as both.
    auto counted = [this] {
        int shown = 0;
        int summed = 0;
        for (const QString& line : f.logged) {
            const auto m = summary.match(line);
            summed += m.hasMatch() ? m.captured(1).toInt() : 0;
            shown += line.startsWith(QLatin1String("ZivaDirivav RX: /0@1 busy ")) ? 1 : 0;
        }
        return std::make_pair(shown, summed);
    };
    QTRY_VERIFY_WITH_TIMEOUT(counted().first + counted().second == LINES, 10000);
    const double seconds = monotonic() - started;
    // Allows 20 full lines per started second plus one second of margin: 3.4 s gives 20 x (3 + 2)
    // = 100.
    QVERIFY2(
        counted().first <= 20 * (int(seconds) + 2),
        qPrintable(QStringLiteral("%1 lines logged in %2 s").arg(counted().first).arg(seconds)));
    // The last summary has to name reply 19999, so the tail of the flood is reported even though
    // no further line arrives to trigger it.
    QVERIFY(!f.logged.filter(QStringLiteral("(last: /0@1 busy %1)").arg(LINES - 1)).isEmpty());
}

QTEST_MAIN(TestZivaDirivavFaults)
#include "test_zivadirivav_faults.moc"
