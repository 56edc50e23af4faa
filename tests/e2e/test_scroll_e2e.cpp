/*
 * Starts the real program on an Xvfb display, finds its editor, prompt and control panel by title
 * and drives them with xdotool. One test goes through a session in order: the panel's place, a
 * hotkey that scrolls, a hotkey that pauses, and a drag of the prompt that the panel has to
 * follow. Effects are checked through log lines and window geometry, and the later steps build on
 * the state the earlier ones leave.
 */
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

// The real program on a private X server, driven by the keyboard and mouse
// the way the operator drives it.
class TestScrollE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hotkeys_scroll_and_panel_follows_prompt();

private:
    QRect geometry_of(const QString& id);
    QString window_named(const QString& pattern);
    std::unique_ptr<XvfbServer> x_;
};

void TestScrollE2E::initTestCase() {
    x_ = std::make_unique<XvfbServer>();
    QVERIFY2(x_->ok(), "Xvfb did not start");
}

// Blocks until a title matches the regular expression. Without output the result is an empty
// string, which the caller checks for.
QString TestScrollE2E::window_named(const QString& pattern) {
    return x_->run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                               QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'))
        .first();
}

// Turns lines such as "WIDTH=640" into a map and builds the rectangle from it; names that are
// missing count as 0.
QRect TestScrollE2E::geometry_of(const QString& id) {
    QMap<QString, int> g;
    const QString out = x_->run(QStringLiteral("xdotool"),
                                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    for (const QString& kv : out.split(QLatin1Char('\n'))) {
        g[kv.section(QLatin1Char('='), 0, 0)] = kv.section(QLatin1Char('='), 1).toInt();
    }
    return QRect(g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]);
}

void TestScrollE2E::hotkeys_scroll_and_panel_follows_prompt() {
    QTemporaryDir home;
    ProgramRun run(ProgramRun::environment_for(x_->display(), home.path()));
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("Opened scroll control dialog")));

    const QString main_id = window_named(QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$"));
    const QString prompt_id = window_named(QStringLiteral("^Quorvelith v1\\.1\\.3 Prompt$"));
    const QString panel_id = window_named(QStringLiteral("^Scroll Controls$"));
    QVERIFY(!main_id.isEmpty() && !prompt_id.isEmpty() && !panel_id.isEmpty());

    // The panel sits right under the prompt, as wide as it.
    QRect prompt = geometry_of(prompt_id);
    QRect panel = geometry_of(panel_id);
    QCOMPARE(panel.x(), prompt.x());
    // With the prompt at y 100 and 542 px high, the panel has to begin at 642, leaving neither gap
    // nor overlap.
    QCOMPARE(panel.y(), prompt.y() + prompt.height());
    QCOMPARE(panel.width(), prompt.width());

    // Speed up from the editor: the prompt moves.
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                        QStringLiteral("ctrl+alt+super+l")});
    QVERIFY2(run.wait_for_line(QStringLiteral("Increased scroll speed via")),
             qPrintable(run.lines().mid(run.lines().size() - 20).join('\n')));
    QVERIFY(run.wait_for_line(QStringLiteral("Scrolling: amount=")));
    QVERIFY(run.wait_for_line(QStringLiteral("Updated speed slider to")));
    const QString shot_dir = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!shot_dir.isEmpty()) {
        x_->screenshot(shot_dir + QStringLiteral("/scrolling.png"));
    }

    // Pause: the scrolling lines stop.
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                        QStringLiteral("ctrl+alt+super+k")});
    QVERIFY(run.wait_for_line(QStringLiteral("Paused scrolling via")));
    QVERIFY(run.wait_for_line(QStringLiteral("Updated play/pause button to paused state")));
    // A scroll step already under way may still log its line, so 300 ms pass before counting. The
    // 400 ms after the count must then add no scrolling line; other log lines are allowed.
    QTest::qWait(300);
    const int after_pause = run.lines().size();
    QTest::qWait(400);
    QVERIFY(run.lines().mid(after_pause).filter(QStringLiteral("Scrolling: amount=")).isEmpty());

    // Drag the prompt by its text: the panel follows.
    // Away from the eyeline region, which has its own drag.
    const QPoint grab = prompt.topLeft() + QPoint(prompt.width() * 85 / 100, prompt.height() / 5);
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(grab.x()),
                                        QString::number(grab.y())});
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")});
    // Five steps of 20 px across and 10 px down add up to the (100, 50) expected of the prompt.
    for (int step = 1; step <= 5; ++step) {
        x_->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(grab.x() + 20 * step),
                                            QString::number(grab.y() + 10 * step)});
    }
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    // Window moves take effect some time after the mouse events, so both positions are polled
    // instead of read once.
    QTRY_COMPARE(geometry_of(prompt_id).topLeft(), prompt.topLeft() + QPoint(100, 50));
    // Read again because the panel's expected place follows from where the prompt is now, not from
    // where it was.
    prompt = geometry_of(prompt_id);
    QTRY_COMPARE(geometry_of(panel_id).topLeft(), QPoint(prompt.x(), prompt.y() + prompt.height()));
    if (!shot_dir.isEmpty()) {
        x_->screenshot(shot_dir + QStringLiteral("/panel_follows.png"));
    }
    run.wait_for_exit(0);
}

QTEST_GUILESS_MAIN(TestScrollE2E)
#include "test_scroll_e2e.moc"
