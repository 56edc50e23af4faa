// The recogniser on its worker with synthetic speech: the script's own model
// against the stock English one, words missing from the dictionary, a model
// changed while audio keeps coming, and the WAV source's pace.
#include "support/sample_scripts.h"
#include "support/speech_fixture.h"
#include "voice/recognizer.h"
#include "voice/script_model.h"
#include "voice/wav_file_source.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace qv;

namespace {

// Gives the expected words in the same spoken form as the recogniser's dictionary words, so the
// two lists can be compared.
QStringList spoken_of(const QString& text) {
    QStringList out;
    for (const SpokenWord& w : spoken_words(text)) {
        out << w.spoken;
    }
    return out;
}

// Three paragraphs of the long test script.
QString three_paragraphs() {
    // mid() takes what there is, so a script with fewer than three lines would simply give a
    // shorter text.
    return qvtest::spoken_prose_script(1200).split(QLatin1Char('\n')).mid(0, 3).join('\n');
}

// Everything the recogniser said, final hypotheses only, in order.
struct Transcript {
    // Sorted by utterance number, which lets words() join the utterances in order without sorting
    // them itself.
    std::map<quint64, QStringList> utterances;
    QStringList words() const {
        QStringList out;
        for (const auto& [id, words] : utterances) {
            out << words;
        }
        return out;
    }
};

// The result of one pass. recognise() fills it only when it succeeds, so after a failure it keeps
// its defaults.
struct Run {
    QStringList words;
    double cpu_seconds = 0;
    qint64 samples = 0;
};

// Feeds the whole file in 100 ms chunks; `switch_at` chunks in, loads
// `second` (the audio after it waits for the new model).
bool recognise(const RecognizerModel& model, const QByteArray& pcm, Run* run,
               const RecognizerModel* second = nullptr, int switch_at = -1) {
    // Each call has its own recogniser, so nothing learnt or queued in one run can affect the
    // next.
    SpeechRecognizer recognizer;
    Transcript transcript;
    RecognizerStats stats;
    int loaded = 0;
    QString failure;
    QObject::connect(&recognizer, &SpeechRecognizer::hypothesis,
                     [&](quint64 id, const QVector<RecognizedWord>& words, bool final) {
                         // Partial hypotheses are passed over, as their words may still change.
                         // Only the final one of an utterance enters the transcript.
                         if (final) {
                             QStringList list;
                             for (const RecognizedWord& w : words) {
                                 list << w.word;
                             }
                             transcript.utterances[id] = list;
                         }
                     });
    QObject::connect(&recognizer, &SpeechRecognizer::progressed,
                     [&](const RecognizerStats& s) { stats = s; });
    QObject::connect(&recognizer, &SpeechRecognizer::model_loaded, [&] { ++loaded; });
    QObject::connect(&recognizer, &SpeechRecognizer::failed,
                     [&](const QString& e) { failure = e; });
    recognizer.load_model(model);
    // 3200 bytes are 1600 samples of 16 bits, or 100 ms at 16000 Hz. The last chunk may be
    // shorter, since mid() stops at the end of the data.
    const int chunk = 3200;
    for (int i = 0, n = 0; i < pcm.size(); i += chunk, ++n) {
        // n counts chunks from 0, so the default of -1 never matches and no second model is
        // loaded. Otherwise the load is requested just before chunk number switch_at is handed
        // over.
        if (n == switch_at && second) {
            recognizer.load_model(*second);
        }
        // The chunks are handed over as fast as the loop runs, without waiting for results. The
        // waiting is done below, once everything has been passed on.
        recognizer.process(pcm.mid(i, chunk));
    }
    recognizer.flush();
    const int models = second ? 2 : 1;
    QSignalSpy flushed(&recognizer, &SpeechRecognizer::flushed);
    if (!QTest::qWaitFor(
            [&] {
                // Done means that every sample was reported as processed and every requested model
                // was loaded: 64000 bytes have to show up as 32000 samples. A failure also ends
                // the wait, so that an error is reported at once and not after two minutes.
                return (stats.samples == pcm.size() / 2 && loaded == models) || !failure.isEmpty();
            },
            120000)) {
        qWarning() << "recogniser did not finish" << stats.samples << pcm.size() / 2;
        return false;
    }
    if (!failure.isEmpty()) {
        qWarning() << failure;
        return false;
    }
    // The flush's final hypothesis is queued behind the last progress report.
    if (!QTest::qWaitFor([&] { return flushed.count() > 0; }, 60000)) {
        return false;
    }
    run->words = transcript.words();
    run->cpu_seconds = stats.cpu_seconds;
    run->samples = stats.samples;
    return true;
}

} // namespace

class TestRecognizer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void script_model_against_stock();
    void missing_words();
    void model_change_keeps_audio();
    void wav_source_at_speaking_pace();
    void wav_source_rejects_data();
    void wav_source_rejects();

private:
    QTemporaryDir dir_;
    // This and the members below are filled by initTestCase() and only read afterwards, so the
    // test functions do not depend on their order. Speaking the text once also gives the compared
    // runs identical audio.
    ModelLocation location_;
    QString text_;
    QByteArray pcm_;
    RecognizerModel script_model_;
};

void TestRecognizer::initTestCase() {
    QString error;
    location_ = find_model(default_model_folder(), &error);
    QVERIFY2(location_.valid(), qPrintable(error));
    text_ = three_paragraphs();
    const QString wav = dir_.filePath(QStringLiteral("speech.wav"));
    QVERIFY2(qvtest::speak_to_wav(text_, wav, &error), qPrintable(error));
    QFile file(wav);
    qint64 bytes = 0;
    // Checks the header and reports the length of the sample data. The read that follows continues
    // from where this call left the file, so pcm_ holds samples without a header.
    QVERIFY2(WavFileSource::open_wav(file, &bytes, &error), qPrintable(error));
    pcm_ = file.read(bytes);
    const ScriptModel model = build_script_model(text_, location_);
    QVERIFY2(model.error.isEmpty(), qPrintable(model.error));
    // The script's model has its own language model and dictionary but shares the acoustic model
    // with the stock one, so the comparison below is about vocabulary and word order.
    script_model_.acoustic = location_.acoustic;
    QVERIFY(write_script_model(model, dir_.filePath(QStringLiteral("model")),
                               &script_model_.language_model, &script_model_.dictionary, &error));
}

void TestRecognizer::script_model_against_stock() {
    const QStringList expected = spoken_of(text_);
    Run script;
    QVERIFY(recognise(script_model_, pcm_, &script));
    // Two bytes per sample and 16000 samples per second: 3200000 bytes are 1600000 samples, or 100
    // s. The CPU times below are divided by this, so a value under 1 is faster than real time.
    const double audio_seconds = double(pcm_.size() / 2) / 16000.0;
    // The cast comes before the division, as dividing two integers would give 0 for anything short
    // of a perfect result.
    const double script_share =
        double(qvtest::words_in_order(expected, script.words)) / expected.size();

    Run stock;
    // Without the stock language model there would be nothing to compare with, so this is an error
    // and not a skipped test.
    QVERIFY(!location_.stock_lm.isEmpty());
    QVERIFY(
        recognise({location_.acoustic, location_.dictionary, location_.stock_lm}, pcm_, &stock));
    const double stock_share =
        double(qvtest::words_in_order(expected, stock.words)) / expected.size();
    qInfo("%d script words, %.1f s of speech", int(expected.size()), audio_seconds);
    qInfo("script model: %.1f %% of words, %.2f s CPU (%.3f x real time)", 100 * script_share,
          script.cpu_seconds, script.cpu_seconds / audio_seconds);
    qInfo("stock model:  %.1f %% of words, %.2f s CPU (%.3f x real time)", 100 * stock_share,
          stock.cpu_seconds, stock.cpu_seconds / audio_seconds);
    qInfo("script model heard: %s", qPrintable(script.words.join(" ")));
    // 98.1 % is what this text gives (the misses are acoustic: "museum"
    // heard as "the"); the decode is repeatable (a fixed dither seed, the
    // audio fed whole), so the bar does not depend on the machine's load.
    QVERIFY2(script_share >= 0.95, qPrintable(QString::number(script_share)));
    // The gap is in shares of all words: with 0.98 for the script's model, the stock one has to
    // stay below 0.58.
    QVERIFY(stock_share < script_share - 0.4);
}

void TestRecognizer::missing_words() {
    // Names no dictionary has, several times each: pronounced from
    // espeak-ng's phonemes, or left out of the model as wildcards.
    const QString text = QStringLiteral(
        "Welcome to Quorvelith, the evening programme from Brannoch Vale. Tonight Serafine "
        "Okonkwo talks to the Brannoch council about the new bridge. Later, Quorvelith visits "
        "the harbour where Serafine grew up. Stay with Quorvelith for the weather in Brannoch.");
    QString error;
    const QString wav = dir_.filePath(QStringLiteral("names.wav"));
    QVERIFY2(qvtest::speak_to_wav(text, wav, &error), qPrintable(error));
    QFile file(wav);
    qint64 bytes = 0;
    QVERIFY(WavFileSource::open_wav(file, &bytes, &error));
    const QByteArray pcm = file.read(bytes);
    const QStringList expected = spoken_of(text);
    // Indexed by the mode's number, so the two modes must have the values 0 and 1.
    int heard[2] = {};
    // Both modes hear the same recording, so a difference in the counts comes from how the missing
    // names are treated.
    for (MissingWords mode : {MissingWords::Espeak, MissingWords::Wildcard}) {
        const ScriptModel model = build_script_model(text, location_, mode);
        // Each name is listed once, in lower case and in alphabetical order, although the text has
        // "Quorvelith" first and says it three times. Together the three names are spoken seven
        // times, against which the margin of four words at the end can be judged.
        QCOMPARE(model.missing, QStringList({"brannoch", "okonkwo", "quorvelith"}));
        // With espeak-ng every missing word has to get a pronunciation. In wildcard mode none may
        // have one, or both runs would test the same thing.
        if (mode == MissingWords::Espeak) {
            QCOMPARE(model.pronounced, model.missing);
        } else {
            QVERIFY(model.pronounced.isEmpty());
        }
        RecognizerModel files{location_.acoustic, {}, {}, {}};
        // The mode's number is part of the folder name, so the second model does not overwrite the
        // first.
        QVERIFY(write_script_model(model, dir_.filePath(QStringLiteral("names%1").arg(int(mode))),
                                   &files.language_model, &files.dictionary, &error));
        Run run;
        QVERIFY(recognise(files, pcm, &run));
        heard[int(mode)] = qvtest::words_in_order(expected, run.words);
        qInfo("%s: %d of %d script words (%.1f %%)",
              mode == MissingWords::Espeak ? "espeak-ng pronunciations" : "wildcards",
              heard[int(mode)], int(expected.size()), 100.0 * heard[int(mode)] / expected.size());
    }
    // A wildcard's sound is taken for other words and drags its neighbours
    // wrong: pronouncing the names must recognise clearly more.
    QVERIFY(heard[int(MissingWords::Espeak)] >= heard[int(MissingWords::Wildcard)] + 4);
}

void TestRecognizer::model_change_keeps_audio() {
    // The script grows while the speaker talks: the recogniser takes the new
    // model a third of the way in and no audio is lost.
    const QString grown =
        text_ + QStringLiteral("\nA new paragraph the producer added at the last minute.");
    const ScriptModel model = build_script_model(grown, location_);
    QString error;
    RecognizerModel second{location_.acoustic, {}, {}};
    QVERIFY(write_script_model(model, dir_.filePath(QStringLiteral("model2")),
                               &second.language_model, &second.dictionary, &error));
    Run run;
    const int chunks = pcm_.size() / 3200;
    // With 900 chunks the new model is requested before chunk 300, 30 s into the speech.
    // recognise() then waits for two loaded models and for the full number of samples.
    QVERIFY(recognise(script_model_, pcm_, &run, &second, chunks / 3));
    QCOMPARE(run.samples, qint64(pcm_.size() / 2));
    const QStringList expected = spoken_of(text_);
    const double share = double(qvtest::words_in_order(expected, run.words)) / expected.size();
    qInfo("with a model change: %.1f %% of words", 100 * share);
    // The bar is three points below the one for a run with a single model.
    QVERIFY2(share >= 0.92, qPrintable(QString::number(share)));
}

void TestRecognizer::wav_source_at_speaking_pace() {
    // Two seconds of the speech: all samples arrive, never ahead of time.
    const QString path = dir_.filePath(QStringLiteral("short.wav"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // 2 s of 16000 samples with 2 bytes each, 64000 bytes in all.
    const QByteArray pcm = pcm_.left(2 * 16000 * 2);
    QByteArray header("RIFF");
    // Copies the number's bytes as they lie in memory, which is the little-endian order of a WAV
    // file on a little-endian machine.
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // The format is PCM, mono, 16000 Hz, 32000 bytes per second, 2 bytes per sample frame and 16
    // bits. The LIST chunk before the data moves the samples to byte 56, so a reader that expects
    // them at the usual 44 would deliver wrong bytes.
    header += u32(36 + pcm.size()) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(16000) +
              u32(32000) + u16(2) + u16(16) + "LIST" + u32(4) + "INFO" + "data" + u32(pcm.size());
    out.write(header + pcm);
    // Closing writes out what is still buffered, before the source opens the same file.
    out.close();

    WavFileSource source(path);
    QByteArray received;
    QElapsedTimer clock;
    // Stays true once a chunk came too early, even if later ones are on time. After 100 ms, for
    // example, at most (100 + 25) * 16 = 2000 samples may have arrived.
    bool ahead = false;
    connect(&source, &AudioSource::audio, [&](const QByteArray& chunk) {
        received += chunk;
        // 16 samples per millisecond, plus one tick of slack.
        ahead = ahead || received.size() / 2 > (clock.elapsed() + 25) * 16;
    });
    QSignalSpy finished(&source, &AudioSource::finished);
    QSignalSpy levels(&source, &AudioSource::level);
    QString error;
    // Has to run before the source starts, because the handler above reads the clock with the
    // first chunk.
    clock.start();
    QVERIFY2(source.start(&error), qPrintable(error));
    QVERIFY(finished.wait(20000));
    // Compares every byte, so a lost, repeated or reordered chunk fails, and so does any header
    // data that slipped in.
    QCOMPARE(received, pcm);
    QVERIFY(!ahead);
    // The other half of the pace check: two seconds of audio may not be finished in less than two
    // seconds.
    QVERIFY(clock.elapsed() >= 2000);
    QVERIFY(!levels.isEmpty());
}

void TestRecognizer::wav_source_rejects_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // Builds a header with an empty data chunk, so a rejection can only come from the format
    // fields. For 44100 Hz, 2 channels and 16 bits it writes 176400 bytes per second and 4 bytes
    // per frame.
    auto wav = [&](quint16 channels, quint32 rate, quint16 bits) {
        return QByteArray("RIFF") + u32(36) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(channels) +
               u32(rate) + u32(rate * channels * bits / 8) + u16(channels * bits / 8) + u16(bits) +
               "data" + u32(0);
    };
    QTest::newRow("robustness: not a WAV") << QByteArray("hello, world") << "is not a WAV file";
    QTest::newRow("robustness: 44.1 kHz stereo") << wav(2, 44100, 16) << "needs 16000 Hz mono";
    QTest::newRow("robustness: 8-bit") << wav(1, 16000, 8) << "needs 16000 Hz mono";
    // The data chunk comes with no "fmt " chunk before it, so the reader meets samples whose
    // format it does not know.
    QTest::newRow("robustness: samples before a format")
        << QByteArray("RIFF") + u32(12) + "WAVE" + "data" + u32(4) + "abcd"
        << "no 16-bit PCM";
}

void TestRecognizer::wav_source_rejects() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = dir_.filePath(QStringLiteral("bad.wav"));
    QFile out(path);
    // WriteOnly empties an existing file, so each row replaces the content left by the row before.
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
    out.close();
    WavFileSource source(path);
    QString error;
    // The file exists and can be opened, so it is the content that start() has to refuse, with a
    // reason in the error text.
    QVERIFY(!source.start(&error));
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestRecognizer)
#include "test_recognizer.moc"
