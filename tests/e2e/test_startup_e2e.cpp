/*
 * Runs the built program as a child process on a private X server and checks it from outside,
 * through its log lines, exit code, saved settings, window properties, mapped libraries and
 * screenshots. initTestCase must succeed first, because the one server it starts is shared by the
 * tests through x_. Each test then makes a new temporary home, builds an environment from it with
 * env_for, starts the program and waits for a log line or for its exit before looking at anything.
 * Window tests find the window by title with xdotool and use its id for the later calls.
 */
#include "support/openbox_session.h"
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

// The real program on a private X server: start-up order, the main window,
// Ctrl+Q, and a fatal start-up error.
class TestStartupE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot once before the others and skips them if it fails, so they can use
    // x_ without a null check.
    void initTestCase();
    void starts_shows_sample_and_quits_with_ctrl_q();
    // Qt Test pairs a slot with the one of the same name plus _data, and runs the test once per
    // row. Renaming only one of the two breaks the pair.
    void a_named_file_is_the_first_script_shown_data();
    void a_named_file_is_the_first_script_shown();
    void bad_ui_scale_is_fatal();
    void selftest_passes();
    void title_bar_is_on_screen_under_a_window_manager();
    void opengl_libraries_only_when_asked_data();
    void opengl_libraries_only_when_asked();
    void glyph_cache_limit_in_force_data();
    void glyph_cache_limit_in_force();
    void large_prompt_text_is_drawn_data();
    void large_prompt_text_is_drawn();

private:
    // Reads the display from x_, so it can be called only after initTestCase has created the
    // server.
    QProcessEnvironment env_for(const QString& home) const;
    // Null until initTestCase. The tests share this one server, so a program left running by one
    // test would still have its windows there for the next.
    std::unique_ptr<XvfbServer> x_;
};

void TestStartupE2E::initTestCase() {
    x_ = std::make_unique<XvfbServer>();
    QVERIFY2(x_->ok(), "Xvfb did not start");
    // Without a path to the program no test could start it, so the run stops here with one clear
    // failure.
    QVERIFY(!ProgramRun::program_path().isEmpty());
}

QProcessEnvironment TestStartupE2E::env_for(const QString& home) const {
    return ProgramRun::environment_for(x_->display(), home);
}

void TestStartupE2E::starts_shows_sample_and_quits_with_ctrl_q() {
    // Declared before the ProgramRun so that it is destroyed after it: the directory is still
    // there while the run object is torn down.
    QTemporaryDir home;
    ProgramRun run(env_for(home.path()));
    QVERIFY(run.start());
    // The log is read only after this line has arrived. The start-up messages checked below come
    // before it, so the copy taken later holds them.
    QVERIFY2(run.wait_for_line(QStringLiteral("[MAIN] event loop running")),
             qPrintable(run.lines().join('\n')));

    // These are prefixes, to be found in this order. Other lines may stand between them, and the
    // changing tails, such as the settings file path, are not compared.
    const QStringList expected_order = {
        QStringLiteral("[MAIN] entering main"),
        QStringLiteral("[MAIN] initial argv="),
        QStringLiteral("[DEMO] DEMO_TYPEWRITER_ENABLED=False"),
        QStringLiteral("Quorvelith: creating QApplication"),
        QStringLiteral("Quorvelith: setting tooltip stylesheet"),
        QStringLiteral("Quorvelith: configuring tooltip palette"),
        QStringLiteral("Quorvelith: constructing TeleprompterApp window"),
        QStringLiteral("[SETTINGS] app org=MyCompany app=Quorvelith file="),
        QStringLiteral("Application initialized"),
        QStringLiteral("Quorvelith: TeleprompterApp constructed, showing window"),
        QStringLiteral("Quorvelith: entering Qt event loop"),
    };
    const QStringList lines = run.lines();
    int at = -1;
    for (const QString& want : expected_order) {
        int found = -1;
        // The search goes on after the previous match, so one log line cannot serve two entries.
        // With a match at 4, the next entry is looked for from 5 onwards.
        for (int i = at + 1; i < lines.size(); ++i) {
            if (lines[i].startsWith(want)) {
                found = i;
                break;
            }
        }
        // A missing entry leaves found at -1, which is never greater than at, even for the first
        // entry, where at is -1 too.
        QVERIFY2(found > at, qPrintable(QStringLiteral("missing or out of order: ") + want));
        at = found;
    }

    // With --sync xdotool waits until a window matches. The pattern is anchored at both ends and
    // its dots are escaped, so the prompt window, whose title ends in "Prompt", does not match.
    const QString wid =
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                 QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$")});
    QVERIFY2(!wid.isEmpty(), "main window not found by its title");
    // xdotool prints one id per line when several windows match; the later calls need exactly one.
    const QString main_id = wid.split(QLatin1Char('\n')).first();
    // The window carries the program's icon, read from its resources without
    // a complaint.
    QVERIFY2(run.lines().filter(QStringLiteral("qt.svg")).isEmpty(),
             qPrintable(run.lines().filter(QStringLiteral("qt.svg")).join('\n')));
    // xprop prints "Icon (width x height)" for an icon it can read. For a window without the
    // property the text has no such part.
    QVERIFY(x_->run(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), main_id, QStringLiteral("_NET_WM_ICON")})
                .contains(QStringLiteral("Icon (")));

    // The editor shows the sample script: dark glyph pixels on its white page.
    const QString shot = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath()))
                             .filePath(QStringLiteral("startup.png"));
    // The --shell form prints KEY=value lines, which the loop below turns into a map.
    const QString geometry =
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), main_id});
    QVERIFY(!geometry.isEmpty());
    QMap<QString, int> g;
    for (const QString& kv : geometry.split(QLatin1Char('\n'))) {
        // "WIDTH=800" becomes g["WIDTH"] = 800. An empty line only adds an empty key with 0, which
        // nothing reads.
        g[kv.section(QLatin1Char('='), 0, 0)] = kv.section(QLatin1Char('='), 1).toInt();
    }
    int dark = 0, light = 0;
    const QImage image = x_->screenshot_until(shot, [&](const QImage& image) {
        // The counters live outside the lambda so the failure message can show them. They restart
        // on each call, otherwise several shots would add up and pass together.
        dark = light = 0;
        // The window's screen coordinates index the image directly, so the shot has to cover the
        // screen from its top left corner. Steps of 2 both ways sample a quarter of the pixels:
        // 800x600 gives 120000 samples.
        for (int y = g["Y"]; y < g["Y"] + g["HEIGHT"]; y += 2) {
            for (int x = g["X"]; x < g["X"] + g["WIDTH"]; x += 2) {
                const int v = qGray(image.pixel(x, y));
                // The comparison yields 0 or 1, so this counts. Greys from 80 to 200, such as the
                // soft edges of glyphs, count as neither dark nor light.
                dark += v < 80;
                light += v > 200;
            }
        }
        // Enough dark samples show that text is drawn, and more light than dark rules out a window
        // that is merely black or not painted yet.
        return dark > 500 && light > dark;
    });
    QVERIFY(!image.isNull());
    QVERIFY2(dark > 500 && light > dark,
             qPrintable(QStringLiteral("dark=%1 light=%2").arg(dark).arg(light)));
    if (qEnvironmentVariableIsSet("QV_KEEP_SCREENSHOTS")) {
        QFile::copy(shot,
                    qEnvironmentVariable("QV_KEEP_SCREENSHOTS") + QStringLiteral("/startup.png"));
    }

    // xdotool sends the key to whichever window has the focus, so the main window must have it
    // before Ctrl+Q is sent.
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    QVERIFY(run.wait_for_exit(20000));
    // Checked before the exit code, which means something only when the process ended by itself
    // and did not crash.
    QCOMPARE(run.exit_status(), QProcess::NormalExit);
    QCOMPARE(run.exit_code(), 0);
    // Exactly one such line: the closing path must run, and must not run twice.
    QVERIFY(run.lines()
                .filter(QStringLiteral("Application closing (closing all windows + quitting)"))
                .size() == 1);

    // Opened only after the program has exited, since the value looked for is written on close. A
    // missing file or key would read as 0 and fail the comparison.
    QSettings store(home.path() + QStringLiteral("/config/MyCompany/Quorvelith.conf"),
                    QSettings::IniFormat);
    // The play marker at 100 % needs 4 + 17 + 10 px of left margin; the
    // raised margin is what close writes.
    QCOMPARE(store.value(QStringLiteral("prompt_left_margin")).toInt(), 31);
}

void TestStartupE2E::a_named_file_is_the_first_script_shown_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("a file named on the command line") << true;
    QTest::newRow("nothing named: the sample") << false;
}

void TestStartupE2E::a_named_file_is_the_first_script_shown() {
    QFETCH(bool, named);
    QTemporaryDir home;
    QFile script(home.filePath(QStringLiteral("opening.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("Good evening and welcome to the show.\nOur first guest needs no introduction.");
    // Closing flushes the text to disk before the program is started with this path.
    script.close();
    ProgramRun run(env_for(home.path()));
    QVERIFY(run.start(named ? QStringList{script.fileName()} : QStringList()));
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    // The tour starts on a first launch; its first card fits what is loaded.
    QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Card 1 of ")));
    // Taken after the tour's line, so this one copy serves both the card check and the search for
    // the opened file.
    const QStringList lines = run.lines();
    const QString card = lines.filter(QStringLiteral("[TOUR] Card 1 of ")).first();
    QVERIFY2(card.endsWith(named ? QStringLiteral("(own script)") : QStringLiteral("(sample)")),
             qPrintable(card));
    if (!named) {
        QVERIFY(lines.filter(QStringLiteral("Opened file:")).isEmpty());
        return;
    }
    // No prompt was built before the file came in: the sample never showed.
    int opened = -1;
    // Stops at the first match, so opened marks the earliest load of the script.
    for (int i = 0; i < lines.size() && opened < 0; ++i) {
        if (lines.at(i).startsWith(QStringLiteral("Opened file: ") + script.fileName())) {
            opened = i;
        }
    }
    // Rejects -1, the line not found, and also 0, because at least one line has to come before it
    // for the check below to compare anything.
    QVERIFY2(opened > 0, qPrintable(lines.join('\n')));
    const QStringList before = lines.mid(0, opened);
    QVERIFY2(before.filter(QStringLiteral("Updated prompt HTML")).isEmpty(),
             qPrintable(before.filter(QStringLiteral("Updated prompt HTML")).join('\n')));
}

void TestStartupE2E::bad_ui_scale_is_fatal() {
    QTemporaryDir home;
    QProcessEnvironment env = env_for(home.path());
    // "abc" cannot be read as a number, which makes the scale invalid.
    env.insert(QStringLiteral("QUORVELITH_UI_SCALE"), QStringLiteral("abc"));
    ProgramRun run(env);
    QVERIFY(run.start());
    QVERIFY(run.wait_for_exit(20000));
    QVERIFY(run.exit_code() != 0);
    QVERIFY2(!run.lines().filter(QStringLiteral("Quorvelith: fatal error in main: ")).isEmpty(),
             qPrintable(run.lines().join('\n')));
    // The error has to stop the program before it reports itself initialised, not after the window
    // is up.
    QVERIFY(run.lines().filter(QStringLiteral("Application initialized")).isEmpty());
}

void TestStartupE2E::selftest_passes() {
    QTemporaryDir home;
    QProcessEnvironment env = env_for(home.path());
    // With this set the program ends by itself, so no key is sent and the test only waits for the
    // exit.
    env.insert(QStringLiteral("SELFTEST"), QStringLiteral("1"));
    ProgramRun run(env);
    QVERIFY(run.start());
    QVERIFY(run.wait_for_exit(30000));
    QCOMPARE(run.exit_code(), 0);
    QVERIFY2(!run.lines().filter(QStringLiteral("0 failed")).isEmpty(),
             qPrintable(run.lines().join('\n')));
}

namespace {

// "Absolute upper-left X/Y", "Width" and "Height" of an xwininfo report.
QRect xwininfo_rect(const QString& report) {
    QMap<QString, int> v;
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char(':'), 0, 0).trimmed();
        // Splits at the first colon: "  Width: 800" gives the key "Width" and 800. Lines whose
        // value is not a plain number are stored as 0.
        v[key] = line.section(QLatin1Char(':'), 1).trimmed().toInt();
    }
    // value() gives 0 for a key that is not there, so an empty report yields an empty rectangle at
    // 0,0.
    return QRect(v.value(QStringLiteral("Absolute upper-left X")),
                 v.value(QStringLiteral("Absolute upper-left Y")), v.value(QStringLiteral("Width")),
                 v.value(QStringLiteral("Height")));
}

// The four numbers of "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 5".
QList<int> frame_extents(const QString& xprop_line) {
    QList<int> values;
    // While the property is not set, xprop answers without an equals sign. The empty list tells
    // the caller to ask again.
    if (!xprop_line.contains(QLatin1Char('='))) {
        return values;
    }
    for (const QString& part : xprop_line.section(QLatin1Char('='), 1).split(QLatin1Char(','))) {
        values << part.trimmed().toInt();
    }
    return values;
}

} // namespace

void TestStartupE2E::title_bar_is_on_screen_under_a_window_manager() {
    // Started before the program, so that the window is framed when it first appears. Declared
    // first, it is also destroyed last, after the program's run object.
    OpenboxSession openbox;
    const QString wm_error = openbox.start(x_->display());
    QVERIFY2(wm_error.isEmpty(), qPrintable(wm_error));

    QTemporaryDir home;
    ProgramRun run(env_for(home.path()));
    QVERIFY(run.start());
    QVERIFY2(run.wait_for_line(QStringLiteral("[MAIN] event loop running")),
             qPrintable(run.lines().join('\n')));
    const QString wid =
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                 QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$")});
    QVERIFY2(!wid.isEmpty(), "main window not found by its title");
    const QString main_id = wid.split(QLatin1Char('\n')).first();
    // The window manager publishes the frame's borders once it has framed
    // the window: left, right, top (the title bar), bottom.
    QList<int> extents;
    // The macro repeats the whole expression for up to 10 seconds. The comma operator first stores
    // a new reading in extents and then tests it, so the accepted reading is still there
    // afterwards.
    QTRY_VERIFY_WITH_TIMEOUT((extents = frame_extents(x_->run(
                                  QStringLiteral("xprop"), {QStringLiteral("-id"), main_id,
                                                            QStringLiteral("_NET_FRAME_EXTENTS")})),
                              extents.size() == 4 && extents[2] > 0),
                             10000);
    // Measured only after the borders are known, because framing can move the client area.
    const QRect client =
        xwininfo_rect(x_->run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), main_id}));
    // The extents come as left, right, top, bottom, but adjusted() takes left, top, right, bottom,
    // hence the indices 0, 2, 1, 3. With extents 1, 1, 20, 5, a client of 800x600 at 1,20 gives a
    // frame of 802x625 at 0,0.
    const QRect frame = client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
    // Has to agree with the screen size of the private server; a change there needs the same
    // change here.
    const QRect screen(0, 0, 1920, 1080);
    QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())));
    // The title bar sits above the client area, on the screen.
    QVERIFY(frame.y() < client.y());
    // Stricter than being on the screen: the frame, not the client area, has to start in the
    // corner.
    QCOMPARE(frame.topLeft(), QPoint(0, 0));

    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    QVERIFY(run.wait_for_exit(20000));
    QCOMPARE(run.exit_code(), 0);
}

void TestStartupE2E::opengl_libraries_only_when_asked_data() {
    QTest::addColumn<QString>("integration"); // empty: not set
    QTest::addColumn<bool>("glx_loaded");
    QTest::newRow("not set: no GLX, no Mesa") << QString() << false;
    QTest::newRow("set by the user: kept") << QStringLiteral("xcb_glx") << true;
}

void TestStartupE2E::opengl_libraries_only_when_asked() {
    QFETCH(QString, integration);
    QFETCH(bool, glx_loaded);
    QTemporaryDir home;
    QProcessEnvironment env = env_for(home.path());
    // Removed first, so that a value inherited from the environment cannot turn the "not set" row
    // into a set one.
    env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    if (!integration.isEmpty()) {
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), integration);
    }
    ProgramRun run(env);
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    // The kernel lists here the files mapped into a live process, so it must be read while the
    // program runs, and after the event loop line, when the platform plugin has been loaded.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run.pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    // libGL and its dispatch come with Qt itself; the GLX integration adds
    // Mesa's driver and, with software rendering, LLVM.
    QCOMPARE(mapped.contains(QStringLiteral("libGLX_mesa")), glx_loaded);
    // Compared for equality, so the second row also demands that LLVM is there. It passes only
    // where Mesa renders in software through LLVM.
    QCOMPARE(mapped.contains(QStringLiteral("libLLVM")), glx_loaded);
    QVERIFY(run.running());
}

void TestStartupE2E::glyph_cache_limit_in_force_data() {
    QTest::addColumn<bool>("user_set");
    // Kept apart from user_value, because a variable that is set but empty is a different case
    // from one that is not set, and the string alone could not tell them apart.
    QTest::addColumn<QString>("user_value");
    QTest::addColumn<QString>("limit_line");
    QTest::newRow("not set: the program's limit")
        << false << QString() << QStringLiteral("glyph cache limit: 64 px (program default)");
    QTest::newRow("set by the user: kept")
        << true << QStringLiteral("96")
        << QStringLiteral("glyph cache limit: 96 px (set by the user)");
    // An empty value names no size (Qt would read it as 0).
    QTest::newRow("set but empty: the program's limit")
        << true << QString()
        << QStringLiteral("glyph cache limit: 64 px (program default, instead of "
                          "QT_MAX_CACHED_GLYPH_SIZE='')");
}

void TestStartupE2E::glyph_cache_limit_in_force() {
    QFETCH(bool, user_set);
    QFETCH(QString, user_value);
    QFETCH(QString, limit_line);
    QTemporaryDir home;
    QProcessEnvironment env = env_for(home.path());
    env.remove(QStringLiteral("QT_MAX_CACHED_GLYPH_SIZE"));
    if (user_set) {
        env.insert(QStringLiteral("QT_MAX_CACHED_GLYPH_SIZE"), user_value);
    }
    ProgramRun run(env);
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    // The limit is logged as the environment holds it, before the
    // application object exists, so Qt's first read of it sees that value.
    const QStringList lines = run.lines();
    // -1 means not seen yet.
    int limit_at = -1, app_at = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("[MAIN] glyph cache limit: "))) {
            // Fails on a second limit line, so the limit must be logged once only.
            QCOMPARE(limit_at, -1);
            limit_at = i;
        } else if (lines[i].startsWith(QStringLiteral("Quorvelith: creating QApplication"))) {
            app_at = i;
        }
    }
    QVERIFY2(limit_at >= 0, qPrintable(lines.join('\n')));
    // The whole line is compared, not a prefix, so both the size and the words on who set it must
    // match.
    QCOMPARE(lines[limit_at], QStringLiteral("[MAIN] ") + limit_line);
    // limit_at is at least 0 here, so this also fails when the application line never came and
    // app_at is still -1.
    QVERIFY(app_at > limit_at);
    QVERIFY(run.running());
}

namespace {

// Gives the window's place in screen coordinates. If xdotool prints nothing, the missing keys read
// as 0 and the rectangle is empty.
QRect window_rect(XvfbServer& x, const QString& id) {
    QMap<QString, int> g;
    const QString shell = x.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                            QStringLiteral("--shell"), id});
    for (const QString& kv : shell.split(QLatin1Char('\n'))) {
        g[kv.section(QLatin1Char('='), 0, 0)] = kv.section(QLatin1Char('='), 1).toInt();
    }
    return QRect(g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]);
}

// Pixels of `area` that are the prompt's white text.
int white_pixels(const QImage& image, const QRect& area) {
    int white = 0;
    // Clipping keeps pixel() inside the image when a window reaches past the screen edge. An empty
    // overlap makes the loops run zero times and the result 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // All three channels must be bright, so a strong colour such as pure yellow, with no
            // blue, is not counted. The condition adds 1 or 0.
            white += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
        }
    }
    return white;
}

} // namespace

// Glyphs larger than Qt's own 64 px cache are drawn with the limit the
// program runs with, whoever set it: the prompt at 500 % shows its text.
void TestStartupE2E::large_prompt_text_is_drawn_data() {
    QTest::addColumn<QString>("user_limit"); // empty: not set
    QTest::newRow("the program's limit") << QString();
    QTest::newRow("a larger limit set by the user") << QStringLiteral("1024");
}

void TestStartupE2E::large_prompt_text_is_drawn() {
    QFETCH(QString, user_limit);
    QTemporaryDir home;
    // A new home counts as a first launch, which would start the tour. It has to be switched off
    // before the program starts.
    ProgramRun::switch_tour_off(home.path());
    QProcessEnvironment env = env_for(home.path());
    // Both variables are cleared so that only the row decides how large glyphs are cached.
    env.remove(QStringLiteral("QT_MAX_CACHED_GLYPH_SIZE"));
    env.remove(QStringLiteral("QT_NO_FT_CACHE"));
    if (!user_limit.isEmpty()) {
        env.insert(QStringLiteral("QT_MAX_CACHED_GLYPH_SIZE"), user_limit);
    }
    ProgramRun run(env);
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    // Keeps the first id only. Empty output stays empty and is caught by the check below.
    const QString main_id =
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                 QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$")})
            .section(QLatin1Char('\n'), 0, 0);
    const QString prompt_id =
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                 QStringLiteral("^Quorvelith v1\\.1\\.3 Prompt$")})
            .section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!main_id.isEmpty() && !prompt_id.isEmpty());

    // 500 % into the toolbar's zoom box, the first box of its first row
    // (under the menu bar of a window without a frame).
    const QRect main = window_rect(*x_, main_id);
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    // The offsets are from the window's corner and hold only while there is no frame and the zoom
    // box stays in this place. A change to the toolbar layout can make the click miss.
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(main.x() + 30),
             QString::number(main.y() + 50), QStringLiteral("click"), QStringLiteral("--repeat"),
             QStringLiteral("3"), QStringLiteral("1")});
    // Selects the old value, so that the typed 500 replaces it and is not added to it.
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("500")});
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    // Shows that the keys reached the box and the zoom is applied, before the size is read and the
    // shot taken.
    QVERIFY2(run.wait_for_line(QStringLiteral("update_zoom_from_spin: applied zoom=500%")),
             qPrintable(run.lines().filter(QStringLiteral("zoom")).join('\n')));

    // The sample's first words, about 160 px tall, fill a good part of the
    // prompt in white; drawn as nothing, only the play marker would be there.
    const QRect prompt = window_rect(*x_, prompt_id);
    // One twentieth of the area, 5 %: a prompt of 800x600 has 480000 pixels and needs more than
    // 24000 white ones. An empty rectangle gives 0 wanted and 0 found, which still fails, as the
    // test is for more.
    const int wanted = prompt.width() * prompt.height() / 20;
    int white = 0;
    const QString shot = QDir(home.path()).filePath(QStringLiteral("large-text.png"));
    x_->screenshot_until(shot, [&](const QImage& image) {
        // Overwritten on each call, so the check after the wait judges the last shot looked at.
        white = white_pixels(image, prompt);
        return white > wanted;
    });
    // Copied before the final check, so a failing run leaves its picture too. The row's name in
    // the file name keeps the two rows apart.
    if (qEnvironmentVariableIsSet("QV_KEEP_SCREENSHOTS")) {
        QFile::copy(shot, qEnvironmentVariable("QV_KEEP_SCREENSHOTS") +
                              QStringLiteral("/large-text-%1.png").arg(QTest::currentDataTag()));
    }
    QVERIFY2(white > wanted, qPrintable(QStringLiteral("%1 white pixels in a %2x%3 prompt")
                                            .arg(white)
                                            .arg(prompt.width())
                                            .arg(prompt.height())));
    // The program must still be alive after drawing the large glyphs.
    QVERIFY(run.running());
}

// The test needs no GUI application object of its own: the windows belong to the child process,
// and QImage works without one.
QTEST_GUILESS_MAIN(TestStartupE2E)
#include "test_startup_e2e.moc"
