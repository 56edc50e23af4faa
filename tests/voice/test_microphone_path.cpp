// The real microphone path once: a PulseAudio daemon of the test's own with
// a null sink whose monitor is the default source, paplay playing speech into
// it, and the program's microphone source (Qt Multimedia) feeding the
// recogniser.
#include "support/sample_scripts.h"
#include "support/speech_fixture.h"
#include "voice/microphone_source.h"
#include "voice/recognizer.h"
#include "voice/script_model.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace qv;

class TestMicrophonePath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void speech_through_the_sound_server();

private:
    bool pactl(const QStringList& args);
    // Runs from initTestCase() to cleanupTestCase() as a direct child of the test, which is why it
    // can be stopped through this object.
    QProcess daemon_;
    // Holds the speech file and the script's model files, and is deleted together with the test
    // object.
    QTemporaryDir dir_;
};

bool TestMicrophonePath::pactl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    // True only if pactl ended by itself within ten seconds with code 0. A program that cannot be
    // started fails at the first condition, and the exit code means nothing after a crash, so the
    // exit status is checked before it.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TestMicrophonePath::initTestCase() {
    // The runner gives the test its own XDG_RUNTIME_DIR and HOME: the daemon's
    // socket lands there, where Qt's PulseAudio plugin looks.
    QVERIFY(!qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty());
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "-n" skips the default start-up script, so only the two modules named here are loaded: the
    // client socket and the null sink. Without "--exit-idle-time=-1" the daemon could quit while
    // no client is connected, and "--daemonize=no" keeps it from detaching from this QProcess.
    daemon_.start(QStringLiteral("pulseaudio"),
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--log-level=error", "-L",
                   "module-native-protocol-unix", "-L", "module-null-sink sink_name=voice_test"});
    QVERIFY(daemon_.waitForStarted(10000));
    // A started process does not yet accept connections, so "pactl info" is repeated until the
    // server answers.
    QVERIFY2(QTest::qWaitFor([this] { return pactl({"info"}); }, 20000),
             "PulseAudio did not start");
    // Whatever is played into the sink comes out of its monitor. As the default source, the
    // monitor takes the place of a real microphone.
    QVERIFY(pactl({"set-default-source", "voice_test.monitor"}));
}

void TestMicrophonePath::cleanupTestCase() {
    // Skips a daemon that never started or has already ended. Waiting after terminate() gives it
    // time to close down before the QProcess is destroyed, which would kill it.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
}

void TestMicrophonePath::speech_through_the_sound_server() {
    // Takes only the first line of the script, because playback runs in real time.
    const QString text = qvtest::spoken_prose_script(400).section(QLatin1Char('\n'), 0, 0);
    const QString wav = dir_.filePath(QStringLiteral("speech.wav"));
    QString error;
    QVERIFY2(qvtest::speak_to_wav(text, wav, &error), qPrintable(error));
    const ModelLocation location = find_model(default_model_folder(), &error);
    QVERIFY2(location.valid(), qPrintable(error));
    const ScriptModel model = build_script_model(text, location);
    // Only the acoustic model comes from the installed files. The paths of the language model and
    // the dictionary are filled in by write_script_model().
    RecognizerModel files{location.acoustic, {}, {}, {}};
    QVERIFY(write_script_model(model, dir_.filePath(QStringLiteral("model")), &files.language_model,
                               &files.dictionary, &error));

    SpeechRecognizer recognizer;
    std::map<quint64, QStringList> utterances;
    connect(&recognizer, &SpeechRecognizer::hypothesis,
            [&](quint64 id, const QVector<RecognizedWord>& words, bool) {
                QStringList list;
                for (const RecognizedWord& w : words) {
                    list << w.word;
                }
                // Partial hypotheses are stored too, each replacing the one before, so the last
                // one for an utterance is what remains.
                utterances[id] = list;
            });
    // Set up before load_model(), so that the signal cannot be missed.
    QSignalSpy loaded(&recognizer, &SpeechRecognizer::model_loaded);
    recognizer.load_model(files);
    QVERIFY(loaded.wait(30000));

    MicrophoneSource microphone;
    qint64 bytes = 0;
    double loudest = 0;
    connect(&microphone, &AudioSource::audio, &recognizer, &SpeechRecognizer::process);
    // Counts the bytes that arrive, which later serves as a clock for the recorded audio.
    connect(&microphone, &AudioSource::audio, [&](const QByteArray& pcm) { bytes += pcm.size(); });
    connect(&microphone, &AudioSource::level,
            [&](double rms) { loudest = std::max(loudest, rms); });
    QVERIFY2(microphone.start(&error), qPrintable(error));
    qInfo("recording from %s", qPrintable(microphone.description()));
    // Proves that the recording comes from the test's own sink and not from another device of the
    // machine.
    QVERIFY(microphone.description().contains(QLatin1String("voice_test")));

    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=voice_test"), wav});
    QVERIFY(player.waitForStarted(10000));
    // qWaitFor() keeps the event loop running, so audio can be delivered during playback. A
    // blocking wait on the player would hold it up.
    QVERIFY(QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; }, 120000));
    QCOMPARE(player.exitCode(), 0);
    // Half a second of the sink's silence after the speech ends the utterance.
    const qint64 at_end = bytes;
    // 16000 bytes are 8000 samples of 16 bits, which is 0.5 s at 16000 Hz.
    QVERIFY(QTest::qWaitFor([&] { return bytes > at_end + 16000; }, 20000));
    recognizer.flush();
    QSignalSpy flushed(&recognizer, &SpeechRecognizer::flushed);
    QVERIFY(flushed.wait(20000));
    microphone.stop();

    QStringList heard;
    // The map is sorted by utterance number, so the words are joined in the order they were
    // spoken.
    for (const auto& [id, words] : utterances) {
        heard << words;
    }
    QStringList expected;
    for (const SpokenWord& w : model.words) {
        expected << w.spoken;
    }
    const int right = qvtest::words_in_order(expected, heard);
    qInfo("through PulseAudio: %d of %d words (%.1f %%), loudest chunk %.3f", right,
          int(expected.size()), 100.0 * right / expected.size(), loudest);
    // Tells a silent recording apart from speech that was recorded but badly recognised.
    QVERIFY(loudest > 0.01);
    QVERIFY2(right >= 0.8 * expected.size(), qPrintable(heard.join(' ')));
}

QTEST_GUILESS_MAIN(TestMicrophonePath)
#include "test_microphone_path.moc"
