/*
 * Drives the scroll engine inside a complete main window and checks how far the prompt view moves,
 * which signals go out and which speed remains. Tests set a speed, a bar position or an input
 * event through an Engine, then run the ticks themselves, so real time does not matter. The
 * expected moves follow from speed factor times viewport height divided by 100 pixels per tick,
 * with fractions carried over. The clock and the log recorder are hooks outside the Engine and are
 * put back by the tests that set them.
 */
#include "app/clock.h"
#include "app/log.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/custom_scrollbar.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

using namespace qv;

namespace {

// A main window whose prompt view has a given viewport height and a long
// script, with the scroll timer kept still so the test drives each tick.
struct Engine {
    // Built before the application and destroyed after it, so the application finds the temporary
    // settings from its start to its end.
    qvtest::TempSettings temp;
    TeleprompterApp app;
    explicit Engine(int viewport_height = 500) {
        app.show();
        app.prompt_window()->resize(800, viewport_height);
        QStringList lines;
        for (int i = 0; i < 2000; ++i) {
            lines << QStringLiteral("Line %1 of the script").arg(i);
        }
        app.html_edit()->setPlainText(lines.join('\n'));
        // The new text may leave an update scheduled; running it now fills the view at once and
        // keeps a late update from landing in mid-test.
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
        view()->verticalScrollBar()->setValue(0);
        app.scroll_manager()->reset_remainders(1);
    }
    ScrollManager* engine() { return app.scroll_manager(); }
    NonScrollableTextEdit* view() { return app.prompt_window()->current_edit; }
    int value() { return view()->verticalScrollBar()->value(); }
    // Runs ticks without the timer.
    QVector<int> ticks(int n) {
        // Repeated on each call because set_speed may have set the timer going, and its own ticks
        // would add to the counted ones.
        engine()->hold_ticks();
        QVector<int> moves;
        for (int i = 0; i < n; ++i) {
            const int before = value();
            engine()->scroll_prompts();
            moves << value() - before;
        }
        return moves;
    }
};

} // namespace

class TestScrollManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slow_speed_carries_fractions();
    void top_speed_per_tick();
    void hotkey_steps_data();
    void hotkey_steps();
    void decrease_to_zero_stops();
    void stop_twice_emits_twice();
    void toggle_pause_resumes_last_speed();
    void ignored_while_updating();
    void end_of_script_keeps_running();
    void arrival_at_the_end_is_logged_once();
    void space_on_the_prompt_plays_and_pauses();
    void suspicious_jump_data();
    void suspicious_jump();
    void wheel_notch_moves_30_then_nothing();
    void four_notches_give_one_momentum_pixel();
    void is_prompt_scrolling_active();
};

void TestScrollManager::slow_speed_carries_fractions() {
    Engine e(500);
    QCOMPARE(e.view()->viewport()->height(), 500);
    // 0.125 * 500 / 100 is 0.625 px a tick, so eight ticks make exactly 5 px: five ticks move one
    // pixel, three only add to the remainder.
    e.engine()->set_speed(0.125, QStringLiteral("keyboard"));
    const QVector<int> moves = e.ticks(8);
    QCOMPARE(std::count(moves.begin(), moves.end(), 1), 5);
    QCOMPARE(std::count(moves.begin(), moves.end(), 0), 3);
    // One second of ticks: 62.5 px on average.
    const int before = e.value();
    e.ticks(100);
    const int moved = e.value() - before;
    QVERIFY2(moved == 62 || moved == 63, qPrintable(QString::number(moved)));
}

void TestScrollManager::top_speed_per_tick() {
    Engine e(1000);
    e.engine()->set_speed(4.5, QStringLiteral("keyboard"));
    QCOMPARE(e.ticks(3), (QVector<int>{45, 45, 45}));
}

void TestScrollManager::hotkey_steps_data() {
    QTest::addColumn<int>("sensitivity");
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("increase");
    QTest::addColumn<double>("expected");
    // The step is 4.5 divided by a count that falls as the sensitivity rises: 100 at 0, 55 at 5,
    // 10 at 10. From a standstill it is applied to the resume speed, at first 0.125, which gives
    // about 0.2068 here.
    QTest::newRow("sensitivity 5 from stopped") << 5 << 0.0 << true << 0.125 + 4.5 / 55;
    QTest::newRow("4.45 + step at 10 caps at 4.5") << 10 << 4.45 << true << 4.5;
    QTest::newRow("sensitivity 0: 100 steps") << 0 << 1.0 << true << 1.045;
    // Slowing down from a standstill also sets the prompt moving, at 0.125 - 0.0818, about 0.0432.
    QTest::newRow("decrease from stopped starts below resume")
        << 5 << 0.0 << false << 0.125 - 4.5 / 55;
    QTest::newRow("out-of-range sensitivity counts as 10") << 42 << 1.0 << false << 0.55;
}

void TestScrollManager::hotkey_steps() {
    QFETCH(int, sensitivity);
    QFETCH(double, start);
    QFETCH(bool, increase);
    QFETCH(double, expected);
    Engine e;
    e.app.state()->set_scroll_sensitivity(sensitivity);
    if (start > 0) {
        e.engine()->set_speed(start, QStringLiteral("keyboard"));
    }
    if (increase) {
        e.engine()->increase_speed(QStringLiteral("keyboard"));
    } else {
        e.engine()->decrease_speed(QStringLiteral("keyboard"));
    }
    QVERIFY2(qAbs(e.engine()->speed_factor() - expected) < 1e-9,
             qPrintable(QString::number(e.engine()->speed_factor(), 'f', 6)));
    QVERIFY(e.engine()->ticking());
}

void TestScrollManager::decrease_to_zero_stops() {
    Engine e;
    e.app.state()->set_scroll_sensitivity(10);
    // Smaller than the 0.45 step at sensitivity 10, so the decrease would pass below zero and has
    // to end at exactly 0.
    e.engine()->set_speed(0.05, QStringLiteral("keyboard"));
    QSignalSpy stopped(e.engine(), &ScrollManager::scroll_stopped);
    e.engine()->decrease_speed(QStringLiteral("keyboard"));
    QCOMPARE(e.engine()->speed_factor(), 0.0);
    QVERIFY(!e.engine()->ticking());
    QCOMPARE(stopped.size(), 1);
    // The resume speed is the last moving one.
    QCOMPARE(e.engine()->resume_speed(), 0.05);
}

void TestScrollManager::stop_twice_emits_twice() {
    Engine e;
    e.engine()->set_speed(1.0, QStringLiteral("ui"));
    QSignalSpy stopped(e.engine(), &ScrollManager::scroll_stopped);
    QSignalSpy speed(e.engine(), &ScrollManager::speed_changed);
    // A stop is announced even when nothing moves any more, so listeners must cope with repeated
    // scroll_stopped signals; speed_changed goes out once for both calls.
    e.engine()->stop_scrolling(QStringLiteral("keyboard"));
    e.engine()->stop_scrolling(QStringLiteral("keyboard"), false);
    QCOMPARE(stopped.size(), 2);
    QCOMPARE(speed.size(), 1);
}

void TestScrollManager::toggle_pause_resumes_last_speed() {
    Engine e;
    // The result tells whether the prompt scrolls afterwards. Nothing has moved yet, so the
    // initial resume speed of 0.125 is used.
    QVERIFY(e.engine()->toggle_pause(QStringLiteral("keyboard")));
    QCOMPARE(e.engine()->speed_factor(), 0.125);
    e.engine()->set_speed(0.7, QStringLiteral("ui"));
    QSignalSpy speed(e.engine(), &ScrollManager::speed_changed);
    QVERIFY(!e.engine()->toggle_pause(QStringLiteral("keyboard")));
    QCOMPARE(speed.size(), 0); // pausing keeps the slider where it was
    QVERIFY(e.engine()->toggle_pause(QStringLiteral("keyboard")));
    QCOMPARE(e.engine()->speed_factor(), 0.7);
    QCOMPARE(e.app.scroll_manager()->input_source().value_or(QString()),
             QStringLiteral("keyboard"));
}

void TestScrollManager::ignored_while_updating() {
    Engine e;
    e.app.scroll_manager()->set_updating(true);
    e.engine()->set_speed(1.0, QStringLiteral("ui"));
    e.engine()->increase_speed(QStringLiteral("keyboard"));
    // False means here that the call was ignored, not that a moving prompt was paused.
    QVERIFY(!e.engine()->toggle_pause(QStringLiteral("keyboard")));
    QCOMPARE(e.engine()->speed_factor(), 0.0);
    e.app.scroll_manager()->set_updating(false);
}

void TestScrollManager::end_of_script_keeps_running() {
    Engine e(500);
    QScrollBar* bar = e.view()->verticalScrollBar();
    // Only 3 px remain while a tick asks for 22.5, so the first tick meets the end and the other
    // two find the bar already there.
    bar->setValue(bar->maximum() - 3);
    e.engine()->set_speed(4.5, QStringLiteral("keyboard"));
    QSignalSpy stopped(e.engine(), &ScrollManager::scroll_stopped);
    e.ticks(3);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(e.engine()->speed_factor(), 4.5);
    QCOMPARE(stopped.size(), 0);
}

void TestScrollManager::arrival_at_the_end_is_logged_once() {
    Engine e(500);
    QStringList lines;
    // The recorder keeps a reference to the local list, so it must be removed before the list goes
    // out of scope.
    set_log_recorder([&lines](const QString& m) { lines << m; });
    QScrollBar* bar = e.view()->verticalScrollBar();
    bar->setValue(bar->maximum() - 100);
    e.engine()->set_speed(1.0, QStringLiteral("keyboard"));
    // Five ticks of 5 px reach the end; a hundred more wait there.
    e.ticks(120);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(lines.filter(QStringLiteral("Scroll reached top or bottom")).size(), 1);
    // 100 px at 5 px a tick are 20 moves; ticks that wait at the end log none.
    QCOMPARE(lines.filter(QStringLiteral("Scrolling: amount=")).size(), 20);
    // Scrolled back by hand and run to the end again: a second arrival.
    bar->setValue(bar->maximum() - 50);
    e.ticks(30);
    QCOMPARE(lines.filter(QStringLiteral("Scroll reached top or bottom")).size(), 2);
    set_log_recorder({});
}

void TestScrollManager::space_on_the_prompt_plays_and_pauses() {
    Engine e(500);
    QSignalSpy stopped(e.engine(), &ScrollManager::scroll_stopped);
    QTest::keyClick(e.app.prompt_window(), Qt::Key_Space);
    QVERIFY(e.engine()->speed_factor() > 0.0);
    QTest::keyClick(e.app.prompt_window(), Qt::Key_Space);
    QCOMPARE(e.engine()->speed_factor(), 0.0);
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(e.engine()->input_source(), std::optional<QString>(QStringLiteral("keyboard")));
    // In the editor a space is only a space.
    e.app.html_edit()->setFocus();
    const int length = e.app.html_edit()->toPlainText().size();
    QTest::keyClick(e.app.html_edit(), Qt::Key_Space);
    QCOMPARE(e.engine()->speed_factor(), 0.0);
    QCOMPARE(e.app.html_edit()->toPlainText().size(), length + 1);
    e.engine()->hold_ticks();
}

void TestScrollManager::suspicious_jump_data() {
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("mirror_after");
    QTest::newRow("unlinked: jump kept out of the mirror") << false << 5000;
    QTest::newRow("linked: jump passes") << true << 0;
}

void TestScrollManager::suspicious_jump() {
    QFETCH(bool, linked);
    QFETCH(int, mirror_after);
    Engine e(500);
    QScrollBar* bar = e.view()->verticalScrollBar();
    // A scroll bar clamps values to its range, so a shorter script would shrink the jump tested
    // below.
    QVERIFY(bar->maximum() > 5000);
    bar->setValue(5000);
    QCOMPARE(e.app.prompt_scrollbar()->value(), 5000);
    e.app.state()->set_linked(linked);
    bar->setValue(0);
    QCOMPARE(e.app.prompt_scrollbar()->value(), mirror_after);
    QCOMPARE(bar->value(), 0); // the view itself is not moved back
    // With both rows unlinked again, the move from 0 to 300 shows that the filter lets small steps
    // through.
    e.app.state()->set_linked(false);
    // An ordinary move is mirrored.
    bar->setValue(300);
    QCOMPARE(e.app.prompt_scrollbar()->value(), 300);
}

void TestScrollManager::wheel_notch_moves_30_then_nothing() {
    Engine e(500);
    double now = 100.0;
    // Momentum sees time pass only when the test changes this variable. The clock refers to it by
    // reference, so the hook is removed at the end.
    set_monotonic_clock([&] { return now; });
    QScrollBar* bar = e.view()->verticalScrollBar();
    bar->setValue(1000);
    // A delta of 120 is one notch of a common wheel; negative turns it towards the user, which
    // raises the bar value.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(e.view()->viewport(), &wheel);
    QCOMPARE(bar->value(), 1030);
    QVERIFY(e.view()->momentum_timer->isActive());
    // The limit of 60 ticks makes the test fail instead of hang if the momentum does not die out.
    for (int i = 0; i < 60 && e.view()->momentum_timer->isActive(); ++i) {
        now += 0.016;
        e.view()->momentum_tick();
    }
    QVERIFY(!e.view()->momentum_timer->isActive());
    QCOMPARE(bar->value(), 1030);
    set_monotonic_clock(nullptr);
}

void TestScrollManager::four_notches_give_one_momentum_pixel() {
    Engine e(500);
    double now = 100.0;
    set_monotonic_clock([&] { return now; });
    QScrollBar* bar = e.view()->verticalScrollBar();
    bar->setValue(1000);
    // The clock stands still between notches. They move 4 * 30 = 120 px directly, and together
    // leave enough momentum for one whole pixel, which a single notch does not.
    for (int i = 0; i < 4; ++i) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(e.view()->viewport(), &wheel);
    }
    QCOMPARE(bar->value(), 1120);
    while (e.view()->momentum_timer->isActive()) {
        now += 0.016;
        e.view()->momentum_tick();
    }
    QCOMPARE(bar->value(), 1121);
    set_monotonic_clock(nullptr);
}

void TestScrollManager::is_prompt_scrolling_active() {
    Engine e;
    QVERIFY(!e.app.is_prompt_scrolling_active());
    e.engine()->set_speed(0.3, QStringLiteral("ui"));
    QVERIFY(e.app.is_prompt_scrolling_active());
    e.engine()->stop_scrolling(QStringLiteral("ui"));
    QVERIFY(!e.app.is_prompt_scrolling_active());
}

// Builds the application object and runs the slots. The class is declared in a .cpp file, so its
// moc output has to be included here as well.
QTEST_MAIN(TestScrollManager)
#include "test_scroll_manager.moc"
