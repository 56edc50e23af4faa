// Voice follow in the real program: the 116 KB script, speech played in
// through QUORVELITH_VOICE_INPUT (paragraphs 3-5, an ad-lib, paragraph 9),
// the prompt following, stopping for the ad-lib and re-locating for the skip.
#include "support/desktop_driver.h"
#include "support/program_run.h"
#include "support/sample_scripts.h"
#include "support/speech_fixture.h"
#include "support/xvfb_server.h"
#include "voice/spoken_words.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

namespace {

int number_after(const QString& line, const QString& prefix) {
    const QRegularExpression re(QRegularExpression::escape(prefix) +
                                QStringLiteral("\\s*(-?\\d+)"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// First and last word (1-based, as the log counts) of each paragraph.
QList<QPair<int, int>> paragraph_words(const QString& script) {
    QList<QPair<int, int>> out;
    const auto words = qv::spoken_words(script);
    int paragraph_start = 0;
    int word = 0;
    for (const QString& paragraph : script.split(QLatin1Char('\n'))) {
        const int end = paragraph_start + paragraph.size();
        const int first = word;
        while (word < int(words.size()) && words[size_t(word)].start < end) {
            ++word;
        }
        out << qMakePair(first + 1, word);
        paragraph_start = end + 1;
    }
    return out;
}

// A private home with a 20,000-character spoken-prose script and a WAV of
// its first `paragraphs` paragraphs, and the environment that plays it in.
struct SpokenScene {
    QTemporaryDir home;
    QString path;
    QString script;
    QString wav;

    bool prepare(int paragraphs, QString* error) {
        ProgramRun::switch_tour_off(home.path());
        script = spoken_prose_script(20000);
        path = home.filePath(QStringLiteral("show.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            *error = file.errorString();
            return false;
        }
        file.write(script.toUtf8());
        file.close();
        wav = home.filePath(QStringLiteral("speech.wav"));
        if (paragraphs == 0) {
            return silence_to_wav(60, wav, error);
        }
        return speak_to_wav(script.section(QLatin1Char('\n'), 0, paragraphs - 1), wav, error);
    }
    QProcessEnvironment environment(const XvfbServer& x) const {
        QProcessEnvironment env = ProgramRun::environment_for(x.display(), home.path());
        env.insert(QStringLiteral("QUORVELITH_VOICE_INPUT"), wav);
        return env;
    }
};

} // namespace

class TestVoiceFollowE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void follows_skips_and_stops_for_an_ad_lib();
    void wheel_detaches();
    void hotkeys_detach_data();
    void hotkeys_detach();
    void explains_a_missing_microphone();
    void typing_while_off_builds_no_model();
};

void TestVoiceFollowE2E::follows_skips_and_stops_for_an_ad_lib() {
    XvfbServer x;
    QVERIFY2(x.ok(), "Xvfb did not start");
    QTemporaryDir home;
    // QV_KEEP keeps the script, the speech and the settings for a look by hand.
    home.setAutoRemove(!qEnvironmentVariableIsSet("QV_KEEP"));
    ProgramRun::switch_tour_off(home.path());
    const QString script = spoken_prose_script(116 * 1024);
    QVERIFY(script.size() >= 116 * 1024);
    const QString path = home.filePath(QStringLiteral("show.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();

    const QStringList paragraphs = script.split(QLatin1Char('\n'));
    const QString ad_lib = QStringLiteral(
        "Sorry, my glasses seem to have vanished again, somebody check under that chair.");
    const QString speech =
        QStringList{paragraphs[3], paragraphs[4], paragraphs[5], ad_lib, paragraphs[9]}.join(
            QLatin1Char('\n'));
    const QString wav = home.filePath(QStringLiteral("speech.wav"));
    QString error;
    QVERIFY2(speak_to_wav(speech, wav, &error), qPrintable(error));
    const auto words = paragraph_words(script);

    QProcessEnvironment env = ProgramRun::environment_for(x.display(), home.path());
    env.insert(QStringLiteral("QUORVELITH_VOICE_INPUT"), wav);
    ProgramRun run(env);
    qInfo("home %s", qPrintable(home.path()));
    QVERIFY(run.start({path, QStringLiteral("--follow-voice")}));
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: on (device file "), 60000));
    const bool audio_ended = run.wait_for_line(QStringLiteral("Voice follow: audio ended"), 240000);
    // What voice follow said, for the reader of a failure.
    for (const QString& line : run.lines().filter(QStringLiteral("Voice follow"))) {
        if (!line.contains(QLatin1String(" of ")) || qEnvironmentVariableIsSet("QV_VERBOSE")) {
            qInfo("%s", qPrintable(line));
        }
    }
    QVERIFY(audio_ended);
    // The last words are decoded and the prompt comes to rest.
    const int ended = run.lines().indexOf(QRegularExpression(".*Voice follow: audio ended.*"));
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: prompt stopped"), 20000, ended));
    const QStringList lines = run.lines();

    // The skip from paragraph 5 to 9 is a re-locate into paragraph 9.
    const QStringList relocations = lines.filter(QStringLiteral("Voice follow: re-located"));
    qInfo("%s", qPrintable(relocations.join('\n')));
    bool into_nine = false;
    int relocate_line = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(QLatin1String("Voice follow: re-located"))) {
            continue;
        }
        const int to = number_after(lines[i], QStringLiteral(" to"));
        if (to >= words[9].first && to <= words[9].second) {
            into_nine = true;
            relocate_line = i;
        }
    }
    QVERIFY2(into_nine, qPrintable(relocations.join('\n')));

    // During the ad-lib the prompt stopped: between the last word of
    // paragraph 5 that was confirmed and the re-locate, a stop.
    int last_five = -1;
    for (int i = 0; i < relocate_line; ++i) {
        const int n = number_after(lines[i], QStringLiteral("Voice follow: word"));
        if (n >= words[5].first && n <= words[5].second) {
            last_five = i;
        }
    }
    QVERIFY(last_five >= 0);
    bool stopped = false;
    for (int i = last_five; i < relocate_line; ++i) {
        stopped = stopped || lines[i].contains(QLatin1String("Voice follow: prompt stopped"));
    }
    QVERIFY2(stopped, "the prompt did not stop during the ad-lib");

    // At the end the reading line is within a line of the last spoken word.
    const QStringList stops = lines.filter(QStringLiteral("Voice follow: prompt stopped"));
    const QString last_stop = stops.last();
    qInfo("%s", qPrintable(last_stop));
    const int last_word = number_after(last_stop, QStringLiteral("with word"));
    const int distance = number_after(last_stop, QStringLiteral("word %1").arg(last_word));
    const int line_height = number_after(last_stop, QStringLiteral("line height"));
    QVERIFY2(last_word >= words[9].second - 2 && last_word <= words[9].second,
             qPrintable(
                 QStringLiteral("%1, paragraph 9 ends at %2").arg(last_stop).arg(words[9].second)));
    QVERIFY2(std::abs(distance) <= line_height, qPrintable(last_stop));
    QVERIFY(lines.filter(QStringLiteral("[STALL]")).isEmpty());
}

void TestVoiceFollowE2E::wheel_detaches() {
    XvfbServer x;
    QVERIFY2(x.ok(), "Xvfb did not start");
    DesktopDriver d(&x);
    SpokenScene scene;
    QString error;
    QVERIFY2(scene.prepare(2, &error), qPrintable(error));
    const QString& path = scene.path;
    ProgramRun run(scene.environment(x));
    QVERIFY(run.start({path, QStringLiteral("--follow-voice")}));
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: on (device file "), 60000));
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: word "), 60000));
    const QString prompt = d.window(QStringLiteral("^Quorvelith v1\\.1\\.3 Prompt$"));
    QVERIFY(!prompt.isEmpty());
    const int from = run.lines().size();
    d.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), prompt,
               QStringLiteral("100"), QStringLiteral("100")});
    d.xdotool({QStringLiteral("click"), QStringLiteral("5")});
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: detached by wheel"), 20000, from));
    // Detached, it no longer follows: no word is confirmed after the wheel.
    const int detached = run.lines().size();
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: audio ended"), 120000) ||
            run.lines().size() > detached);
    QVERIFY(run.lines().mid(detached).filter(QStringLiteral("Voice follow: word ")).isEmpty());
}

void TestVoiceFollowE2E::hotkeys_detach_data() {
    QTest::addColumn<QStringList>("before"); // keys pressed before switching on
    QTest::addColumn<bool>("speech");
    QTest::addColumn<QString>("key");
    QTest::newRow("speed hotkey while following") << QStringList() << true << "ctrl+alt+super+l";
    QTest::newRow("pause hotkey while following") << QStringList() << true << "ctrl+alt+super+k";
    // The keyboard drove and paused; voice follow, switched on, has heard
    // nothing yet: the next hotkey still takes the scroll back.
    QTest::newRow("pause hotkey, after the keyboard drove")
        << QStringList{QStringLiteral("ctrl+alt+super+l"), QStringLiteral("ctrl+alt+super+k")}
        << false << "ctrl+alt+super+k";
}

void TestVoiceFollowE2E::hotkeys_detach() {
    QFETCH(QStringList, before);
    QFETCH(bool, speech);
    QFETCH(QString, key);
    XvfbServer x;
    QVERIFY2(x.ok(), "Xvfb did not start");
    DesktopDriver d(&x);
    SpokenScene scene;
    QString error;
    QVERIFY2(scene.prepare(speech ? 2 : 0, &error), qPrintable(error));
    ProgramRun run(scene.environment(x));
    QVERIFY(run.start({scene.path}));
    QVERIFY(run.wait_for_line(QStringLiteral("Opened scroll control dialog"), 30000));
    const QString main = d.window(QStringLiteral("^Quorvelith v1\\.1\\.3 - "));
    QVERIFY(!main.isEmpty());
    d.focus(main);
    for (const QString& k : before) {
        const int from = run.lines().size();
        d.key(k);
        QVERIFY(run.wait_for_line(QStringLiteral("via shortcut"), 20000, from));
    }
    const int switched = run.lines().size();
    d.key(QStringLiteral("ctrl+alt+super+v"));
    QVERIFY2(run.wait_for_line(QStringLiteral("Voice follow: on (device file "), 60000, switched),
             qPrintable(run.lines().mid(switched).filter(QStringLiteral("oice")).join('\n')));
    if (speech) {
        QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: word "), 60000, switched));
    }
    const int from = run.lines().size();
    d.key(key);
    QVERIFY2(run.wait_for_line(QStringLiteral("Voice follow: detached by keyboard"), 20000, from),
             qPrintable(run.lines().mid(from).join('\n')));
    QVERIFY(run.lines().filter(QStringLiteral("[STALL]")).isEmpty());
}

void TestVoiceFollowE2E::explains_a_missing_microphone() {
    // No sound server and no test source: the program starts, and asking
    // for voice follow says what is missing instead.
    XvfbServer x;
    QVERIFY2(x.ok(), "Xvfb did not start");
    DesktopDriver d(&x);
    QTemporaryDir home;
    ProgramRun::switch_tour_off(home.path());
    QProcessEnvironment env = ProgramRun::environment_for(x.display(), home.path());
    env.insert(QStringLiteral("PULSE_SERVER"), home.filePath(QStringLiteral("no-such-server")));
    env.remove(QStringLiteral("QUORVELITH_VOICE_INPUT"));
    ProgramRun run(env);
    QVERIFY(run.start({QStringLiteral("--follow-voice")}));
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: unavailable: No microphone"), 60000));
    QVERIFY(!d.window(QStringLiteral("^Follow Voice$")).isEmpty());
    QVERIFY(run.running());
}

void TestVoiceFollowE2E::typing_while_off_builds_no_model() {
    // With voice follow off, typing into the script must not pay for a
    // language model nobody listens with (it tripled the cost of a key).
    XvfbServer x;
    QVERIFY2(x.ok(), "Xvfb did not start");
    DesktopDriver d(&x);
    SpokenScene scene;
    QString error;
    QVERIFY2(scene.prepare(1, &error), qPrintable(error));
    const QString& path = scene.path;
    ProgramRun run(scene.environment(x));
    QVERIFY(run.start({path}));
    QVERIFY(run.wait_for_line(QStringLiteral("Opened scroll control dialog"), 30000));
    const QString main = d.window(QStringLiteral("^Quorvelith v1\\.1\\.3 - "));
    QVERIFY(!main.isEmpty());
    d.focus(main);
    // Typed over more than two of the model's half-second looks at the prompt.
    for (int i = 0; i < 3; ++i) {
        const int before = run.lines().size();
        d.type(QStringLiteral("Then "));
        QVERIFY2(run.wait_for_line(QStringLiteral("Text changed in edit window"), 20000, before),
                 qPrintable(run.lines().mid(before).join('\n')));
    }
    const QString model = QStringLiteral("Voice follow: script model of");
    QVERIFY2(run.wait_for_line(QStringLiteral("the script's language model is built when it is "
                                              "switched on"),
                               20000),
             qPrintable(run.lines().filter(model).join('\n')));
    // Switched on, it builds the model then, and follows.
    const int switched = run.lines().size();
    d.key(QStringLiteral("ctrl+alt+super+v"));
    QVERIFY2(run.wait_for_line(model, 60000, switched), qPrintable(run.lines().mid(switched).join('\n')));
    QVERIFY(run.wait_for_line(QStringLiteral("Voice follow: on (device file "), 60000, switched));
    QVERIFY2(run.lines().mid(0, switched).filter(model).isEmpty(),
             qPrintable(run.lines().mid(0, switched).filter(model).join('\n')));
}

QTEST_GUILESS_MAIN(TestVoiceFollowE2E)
#include "test_voice_follow_e2e.moc"
