/*
 * Calls the functions that choose a screen, a zoom and the place of the prompt with plain values
 * from tables, and compares the results exactly. Each table slot fills rows for the test of the
 * same name, and the tests share no state. Results that may be absent are turned into a number no
 * valid result has, so one column can hold both cases. The resize test is the exception: it shows
 * a real PromptWindow and expects the same heights as the aspect table.
 */
#include "prompt/external_monitor.h"
#include "prompt/mirror_window.h"
#include "prompt/prompt_window.h"

#include <QPainter>
#include <QtTest>

using namespace qv;

// The display rules that need no monitor: which screen is the external one,
// the zoom that keeps the text scale across screens, the aspect keeping, the
// geometry rules of placing and snapping the prompt, and the mirror picture.
class TestExternalMonitor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choose_external_data();
    void choose_external();
    void zoom_keeping_scale_data();
    void zoom_keeping_scale();
    void aspect_height_data();
    void aspect_height();
    void prompt_window_keeps_aspect_on_resize();
    void fit_rect_into_data();
    void fit_rect_into();
    void prompt_rect_beside_main_data();
    void prompt_rect_beside_main();
    void magnetize_data();
    void magnetize();
};

void TestExternalMonitor::choose_external_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("expected");
    // The expected number is an index into the list of names, not a count of externals.
    QTest::newRow("nominal: laptop and one monitor") << QStringList{"eDP-1", "HDMI-1"} << 0 << 1;
    QTest::newRow("nominal: primary listed second") << QStringList{"HDMI-1", "eDP-1"} << 1 << 0;
    // A known video device wins over the plain monitor listed before it; without that preference
    // the answer would be 1.
    QTest::newRow("nominal: ultrastudio second of two externals")
        << QStringList{"eDP-1", "HDMI-1", "UltraStudio Monitor 3G"} << 0 << 2;
    QTest::newRow("nominal: ULTRASTUDIO in capitals")
        << QStringList{"eDP-1", "DP-2", "ULTRASTUDIO"} << 0 << 2;
    QTest::newRow("nominal: decklink") << QStringList{"eDP-1", "DP-2", "DeckLink Mini"} << 0 << 2;
    QTest::newRow("nominal: blackmagic before a plain monitor")
        << QStringList{"eDP-1", "Blackmagic HD", "DP-2"} << 0 << 1;
    // The primary screen is ruled out before names are compared, otherwise index 0 would win here.
    QTest::newRow("edge: a video device as primary is not the external")
        << QStringList{"Blackmagic", "HDMI-1"} << 0 << 1;
    // With -1 the first screen is taken as primary, which leaves index 1.
    QTest::newRow("edge: unknown primary counts as the first") << QStringList{"A", "B"} << -1 << 1;
    // Without a second screen there is no external one, and the result is -1.
    QTest::newRow("edge: one screen") << QStringList{"eDP-1"} << 0 << -1;
    QTest::newRow("edge: no screen") << QStringList{} << 0 << -1;
}

void TestExternalMonitor::choose_external() {
    QFETCH(QStringList, names);
    QFETCH(int, primary);
    QFETCH(int, expected);
    QCOMPARE(choose_external_screen_index(names, primary), expected);
}

void TestExternalMonitor::zoom_keeping_scale_data() {
    QTest::addColumn<double>("last_scale");
    QTest::addColumn<bool>("has_last");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("expected"); // -1: absent, only a rebuild
    // The zoom is a percentage: 100 * 2.0 / 1.1 = 181.8, rounded to 182. Dividing by the factor
    // cancels the other screen's density.
    QTest::newRow("nominal: onto a screen of another density (x1.1)") << 2.0 << true << 1.1 << 182;
    QTest::newRow("nominal: back on the editor's screen") << 2.2 << true << 1.0 << 220;
    QTest::newRow("nominal: a 2x external") << 2.0 << true << 0.55 << 364;
    // 123.6 becomes 124; cutting off the fraction would give 123.
    QTest::newRow("edge: rounds to nearest") << 1.236 << true << 1.0 << 124;
    // 100 * 100 / 0.5 would be 20000, so the upper limit applies.
    QTest::newRow("edge: limited to 9999") << 100.0 << true << 0.5 << 9999;
    // About 0.03 would round to 0, a zoom that shows nothing, so the lower limit of 1 applies.
    QTest::newRow("edge: at least 1") << 0.001 << true << 3.0 << 1;
    QTest::newRow("robustness: no last scale") << 0.0 << false << 1.0 << -1;
    QTest::newRow("robustness: last scale zero") << 0.0 << true << 1.0 << -1;
    QTest::newRow("robustness: negative scale") << -1.0 << true << 1.0 << -1;
    // A factor of zero gives no zoom at all instead of a division by zero.
    QTest::newRow("robustness: factor zero") << 2.0 << true << 0.0 << -1;
}

void TestExternalMonitor::zoom_keeping_scale() {
    QFETCH(double, last_scale);
    QFETCH(bool, has_last);
    QFETCH(double, factor);
    QFETCH(int, expected);
    const auto zoom =
        qv::zoom_keeping_scale(has_last ? std::optional<double>(last_scale) : std::nullopt, factor);
    // A real zoom is at least 1, so -1 cannot be mistaken for one.
    QCOMPARE(zoom.value_or(-1), expected);
}

void TestExternalMonitor::aspect_height_data() {
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // 426 * 1080 / 1920 = 239.6, and the fraction is cut off, not rounded: 239.
    QTest::newRow("nominal: 1920x1080 monitor, 426 wide prompt")
        << QRect(1280, 0, 1920, 1080) << 426 << 239;
    QTest::newRow("nominal: 1920x1080 monitor, 1600 wide")
        << QRect(0, 0, 1920, 1080) << 1600 << 900;
    QTest::newRow("nominal: 4:3 monitor") << QRect(0, 0, 1024, 768) << 640 << 480;
    // With the height taken as 1 the ratio is 1920, so a width of 1920 gives a height of 1. This
    // avoids dividing by zero.
    QTest::newRow("edge: zero-height geometry counts as 1 px high")
        << QRect(0, 0, 1920, 0) << 1920 << 1;
}

void TestExternalMonitor::aspect_height() {
    QFETCH(QRect, monitor);
    QFETCH(int, width);
    QFETCH(int, height);
    QCOMPARE(height_for_aspect(width, aspect_ratio_of(monitor)), height);
}

void TestExternalMonitor::prompt_window_keeps_aspect_on_resize() {
    // The laptop preview keeps the external monitor's shape whatever size the
    // operator drags it to; without aspect keeping the size is free.
    PromptWindow pw(QStringLiteral("prompt"));
    pw.aspect_ratio = aspect_ratio_of(QRect(0, 0, 1920, 1080));
    pw.maintain_aspect_ratio = true;
    // Shown before resizing, because Qt holds back the resize events of a hidden widget until it
    // is shown.
    pw.show();
    // The width leads: the asked height of 500 is dropped and 1600 * 1080 / 1920 = 900 takes its
    // place.
    pw.resize(1600, 500);
    QCOMPARE(pw.size(), QSize(1600, 900));
    pw.resize(426, 400);
    QCOMPARE(pw.size(), QSize(426, 239));
    // The ratio itself stays set; the flag alone decides whether it is applied.
    pw.maintain_aspect_ratio = false;
    pw.resize(500, 500);
    QCOMPARE(pw.size(), QSize(500, 500));
}

void TestExternalMonitor::fit_rect_into_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("nominal: already inside")
        << QRect(426, 0, 426, 239) << QRect(0, 0, 1280, 800) << QRect(426, 0, 426, 239);
    // The right edge would be at 1600, so x moves back to 1280 - 400 = 880. The size stays, since
    // it fits.
    QTest::newRow("edge: hanging off the right edge")
        << QRect(1200, 100, 400, 300) << QRect(0, 0, 1280, 800) << QRect(880, 100, 400, 300);
    QTest::newRow("edge: on a monitor that is gone (right of the laptop)")
        << QRect(1500, 50, 400, 200) << QRect(0, 0, 1280, 800) << QRect(880, 50, 400, 200);
    // Moving alone cannot help here, so the size is cut to the area as well.
    QTest::newRow("edge: larger than the area")
        << QRect(-50, -20, 1920, 1080) << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800);
    // The limits are the area's own edges, so x rises to 1280 instead of staying at 0.
    QTest::newRow("edge: area not at the origin")
        << QRect(0, 0, 300, 200) << QRect(1280, 0, 1920, 1080) << QRect(1280, 0, 300, 200);
}

void TestExternalMonitor::fit_rect_into() {
    QFETCH(QRect, wanted);
    QFETCH(QRect, area);
    QFETCH(QRect, expected);
    QCOMPARE(qv::fit_rect_into(wanted, area), expected);
}

void TestExternalMonitor::prompt_rect_beside_main_data() {
    QTest::addColumn<QRect>("main_frame");
    QTest::addColumn<QSize>("row");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("expected");
    // Placed at the frame's right edge, x = 0 + 600, with width 600 / 2 = 300 and height 450 * 7 /
    // 15 = 210.
    QTest::newRow("nominal: half the row's width, 7/15 of its height")
        << QRect(0, 0, 600, 700) << QSize(600, 450) << QRect(0, 0, 1920, 1080)
        << QRect(600, 0, 300, 210);
    // The place is x = 1700 + 600 = 2300, already past the screen's right edge at 1920, so no
    // width is left and it becomes 0, not negative. The height is what remains below: 1080 - 900 =
    // 180.
    QTest::newRow("edge: limited by the screen's right and bottom")
        << QRect(1700, 900, 600, 700) << QSize(600, 450) << QRect(0, 0, 1920, 1080)
        << QRect(2300, 900, 0, 180);
    // The frame stands in for the missing row: 600 / 2 = 300 wide, and 900 * 2 / 3 = 600, of which
    // 7/15 is 280 high.
    QTest::newRow("edge: no editor row size: frame width, two thirds of its height")
        << QRect(100, 50, 600, 900) << QSize(0, 0) << QRect(0, 0, 1920, 1080)
        << QRect(700, 50, 300, 280);
}

void TestExternalMonitor::prompt_rect_beside_main() {
    QFETCH(QRect, main_frame);
    QFETCH(QSize, row);
    QFETCH(QRect, screen);
    QFETCH(QRect, expected);
    QCOMPARE(qv::prompt_rect_beside_main(main_frame, row, screen), expected);
}

void TestExternalMonitor::magnetize_data() {
    QTest::addColumn<QRect>("main_frame");
    QTest::addColumn<QRect>("prompt_frame");
    QTest::addColumn<int>("expected"); // INT_MIN: the prompt stays
    // The main window was 500 wide; the prompt sat 10 px right of it, then
    // the main window grew by 50 px.
    QTest::newRow("nominal: right side, overlapped by 40 px: snaps to touch")
        << QRect(0, 0, 550, 400) << QRect(510, 0, 300, 200) << 550;
    QTest::newRow("nominal: right side, 10 px gap: snaps")
        << QRect(0, 0, 500, 400) << QRect(510, 0, 300, 200) << 500;
    // The gap is 700 - 500 = 200. Together with the next row this places the snapping limit at 200
    // or more and below 250.
    QTest::newRow("edge: right side, 200 px gap still snaps")
        << QRect(0, 0, 500, 400) << QRect(700, 0, 300, 200) << 500;
    QTest::newRow("edge: right side, 250 px away stays")
        << QRect(0, 0, 500, 400) << QRect(750, 0, 300, 200) << INT_MIN;
    // On the left the prompt's right edge has to touch, so its width counts: x = 800 - 300 = 500.
    QTest::newRow("nominal: left side snaps to the left edge")
        << QRect(800, 0, 500, 400) << QRect(480, 0, 300, 200) << 500;
    // The gap is measured from the prompt's right edge: 800 - (250 + 300) = 250.
    QTest::newRow("edge: left side, 250 px away stays")
        << QRect(800, 0, 500, 400) << QRect(250, 0, 300, 200) << INT_MIN;
}

void TestExternalMonitor::magnetize() {
    QFETCH(QRect, main_frame);
    QFETCH(QRect, prompt_frame);
    QFETCH(int, expected);
    // Zero and negative x are real positions when a screen lies to the left, so INT_MIN stands for
    // no move.
    QCOMPARE(magnetized_prompt_x(main_frame, prompt_frame).value_or(INT_MIN), expected);
}

QTEST_MAIN(TestExternalMonitor)
#include "test_external_monitor.moc"
