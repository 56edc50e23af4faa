// Where the program puts its windows, end to end: the real program on a
// private X server with openbox, its stands on a socat pty with the stand
// simulator. Each window's frame (title bar and borders, as the window
// manager has them) must lie inside the screen and clear of the
// scroll-controls panel, also after the stands panel has grown.
#include "support/openbox_session.h"
#include "support/program_run.h"
#include "support/serial_pty.h"
#include "support/stand_simulator.h"
#include "support/xvfb_server.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

namespace {

const QRect SCREEN(0, 0, 1920, 1080);

} // namespace

class TestWindowPlacementE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windows_stay_on_screen_and_clear_of_the_scroll_controls();

private:
    std::unique_ptr<XvfbServer> x_;
    OpenboxSession openbox_;
    QTemporaryDir home_;
    SerialPtyPair pty_;
    std::unique_ptr<StandSimulator> sim_;
    std::unique_ptr<ProgramRun> run_;

    QString xdo(const QStringList& args) { return x_->run(QStringLiteral("xdotool"), args); }
    QString find_window(const QString& title_regex);
    // The window's frame as the window manager drew it; invalid until the
    // window is mapped and framed.
    QRect frame_of(const QString& window);
    // The window's client area (no frame); invalid until it is mapped.
    QRect client_of(const QString& window);
    QString last_line_with(const QString& text) const;
    QPoint logged_point(const QString& line_start, const QString& name) const;
    void click_at(const QString& window, const QPoint& at);
    void click_toolbar(const QString& main_id, const QString& button);
    // Fails unless the frame of `window` lies inside the screen and clear of
    // the scroll-controls panel.
    void check_placed(const QString& what, const QString& window);
    void shot(const QString& name);
};

QString TestWindowPlacementE2E::find_window(const QString& title_regex) {
    // Polled: a search that meets a window as it is being replaced fails.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        const QString id = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), title_regex})
                               .split(QLatin1Char('\n'))
                               .first()
                               .trimmed();
        if (!id.isEmpty()) {
            return id;
        }
        QTest::qWait(100);
    }
    return QString();
}

QRect TestWindowPlacementE2E::client_of(const QString& window) {
    QMap<QString, QString> v;
    for (const QString& line :
         x_->run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}).split('\n')) {
        v[line.section(QLatin1Char(':'), 0, 0).trimmed()] =
            line.section(QLatin1Char(':'), 1).trimmed();
    }
    if (v.value(QStringLiteral("Map State")) != QLatin1String("IsViewable")) {
        return QRect();
    }
    return QRect(v.value(QStringLiteral("Absolute upper-left X")).toInt(),
                 v.value(QStringLiteral("Absolute upper-left Y")).toInt(),
                 v.value(QStringLiteral("Width")).toInt(),
                 v.value(QStringLiteral("Height")).toInt());
}

QRect TestWindowPlacementE2E::frame_of(const QString& window) {
    const QRect client = client_of(window);
    if (!client.isValid()) {
        return QRect();
    }
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"; frameless
    // windows have none.
    const QString extents =
        x_->run(QStringLiteral("xprop"),
                {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpression re(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    const auto m = re.match(extents);
    if (!m.hasMatch()) {
        return client;
    }
    return client.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                           m.captured(4).toInt());
}

QString TestWindowPlacementE2E::last_line_with(const QString& text) const {
    const QStringList lines = run_->lines();
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).contains(text)) {
            return lines.at(i);
        }
    }
    return QString();
}

QPoint TestWindowPlacementE2E::logged_point(const QString& line_start, const QString& name) const {
    const QRegularExpression re(QStringLiteral("\\b%1[= ](?:at )?(-?\\d+),(-?\\d+)\\b").arg(name));
    const auto m = re.match(last_line_with(line_start));
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
}

void TestWindowPlacementE2E::click_at(const QString& window, const QPoint& at) {
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
         QString::number(at.y())});
    xdo({QStringLiteral("click"), QStringLiteral("1")});
}

void TestWindowPlacementE2E::click_toolbar(const QString& main_id, const QString& button) {
    const QString line = QStringLiteral("[UI] %1 button at").arg(button);
    QVERIFY(run_->wait_for_line(line));
    const QRegularExpression at(QStringLiteral("button at (\\d+),(\\d+)"));
    const auto m = at.match(last_line_with(line));
    QVERIFY(m.hasMatch());
    click_at(main_id, QPoint(m.captured(1).toInt(), m.captured(2).toInt()));
    // The toolbar logs its clicks under the button's own name.
    QVERIFY(run_->wait_for_line(
        QStringLiteral("Clicked '%1' button")
            .arg(button == QLatin1String("Bookmarks") ? button.toLower() : button)));
}

void TestWindowPlacementE2E::check_placed(const QString& what, const QString& window) {
    QRect frame;
    // Placed by the program and framed by the window manager.
    QTRY_VERIFY_WITH_TIMEOUT((frame = frame_of(window)).isValid(), 20000);
    const QString controls = find_window(QStringLiteral("^Scroll Controls$"));
    const QRect bar = frame_of(controls);
    auto describe = [&] {
        return QStringLiteral("%1 frame %2,%3 %4x%5 (bottom %6, right %7); scroll controls "
                              "%8,%9 %10x%11")
            .arg(what)
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(frame.y() + frame.height())
            .arg(frame.x() + frame.width())
            .arg(bar.x())
            .arg(bar.y())
            .arg(bar.width())
            .arg(bar.height());
    };
    QVERIFY2(SCREEN.contains(frame), qPrintable(describe()));
    QVERIFY2(!bar.isValid() || !bar.intersects(frame), qPrintable(describe()));
}

void TestWindowPlacementE2E::shot(const QString& name) {
    const QString dir = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!dir.isEmpty()) {
        x_->screenshot(dir + QLatin1Char('/') + name);
    }
}

void TestWindowPlacementE2E::windows_stay_on_screen_and_clear_of_the_scroll_controls() {
    auto cleanup = qScopeGuard([&] {
        run_.reset();
        openbox_.stop();
    });
    x_ = std::make_unique<XvfbServer>(QStringLiteral("1920x1080x24"));
    QVERIFY2(x_->ok(), "Xvfb did not start");
    const QString wm_error = openbox_.start(x_->display());
    QVERIFY2(wm_error.isEmpty(), qPrintable(wm_error));
    QVERIFY2(pty_.start(), qPrintable(pty_.error()));
    sim_ = std::make_unique<StandSimulator>(4);
    QVERIFY(sim_->open(pty_.simulator_end()));
    sim_->set_present({1, 2, 3, 4});

    ProgramRun::switch_tour_off(home_.path());
    QProcessEnvironment env = ProgramRun::environment_for(x_->display(), home_.path());
    env.insert(QStringLiteral("QUORVELITH_SERIAL_PORT"), pty_.program_end());
    run_ = std::make_unique<ProgramRun>(env);
    QVERIFY(run_->start());
    QVERIFY2(run_->wait_for_line(QStringLiteral("[MAIN] event loop running")),
             qPrintable(run_->lines().join('\n')));
    const QString main_id = find_window(QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$"));
    QVERIFY(!main_id.isEmpty());

    // Bookmarks first: beside the main window, clear of the prompt's bar.
    click_toolbar(main_id, QStringLiteral("Bookmarks"));
    QVERIFY(run_->wait_for_line(QStringLiteral("Opened bookmark dialog")));
    const QString bookmarks = find_window(QStringLiteral("^Bookmarks$"));
    check_placed(QStringLiteral("Bookmarks"), bookmarks);

    // The stands panel, past its beta warning; then it grows with each
    // preset made.
    click_toolbar(main_id, QStringLiteral("Presidentials"));
    const QString warning = find_window(QStringLiteral("^Presidentials Beta Warning$"));
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), warning});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(run_->wait_for_line(QStringLiteral("Opened Presidentials dialog")));
    const QString panel = find_window(QStringLiteral("Beta - Not for Live"));
    QVERIFY(run_->wait_for_line(QStringLiteral("Prez UI stands_real=4 ui=4"), 30000));
    check_placed(QStringLiteral("stands panel"), panel);
    const QString layout = QStringLiteral("[UI] Presidentials layout");
    for (int made = 1; made <= 2; ++made) {
        const int from = run_->lines().size();
        const QPoint make = logged_point(layout, QStringLiteral("make_preset"));
        QVERIFY(make.x() > 0);
        // The panel may just have moved: aim at where the X server has it.
        QTRY_VERIFY_WITH_TIMEOUT(frame_of(panel).isValid(), 10000);
        click_at(panel, make);
        QVERIFY(run_->wait_for_line(QStringLiteral("Clicked 'Make Preset' button"), 10000, from));
        QVERIFY(run_->wait_for_line(QStringLiteral("Made preset"), 10000, from));
        // Each of the first presets makes the panel taller: its new layout
        // report, then the server with the panel where that report has it.
        QVERIFY(run_->wait_for_line(layout, 20000, from));
        const QRegularExpression re(QStringLiteral("window=(-?\\d+),(-?\\d+),(\\d+),(\\d+)"));
        auto logged = [&] {
            const auto m = re.match(last_line_with(layout));
            return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(),
                                        m.captured(3).toInt(), m.captured(4).toInt())
                                : QRect();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(client_of(panel) == logged(),
                                  qPrintable(QStringLiteral("panel %1,%2 %3x%4 on the server; %5")
                                                 .arg(client_of(panel).x())
                                                 .arg(client_of(panel).y())
                                                 .arg(client_of(panel).width())
                                                 .arg(client_of(panel).height())
                                                 .arg(last_line_with(layout))),
                                  20000);
        shot(QStringLiteral("placement_presets_%1.png").arg(made));
        check_placed(QStringLiteral("stands panel with %1 presets").arg(made), panel);
        check_placed(QStringLiteral("Bookmarks with the stands panel"), bookmarks);
        if (QTest::currentTestFailed()) {
            return;
        }
    }

    // Settings last: the tallest of them.
    click_toolbar(main_id, QStringLiteral("Settings"));
    QVERIFY(run_->wait_for_line(QStringLiteral("Opened shortcut settings dialog")));
    const QString settings = find_window(QStringLiteral("^Settings$"));
    check_placed(QStringLiteral("Settings"), settings);
    shot(QStringLiteral("placement_settings.png"));
}

QTEST_GUILESS_MAIN(TestWindowPlacementE2E)
#include "test_window_placement_e2e.moc"
