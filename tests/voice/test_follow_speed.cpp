// The prompt's speed while following a voice: catching up, the cap of a
// line per 100 ms, stopping at the word, and slowing to a stop in silence.
#include "voice/follow_speed.h"

#include <QtTest>

using namespace qv;

class TestFollowSpeed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void speed_data();
    void speed();
    void silence_stops_within_two_seconds();
};

void TestFollowSpeed::speed_data() {
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("since_advance");
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("expected");
    // line height 40 px, steps of 50 ms: acceleration step 6*40*0.05 = 12 px/s
    QTest::newRow("nominal: at speed, word a little below") << 80.0 << 0.2 << 100.0 << 100.0;
    QTest::newRow("nominal: speeding up is gradual") << 400.0 << 0.2 << 0.0 << 12.0;
    QTest::newRow("nominal: slowing towards the word") << 40.0 << 0.2 << 100.0 << 76.0;
    QTest::newRow("edge: word at the reading line stops") << 0.0 << 0.2 << 100.0 << 0.0;
    QTest::newRow("edge: word above the reading line stops") << -30.0 << 0.2 << 50.0 << 0.0;
    QTest::newRow("edge: never faster than a line per 100 ms") << 5000.0 << 0.2 << 400.0 << 400.0;
    QTest::newRow("nominal: half speed half-way into the silence") << 80.0 << 1.5 << 50.0 << 50.0;
    QTest::newRow("nominal: silence falls off") << 80.0 << 1.75 << 100.0 << 76.0;
    QTest::newRow("edge: two seconds of silence stop it") << 400.0 << 2.0 << 300.0 << 0.0;
}

void TestFollowSpeed::speed() {
    QFETCH(double, distance);
    QFETCH(double, since_advance);
    QFETCH(double, current);
    QFETCH(double, expected);
    FollowInput in;
    in.distance_px = distance;
    in.since_advance_s = since_advance;
    in.current_px_s = current;
    in.line_height_px = 40;
    in.dt_s = 0.05;
    QCOMPARE(follow_speed(in), expected);
}

void TestFollowSpeed::silence_stops_within_two_seconds() {
    // Far behind and at full speed when the speaker goes quiet: the prompt
    // still comes to rest by the two-second mark, and no step jumps a line.
    FollowInput in;
    in.line_height_px = 40;
    in.distance_px = 4000;
    in.current_px_s = 400;
    in.dt_s = 0.05;
    double t = 0;
    for (; t < 3.0; t += in.dt_s) {
        in.since_advance_s = t;
        const double next = follow_speed(in);
        QVERIFY(next * in.dt_s * 2 <= in.line_height_px);
        in.current_px_s = next;
        in.distance_px -= next * in.dt_s;
        if (next == 0.0) {
            break;
        }
    }
    QVERIFY2(t <= STOP_AFTER_S + 1e-9, qPrintable(QString::number(t)));
}

QTEST_GUILESS_MAIN(TestFollowSpeed)
#include "test_follow_speed.moc"
