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
    void heights_wait_while_sending_is_off_and_go_out_when_on();
    void unchanged_heights_are_resent_about_once_a_second();
    void a_changed_height_of_one_stand_goes_out_alone();
    void device_moves_are_throttled_and_only_sent_while_sending();
    void switching_off_cancels_queued_moves_and_settle_timers();
    void detection_is_held_back_right_after_manual_changes_and_sends();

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

void TestStandMovePipeline::heights_wait_while_sending_is_off_and_go_out_when_on() {
    pipeline_->request_manual_target(1, 5, QStringLiteral("manual"), true);
    pipeline_->reconcile_tick();
    QCOMPARE(pipeline_->desired_inches.value(1), 5);
    QCOMPARE(lines_until_sentinel(), QStringList());

    pipeline_->set_sending_enabled(true);
    pipeline_->reconcile_tick();
    // Stands 1 and 2 were never sent: both go out as one group move.
    QTRY_COMPARE(
        link_.sim->texts().mid(seen_),
        (QStringList{QStringLiteral("/1A8000"), QStringLiteral("/2A0"), QStringLiteral("/_R")}));
    QTRY_COMPARE(link_.sim->position_steps(1), 8000);
    QCOMPARE(pipeline_->last_sent_inches.value(1), std::optional<int>(5));
}

void TestStandMovePipeline::unchanged_heights_are_resent_about_once_a_second() {
    pipeline_->set_sending_enabled(true);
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
    pipeline_->reconcile_tick();
    QVERIFY(pipeline_->holds_detection());
    advance(0.31);
    QVERIFY(!pipeline_->holds_detection());
    pipeline_->suppress_device_sends = true;
    QVERIFY(pipeline_->holds_detection());
}

QTEST_GUILESS_MAIN(TestStandMovePipeline)
#include "test_stand_move_pipeline.moc"
