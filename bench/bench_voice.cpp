// Voice follow's costs: recognition CPU against real time, the delay from
// the end of a spoken word until the follow controller can act on it, and
// the aligner's words per second. Input: espeak-ng speech of the first
// paragraphs of the long test script (about 55 s, 161 words), and that
// script at 116 KB (about 20,000 words) for the aligner.
#include "support/sample_scripts.h"
#include "support/speech_fixture.h"
#include "voice/aligner.h"
#include "voice/recognizer_worker.h"
#include "voice/script_model.h"
#include "voice/wav_file_source.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

using namespace qv;

namespace {

struct Speech {
    QTemporaryDir dir;
    QByteArray pcm;
    RecognizerModel model;
    QString text;
    bool ok = false;
};

const Speech& speech() {
    static std::unique_ptr<Speech> s = [] {
        auto made = std::make_unique<Speech>();
        Speech& out = *made;
        out.text = qvtest::spoken_prose_script(1200).split('\n').mid(0, 3).join('\n');
        const QString wav = out.dir.filePath(QStringLiteral("speech.wav"));
        QString error;
        const ModelLocation location = find_model(default_model_folder(), &error);
        if (!location.valid() || !qvtest::speak_to_wav(out.text, wav, &error)) {
            return made;
        }
        QFile file(wav);
        qint64 bytes = 0;
        if (!WavFileSource::open_wav(file, &bytes, &error)) {
            return made;
        }
        out.pcm = file.read(bytes);
        const ScriptModel model = build_script_model(out.text, location);
        out.model.acoustic = location.acoustic;
        out.ok = write_script_model(model, out.dir.filePath(QStringLiteral("m")),
                                    &out.model.language_model, &out.model.dictionary, &error);
        return made;
    }();
    return *s;
}

double thread_cpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The decoder fed 100 ms chunks, as the microphone delivers them. Reports
// CPU seconds per second of speech, and per word the audio that had to
// follow its end before the controller got it (the last word of a partial
// hypothesis is held back until the next one starts).
void BM_RecognitionRealTime(benchmark::State& state) {
    const Speech& s = speech();
    if (!s.ok) {
        state.SkipWithError("no speech or model (espeak-ng, sox, pocketsphinx-en-us)");
        return;
    }
    const double audio_s = double(s.pcm.size() / 2) / 16000.0;
    std::vector<double> delays;
    double cpu_total = 0;
    for (auto _ : state) {
        RecognizerWorker worker;
        worker.load_model(s.model);
        qint64 fed = 0;
        std::map<QString, double> seen; // "utterance:index" -> audio time it was handed on
        std::map<QString, double> ends;
        quint64 current = 0;
        QObject::connect(&worker, &RecognizerWorker::hypothesis,
                         [&](quint64 id, const QVector<RecognizedWord>& words, bool final) {
                             current = id;
                             const int usable = final ? words.size() : words.size() - 1;
                             for (int i = 0; i < usable; ++i) {
                                 const QString key = QStringLiteral("%1:%2").arg(id).arg(i);
                                 seen.emplace(key, double(fed) / 16000.0);
                                 ends[key] = words[i].end;
                             }
                         });
        const double cpu_before = thread_cpu();
        for (int i = 0; i < s.pcm.size(); i += 3200) {
            const QByteArray chunk = s.pcm.mid(i, 3200);
            fed += chunk.size() / 2;
            worker.process(chunk);
        }
        worker.flush();
        cpu_total += thread_cpu() - cpu_before;
        for (const auto& [key, at] : seen) {
            delays.push_back(std::max(0.0, at - ends[key]));
        }
        benchmark::DoNotOptimize(current);
    }
    std::sort(delays.begin(), delays.end());
    state.counters["cpu_per_audio_s"] = cpu_total / state.iterations() / audio_s;
    state.counters["word_delay_median_ms"] = delays.empty() ? 0 : 1000 * delays[delays.size() / 2];
    state.counters["word_delay_p90_ms"] =
        delays.empty() ? 0 : 1000 * delays[delays.size() * 9 / 10];
}
BENCHMARK(BM_RecognitionRealTime)->Unit(benchmark::kMillisecond)->Iterations(3);

// Words aligned per second on a 116 KB script, read in order with a fifth
// of the words misheard.
void BM_AlignWords(benchmark::State& state) {
    const QString script = qvtest::spoken_prose_script(116 * 1024);
    QStringList words;
    for (const SpokenWord& w : spoken_words(script)) {
        words << w.spoken;
    }
    QStringList heard;
    for (int i = 0; i < 2000; ++i) {
        heard << (i % 5 == 4 ? QStringLiteral("whether") : words.at(i));
    }
    Aligner aligner(words);
    int at = 0;
    for (auto _ : state) {
        if (at == heard.size()) {
            state.PauseTiming();
            aligner.set_position(-1);
            at = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(aligner.feed(heard.at(at++)));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["position"] = aligner.position();
}
BENCHMARK(BM_AlignWords);

} // namespace
