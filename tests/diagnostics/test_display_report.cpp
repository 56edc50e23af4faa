/*
 * Checks the one-line debug text that describes the zoom, the prompt, the editor and the screens,
 * comparing it character for character. line_data() supplies two rows, and line() runs once per
 * row, fills a ZoomAspectState by hand and formats it. No real screen is queried, so the result
 * does not depend on the monitors of the machine.
 */
#include "diagnostics/display_report.h"

#include <QtTest>

using namespace qv;

class TestZoomAspectState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void line_data();
    void line();
};

void TestZoomAspectState::line_data() {
    QTest::addColumn<bool>("external");
    QTest::addColumn<QString>("expected");
    // Aspect ratios are width / height, rounded to four places: 1920 / 1080 gives 1.7778, while
    // 1280 / 800 gives 1.6 without padding.
    QTest::newRow("prompt on the external monitor")
        << true
        << QStringLiteral(
               "ZOOM/ASPECT DEBUG [after_fullscreen] zoom=250%, mode=external, "
               "prompt_on_external=True, screens=2; prompt_lines=9, "
               "prompt_geom=1920x1080@(1280,0), "
               "prompt_ar=1.7778, prompt_screen=DUMMY1, prompt_screen_geom=1920x1080@(1280,0), "
               "prompt_screen_ar=1.7778, prompt_screen_dpr=2.0; editor_lines=31, "
               "editor_geom=1000x0@(10,20), editor_ar=None, editor_screen=DUMMY0, "
               "editor_screen_geom=1280x800@(0,0), editor_screen_ar=1.6, editor_screen_dpr=1.0; "
               "external_screen=DUMMY1, external_geom=1920x1080@(1280,0), "
               "external_avail=1920x1050@(1280,30), external_ar=1.7778, external_dpr=2.0");
    // Absent values print as None, but an absent prompt line count prints as error. screens=2
    // appears here too, because line() sets it for both rows.
    QTest::newRow("single screen, prompt unreadable")
        << false
        << QStringLiteral(
               "ZOOM/ASPECT DEBUG [after_fullscreen] zoom=250%, mode=laptop_or_single, "
               "prompt_on_external=False, screens=2; prompt_lines=error, prompt_geom=None, "
               "prompt_ar=None, prompt_screen=None, prompt_screen_geom=None, "
               "prompt_screen_ar=None, "
               "prompt_screen_dpr=None; editor_lines=31, editor_geom=1000x0@(10,20), "
               "editor_ar=None, editor_screen=DUMMY0, editor_screen_geom=1280x800@(0,0), "
               "editor_screen_ar=1.6, editor_screen_dpr=1.0; external_screen=None, "
               "external_geom=None, external_avail=None, external_ar=None, external_dpr=None");
}

void TestZoomAspectState::line() {
    QFETCH(bool, external);
    QFETCH(QString, expected);
    const ScreenState laptop{QStringLiteral("DUMMY0"), QRect(0, 0, 1280, 800),
                             QRect(0, 0, 1280, 770), 1.0};
    const ScreenState big{QStringLiteral("DUMMY1"), QRect(1280, 0, 1920, 1080),
                          QRect(1280, 30, 1920, 1050), 2.0};
    ZoomAspectState s;
    s.zoom = 250;
    s.screens = 2;
    s.prompt_on_external = external;
    s.editor_lines = 31;
    s.editor_geometry = QRect(10, 20, 1000, 0); // a zero height has no aspect ratio
    s.editor_screen = laptop;
    // When external is false, the prompt fields and external_screen keep their defaults, and the
    // None and error parts of the second row come from that.
    if (external) {
        s.prompt_lines = 9;
        s.prompt_geometry = big.geometry;
        s.prompt_screen = big;
        s.external_screen = big;
    }
    QCOMPARE(zoom_aspect_state_line(QStringLiteral("after_fullscreen"), s), expected);
}

QTEST_GUILESS_MAIN(TestZoomAspectState)
#include "test_display_report.moc"
