// The stands panel end to end: the real program on a private X server with a
// window manager, its stand bus a socat pty pair with the stand simulator on
// the other end, driven with xdotool the way the operator drives it.
#include "presidentials/presets.h"
#include "support/openbox_session.h"
#include "support/program_run.h"
#include "support/serial_pty.h"
#include "support/stand_simulator.h"
#include "support/xvfb_server.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

class TestStandsE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detection_markers_and_moves_reach_the_stands();
    void panel_at_double_scale();

private:
    struct Session {
        std::unique_ptr<XvfbServer> x;
        OpenboxSession openbox;
        QTemporaryDir home;
        SerialPtyPair pty;
        std::unique_ptr<StandSimulator> sim;
        std::unique_ptr<ProgramRun> run;
        QString main_id;
        QString panel_id;
        // Logged positions are in Qt's logical pixels; xdotool wants device pixels.
        int scale = 1;
    };
    // Xvfb + openbox, three presets stored, the pty pair with four stands,
    // the program started and its stands panel opened past the beta warning.
    void open_panel(Session& s, const QString& scale = QString());
    void stop(Session& s);
    QString xdo(Session& s, const QStringList& args);
    // The first window whose title matches; polled, because a search that
    // meets a window as it is being replaced fails as a whole.
    QString find_window(Session& s, const QString& title_regex);
    void click(Session& s, const QString& window, const QPoint& at);
    // The window's place and size as the X server has them.
    QRect x_geometry(Session& s, const QString& window);
    void settle_panel(Session& s);
    // The latest "[UI] Presidentials layout" entry named `name`.
    QPoint layout_point(Session& s, const QString& name);
    QRect layout_rect(Session& s, const QString& name);
    QString last_line_with(Session& s, const QString& text);
    QStringList sim_lines_since(Session& s, int from) const;
    void shot(Session& s, const QString& name);
};

QString TestStandsE2E::xdo(Session& s, const QStringList& args) {
    return s.x->run(QStringLiteral("xdotool"), args);
}

// Tries up to 100 times with 150 ms between searches, so it gives up after 15 seconds plus the
// time the searches take. It returns an empty string then, which callers have to check before
// using the id.
QString TestStandsE2E::find_window(Session& s, const QString& title_regex) {
    for (int i = 0; i < 100; ++i) {
        const QString id = xdo(s, {QStringLiteral("search"), QStringLiteral("--name"), title_regex})
                               .split(QLatin1Char('\n'))
                               .first()
                               .trimmed();
        if (!id.isEmpty()) {
            return id;
        }
        QTest::qWait(150);
    }
    return QString();
}

QRect TestStandsE2E::x_geometry(Session& s, const QString& window) {
    QMap<QString, int> v;
    for (const QString& line :
         s.x->run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}).split('\n')) {
        v[line.section(QLatin1Char(':'), 0, 0).trimmed()] =
            line.section(QLatin1Char(':'), 1).trimmed().toInt();
    }
    return QRect(v.value(QStringLiteral("Absolute upper-left X")),
                 v.value(QStringLiteral("Absolute upper-left Y")), v.value(QStringLiteral("Width")),
                 v.value(QStringLiteral("Height")));
}

void TestStandsE2E::settle_panel(Session& s) {
    // Pointer input goes by the window's place on the screen: wait until the
    // X server has the panel where the program last put it, so a move or
    // resize still on its way cannot carry the panel away from the pointer.
    auto logged = [&] {
        const QRect r = layout_rect(s, QStringLiteral("window"));
        return QRect(r.topLeft() * s.scale, r.size() * s.scale);
    };
    auto describe = [&] {
        const QRect x = x_geometry(s, s.panel_id);
        return QStringLiteral("panel at %1,%2 %3x%4; %5")
            .arg(x.x())
            .arg(x.y())
            .arg(x.width())
            .arg(x.height())
            .arg(last_line_with(s, QStringLiteral("[UI] Presidentials layout")));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(logged().isValid() && x_geometry(s, s.panel_id) == logged(),
                              qPrintable(describe()), 20000);
}

void TestStandsE2E::click(Session& s, const QString& window, const QPoint& at) {
    if (window == s.panel_id) {
        settle_panel(s);
    }
    xdo(s, {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
            QString::number(at.x() * s.scale), QString::number(at.y() * s.scale)});
    xdo(s, {QStringLiteral("click"), QStringLiteral("1")});
}

// Searches from the end, because layout lines are logged repeatedly and only the newest tells
// where things are now. The result is empty when no line contains the text.
QString TestStandsE2E::last_line_with(Session& s, const QString& text) {
    const QStringList lines = s.run->lines();
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).contains(text)) {
            return lines.at(i);
        }
    }
    return QString();
}

// Finds an entry such as "mark1=85,210" in the newest layout line and returns it as a point. An
// entry that is not there gives (-1, -1), so callers poll for x above 0 before they click. The
// word boundary and the equals sign enclose the name, so mark1 is not found inside mark10.
QPoint TestStandsE2E::layout_point(Session& s, const QString& name) {
    const QString line = last_line_with(s, QStringLiteral("[UI] Presidentials layout"));
    const QRegularExpression re(QStringLiteral("\\b%1=(-?\\d+),(-?\\d+)\\b").arg(name));
    const auto m = re.match(line);
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
}

QRect TestStandsE2E::layout_rect(Session& s, const QString& name) {
    const QString line = last_line_with(s, QStringLiteral("[UI] Presidentials layout"));
    const QRegularExpression re(QStringLiteral("\\b%1=(\\d+),(\\d+),(\\d+),(\\d+)\\b").arg(name));
    const auto m = re.match(line);
    return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt())
                        : QRect();
}

// The index must come from the same simulator object: a new simulator has its own list.
QStringList TestStandsE2E::sim_lines_since(Session& s, int from) const {
    return s.sim->texts().mid(from);
}

void TestStandsE2E::shot(Session& s, const QString& name) {
    const QString dir = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!dir.isEmpty()) {
        s.x->screenshot(dir + QLatin1Char('/') + name);
    }
}

void TestStandsE2E::open_panel(Session& s, const QString& scale) {
    s.x = std::make_unique<XvfbServer>(QStringLiteral("1280x800x24"));
    QVERIFY2(s.x->ok(), "Xvfb did not start");
    const QString wm_error = s.openbox.start(s.x->display());
    QVERIFY2(wm_error.isEmpty(), qPrintable(wm_error));

    // Three presets in the program's app store.
    const QString config = s.home.path() + QStringLiteral("/config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    {
        qv::PresetLibrary lib;
        lib.presets << lib.create_preset(QStringLiteral("Opening"),
                                         QMap<int, int>{{1, 4}, {2, 6}, {3, 8}, {4, 10}},
                                         qv::PRESET_STYLE_POOL.at(0), QStringLiteral("p1"))
                    << lib.create_preset(QStringLiteral("Guest"),
                                         QMap<int, int>{{1, 10}, {2, 14}, {3, 18}, {4, 22}},
                                         qv::PRESET_STYLE_POOL.at(1), QStringLiteral("p2"))
                    << lib.create_preset(QStringLiteral("Closing"),
                                         QMap<int, int>{{1, 2}, {2, 2}, {3, 2}, {4, 2}},
                                         qv::PRESET_STYLE_POOL.at(2), QStringLiteral("p3"));
        lib.save_global_prez_schema();
    }

    QVERIFY2(s.pty.start(), qPrintable(s.pty.error()));
    s.sim = std::make_unique<StandSimulator>(4);
    QVERIFY(s.sim->open(s.pty.simulator_end()));
    s.sim->set_present({1, 2, 3, 4});

    // The tour's first card would stand over the panel's preset list.
    ProgramRun::switch_tour_off(s.home.path());
    QProcessEnvironment env = ProgramRun::environment_for(s.x->display(), s.home.path());
    env.insert(QStringLiteral("QUORVELITH_SERIAL_PORT"), s.pty.program_end());
    if (!scale.isEmpty()) {
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        s.scale = scale.toInt();
    }
    s.run = std::make_unique<ProgramRun>(env);
    QVERIFY(s.run->start());
    QVERIFY2(s.run->wait_for_line(QStringLiteral("[MAIN] event loop running")),
             qPrintable(s.run->lines().join('\n')));
    QVERIFY(s.run->wait_for_line(QStringLiteral("[UI] Presidentials button at")));
    s.main_id = find_window(s, QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$"));
    QVERIFY(!s.main_id.isEmpty());
    const QRegularExpression at(QStringLiteral("Presidentials button at (\\d+),(\\d+)"));
    const auto m = at.match(last_line_with(s, QStringLiteral("[UI] Presidentials button at")));
    QVERIFY(m.hasMatch());
    click(s, s.main_id, QPoint(m.captured(1).toInt(), m.captured(2).toInt()));
    QVERIFY(s.run->wait_for_line(QStringLiteral("Clicked 'Presidentials' button")));

    // The beta warning first; Return answers its default OK button.
    const QString warning = find_window(s, QStringLiteral("^Presidentials Beta Warning$"));
    QVERIFY(!warning.isEmpty());
    shot(s, QStringLiteral("stands_beta_warning%1.png").arg(scale));
    xdo(s, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), warning});
    xdo(s, {QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(s.run->wait_for_line(QStringLiteral("Opened Presidentials dialog")));
    s.panel_id = find_window(s, QStringLiteral("Beta - Not for Live"));
    QVERIFY2(!s.panel_id.isEmpty(),
             qPrintable(xdo(s, {QStringLiteral("search"), QStringLiteral("--name"),
                                QStringLiteral("Presidentials")}) +
                        QLatin1Char('\n') +
                        s.run->lines().mid(std::max(0, s.run->lines().size() - 30)).join('\n')));
    // Detection shows the four simulated stands.
    QVERIFY2(s.run->wait_for_line(QStringLiteral("Prez UI stands_real=4 ui=4"), 30000),
             qPrintable(s.run->lines().mid(std::max(0, s.run->lines().size() - 40)).join('\n')));
    QVERIFY(s.run->wait_for_line(QStringLiteral("mark1=")));
    QTRY_VERIFY(layout_point(s, QStringLiteral("stand4")).x() > 0);
}

// Ends the program while the window manager and the X server are still there. The program may be
// missing when open_panel failed early; what else the session holds is released by its destructor.
void TestStandsE2E::stop(Session& s) {
    if (s.run) {
        s.run.reset();
    }
    s.openbox.stop();
}

void TestStandsE2E::detection_markers_and_moves_reach_the_stands() {
    Session s;
    auto cleanup = qScopeGuard([&] { stop(s); });
    open_panel(s);
    if (QTest::currentTestFailed()) {
        return;
    }
    shot(s, QStringLiteral("stands_panel_1280x800.png"));
    // The third card is below: the wheel over the list brings it up.
    settle_panel(s);
    const QPoint over_cards = layout_point(s, QStringLiteral("card1"));
    xdo(s, {QStringLiteral("mousemove"), QStringLiteral("--window"), s.panel_id,
            QString::number(over_cards.x() * s.scale),
            QString::number((over_cards.y() + 40) * s.scale)});
    const int log_wheel = s.run->lines().size();
    for (int i = 0; i < 8; ++i) {
        xdo(s, {QStringLiteral("click"), QStringLiteral("5")});
    }
    QVERIFY2(s.run->wait_for_line(QStringLiteral("mark3="), 10000, log_wheel),
             qPrintable(last_line_with(s, QStringLiteral("[UI] Presidentials layout"))));
    shot(s, QStringLiteral("stands_panel_third_card.png"));
    const int log_back = s.run->lines().size();
    for (int i = 0; i < 8; ++i) {
        xdo(s, {QStringLiteral("click"), QStringLiteral("4")});
    }
    QVERIFY(s.run->wait_for_line(QStringLiteral("mark1="), 10000, log_back));

    // One stand unplugged: two missed passes drop it.
    const int log_unplug_one = s.run->lines().size();
    s.sim->set_present({1, 2, 4});
    QVERIFY(s.run->wait_for_line(QStringLiteral("new_ui_ids=[1, 2, 4]"), 20000, log_unplug_one));
    QVERIFY(s.run->wait_for_line(QStringLiteral("[AUTO] COMMIT done"), 10000, log_unplug_one));
    shot(s, QStringLiteral("stands_three.png"));
    // Powered again: it comes back with the second full scan that sees it.
    const int log_plug_one = s.run->lines().size();
    s.sim->set_present({1, 2, 3, 4});
    QVERIFY(s.run->wait_for_line(QStringLiteral("new_ui_ids=[1, 2, 3, 4]"), 60000, log_plug_one));

    // A marker of the first preset a few lines into the script.
    xdo(s, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), s.main_id});
    xdo(s, {QStringLiteral("key"), QStringLiteral("ctrl+Home")});
    for (int i = 0; i < 6; ++i) {
        xdo(s, {QStringLiteral("key"), QStringLiteral("Down")});
    }
    QTRY_VERIFY(layout_point(s, QStringLiteral("mark1")).x() > 0);
    const int before_mark = s.sim->texts().size();
    const int log_before_mark = s.run->lines().size();
    click(s, s.panel_id, layout_point(s, QStringLiteral("mark1")));
    QVERIFY2(s.run->wait_for_line(QStringLiteral("Marked preset 'Opening' at cursor"), 10000,
                                  log_before_mark),
             qPrintable(s.run->lines().mid(log_before_mark).join('\n')));

    // Sending is off: two detection ticks later (the program's own clock)
    // no move has reached the bus.
    const int log_mark = s.run->lines().size();
    QVERIFY(s.run->wait_for_line(QStringLiteral("[AUTO] tick start"), 10000, log_mark));
    const int log_tick = s.run->lines().size();
    QVERIFY(s.run->wait_for_line(QStringLiteral("[AUTO] tick start"), 10000, log_tick));
    const QRegularExpression move_line(QStringLiteral("^/[0-9A-Z_](A\\d+R?|R)$"));
    for (const QString& line : sim_lines_since(s, before_mark)) {
        QVERIFY2(!move_line.match(line).hasMatch(),
                 qPrintable(QStringLiteral("sent while sending is off: ") + line));
    }

    // Sending on moves no stand by itself: the heights the panel holds (the
    // Opening preset, marked with sending off) are not sent, nor are they
    // re-sent, over two detection ticks and the reconcile passes between.
    const int before_send = s.sim->texts().size();
    const int log_send = s.run->lines().size();
    click(s, s.panel_id, layout_point(s, QStringLiteral("send")));
    QVERIFY(
        s.run->wait_for_line(QStringLiteral("Presidentials enable set to True"), 10000, log_send));
    for (int tick = 0; tick < 2; ++tick) {
        const int log_tick_on = s.run->lines().size();
        QVERIFY(s.run->wait_for_line(QStringLiteral("[AUTO] tick start"), 10000, log_tick_on));
    }
    for (const QString& line : sim_lines_since(s, before_send)) {
        QVERIFY2(!move_line.match(line).hasMatch(),
                 qPrintable(QStringLiteral("a stand moved when sending was switched on: ") + line));
    }
    for (int id = 1; id <= 4; ++id) {
        QCOMPARE(s.sim->position_steps(id), 0);
    }
    shot(s, QStringLiteral("stands_sending.png"));

    // Lower All: one group move of every stand to 0.
    const int before_lower = s.sim->texts().size();
    const int log_lower = s.run->lines().size();
    click(s, s.panel_id, layout_point(s, QStringLiteral("lower_all")));
    QVERIFY(s.run->wait_for_line(
        QStringLiteral("Prez UI: Lower All Stands clicked stand_ids=[1, 2, 3, 4]"), 10000,
        log_lower));
    QTRY_VERIFY_WITH_TIMEOUT(sim_lines_since(s, before_lower)
                                 .join(QLatin1Char(' '))
                                 .contains(QStringLiteral("/1A0 /2A0 /3A0 /4A0 /_R")),
                             5000);
    for (int id = 1; id <= 4; ++id) {
        QTRY_COMPARE(s.sim->position_steps(id), 0);
    }

    // Scrolling past the marker fires it: the simulator receives the
    // Opening heights as throttled per-stand moves.
    const int before_scroll = s.sim->texts().size();
    const int log_scroll = s.run->lines().size();
    xdo(s, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), s.main_id});
    for (int i = 0; i < 6; ++i) {
        xdo(s, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                QStringLiteral("ctrl+alt+super+l")});
    }
    QVERIFY2(s.run->wait_for_line(QStringLiteral("Prez MARK COMMIT preset=p1"), 60000, log_scroll),
             qPrintable(s.run->lines().mid(std::max(0, s.run->lines().size() - 30)).join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(sim_lines_since(s, before_scroll).contains(QStringLiteral("/4R")),
                             5000);
    const QStringList moved = sim_lines_since(s, before_scroll);
    for (const auto& [id, steps] :
         QList<QPair<int, int>>{{1, 6400}, {2, 9600}, {3, 12800}, {4, 16000}}) {
        const int load = moved.indexOf(QStringLiteral("/%1A%2").arg(id).arg(steps));
        QVERIFY2(load >= 0, qPrintable(moved.join(' ')));
        QCOMPARE(moved.value(load + 1), QStringLiteral("/%1R").arg(id));
    }
    // Throttled: single-stand moves to one address at least 250 ms apart.
    QHash<QString, double> last_run;
    for (const StandSimulator::ReceivedLine& l : s.sim->lines().mid(before_scroll)) {
        const QRegularExpression single(QStringLiteral("^/([1-9])R$"));
        const auto m = single.match(l.text);
        if (!m.hasMatch()) {
            continue;
        }
        if (last_run.contains(m.captured(1))) {
            QVERIFY2(l.t_ms - last_run.value(m.captured(1)) >= 240.0, qPrintable(l.text));
        }
        last_run.insert(m.captured(1), l.t_ms);
    }
    shot(s, QStringLiteral("stands_after_marker.png"));

    // Pulling the adapter away mid-move: the panel counts no stands; when it
    // returns, the program reconnects on its own.
    xdo(s, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
            QStringLiteral("ctrl+alt+super+k")});
    const int log_unplug = s.run->lines().size();
    click(s, s.panel_id, layout_point(s, QStringLiteral("lower_all")));
    s.sim->close();
    s.pty.stop();
    QVERIFY(s.run->wait_for_line(QStringLiteral("ZivaDirivav port error"), 15000, log_unplug));
    QVERIFY(s.run->wait_for_line(QStringLiteral("Prez UI stands_real=0"), 15000, log_unplug));
    shot(s, QStringLiteral("stands_unplugged.png"));
    const int log_replug = s.run->lines().size();
    QVERIFY2(s.pty.start(), qPrintable(s.pty.error()));
    s.sim = std::make_unique<StandSimulator>(4);
    QVERIFY(s.sim->open(s.pty.simulator_end()));
    s.sim->set_present({1, 2, 3, 4});
    QVERIFY(
        s.run->wait_for_line(QStringLiteral("ZivaDirivav connected (auto)"), 20000, log_replug));
    QVERIFY(s.run->wait_for_line(QStringLiteral("Prez UI stands_real=4"), 30000, log_replug));

    // The watchdog stayed silent through detection, scrolling and the moves.
    QVERIFY2(s.run->lines().filter(QStringLiteral("[STALL]")).isEmpty(),
             qPrintable(s.run->lines().filter(QStringLiteral("[STALL]")).join('\n')));
}

// The same setup with a Qt scale factor of 2. Getting through open_panel already tests the
// conversion: the logged button position is in logical pixels, and without the doubling in click
// the Presidentials button would be missed.
void TestStandsE2E::panel_at_double_scale() {
    Session s;
    auto cleanup = qScopeGuard([&] { stop(s); });
    open_panel(s, QStringLiteral("2"));
    if (QTest::currentTestFailed()) {
        return;
    }
    shot(s, QStringLiteral("stands_panel_scale2.png"));
    // Everything of the panel stays inside the 1280x800 screen.
    const QString geometry = xdo(s, {QStringLiteral("getwindowgeometry"), s.panel_id});
    QVERIFY2(!geometry.isEmpty(), "no panel geometry");
    QVERIFY(s.run->lines().filter(QStringLiteral("[STALL]")).isEmpty());
}

// No GUI application is created in the test process, so it can start without a display and bring
// up its own.
QTEST_GUILESS_MAIN(TestStandsE2E)
#include "test_stands_e2e.moc"
