// Voice follow's costs: recognition CPU against real time, the delay from
// the end of a spoken word until the follow controller can act on it, and
// the aligner's words per second. Input: espeak-ng speech of the first
// paragraphs of the long test script (about 55 s, 161 words), and that
// script at 116 KB (about 20,000 words) for the aligner.
#include "support/sample_scripts.h"
#include "support/speech_fixture.h"
#include "voice/aligner.h"
#include "voice/heard_words.h"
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
    QStringList script; // the spoken words
    std::vector<bool> known;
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
        for (const SpokenWord& w : model.words) {
            out.script << w.spoken;
        }
        out.known = model.known;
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

// The decoder fed chunks of state.range(0) samples (1600: 100 ms, as the
// microphone delivers them). Reports CPU seconds per second of speech, and
// per word of the final transcript the audio that had to follow its end
// before the controller had it: from the first partial hypothesis after
// which it stayed that word at that place. With state.range(1) the last
// word of a partial hypothesis is held back until the next one starts (it
// is still being heard); without it, it is handed on at once and taken
// back when the recogniser changes its mind.
void BM_RecognitionRealTime(benchmark::State& state) {
    const Speech& s = speech();
    if (!s.ok) {
        state.SkipWithError("no speech or model (espeak-ng, sox, pocketsphinx-en-us)");
        return;
    }
    const int chunk_bytes = int(state.range(0)) * 2;
    const bool hold_back = state.range(1) != 0;
    const double audio_s = double(s.pcm.size() / 2) / 16000.0;
    std::vector<double> delays;
    int settled_at_final = 0; // words right only in the utterance's final hypothesis
    double cpu_total = 0;
    for (auto _ : state) {
        RecognizerWorker worker;
        worker.load_model(s.model);
        qint64 fed = 0;
        // Per utterance, per place: the word handed on there and since when.
        std::map<quint64, std::vector<std::pair<QString, double>>> handed;
        QObject::connect(&worker, &RecognizerWorker::hypothesis,
                         [&](quint64 id, const QVector<RecognizedWord>& words, bool final) {
                             auto& places = handed[id];
                             const int usable =
                                 final || !hold_back ? words.size() : words.size() - 1;
                             const double now = double(fed) / 16000.0;
                             for (int i = 0; i < usable; ++i) {
                                 if (i >= int(places.size())) {
                                     places.emplace_back(words[i].word, now);
                                 } else if (places[size_t(i)].first != words[i].word) {
                                     places[size_t(i)] = {words[i].word, now};
                                 }
                             }
                             if (final) {
                                 places.resize(size_t(words.size()));
                                 for (int i = 0; i < words.size(); ++i) {
                                     delays.push_back(
                                         std::max(0.0, places[size_t(i)].second - words[i].end));
                                     settled_at_final += places[size_t(i)].second == now;
                                 }
                             }
                         });
        const double cpu_before = thread_cpu();
        for (int i = 0; i < s.pcm.size(); i += chunk_bytes) {
            const QByteArray chunk = s.pcm.mid(i, chunk_bytes);
            fed += chunk.size() / 2;
            worker.process(chunk);
        }
        worker.flush();
        cpu_total += thread_cpu() - cpu_before;
    }
    std::sort(delays.begin(), delays.end());
    state.counters["cpu_per_audio_s"] = cpu_total / state.iterations() / audio_s;
    state.counters["word_delay_median_ms"] = delays.empty() ? 0 : 1000 * delays[delays.size() / 2];
    state.counters["word_delay_p90_ms"] =
        delays.empty() ? 0 : 1000 * delays[delays.size() * 9 / 10];
    state.counters["settled_at_final_pct"] =
        delays.empty() ? 0 : 100.0 * settled_at_final / double(delays.size());
}
BENCHMARK(BM_RecognitionRealTime)
    ->ArgNames({"chunk_samples", "hold_back"})
    ->Args({1600, 1})
    ->Args({1600, 0})
    ->Args({800, 1})
    ->Args({800, 0})
    ->Args({320, 1})
    ->Args({320, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Pairs of (script word, heard word) in the longest common subsequence.
std::vector<std::pair<int, int>> common_words(const QStringList& script, const QStringList& heard) {
    const int n = script.size();
    const int m = heard.size();
    std::vector<std::vector<int>> best(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (int i = n - 1; i >= 0; --i) {
        for (int j = m - 1; j >= 0; --j) {
            best[size_t(i)][size_t(j)] =
                script.at(i) == heard.at(j)
                    ? best[size_t(i + 1)][size_t(j + 1)] + 1
                    : std::max(best[size_t(i + 1)][size_t(j)], best[size_t(i)][size_t(j + 1)]);
        }
    }
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0, j = 0; i < n && j < m;) {
        if (script.at(i) == heard.at(j)) {
            pairs.emplace_back(i++, j++);
        } else if (best[size_t(i + 1)][size_t(j)] >= best[size_t(i)][size_t(j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

// What the follow controller acts on: the hypotheses through HeardWords and
// the aligner, as voice follow takes them, chunks of state.range(0)
// samples (1600: the microphone's 100 ms, 800: its 50 ms, 320: the WAV
// test source's 20 ms). Per script word the recogniser heard (its end as
// the final hypothesis places it), the audio that followed its end until
// the aligner's position reached it. The prompt starts moving at the
// controller's next look, at most 50 ms later (its steering interval),
// plus one 10 ms scroll tick.
void BM_FollowLatency(benchmark::State& state) {
    const Speech& s = speech();
    if (!s.ok) {
        state.SkipWithError("no speech or model (espeak-ng, sox, pocketsphinx-en-us)");
        return;
    }
    const int chunk_bytes = int(state.range(0)) * 2;
    std::vector<double> delays;
    int reached = 0;
    int heard_words = 0;
    for (auto _ : state) {
        RecognizerWorker worker;
        worker.load_model(s.model);
        HeardWords heard{Aligner(s.script, s.known)};
        heard.set_position(-1);
        qint64 fed = 0;
        std::vector<double> reached_at(size_t(s.script.size()), -1.0);
        int furthest = -1;
        QStringList final_words;
        std::vector<double> final_ends;
        QObject::connect(&worker, &RecognizerWorker::hypothesis,
                         [&](quint64 id, const QVector<RecognizedWord>& words, bool final) {
                             QStringList list;
                             for (const RecognizedWord& w : words) {
                                 list << w.word;
                             }
                             const double now = double(fed) / 16000.0;
                             for (const Aligner::Step& step : heard.take(id, list)) {
                                 for (int k = furthest + 1; k <= step.to; ++k) {
                                     reached_at[size_t(k)] = now;
                                 }
                                 furthest = std::max(furthest, step.to);
                             }
                             if (final) {
                                 for (const RecognizedWord& w : words) {
                                     final_words << w.word;
                                     final_ends.push_back(w.end);
                                 }
                             }
                         });
        for (int i = 0; i < s.pcm.size(); i += chunk_bytes) {
            const QByteArray chunk = s.pcm.mid(i, chunk_bytes);
            fed += chunk.size() / 2;
            worker.process(chunk);
        }
        worker.flush();
        for (const auto& [k, j] : common_words(s.script, final_words)) {
            ++heard_words;
            if (reached_at[size_t(k)] >= 0) {
                ++reached;
                delays.push_back(std::max(0.0, reached_at[size_t(k)] - final_ends[size_t(j)]));
            }
        }
    }
    std::sort(delays.begin(), delays.end());
    state.counters["reached_pct"] = heard_words ? 100.0 * reached / heard_words : 0;
    state.counters["delay_median_ms"] = delays.empty() ? 0 : 1000 * delays[delays.size() / 2];
    state.counters["delay_p90_ms"] = delays.empty() ? 0 : 1000 * delays[delays.size() * 9 / 10];
}
BENCHMARK(BM_FollowLatency)
    ->ArgName("chunk_samples")
    ->Arg(1600)
    ->Arg(800)
    ->Arg(320)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
