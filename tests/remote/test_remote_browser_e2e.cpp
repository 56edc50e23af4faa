#include "documents/app_data.h"
#include "documents/script_file_format.h"
#include "remote/remote_server.h"
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/speech_fixture.h"
#include "support/xvfb_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <memory>

using namespace qvtest;

namespace {

const QString CODE = QStringLiteral("424242");

// A script of three parts, each with a bookmark, in the program's own file.
QString write_script(const QString& dir) {
    // The text is built twice in step, as HTML paragraphs and as plain lines, because the bookmark
    // offsets count characters of the plain form.
    QString html = QStringLiteral("<html><body>");
    QStringList plain;
    qv::AppData data;
    QList<qv::BookmarkData> bookmarks;
    int pos = 0;
    for (int part = 1; part <= 3; ++part) {
        bookmarks << qv::BookmarkData{pos, QStringLiteral("Part %1").arg(part), true};
        for (int i = 0; i < 25; ++i) {
            const QString line =
                QStringLiteral("Part %1, line %2: the news of the day in plain words.")
                    .arg(part)
                    .arg(i);
            html += QStringLiteral("<p>%1</p>").arg(line);
            plain << line;
            pos += line.size() + 1;
        }
    }
    html += QStringLiteral("</body></html>");
    data.bookmarks = bookmarks;
    const QString path = dir + QStringLiteral("/show.qvlith");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(qv::script_file::compose_saved_text(
                QStringLiteral(".qvlith"), QString(), html, plain.join(QLatin1Char('\n')),
                qv::app_data_to_json(data, true), QStringLiteral("show.qvlith"))
                .toUtf8());
    return path;
}

} // namespace

// The real program with the remote control on, driven from Debian's
// Chromium (puppeteer-core) the way a phone drives it, then pushed hard by
// many raw clients: the prompt moves, the page shows the time left, and the
// stall watchdog stays silent.
class TestRemoteBrowserE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void phone_page_drives_the_prompt();
};

void TestRemoteBrowserE2E::phone_page_drives_the_prompt() {
    XvfbServer x(QStringLiteral("1600x1000x24"));
    QVERIFY2(x.ok(), "Xvfb did not start");
    QTemporaryDir home;
    const quint16 port = free_local_port();
    {
        QDir().mkpath(home.path() + QStringLiteral("/config/MyCompany"));
        QSettings store(home.path() + QStringLiteral("/config/MyCompany/Quorvelith.conf"),
                        QSettings::IniFormat);
        store.setValue(QStringLiteral("remote/enabled"), true);
        store.setValue(QStringLiteral("remote/port"), port);
        store.setValue(QStringLiteral("remote/pairing_code"), CODE);
    }
    // Voice follow listens to a minute of silence: it switches on and
    // never moves the prompt by itself.
    const QString silence = home.filePath(QStringLiteral("silence.wav"));
    QString error;
    QVERIFY2(silence_to_wav(60, silence, &error), qPrintable(error));
    QProcessEnvironment env = ProgramRun::environment_for(x.display(), home.path());
    env.insert(QStringLiteral("QUORVELITH_VOICE_INPUT"), silence);
    ProgramRun run(env);
    QVERIFY(run.start({write_script(home.path())}));
    QVERIFY2(
        run.wait_for_line(QStringLiteral("Remote control listening on 127.0.0.1:%1").arg(port)),
        qPrintable(run.lines().join('\n')));
    QVERIFY(run.wait_for_line(QStringLiteral("Opened scroll control dialog")));
    QVERIFY(run.wait_for_line(QStringLiteral("Loaded 3 bookmarks")));

    const QString shots = qEnvironmentVariable("QV_KEEP_SCREENSHOTS", home.path());
    QProcess node;
    node.setProcessChannelMode(QProcess::SeparateChannels);
    node.setWorkingDirectory(QStringLiteral(QV_REMOTE_BROWSER_DIR));
    const int before = run.lines().size();
    node.start(QStringLiteral("node"),
               {QStringLiteral(QV_REMOTE_BROWSER_DIR "/remote_page.mjs"),
                QStringLiteral("http://127.0.0.1:%1/").arg(port), CODE, shots});
    QVERIFY(node.waitForStarted(10000));
    // The program's output is read all along, so its log never blocks it.
    QVERIFY(QTest::qWaitFor(
        [&] {
            run.lines();
            return node.state() == QProcess::NotRunning;
        },
        180000));
    const QByteArray out = node.readAllStandardOutput();
    const QJsonObject result = QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
    QVERIFY2(result.value("ok").toBool(),
             qPrintable(QString::fromUtf8(out + node.readAllStandardError())));
    QCOMPARE(result.value("first_status").toInt(), 401);
    QCOMPARE(result.value("play_label").toString(), QStringLiteral("Pause"));
    QVERIFY(result.value("slider_playing").toInt() > 0);
    QCOMPARE(result.value("slider_paused").toInt(), result.value("slider_playing").toInt());
    QCOMPARE(result.value("bookmarks").toArray().size(), 3);
    QCOMPARE(result.value("bookmark_now").toString(), QStringLiteral("1. Part 1"));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+:\\d\\d$"))
                 .match(result.value("time_left").toString())
                 .hasMatch(),
             qPrintable(result.value("time_left").toString()));
    // Switched on from the page, voice follow is on (waiting for the
    // script's model is no failure), and the page's Play detaches it, even
    // though the page drove the scroll before voice follow was switched on.
    QCOMPARE(result.value("voice_label").toString(), QStringLiteral("Follow Voice: on"));
    QCOMPARE(result.value("status_after_voice").toString(), QStringLiteral("Connected"));
    QCOMPARE(result.value("voice_label_after_play").toString(),
             QStringLiteral("Follow Voice: off"));
    QCOMPARE(result.value("voice_note").toString(),
             QStringLiteral("Detached by remote; tap to follow again"));
    QVERIFY2(result.value("console_errors").toArray().isEmpty(),
             qPrintable(QJsonDocument(result.value("console_errors").toArray()).toJson()));

    // In the program: the page's presses came in as remote commands and
    // the prompt scrolled after them.
    QVERIFY(run.wait_for_line(QStringLiteral("Remote control client paired from"), 5000, before));
    QVERIFY(run.wait_for_line(QStringLiteral("Resumed scrolling via remote"), 5000, before));
    const int played = run.lines().indexOf(
        QRegularExpression(QStringLiteral(".*Resumed scrolling via remote.*")), before);
    QVERIFY(run.wait_for_line(QStringLiteral("Scrolling: amount="), 5000, played));
    QVERIFY(
        run.wait_for_line(QStringLiteral("Navigated to next bookmark via remote"), 5000, before));
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: on (device file "), 5000, before));
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: detached by remote"), 5000, before));

    // Pushed hard: a paired client sends a 10 MB frame while 200 more
    // connections arrive at once.
    const QUrl ws(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port));
    QWebSocket big;
    QStringList answers;
    connect(&big, &QWebSocket::textMessageReceived, [&answers](const QString& t) { answers << t; });
    connect(&big, &QWebSocket::connected, [&big] {
        big.sendTextMessage(QStringLiteral("{\"command\":\"pair\",\"code\":\"%1\"}").arg(CODE));
    });
    big.open(ws);
    QVERIFY(QTest::qWaitFor(
        [&] {
            run.lines();
            return answers.size() >= 2;
        },
        30000));
    QVERIFY(answers.first().contains(QLatin1String("\"paired\"")));
    // A crowd that never pairs: the oldest waiting connections make room for
    // newer ones, each told too_many_clients; the paired client stays.
    std::vector<std::unique_ptr<QWebSocket>> crowd;
    int crowd_refused = 0;
    int crowd_closed = 0;
    for (int i = 0; i < 200; ++i) {
        crowd.push_back(std::make_unique<QWebSocket>());
        connect(crowd.back().get(), &QWebSocket::textMessageReceived,
                [&crowd_refused](const QString& t) {
                    crowd_refused += t.contains(QLatin1String("too_many_clients"));
                });
        connect(crowd.back().get(), &QWebSocket::disconnected, [&crowd_closed] { ++crowd_closed; });
        crowd.back()->open(ws);
    }
    big.sendTextMessage(QString(10 * 1024 * 1024, QLatin1Char('x')));
    QVERIFY(QTest::qWaitFor(
        [&] {
            run.lines();
            return answers.last().contains(QLatin1String("too_big"));
        },
        60000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            run.lines();
            int open = 0;
            for (const auto& c : crowd) {
                open += c->state() == QAbstractSocket::ConnectedState;
            }
            return open + crowd_closed == 200 && open <= qv::RemoteServer::MAX_UNPAIRED &&
                   crowd_refused >= 1;
        },
        60000));
    QVERIFY(big.state() == QAbstractSocket::ConnectedState);
    crowd.clear();

    // Still answering: a fresh client pairs and gets the state.
    QWebSocket after;
    QStringList after_answers;
    connect(&after, &QWebSocket::textMessageReceived,
            [&after_answers](const QString& t) { after_answers << t; });
    connect(&after, &QWebSocket::connected, [&after] {
        after.sendTextMessage(QStringLiteral("{\"command\":\"pair\",\"code\":\"%1\"}").arg(CODE));
    });
    after.open(ws);
    QVERIFY(QTest::qWaitFor(
        [&] {
            run.lines();
            return after_answers.size() >= 2;
        },
        30000));
    QVERIFY(after_answers.last().contains(QLatin1String("\"type\":\"state\"")));
    QVERIFY(run.running());
    QVERIFY2(run.lines().filter(QStringLiteral("[STALL]")).isEmpty(),
             qPrintable(run.lines().filter(QStringLiteral("[STALL]")).join('\n')));
    if (qEnvironmentVariableIsSet("QV_KEEP_SCREENSHOTS")) {
        x.screenshot(shots + QStringLiteral("/remote_program.png"));
    }
    run.wait_for_exit(0);
}

// The test process itself needs no display; the virtual one is for the program it starts.
QTEST_GUILESS_MAIN(TestRemoteBrowserE2E)
#include "test_remote_browser_e2e.moc"
