// The way from a wanted stand height to the bus: the reconcile pass, device
// moves and the send switch, against the stand simulator on a pty pair. The
// pass's own timer is stopped and its ticks are driven by the test, with the
// program's clock substituted, so nothing depends on how fast the machine is.
#include "app/clock.h"
#include "link_fixture.h"
#include "presidentials/stand_move_pipeline.h"

#include <QTimer>
#include <QtTest>

using namespace qv;

class TestStandMovePipeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void switching_sending_on_moves_no_stand_by_itself();
    void unchanged_heights_are_resent_about_once_a_second();
    void a_changed_height_of_one_stand_goes_out_alone();
    void device_moves_are_throttled_and_only_sent_while_sending();
    void switching_off_cancels_queued_moves_and_settle_timers();
    void detection_is_held_back_right_after_manual_changes_and_sends();
    void a_newer_target_supersedes_a_resend_on_the_line_data();
    void a_newer_target_supersedes_a_resend_on_the_line();

private:
    // Lines the simulator received up to a sentinel the test writes now:
    // the bus keeps order, so whatever was sent before it (a group move's
    // first line included) has arrived.
    QStringList lines_until_sentinel();
    void advance(double seconds) { now_ += seconds; }

    LinkFixture link_;
    std::unique_ptr<StandMovePipeline> pipeline_;
    double now_ = 1000.0;
    int seen_ = 0;
};

void TestStandMovePipeline::init() {
    now_ = 1000.0;
    seen_ = 0;
    set_monotonic_clock([this] { return now_; });
    START_LINK(link_);
    pipeline_ = std::make_unique<StandMovePipeline>(link_.controller.get());
    pipeline_->reconcile_timer()->stop();
}

void TestStandMovePipeline::cleanup() {
    pipeline_.reset();
    link_.stop();
    set_monotonic_clock({});
}

QStringList TestStandMovePipeline::lines_until_sentinel() {
    link_.controller->write_immediate(QStringLiteral("/Z&"));
    for (int i = 0; i < 500 && !link_.sim->texts().mid(seen_).contains(QStringLiteral("/Z&"));
         ++i) {
        QTest::qWait(10);
    }
    QStringList got = link_.sim->texts().mid(seen_);
    seen_ = link_.sim->texts().size();
    if (!got.removeAll(QStringLiteral("/Z&"))) {
        got.append(QStringLiteral("(sentinel never arrived)"));
    }
    return got;
}

void TestStandMovePipeline::switching_sending_on_moves_no_stand_by_itself() {
    // Heights the panel comes to hold while sending is off (a typed one, a
    // preset's) wait, as do a fresh panel's zeros for stands 1 and 2.
    pipeline_->request_manual_target(1, 5, QStringLiteral("manual"), true);
    pipeline_->set_desired_inches(3, 4);
    pipeline_->reconcile_tick();
    QCOMPARE(pipeline_->desired_inches.value(1), 5);
    QCOMPARE(lines_until_sentinel(), QStringList());

    // Switched on, over several passes and past the re-send interval:
    // nothing goes out.
    pipeline_->set_sending_enabled(true);
    for (int pass = 0; pass < 6; ++pass) {
        pipeline_->reconcile_tick();
        advance(0.3);
    }
    QCOMPARE(lines_until_sentinel(), QStringList());
    QVERIFY(pipeline_->held(1) && pipeline_->held(2) && pipeline_->held(3));

    // A stand's next target drives it, and from then on the pass keeps it
    // there; the others stay where they are.
    pipeline_->request_manual_target(1, 6, QStringLiteral("nudge"), true);
    QCOMPARE(lines_until_sentinel(), QStringList{QStringLiteral("/1A9600R")});
    QTRY_COMPARE(link_.sim->position_steps(1), 9600);
    advance(1.01);
    pipeline_->reconcile_tick();
    QCOMPARE(lines_until_sentinel(), QStringList{QStringLiteral("/1A9600R")});
    QVERIFY(!pipeline_->held(1) && pipeline_->held(2) && pipeline_->held(3));

    // Off and on again: held again, even the stand that was driven.
    pipeline_->set_sending_enabled(false);
    pipeline_->set_sending_enabled(true);
    advance(1.01);
    pipeline_->reconcile_tick();
    QCOMPARE(lines_until_sentinel(), QStringList());
}

void TestStandMovePipeline::unchanged_heights_are_resent_about_once_a_second() {
    pipeline_->set_sending_enabled(true);
    pipeline_->set_desired_inches(1, 0);
    pipeline_->set_desired_inches(2, 0);
    pipeline_->reconcile_tick();
    EXPECT_LINES(
        (QStringList{QStringLiteral("/1A0"), QStringLiteral("/2A0"), QStringLiteral("/_R")}));

    advance(0.5);
    pipeline_->reconcile_tick();
    QCOMPARE(lines_until_sentinel(), QStringList());

    advance(0.51);
    pipeline_->reconcile_tick();
    EXPECT_LINES(
        (QStringList{QStringLiteral("/1A0"), QStringLiteral("/2A0"), QStringLiteral("/_R")}));
}

void TestStandMovePipeline::a_changed_height_of_one_stand_goes_out_alone() {
    pipeline_->set_sending_enabled(true);
    pipeline_->set_desired_inches(1, 0);
    pipeline_->set_desired_inches(2, 0);
    pipeline_->reconcile_tick();
    EXPECT_LINES(
        (QStringList{QStringLiteral("/1A0"), QStringLiteral("/2A0"), QStringLiteral("/_R")}));
    advance(0.3);
    // A nudge settles at once and runs the pass.
    pipeline_->request_manual_target(2, 7, QStringLiteral("nudge"), true);
    QCOMPARE(lines_until_sentinel(), QStringList{QStringLiteral("/2A11200R")});
    // A drag waits for its settle timer but the next tick sends it anyway.
    advance(0.3);
    pipeline_->request_manual_target(2, 8, QStringLiteral("slider_drag"), false);
    QVERIFY(pipeline_->settle_timer(2)->isActive());
    pipeline_->reconcile_tick();
    QCOMPARE(lines_until_sentinel(), QStringList{QStringLiteral("/2A12800R")});
}

void TestStandMovePipeline::device_moves_are_throttled_and_only_sent_while_sending() {
    pipeline_->request_stand_move(3, 4, QStringLiteral("marker"));
    QCOMPARE(lines_until_sentinel(), QStringList());

    pipeline_->set_sending_enabled(true);
    pipeline_->suppress_device_sends = true;
    pipeline_->request_stand_move(3, 4, QStringLiteral("marker"));
    QCOMPARE(lines_until_sentinel(), QStringList());
    pipeline_->suppress_device_sends = false;

    pipeline_->request_stand_move(3, 4, QStringLiteral("marker"));
    QCOMPARE(lines_until_sentinel(),
             (QStringList{QStringLiteral("/3A6400"), QStringLiteral("/3R")}));
    // A second move within 250 ms waits for the throttle.
    pipeline_->request_stand_move(3, 6, QStringLiteral("marker"));
    QVERIFY(link_.controller->has_pending_move(QStringLiteral("3")));
    QCOMPARE(lines_until_sentinel(), QStringList());
}

void TestStandMovePipeline::switching_off_cancels_queued_moves_and_settle_timers() {
    pipeline_->set_sending_enabled(true);
    pipeline_->request_stand_move(3, 4, QStringLiteral("marker"));
    pipeline_->request_stand_move(3, 6, QStringLiteral("marker"));
    pipeline_->request_manual_target(1, 2, QStringLiteral("slider_drag"), false);
    QVERIFY(link_.controller->has_pending_move(QStringLiteral("3")));
    QVERIFY(pipeline_->settle_timer(1)->isActive());
    pipeline_->set_sending_enabled(false);
    QVERIFY(!link_.controller->has_pending_move(QStringLiteral("3")));
    QVERIFY(!pipeline_->settle_timer(1)->isActive());
    // The desired height stays for when sending comes back.
    QCOMPARE(pipeline_->desired_inches.value(1), 2);
}

void TestStandMovePipeline::detection_is_held_back_right_after_manual_changes_and_sends() {
    QVERIFY(!pipeline_->holds_detection());
    pipeline_->request_manual_target(1, 3, QStringLiteral("manual"), true);
    QVERIFY(pipeline_->holds_detection());
    advance(0.31);
    QVERIFY(!pipeline_->holds_detection());
    pipeline_->set_sending_enabled(true);
    pipeline_->set_desired_inches(1, 3);
    pipeline_->reconcile_tick();
    QVERIFY(pipeline_->holds_detection());
    advance(0.31);
    QVERIFY(!pipeline_->holds_detection());
    pipeline_->suppress_device_sends = true;
    QVERIFY(pipeline_->holds_detection());
}

void TestStandMovePipeline::a_newer_target_supersedes_a_resend_on_the_line_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("a fired marker's device move") << QStringLiteral("marker");
    QTest::newRow("a nudge's single move") << QStringLiteral("nudge");
    QTest::newRow("Lower All's group move") << QStringLiteral("lower all");
}

void TestStandMovePipeline::a_newer_target_supersedes_a_resend_on_the_line() {
    QFETCH(QString, how);
    pipeline_->set_sending_enabled(true);
    pipeline_->set_desired_inches(1, 0);
    pipeline_->set_desired_inches(2, 15);
    pipeline_->reconcile_tick();
    EXPECT_LINES(
        (QStringList{QStringLiteral("/1A0"), QStringLiteral("/2A24000"), QStringLiteral("/_R")}));
    QTRY_COMPARE(link_.sim->position_steps(2), 24000);

    // The once-a-second re-send starts: its first load goes out now, the
    // rest one every 40 ms. While it is on the line, stand 2 gets a newer
    // target (8000 steps, or 0 for Lower All).
    advance(1.01);
    const int resend_from = link_.sim->texts().size();
    pipeline_->reconcile_tick();
    int newer = 8000;
    if (how == QLatin1String("marker")) {
        // As the panel applies a fired preset: the device move, then the
        // desired height.
        pipeline_->request_stand_move(2, 5, QStringLiteral("marker"));
        pipeline_->set_desired_inches(2, 5);
    } else if (how == QLatin1String("nudge")) {
        pipeline_->request_manual_target(2, 5, QStringLiteral("nudge"), true);
    } else {
        pipeline_->set_desired_inches(1, 0);
        pipeline_->set_desired_inches(2, 0);
        pipeline_->send_lower_all({1, 2});
        newer = 0;
    }
    // The group's execute ends it.
    QTRY_VERIFY(link_.sim->texts().mid(resend_from).contains(QStringLiteral("/_R")));
    const QStringList sent = lines_until_sentinel();
    // Every later pass sends only the newer target.
    advance(1.01);
    pipeline_->reconcile_tick();
    lines_until_sentinel();

    // Stand 2 ran to its targets in the order they were set: never back to
    // the older one after the newer.
    QCOMPARE(link_.sim->target_walk(2), (QList<int>{24000, newer}));
    QCOMPARE(link_.sim->position_steps(2), newer);
    // One group on the line at a time: nothing runs between its first load
    // and its execute.
    const int first_load = sent.indexOf(QStringLiteral("/1A0"));
    const int execute = sent.indexOf(QStringLiteral("/_R"));
    QVERIFY2(first_load == 0 && execute > first_load, qPrintable(sent.join(' ')));
    for (const QString& line : sent.mid(first_load, execute - first_load)) {
        QVERIFY2(!line.endsWith(QLatin1Char('R')), qPrintable(sent.join(' ')));
    }
}

QTEST_GUILESS_MAIN(TestStandMovePipeline)
#include "test_stand_move_pipeline.moc"
