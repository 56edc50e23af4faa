/*
 * Checks that the scroll panel, the scroll manager and the prompt window stay in step. Table tests
 * pin the static conversions between slider position and speed factor, while most others build a
 * whole application through Panel and act on one side, by a click, a slider move or a manager
 * call, then read the other. The speed the manager reports, the checked state of the play button
 * and the slider position are compared after each such step. The remaining tests cover where the
 * panel sits and what its tooltips say.
 */
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "hotkeys/hotkey_manager.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_controls_dialog.h"
#include "scroll/scroll_controls_placement.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"
#include "tour/tour_settings.h"

#include <QSlider>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

using namespace qv;

namespace {
// A running application with prompt and panel on screen, built anew for each test that declares
// one. Member order matters: temp is constructed before app and destroyed after it, so it spans
// the application's whole life.
struct Panel {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    Panel() {
        // On the small offscreen screen the first-launch tour card would sit
        // over the panel and take its pointer events.
        tour_settings::set_tour_auto_start_enabled(false);
        app.show();
        // Gives the prompt a known frame before the panel is shown, because the panel takes its
        // position and width from that frame.
        app.prompt_window()->setGeometry(100, 100, 400, 300);
        app.scroll_controls()->ensure_scroll_controls_visible_default();
    }
    ScrollControlsDialog* dialog() { return app.scroll_controls_dialog(); }
};
} // namespace

class TestScrollControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slider_to_speed_data();
    void slider_to_speed();
    void speed_to_slider_data();
    void speed_to_slider();
    void play_from_zero_bumps_data();
    void play_from_zero_bumps();
    void hotkey_step_starts_and_moves_slider();
    void keyboard_pause_resets_button_not_slider();
    void slider_while_paused_does_not_start();
    void panel_sits_under_prompt_and_follows();
    void panel_clamped_at_screen_bottom();
    void tooltips_show_hotkeys();
    void tooltips_appear_on_hover_while_the_editor_is_active();
};

// The rows fit two straight lines that meet at 300. Below the knee a step is worth 0.0015, so 28
// gives 0.042 and 300 gives 0.45; the other 700 steps cover the rest up to 4.5. Positions past
// 1000 stay at 4.5.
void TestScrollControls::slider_to_speed_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("speed");
    QTest::newRow("0") << 0 << 0.0;
    QTest::newRow("28") << 28 << 0.042;
    QTest::newRow("knee 300") << 300 << 0.45;
    QTest::newRow("end 1000") << 1000 << 4.5;
    QTest::newRow("past the end") << 1200 << 4.5;
}

void TestScrollControls::slider_to_speed() {
    QFETCH(int, value);
    QFETCH(double, speed);
    QVERIFY(qAbs(ScrollControlsDialog::slider_value_to_speed_factor(value) - speed) < 1e-9);
}

// The inverse mapping, rounded to the nearest step: 0.125 / 0.0015 = 83.3 gives 83, and 2.0 gives
// 300 + 1.55 / 4.05 * 700 = 567.9, so 568. Speeds outside 0 to 4.5 land on the nearer end.
void TestScrollControls::speed_to_slider_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("value");
    QTest::newRow("0.125") << 0.125 << 83;
    QTest::newRow("2.0") << 2.0 << 568;
    QTest::newRow("knee 0.45") << 0.45 << 300;
    QTest::newRow("4.5") << 4.5 << 1000;
    QTest::newRow("beyond") << 9.0 << 1000;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("negative") << -1.0 << 0;
}

void TestScrollControls::speed_to_slider() {
    QFETCH(double, speed);
    QFETCH(int, value);
    QCOMPARE(ScrollControlsDialog::speed_factor_to_slider_value(speed), value);
}

void TestScrollControls::play_from_zero_bumps_data() {
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("slider");
    QTest::newRow("after 0.1") << 0.1 << 0.3 << 200;
    QTest::newRow("right after start") << 0.125 << 0.375 << 250;
}

void TestScrollControls::play_from_zero_bumps() {
    QFETCH(double, last);
    QFETCH(double, expected);
    QFETCH(int, slider);
    Panel p;
    ScrollControlsDialog* d = p.dialog();
    QVERIFY(d);
    d->last_nonzero_speed = last;
    {
        // Blocked so that moving the slider to 0 runs no handler that could alter the state being
        // set up. The scope ends before the click, which needs the signals again.
        const QSignalBlocker b(d->speed_slider);
        d->speed_slider->setValue(0);
    }
    d->speed = 0.0;
    d->play_pause_btn->click();
    QVERIFY(qAbs(p.app.scroll_manager()->speed_factor() - expected) < 1e-9);
    QCOMPARE(d->speed_slider->value(), slider);
    QVERIFY(d->play_pause_btn->isChecked());
    // value_or turns a missing source into an empty string, so the comparison fails cleanly
    // instead of reading an empty optional.
    QCOMPARE(p.app.scroll_manager()->input_source().value_or(QString()), QStringLiteral("ui"));
}

void TestScrollControls::hotkey_step_starts_and_moves_slider() {
    Panel p;
    ScrollControlsDialog* d = p.dialog();
    QVERIFY(!d->play_pause_btn->isChecked());
    p.app.scroll_manager()->trigger_action(QStringLiteral("increase"));
    QVERIFY(p.app.scroll_manager()->speed_factor() > 0.2);
    QVERIFY(d->play_pause_btn->isChecked());
    QCOMPARE(d->speed_slider->value(), ScrollControlsDialog::speed_factor_to_slider_value(
                                           p.app.scroll_manager()->speed_factor()));
}

void TestScrollControls::keyboard_pause_resets_button_not_slider() {
    Panel p;
    ScrollControlsDialog* d = p.dialog();
    p.app.scroll_manager()->set_speed(1.0, QStringLiteral("keyboard"));
    // Read after set_speed, so it holds the position for speed 1.0. Pausing must leave it there
    // while the button pops out.
    const int slider = d->speed_slider->value();
    QVERIFY(d->play_pause_btn->isChecked());
    p.app.scroll_manager()->toggle_pause(QStringLiteral("keyboard"));
    QVERIFY(!d->play_pause_btn->isChecked());
    QCOMPARE(d->speed_slider->value(), slider);
}

void TestScrollControls::slider_while_paused_does_not_start() {
    Panel p;
    ScrollControlsDialog* d = p.dialog();
    d->speed_slider->setValue(500);
    // QCOMPARE on doubles is a relative comparison, so against 0.0 it accepts nothing but an exact
    // zero.
    QCOMPARE(p.app.scroll_manager()->speed_factor(), 0.0);
    // Play picks up the position chosen while paused: 500 lies above the knee and gives 0.45 + 200
    // * 4.05 / 700, about 1.607.
    d->play_pause_btn->click();
    QVERIFY(qAbs(p.app.scroll_manager()->speed_factor() -
                 ScrollControlsDialog::slider_value_to_speed_factor(500)) < 1e-9);
    // Moving the slider while playing changes the engine's speed.
    d->speed_slider->setValue(300);
    QVERIFY(qAbs(p.app.scroll_manager()->speed_factor() - 0.45) < 1e-9);
    // Slider to 0 while playing stops and resets the button.
    d->speed_slider->setValue(0);
    QCOMPARE(p.app.scroll_manager()->speed_factor(), 0.0);
    QVERIFY(!d->play_pause_btn->isChecked());
}

void TestScrollControls::panel_sits_under_prompt_and_follows() {
    Panel p;
    ScrollControlsDialog* d = p.dialog();
    const QRect frame = p.app.prompt_window()->frameGeometry();
    // QRect::bottom() is the last row inside the frame (y + height - 1), so the panel's first row
    // is one further down, with no gap or overlap.
    QCOMPARE(d->geometry().topLeft(), QPoint(frame.x(), frame.bottom() + 1));
    QCOMPARE(d->width(), frame.width());
    p.app.prompt_window()->move(150, 150);
    const QRect moved = p.app.prompt_window()->frameGeometry();
    // Retries while events run, as the panel may follow the move only once the event loop has
    // delivered it.
    QTRY_COMPARE(d->geometry().topLeft(), QPoint(moved.x(), moved.bottom() + 1));
    p.app.prompt_window()->resize(300, 200);
    const QRect resized = p.app.prompt_window()->frameGeometry();
    QTRY_COMPARE(d->width(), resized.width());
}

void TestScrollControls::panel_clamped_at_screen_bottom() {
    const QRect screen(0, 0, 1280, 800);
    // The panel is 640 by 24. At y 790 it would end at 814, so it moves up to 800 - 24 = 776; at x
    // 1000 it moves left to 1280 - 640 = 640, and a negative x becomes 0.
    const QPoint pos =
        ScrollControlsPlacement::clamp_to_screen(QPoint(100, 790), 640, 24, screen, true);
    QCOMPARE(pos, QPoint(100, 776));
    QCOMPARE(ScrollControlsPlacement::clamp_to_screen(QPoint(1000, 10), 640, 24, screen, true),
             QPoint(640, 10));
    QCOMPARE(ScrollControlsPlacement::clamp_to_screen(QPoint(-50, 10), 640, 24, screen, true),
             QPoint(0, 10));
}

void TestScrollControls::tooltips_show_hotkeys() {
    Panel p;
    ScrollControlsDialog* d = p.dialog();
    QVERIFY2(d->play_pause_btn->toolTip().startsWith(QStringLiteral("Play / Pause (")),
             qPrintable(d->play_pause_btn->toolTip()));
    // The fixed part of the text has no capital K, so a match has to come from the hotkey shown in
    // the brackets.
    QVERIFY(d->play_pause_btn->toolTip().contains(QStringLiteral("K")));
    // An empty key sequence unbinds the action, and the tooltip has to change at once, without the
    // panel being reopened.
    p.app.hotkey_manager()->update_hotkeys({{QStringLiteral("stop_scrolling"), QKeySequence()}});
    QCOMPARE(d->play_pause_btn->toolTip(), QStringLiteral("Play / Pause (Unassigned)"));
    QVERIFY(d->speed_slider->toolTip().startsWith(QStringLiteral("Speed: ")));
}

void TestScrollControls::tooltips_appear_on_hover_while_the_editor_is_active() {
    Panel p;
    ScrollControlsDialog* d = p.dialog();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // The operator works in the editor; the panel never takes activation.
    p.app.activateWindow();
    // The editor window must really be active before hovering: Qt by default shows tooltips only
    // in the active window, and this test is about the panel showing them while inactive.
    QVERIFY(QTest::qWaitForWindowActive(&p.app));
    for (QWidget* w :
         {static_cast<QWidget*>(d->play_pause_btn), static_cast<QWidget*>(d->speed_slider)}) {
        QToolTip::hideText();
        // The tip hides after a short delay. Waiting for it to go keeps the slider's check from
        // passing on the button's leftover tip.
        QTRY_VERIFY(!QToolTip::isVisible());
        // A real pointer move over the control, as the window system sends it.
        QTest::mouseMove(d->windowHandle(), w->mapTo(d, w->rect().center()));
        QTRY_VERIFY2(QToolTip::isVisible(), qPrintable(w->toolTip()));
        QCOMPARE(QToolTip::text(), w->toolTip());
    }
}

QTEST_MAIN(TestScrollControls)
#include "test_scroll_controls.moc"
