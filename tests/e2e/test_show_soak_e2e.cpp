// A whole show in one run: the real program on the two-monitor desktop with
// a 116 KB script of numbered items carrying three bookmarks and three stand
// markers, its stands on a socat pty with the stand simulator, and a remote
// client on its WebSocket (a test client speaking the page's protocol, not
// a browser: the browser page itself has its own test). The operator
// jumps between bookmarks and sends the prompt to the external monitor and
// back five times, flips it on the glass, resizes the prompt window (larger,
// then back) and narrows its left margin from the settings dialog, then
// reads the whole script on the external monitor from the top to the end
// at three speeds across the markers, pausing and resuming once with Space
// on the prompt and once from the remote.
// Nothing may stall, the reading line stays on the paragraph it was on
// through every transition, and every stand's targets come in the order
// the markers fired.
//
// The whole pass runs at 100 % zoom on the 1920x1080 external (about 62
// screens of text) at 1, 1.5 and 2.25 screens a second: about 50 s when
// every 10 ms tick comes on time (each tick moves a fixed step, so late
// ticks on a loaded machine make it longer, not wrong); the whole test
// takes about a minute.
#include "documents/app_data.h"
#include "documents/script_file_format.h"
#include "presidentials/presets.h"
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/sample_scripts.h"
#include "support/serial_pty.h"
#include "support/stand_simulator.h"
#include "support/xorg_dummy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace qvtest;

namespace {

XorgDummy* g_x = nullptr;
const QString CODE = QStringLiteral("515151");
// Where the bookmarks and, an item after each, the markers (presets p1..p3)
// sit, by item number: the start, the middle and the end of the script.
const QList<int> BOOKMARK_ITEMS{20, 140, 250};
const QList<int> MARKER_ITEMS{21, 141, 251};

int number_after(const QString& line, const QString& label) {
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*(\\d+)"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestShowSoakE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void a_whole_show();

private:
    // A failed call is reported: a window id from before a transition is
    // gone (BadWindow), and a silent failure would look like a program that
    // ignored the input.
    QString xdo(const QStringList& args) {
        bool ok = false;
        const QString out = g_x->run(QStringLiteral("xdotool"), args, 10000, &ok);
        if (!ok && args.value(0) != QLatin1String("search")) {
            qWarning("xdotool %s failed", qPrintable(args.join(' ')));
        }
        return out;
    }
    int mark() { return run_->lines().size(); }
    QString last_line_with(const QString& text, int from = 0);
    bool wait_after(int from, const QString& text, int timeout_ms = 30000);
    QString window(const QString& title_regex);
    // Clicks what the program logged as "[UI] {name} at x,y" in `window_id`.
    void click_logged(const QString& window_id, const QString& name);
    void click_at(const QString& window_id, const QPoint& at);
    QPoint panel_point(const QString& name);
    // Pointer input goes by the window's place on the screen: waits until
    // the X server has the stands panel where the program last put it.
    void settle_panel(const QString& panel_id);
    // A screenshot of the desktop into $QV_KEEP_SCREENSHOTS, when set.
    void shot(const QString& name);
    void remote(const QJsonObject& command);
    // The remote's number for the bookmark named "Part {part}", from the
    // latest state the program sent.
    int remote_number(int part);
    void goto_part(int part);
    // The paragraph the periodic report puts at the prompt's top, reported
    // after line `from`.
    int prompt_top_after(int from);
    // The latest such report after line `from`, without waiting; -1 if none.
    int latest_top(int from);
    QString write_script();
    void store_presets();
    QRect geometry_of(const QString& window_id);
    bool wait_for_focus(const QString& window_id);
    // The prompt window as it is now: its X window is made anew at every
    // send to the external monitor and back, so an id found before is gone.
    QString prompt_id() { return window(QStringLiteral("^Quorvelith v1\\.1\\.3 Prompt$")); }
    // Clicks the prompt's text near its right edge (clear of the play
    // marker, the eyeline and the size grip), as the operator does to give
    // it the keyboard, and waits until it has it.
    bool focus_prompt(const QString& id);
    // Scrolls the settings dialog's page with the mouse wheel until the
    // left margin slider is in view; its centre in the dialog, or (-1, -1).
    QPoint margin_slider_in_view(const QString& settings);
    // The paragraph every line with `text` after line `from` reports at the
    // reading line ("... reading line in paragraph N"); -1 where one differs
    // from `expected`, 0 when there is none.
    int reading_paragraph_after(int from, const QString& text, int expected);

    QTemporaryDir home_;
    SerialPtyPair pty_;
    std::unique_ptr<StandSimulator> sim_;
    std::unique_ptr<ProgramRun> run_;
    QWebSocket socket_;
    QStringList answers_;
    QString main_id_;
    int items_ = 0;
};

QString TestShowSoakE2E::last_line_with(const QString& text, int from) {
    const QStringList lines = run_->lines().mid(from).filter(text);
    return lines.isEmpty() ? QString() : lines.last();
}

bool TestShowSoakE2E::wait_after(int from, const QString& text, int timeout_ms) {
    if (run_->wait_for_line(text, timeout_ms, from)) {
        return true;
    }
    if (!run_->running()) {
        qWarning("the program ended");
    }
    const QStringList lines = run_->lines();
    qWarning("no \"%s\" in the log; its end:\n%s", qPrintable(text),
             qPrintable(lines.mid(std::max(0, int(lines.size()) - 40)).join('\n')));
    return false;
}

QString TestShowSoakE2E::window(const QString& title_regex) {
    QString id;
    // A search that meets a window as it closes fails as a whole: repeated.
    for (int i = 0; i < 200 && id.isEmpty(); ++i) {
        id = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), title_regex})
                 .section('\n', 0, 0)
                 .trimmed();
        if (id.isEmpty()) {
            QTest::qWait(100);
        }
    }
    return id;
}

void TestShowSoakE2E::click_at(const QString& window_id, const QPoint& at) {
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window_id,
         QString::number(at.x()), QString::number(at.y())});
    xdo({QStringLiteral("click"), QStringLiteral("1")});
}

void TestShowSoakE2E::click_logged(const QString& window_id, const QString& name) {
    QVERIFY(wait_after(0, QStringLiteral("[UI] %1 at").arg(name)));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("at (\\d+),(\\d+)"))
            .match(last_line_with(QStringLiteral("[UI] %1 at").arg(name)));
    QVERIFY2(m.hasMatch(), qPrintable(name));
    click_at(window_id, QPoint(m.captured(1).toInt(), m.captured(2).toInt()));
}

QPoint TestShowSoakE2E::panel_point(const QString& name) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\b%1=(\\d+),(\\d+)\\b").arg(name))
            .match(last_line_with(QStringLiteral("[UI] Presidentials layout")));
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint(-1, -1);
}

void TestShowSoakE2E::settle_panel(const QString& panel_id) {
    auto logged = [&] {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\bwindow=(-?\\d+),(-?\\d+),(\\d+),(\\d+)\\b"))
                .match(last_line_with(QStringLiteral("[UI] Presidentials layout")));
        return m.hasMatch() ? QRect(m.captured(1).toInt(), m.captured(2).toInt(),
                                    m.captured(3).toInt(), m.captured(4).toInt())
                            : QRect();
    };
    auto on_screen = [&] {
        QMap<QString, int> v;
        for (const QString& line :
             g_x->run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), panel_id}).split('\n')) {
            v[line.section(QLatin1Char(':'), 0, 0).trimmed()] =
                line.section(QLatin1Char(':'), 1).trimmed().toInt();
        }
        return QRect(v.value(QStringLiteral("Absolute upper-left X")),
                     v.value(QStringLiteral("Absolute upper-left Y")),
                     v.value(QStringLiteral("Width")), v.value(QStringLiteral("Height")));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(
        (run_->lines(), logged().isValid() && on_screen() == logged()),
        qPrintable(QStringLiteral("panel at %1,%2 %3x%4; %5")
                       .arg(on_screen().x())
                       .arg(on_screen().y())
                       .arg(on_screen().width())
                       .arg(on_screen().height())
                       .arg(last_line_with(QStringLiteral("[UI] Presidentials layout")))),
        20000);
}

void TestShowSoakE2E::shot(const QString& name) {
    const QString dir = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!dir.isEmpty()) {
        g_x->screenshot(dir + QLatin1Char('/') + name);
        QFile log(dir + QLatin1Char('/') + name + QStringLiteral(".log"));
        if (log.open(QIODevice::WriteOnly)) {
            log.write(run_->lines().join('\n').toUtf8());
        }
    }
}

void TestShowSoakE2E::remote(const QJsonObject& command) {
    const int acks = answers_.filter(QStringLiteral("\"ack\"")).size();
    socket_.sendTextMessage(
        QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     run_->lines();
                     return answers_.filter(QStringLiteral("\"ack\"")).size() > acks ||
                            !answers_.filter(QStringLiteral("\"error\"")).isEmpty();
                 },
                 20000),
             qPrintable(command.value(QStringLiteral("command")).toString()));
    QVERIFY2(answers_.filter(QStringLiteral("\"error\"")).isEmpty(),
             qPrintable(answers_.filter(QStringLiteral("\"error\"")).join('\n')));
}

int TestShowSoakE2E::prompt_top_after(int from) {
    if (!wait_after(from, QStringLiteral("Prompt window top line:"))) {
        return -1;
    }
    return number_after(last_line_with(QStringLiteral("Prompt window top line:"), from),
                        QStringLiteral("Prompt window top line:"));
}

int TestShowSoakE2E::remote_number(int part) {
    const QStringList states = answers_.filter(QStringLiteral("\"bookmarks\""));
    if (states.isEmpty()) {
        return -1;
    }
    const QJsonArray list = QJsonDocument::fromJson(states.last().toUtf8())
                                .object()
                                .value(QStringLiteral("bookmarks"))
                                .toArray();
    for (const QJsonValue& v : list) {
        if (v.toObject().value(QStringLiteral("name")).toString() ==
            QStringLiteral("Part %1").arg(part)) {
            return v.toObject().value(QStringLiteral("number")).toInt();
        }
    }
    return -1;
}

void TestShowSoakE2E::goto_part(int part) {
    const int n = remote_number(part);
    QVERIFY2(n > 0, qPrintable(answers_.filter(QStringLiteral("\"bookmarks\"")).join('\n')));
    const int from = mark();
    remote({{QStringLiteral("command"), QStringLiteral("goto_bookmark")},
            {QStringLiteral("number"), n}});
    QVERIFY(wait_after(from, QStringLiteral("Navigated to bookmark %1 via remote").arg(n)));
}

int TestShowSoakE2E::latest_top(int from) {
    run_->lines();
    const QString line = last_line_with(QStringLiteral("Prompt window top line:"), from);
    return line.isEmpty() ? -1 : number_after(line, QStringLiteral("Prompt window top line:"));
}

QRect TestShowSoakE2E::geometry_of(const QString& window_id) {
    const QString shell =
        xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window_id});
    auto value = [&](const QString& key) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(key),
                               QRegularExpression::MultilineOption)
                .match(shell);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return QRect(value(QStringLiteral("X")), value(QStringLiteral("Y")),
                 value(QStringLiteral("WIDTH")), value(QStringLiteral("HEIGHT")));
}

bool TestShowSoakE2E::wait_for_focus(const QString& window_id) {
    const bool ok = QTest::qWaitFor(
        [&] {
            run_->lines();
            return xdo({QStringLiteral("getwindowfocus")}) == window_id;
        },
        20000);
    if (!ok) {
        qWarning("window %s never got the keyboard (focus on %s)", qPrintable(window_id),
                 qPrintable(xdo({QStringLiteral("getwindowfocus")})));
    }
    return ok;
}

bool TestShowSoakE2E::focus_prompt(const QString& id) {
    const QRect g = geometry_of(id);
    if (g.width() <= 0) {
        return false;
    }
    click_at(id, QPoint(g.width() - 30, g.height() / 5));
    return wait_for_focus(id);
}

QPoint TestShowSoakE2E::margin_slider_in_view(const QString& settings) {
    const QRegularExpression at(QStringLiteral("\\[UI\\] Left margin slider at (\\d+),(\\d+)"));
    const QRect g = geometry_of(settings);
    for (int wheel = 0; wheel < 80; ++wheel) {
        const QRegularExpressionMatch m =
            at.match(last_line_with(QStringLiteral("[UI] Left margin slider")));
        if (m.hasMatch()) {
            return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
        }
        // Over the labels' column, where no control takes the wheel.
        const int from = mark();
        xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), settings,
             QStringLiteral("24"), QString::number(g.height() / 2)});
        xdo({QStringLiteral("click"), QStringLiteral("5")});
        if (!run_->wait_for_line(QStringLiteral("[UI] Left margin slider"), 10000, from)) {
            qWarning("the settings page did not scroll");
            break;
        }
    }
    return QPoint(-1, -1);
}

int TestShowSoakE2E::reading_paragraph_after(int from, const QString& text, int expected) {
    const QStringList lines = run_->lines().mid(from).filter(text);
    for (const QString& line : lines) {
        const int paragraph = number_after(line, QStringLiteral("reading line in paragraph"));
        if (paragraph != expected) {
            qWarning("%s", qPrintable(line));
            return -1;
        }
    }
    return lines.isEmpty() ? 0 : expected;
}

QString TestShowSoakE2E::write_script() {
    const QStringList items = numbered_items_script(116 * 1024).split(QLatin1Char('\n'));
    items_ = int(items.size());
    QString html = QStringLiteral("<html><body>");
    QList<int> starts;
    int pos = 0;
    for (const QString& item : items) {
        starts << pos;
        html += QStringLiteral("<p>%1</p>").arg(item);
        pos += item.size() + 1;
    }
    html += QStringLiteral("</body></html>");
    qv::AppData data;
    QList<qv::BookmarkData> bookmarks;
    for (int i = 0; i < BOOKMARK_ITEMS.size(); ++i) {
        bookmarks << qv::BookmarkData{starts.at(BOOKMARK_ITEMS.at(i) - 1),
                                      QStringLiteral("Part %1").arg(i + 1), true};
    }
    data.bookmarks = bookmarks;
    QList<qv::MarkerData> markers;
    for (int i = 0; i < MARKER_ITEMS.size(); ++i) {
        markers << qv::MarkerData{starts.at(MARKER_ITEMS.at(i) - 1),
                                  QStringLiteral("p%1").arg(i + 1)};
    }
    data.presidential_markers = markers;
    const QString path = home_.filePath(QStringLiteral("show.qvlith"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(qv::script_file::compose_saved_text(
                QStringLiteral(".qvlith"), QString(), html, items.join(QLatin1Char('\n')),
                qv::app_data_to_json(data, true), QStringLiteral("show.qvlith"))
                .toUtf8());
    return path;
}

void TestShowSoakE2E::store_presets() {
    const QString config = home_.path() + QStringLiteral("/config");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    // Each preset higher than the one before for every stand: a stand's
    // targets rise as long as the markers fire in the script's order.
    qv::PresetLibrary lib;
    lib.presets << lib.create_preset(QStringLiteral("Opening"),
                                     QMap<int, int>{{1, 2}, {2, 3}, {3, 4}, {4, 5}},
                                     qv::PRESET_STYLE_POOL.at(0), QStringLiteral("p1"))
                << lib.create_preset(QStringLiteral("Guest"),
                                     QMap<int, int>{{1, 6}, {2, 8}, {3, 10}, {4, 12}},
                                     qv::PRESET_STYLE_POOL.at(1), QStringLiteral("p2"))
                << lib.create_preset(QStringLiteral("Closing"),
                                     QMap<int, int>{{1, 14}, {2, 16}, {3, 18}, {4, 20}},
                                     qv::PRESET_STYLE_POOL.at(2), QStringLiteral("p3"));
    lib.save_global_prez_schema();
    QSettings store(home_.path() + QStringLiteral("/config/MyCompany/Quorvelith.conf"),
                    QSettings::IniFormat);
    store.setValue(QStringLiteral("remote/enabled"), true);
    store.setValue(QStringLiteral("remote/pairing_code"), CODE);
}

void TestShowSoakE2E::a_whole_show() {
    QElapsedTimer show_clock;
    show_clock.start();
    store_presets();
    const quint16 port = free_local_port();
    {
        QSettings store(home_.path() + QStringLiteral("/config/MyCompany/Quorvelith.conf"),
                        QSettings::IniFormat);
        store.setValue(QStringLiteral("remote/port"), port);
    }
    ProgramRun::switch_tour_off(home_.path());
    QVERIFY2(pty_.start(), qPrintable(pty_.error()));
    sim_ = std::make_unique<StandSimulator>(4);
    QVERIFY(sim_->open(pty_.simulator_end()));
    sim_->set_present({1, 2, 3, 4});

    QProcessEnvironment env = ProgramRun::environment_for(g_x->display(), home_.path());
    env.insert(QStringLiteral("QUORVELITH_SERIAL_PORT"), pty_.program_end());
    run_ = std::make_unique<ProgramRun>(env);
    QVERIFY(run_->start({write_script()}));
    QVERIFY(wait_after(0, QStringLiteral("[MAIN] event loop running")));
    QVERIFY(wait_after(0, QStringLiteral("Opened file: ")));
    QVERIFY(wait_after(0, QStringLiteral("Loaded 3 bookmarks")));
    QVERIFY(wait_after(0, QStringLiteral("external=DUMMY1")));
    QVERIFY(wait_after(0, QStringLiteral("Updated prompt HTML")));
    QVERIFY(wait_after(0, QStringLiteral("Opened scroll control dialog")));
    QVERIFY(wait_after(0, QStringLiteral("Remote control listening on 127.0.0.1:%1").arg(port)));
    main_id_ = window(QStringLiteral("^Quorvelith v1\\.1\\.3 - show\\.qvlith$"));
    QVERIFY(!main_id_.isEmpty());

    qInfo("program up after %lld ms", show_clock.elapsed());
    // The remote pairs.
    connect(&socket_, &QWebSocket::textMessageReceived,
            [this](const QString& t) { answers_ << t; });
    connect(&socket_, &QWebSocket::connected, [this] {
        socket_.sendTextMessage(QStringLiteral("{\"command\":\"pair\",\"code\":\"%1\"}").arg(CODE));
    });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    QVERIFY(QTest::qWaitFor(
        [&] {
            run_->lines();
            return !answers_.filter(QStringLiteral("\"paired\"")).isEmpty();
        },
        30000));

    // The stands panel, past its beta warning; four stands; sending on.
    click_logged(main_id_, QStringLiteral("Presidentials button"));
    const QString warning = window(QStringLiteral("^Presidentials Beta Warning$"));
    QVERIFY(!warning.isEmpty());
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), warning});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(wait_after(0, QStringLiteral("Opened Presidentials dialog")));
    const QString panel_id = window(QStringLiteral("Beta - Not for Live"));
    QVERIFY(!panel_id.isEmpty());
    QVERIFY(wait_after(0, QStringLiteral("Prez UI stands_real=4 ui=4"), 30000));
    qInfo("stands panel open after %lld ms", show_clock.elapsed());
    // Link Edit / Scroll on: bookmark jumps move the prompt.
    int from = mark();
    click_logged(main_id_, QStringLiteral("Link button"));
    QVERIFY(wait_after(from, QStringLiteral("Lock linked")));
    // To the external monitor and back five times, the first three from
    // a bookmark the remote jumped to (before the stands send anything):
    // the reading line is on the bookmark's paragraph and stays there.
    int reading = -1;
    QString settings;
    for (int round = 1; round <= 5; ++round) {
        const QList<int> jumps{2, 3, 1};
        if (round <= jumps.size()) {
            goto_part(jumps.at(round - 1));
        }
        from = mark();
        click_logged(main_id_, QStringLiteral("External monitor button"));
        QVERIFY(wait_after(from, QStringLiteral("send_to_external: final zoom=")));
        const int before = number_after(
            last_line_with(QStringLiteral("send_to_external: captured laptop state"), from),
            QStringLiteral("in paragraph"));
        const int out =
            number_after(last_line_with(QStringLiteral("send_to_external: final zoom="), from),
                         QStringLiteral("in paragraph"));
        QVERIFY(before > 0);
        QCOMPARE(out, before);
        if (round <= 3) {
            const int item = BOOKMARK_ITEMS.at(QList<int>{2, 3, 1}.at(round - 1) - 1);
            QVERIFY2(std::abs(before - item) <= 3,
                     qPrintable(QStringLiteral("round %1: reading paragraph %2, bookmark at %3; %4")
                                    .arg(round)
                                    .arg(before)
                                    .arg(item)
                                    .arg(run_->lines()
                                             .mid(std::max(0, from - 30), 60)
                                             .filter(QRegularExpression(
                                                 QStringLiteral("bookmark|captured|Lock")))
                                             .join('\n') +
                                         answers_.filter(QStringLiteral("bookmarks")).last())));
        }
        if (round == 3) {
            // On the glass: flipped and turned back from the settings
            // dialog (left open, below the toolbar); the words stay put.
            const int flip_from = mark();
            click_logged(main_id_, QStringLiteral("Settings button"));
            QVERIFY(wait_after(flip_from, QStringLiteral("Opened shortcut settings dialog")));
            settings = window(QStringLiteral("^Settings$"));
            QVERIFY(!settings.isEmpty());
            click_logged(settings, QStringLiteral("Flip vertical box"));
            QVERIFY(wait_after(flip_from, QStringLiteral("Prompt flip (live): vertical=True")));
            const int unflip_from = mark();
            click_logged(settings, QStringLiteral("Flip vertical box"));
            QVERIFY(wait_after(unflip_from, QStringLiteral("Prompt flip (live): vertical=False")));
        }
        from = mark();
        click_logged(main_id_, QStringLiteral("External monitor button"));
        QVERIFY(wait_after(from, QStringLiteral("Brought prompt back to desktop")));
        QVERIFY(wait_after(from, QStringLiteral("bring_back_to_desktop: prompt at")));
        QCOMPARE(
            number_after(last_line_with(QStringLiteral("bring_back_to_desktop: prompt at"), from),
                         QStringLiteral("in paragraph")),
            before);
        reading = before;
    }

    qInfo("bookmark jumps done after %lld ms", show_clock.elapsed());
    shot(QStringLiteral("soak_after_jumps.png"));

    // The operator makes the preview larger by resizing the prompt window,
    // then small again (clear of the stands panel, which the larger one
    // covers in part); the words at the reading line stay there.
    {
        const QString id = prompt_id();
        QVERIFY(!id.isEmpty());
        const QRect before = geometry_of(id);
        for (const QSize& size : {QSize(560, 315), before.size()}) {
            from = mark();
            xdo({QStringLiteral("windowsize"), QStringLiteral("--sync"), id,
                 QString::number(size.width()), QString::number(size.height())});
            const QString done = QStringLiteral("Prompt resized to %1x").arg(size.width());
            QVERIFY(wait_after(from, done));
            QCOMPARE(reading_paragraph_after(from, QStringLiteral("Prompt resized to"), reading),
                     reading);
            qInfo("%s", qPrintable(last_line_with(done, from)));
            shot(QStringLiteral("soak_resized_%1.png").arg(size.width()));
        }
    }

    // A narrower left margin from the settings dialog, left open since the
    // flip: its page is scrolled with the wheel to the slider, which is
    // clicked and moved with the keyboard. Every step keeps the reading line.
    {
        QVERIFY(!settings.isEmpty());
        const QPoint slider = margin_slider_in_view(settings);
        QVERIFY2(slider.x() >= 0, "the left margin slider never came into view");
        from = mark();
        click_at(settings, slider);
        QVERIFY(wait_for_focus(settings));
        xdo({QStringLiteral("key"), QStringLiteral("Home")});
        QVERIFY(wait_after(from, QStringLiteral("Prompt margins 0/")));
        const int up_from = mark();
        xdo({QStringLiteral("key"), QStringLiteral("Page_Up")});
        QVERIFY(wait_after(up_from, QStringLiteral("Prompt margins ")));
        QCOMPARE(reading_paragraph_after(from, QStringLiteral("Prompt margins "), reading),
                 reading);
        qInfo("%s", qPrintable(run_->lines()
                                   .mid(from)
                                   .filter(QStringLiteral("Prompt margins "))
                                   .join(QStringLiteral(" | "))));
    }

    QTRY_VERIFY_WITH_TIMEOUT(panel_point(QStringLiteral("send")).x() > 0, 20000);
    settle_panel(panel_id);
    shot(QStringLiteral("soak_before_sending_on.png"));
    from = mark();
    click_at(panel_id, panel_point(QStringLiteral("send")));
    QVERIFY(wait_after(from, QStringLiteral("Presidentials enable set to True")));
    const int targets_before_show = sim_->targets().size();

    // The show: on the external monitor, with the text made smaller in the
    // toolbar's zoom box, from the top of the script to its end at three
    // speeds set from the remote, each marker committing its preset as the
    // reading line passes it.
    from = mark();
    click_logged(main_id_, QStringLiteral("External monitor button"));
    QVERIFY(wait_after(from, QStringLiteral("send_to_external: final zoom=")));
    from = mark();
    click_logged(main_id_, QStringLiteral("Zoom box"));
    QVERIFY(wait_for_focus(main_id_));
    xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
    xdo({QStringLiteral("type"), QStringLiteral("100")});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(wait_after(from, QStringLiteral("update_zoom_from_spin: applied zoom=100%")));
    from = mark();
    remote({{QStringLiteral("command"), QStringLiteral("top")}});
    QVERIFY(wait_after(from, QStringLiteral("Moved to the top of the script")));
    const int pass_from = mark();
    QElapsedTimer pass_clock;
    pass_clock.start();
    const QList<double> speeds{1.0, 1.5, 2.25};
    for (int i = 0; i < speeds.size(); ++i) {
        const int speed_from = mark();
        remote({{QStringLiteral("command"), QStringLiteral("set_speed")},
                {QStringLiteral("speed"), speeds.at(i)}});
        QVERIFY(wait_after(speed_from,
                           QStringLiteral("Set scroll speed to %1").arg(speeds.at(i), 0, 'f', 3)));
        if (i == 1) {
            // Paused with Space on the prompt a little into this stretch:
            // the prompt stays where it is until Space resumes it.
            QVERIFY(
                QTest::qWaitFor([&] { return latest_top(speed_from) > items_ / 3 + 5; }, 150000));
            const QString id = prompt_id();
            QVERIFY(focus_prompt(id));
            const int space_from = mark();
            xdo({QStringLiteral("key"), QStringLiteral("space")});
            QVERIFY(wait_after(space_from, QStringLiteral("Paused scrolling via space on prompt")));
            const int paused = mark();
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return run_->lines()
                               .mid(paused)
                               .filter(QStringLiteral("Prompt window top line:"))
                               .size() >= 2;
                },
                30000));
            const QStringList reports =
                run_->lines().mid(paused).filter(QStringLiteral("Prompt window top line:"));
            QCOMPARE(reports.first(), reports.last());
            QVERIFY(
                run_->lines().mid(paused).filter(QStringLiteral("Scrolling: amount=")).isEmpty());
            const int resume_from = mark();
            xdo({QStringLiteral("key"), QStringLiteral("space")});
            QVERIFY(
                wait_after(resume_from, QStringLiteral("Resumed scrolling via space on prompt")));
            QVERIFY(wait_after(resume_from, QStringLiteral("Set scroll speed to 1.500")));
            qInfo("paused and resumed with Space at paragraph %d after %lld ms",
                  latest_top(space_from), show_clock.elapsed());
        }
        if (i + 1 < speeds.size()) {
            const int until = items_ * (i + 1) / 3;
            QVERIFY2(QTest::qWaitFor([&] { return latest_top(speed_from) >= until; }, 150000),
                     qPrintable(QStringLiteral("speed %1: top %2, not yet %3")
                                    .arg(speeds.at(i))
                                    .arg(latest_top(speed_from))
                                    .arg(until)));
        }
        qInfo("speed %g until %lld ms", speeds.at(i), show_clock.elapsed());
    }
    // To the end: the prompt stops at the bottom of its range.
    const QRegularExpression step(QStringLiteral("new_scroll=(\\d+), max_scroll=(\\d+)"));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     run_->lines();
                     const QRegularExpressionMatch m = step.match(
                         last_line_with(QStringLiteral("Scrolling: amount="), pass_from));
                     return m.hasMatch() && m.captured(1) == m.captured(2);
                 },
                 150000),
             qPrintable(last_line_with(QStringLiteral("Scrolling: amount="), pass_from)));
    qInfo("the whole script in %lld ms (%s)", pass_clock.elapsed(),
          qPrintable(step.match(last_line_with(QStringLiteral("Scrolling: amount="), pass_from))
                         .captured(0)));
    // Every marker committed its preset on the way, in the script's order.
    int last_commit = -1;
    for (int i = 1; i <= MARKER_ITEMS.size(); ++i) {
        const QStringList lines = run_->lines();
        int at = -1;
        for (int k = pass_from; k < lines.size() && at < 0; ++k) {
            if (lines.at(k).contains(QStringLiteral("Prez MARK COMMIT preset=p%1 ").arg(i))) {
                at = k;
            }
        }
        QVERIFY2(at > last_commit, qPrintable(QStringLiteral("marker p%1").arg(i)));
        last_commit = at;
    }

    // Paused and resumed from the remote at the end of the show.
    from = mark();
    remote({{QStringLiteral("command"), QStringLiteral("play_pause")}});
    QVERIFY(wait_after(from, QStringLiteral("Paused scrolling via remote")));
    from = mark();
    remote({{QStringLiteral("command"), QStringLiteral("play_pause")}});
    QVERIFY(wait_after(from, QStringLiteral("Resumed scrolling via remote")));
    QVERIFY(wait_after(from, QStringLiteral("Set scroll speed to 2.250")));
    from = mark();
    remote({{QStringLiteral("command"), QStringLiteral("play_pause")}});
    QVERIFY(wait_after(from, QStringLiteral("Paused scrolling via remote")));
    // Back on the laptop at the end of the script.
    from = mark();
    click_logged(main_id_, QStringLiteral("External monitor button"));
    QVERIFY(wait_after(from, QStringLiteral("bring_back_to_desktop: prompt at")));
    const int back_at =
        number_after(last_line_with(QStringLiteral("bring_back_to_desktop: prompt at"), from),
                     QStringLiteral("in paragraph"));
    QVERIFY2(back_at >= items_ - 3, qPrintable(QString::number(back_at)));

    // The stands: from sending on, each one's targets are the three presets
    // in the order their markers fired (1600 steps an inch), none older
    // after a newer; switching sending on sent none of the heights the
    // panel held from the bookmark jumps before.
    const QMap<int, QList<int>> inches{
        {1, {2, 6, 14}}, {2, {3, 8, 16}}, {3, {4, 10, 18}}, {4, {5, 12, 20}}};
    const QList<StandSimulator::Target> targets = sim_->targets().mid(targets_before_show);
    for (int stand = 1; stand <= 4; ++stand) {
        QList<int> walk;
        for (const StandSimulator::Target& t : targets) {
            if (t.stand_id == stand && (walk.isEmpty() || walk.last() != t.steps)) {
                walk << t.steps;
            }
        }
        QStringList text;
        for (int steps : walk) {
            text << QString::number(steps);
        }
        QList<int> expected;
        for (int in : inches.value(stand)) {
            expected << in * 1600;
        }
        QVERIFY2(walk == expected,
                 qPrintable(QStringLiteral("stand %1: %2").arg(stand).arg(text.join(' '))));
    }

    // Every list the remote was sent numbers the bookmarks in the script's
    // order.
    const QStringList states = answers_.filter(QStringLiteral("\"bookmarks\""));
    QVERIFY(!states.isEmpty());
    for (const QString& state : states) {
        const QJsonArray list = QJsonDocument::fromJson(state.toUtf8())
                                    .object()
                                    .value(QStringLiteral("bookmarks"))
                                    .toArray();
        QStringList names;
        for (const QJsonValue& v : list) {
            names << QStringLiteral("%1:%2")
                         .arg(v.toObject().value(QStringLiteral("number")).toInt())
                         .arg(v.toObject().value(QStringLiteral("name")).toString());
        }
        QCOMPARE(names.join(QStringLiteral(", ")), QStringLiteral("1:Part 1, 2:Part 2, 3:Part 3"));
    }

    const QStringList stalls = run_->lines().filter(QStringLiteral("[STALL]"));
    QVERIFY2(stalls.isEmpty(), qPrintable(QStringLiteral("%1 stall reports").arg(stalls.size())));
    QVERIFY(run_->running());
    qInfo("the show took %lld ms", show_clock.elapsed());
}

int main(int argc, char** argv) {
    XorgDummy x;
    if (!x.ok()) {
        std::fprintf(stderr, "two-monitor desktop did not start: %s\n", qPrintable(x.error()));
        return 1;
    }
    g_x = &x;
    QCoreApplication app(argc, argv);
    TestShowSoakE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_show_soak_e2e.moc"
