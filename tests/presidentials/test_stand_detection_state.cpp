// Which stands the panel shows: the empty-scan hysteresis, the miss counts,
// the fallback and the forced-zero rule, as plain data.
#include "presidentials/stand_detection_state.h"

#include <QtTest>

using namespace qv;

using IdLists = QList<QList<int>>;
Q_DECLARE_METATYPE(IdLists)

class TestStandDetectionState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detected_state_data();
    void detected_state();
    void miss_counts_drop_a_stand_after_two_misses_in_a_row();
    void fallback_is_last_known_else_two_stands();
    void force_zero_data();
    void force_zero();
};

// Scans are fed in order to one state, and the entry at the same index in effective is the list
// expected after that scan. The drop_at_once flag applies to the last scan only.
void TestStandDetectionState::detected_state_data() {
    QTest::addColumn<IdLists>("scans");
    QTest::addColumn<bool>("drop_at_once");
    QTest::addColumn<IdLists>("effective");
    // Sorted, with the second 1 removed and -2 and 0 dropped, since ids are positive.
    QTest::newRow("nominal: ids come back cleaned")
        << IdLists{{3, 1, 1, -2, 0}} << false << IdLists{{1, 3}};
    QTest::newRow("one empty scan keeps the stands, the second drops them")
        << IdLists{{1, 2}, {}, {}} << false << IdLists{{1, 2}, {1, 2}, {}};
    // The answer {1} sets the count of empty scans back to 0, so the next empty one is again the
    // first and keeps {1}; the one after it clears the list.
    QTest::newRow("an answer in between restarts the count")
        << IdLists{{1, 2}, {}, {1}, {}, {}} << false << IdLists{{1, 2}, {1, 2}, {1}, {1}, {}};
    QTest::newRow("a committed empty detection drops at once")
        << IdLists{{1, 2}, {}} << true << IdLists{{1, 2}, {}};
    // There are no earlier stands to hold on to, so the first empty scan already gives an empty
    // list.
    QTest::newRow("robustness: empty from the start shows nothing")
        << IdLists{{}} << false << IdLists{{}};
}

void TestStandDetectionState::detected_state() {
    QFETCH(IdLists, scans);
    QFETCH(bool, drop_at_once);
    QFETCH(IdLists, effective);
    StandDetectionState s;
    for (int i = 0; i < scans.size(); ++i) {
        const bool last = i == scans.size() - 1;
        // Peeking takes the same arguments and must foresee the update without changing the state.
        // If it counted an empty scan, the update would take that scan for the second and drop the
        // stands too early.
        const QList<int> peeked = s.peek_detected_state(scans.at(i), false, drop_at_once && last);
        QCOMPARE(s.update_detected_state(scans.at(i), false, drop_at_once && last),
                 effective.at(i));
        QCOMPARE(peeked, effective.at(i));
    }
}

void TestStandDetectionState::miss_counts_drop_a_stand_after_two_misses_in_a_row() {
    StandDetectionState s;
    const QList<int> shown{1, 2, 3};
    QCOMPARE(s.apply_probe_results(shown, {1, 2}), shown); // 3 missed once: stays
    QCOMPARE(s.miss_counts.value(3), 1);
    QCOMPARE(s.apply_probe_results(shown, {1, 2, 3}), shown); // answered: count back to 0
    QCOMPARE(s.miss_counts.value(3), 0);
    // The count for stand 3 runs 1, 0, 1, 2 over the four calls. Without the reset this third call
    // would already drop it.
    QCOMPARE(s.apply_probe_results(shown, {1, 2}), shown);
    QCOMPARE(s.apply_probe_results(shown, {1, 2}), (QList<int>{1, 2})); // second miss in a row
    // Counts of stands no longer shown are forgotten.
    s.apply_probe_results({1, 2}, {1, 2});
    // Uses contains() because value() would return 0 for a missing entry as well as for a stored
    // 0.
    QVERIFY(!s.miss_counts.contains(3));
}

void TestStandDetectionState::fallback_is_last_known_else_two_stands() {
    StandDetectionState s;
    QCOMPARE(s.fallback_ids(), (QList<int>{1, 2}));
    s.last_known_shown_ids = {2, 3, 4};
    QCOMPARE(s.fallback_ids(), (QList<int>{2, 3, 4}));
    // An override hides the effective ids without changing them, so they are back as soon as it is
    // reset.
    s.shown_override = QList<int>{1};
    s.effective_ids = {1, 2};
    QCOMPARE(s.shown_ids(), (QList<int>{1}));
    s.shown_override.reset();
    QCOMPARE(s.shown_ids(), (QList<int>{1, 2}));
}

void TestStandDetectionState::force_zero_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("zero_streak");
    QTest::addColumn<double>("last_responder_s");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("expected");
    // now is 100 s.
    QTest::newRow("connected, answering") << true << 0 << 99.0 << QString() << false;
    // 100 - 98.5 is exactly 1.5, so the limit itself already counts as silent; the next row, with
    // 1.4 s, stays below it.
    QTest::newRow("connected, silent 1.5 s after an answer")
        << true << 1 << 98.5 << QString() << true;
    QTest::newRow("connected, silent only 1.4 s") << true << 1 << 98.6 << QString() << false;
    // A time of 0 means no answer yet, not 100 s of silence, so even a streak of 3 doesn't force
    // zero.
    QTest::newRow("connected, never answered") << true << 3 << 0.0 << QString() << false;
    // With the port closed, the error text decides. A port that is busy or not permitted forces
    // zero, while a missing adapter, a timeout or no error does not.
    QTest::newRow("closed, port busy")
        << false << 0 << 0.0 << QStringLiteral("Device or resource busy") << true;
    QTest::newRow("closed, permission denied")
        << false << 0 << 0.0 << QStringLiteral("Permission denied") << true;
    QTest::newRow("closed, no adapter")
        << false << 0 << 0.0 << QStringLiteral("No ZivaDirivav serial adapter found") << false;
    QTest::newRow("closed, no error") << false << 0 << 0.0 << QString() << false;
    QTest::newRow("closed, other error")
        << false << 0 << 0.0 << QStringLiteral("Timed out") << false;
}

void TestStandDetectionState::force_zero() {
    QFETCH(bool, connected);
    QFETCH(int, zero_streak);
    QFETCH(double, last_responder_s);
    QFETCH(QString, error);
    QFETCH(bool, expected);
    ForceZeroInputs in;
    in.connected = connected;
    in.zero_streak = zero_streak;
    in.last_responder_s = last_responder_s;
    // The time is an input, so the limits can be tested exactly and without a clock.
    in.now_s = 100.0;
    in.last_connect_error = error;
    QCOMPARE(should_force_zero_for_error(in), expected);
}

QTEST_GUILESS_MAIN(TestStandDetectionState)
#include "test_stand_detection_state.moc"
