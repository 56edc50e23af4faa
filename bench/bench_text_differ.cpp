// Position mapping of the text differ on 100k-character scripts that are equal,
// differ by one word, and differ by 5 % of their characters, and on a
// pathological 1 MB pair without a single common line.
//
// "Cold" runs diff the pair and map one position (a text changed); "Warm" maps
// with a TextDiffer that already holds the pair's script (every scroll step
// while editor and prompt are linked), given fresh copies of the texts as
// toPlainText() would return them.

#include "text/text_differ.h"

#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

constexpr int SCRIPT_CHARS = 100'000;
constexpr int PATHOLOGICAL_CHARS = 1'000'000;

const QStringList& vocabulary() {
    static const QStringList words =
        QStringLiteral(
            "the a good evening and welcome to tonight's show we have news about weather "
            "markets sports city council river bridge election results announced today "
            "government minister said that people will vote on Tuesday after months of "
            "debate over budget schools hospitals roads trains")
            .split(QLatin1Char(' '));
    return words;
}

// Paragraphs of 40 to 120 words, separated by line breaks.
QStringList script_words(int chars, quint32 seed) {
    QRandomGenerator rng(seed);
    QStringList words;
    int length = 0;
    int until_break = 40 + int(rng.bounded(80));
    while (length < chars) {
        QString w = vocabulary().at(int(rng.bounded(vocabulary().size())));
        if (--until_break == 0) {
            w += QLatin1Char('\n');
            until_break = 40 + int(rng.bounded(80));
        } else {
            w += QLatin1Char(' ');
        }
        length += w.size();
        words << w;
    }
    return words;
}

// Replaces random words until `changed_chars` characters are new.
QString with_changes(QStringList words, int changed_chars, quint32 seed) {
    QRandomGenerator rng(seed);
    int changed = 0;
    while (changed < changed_chars) {
        const int i = int(rng.bounded(words.size()));
        const QString ending = words[i].right(1);
        words[i] = QStringLiteral("edited%1").arg(rng.bounded(1000)) + ending;
        changed += words[i].size();
    }
    return words.join(QString());
}

// Lines of random letters; no line of one text occurs in the other.
QString random_lines(int chars, const QString& alphabet, quint32 seed) {
    QRandomGenerator rng(seed);
    QString text;
    text.reserve(chars);
    while (text.size() < chars) {
        const int line = 30 + int(rng.bounded(70));
        for (int i = 0; i < line; ++i) {
            text += alphabet.at(int(rng.bounded(alphabet.size())));
        }
        text += QLatin1Char('\n');
    }
    return text;
}

struct Pair {
    QString from;
    QString to;
};

const Pair& pair_for(int kind) {
    static const Pair pairs[] = {
        [] {
            const QString s = script_words(SCRIPT_CHARS, 1).join(QString());
            return Pair{s, QString(s.data(), s.size())};
        }(),
        [] {
            const QStringList words = script_words(SCRIPT_CHARS, 1);
            QStringList edited = words;
            edited[edited.size() / 2] = QStringLiteral("replaced ");
            return Pair{words.join(QString()), edited.join(QString())};
        }(),
        [] {
            const QStringList words = script_words(SCRIPT_CHARS, 1);
            return Pair{words.join(QString()), with_changes(words, SCRIPT_CHARS / 20, 2)};
        }(),
        [] {
            return Pair{random_lines(PATHOLOGICAL_CHARS, QStringLiteral("abcdefghijklm "), 3),
                        random_lines(PATHOLOGICAL_CHARS, QStringLiteral("abcdefghijklm "), 4)};
        }(),
    };
    return pairs[kind];
}

const char* const KIND_LABELS[] = {"equal", "one word", "5 percent", "1 MB, no common line"};

qv::DiffOptions options_for(bool line_mode) {
    qv::DiffOptions options;
    options.line_mode = line_mode;
    options.semantic_cleanup = !line_mode;
    return options;
}

void BM_MapCold(benchmark::State& state) {
    const Pair& p = pair_for(int(state.range(0)));
    const qv::DiffOptions options = options_for(state.range(1) != 0);
    int pos = 0;
    for (auto _ : state) {
        pos = (pos + 7919) % p.from.size();
        benchmark::DoNotOptimize(qv::map_position(p.from, p.to, pos, options));
    }
    state.SetLabel(std::string(KIND_LABELS[state.range(0)]) +
                   (state.range(1) ? ", line mode" : ", semantic clean-up") + ", " +
                   std::to_string(p.from.size()) + "/" + std::to_string(p.to.size()) + " chars");
}

void BM_MapWarm(benchmark::State& state) {
    const Pair& p = pair_for(int(state.range(0)));
    qv::TextDiffer differ(options_for(state.range(1) != 0));
    differ.map_position(p.from, p.to, 0);
    // Fresh copies: the differ has to compare contents, as with toPlainText().
    const QString from(p.from.data(), p.from.size());
    const QString to(p.to.data(), p.to.size());
    int pos = 0;
    for (auto _ : state) {
        pos = (pos + 7919) % from.size();
        benchmark::DoNotOptimize(differ.map_position(from, to, pos));
    }
    state.SetLabel(std::string(KIND_LABELS[state.range(0)]) +
                   (state.range(1) ? ", line mode" : ", semantic clean-up") + ", " +
                   std::to_string(p.from.size()) + "/" + std::to_string(p.to.size()) + " chars");
}

void BM_MapManyPositionsCached(benchmark::State& state) {
    // Same QString objects each time: the cache check is a pointer comparison.
    const Pair& p = pair_for(int(state.range(0)));
    qv::TextDiffer differ(options_for(false));
    differ.map_position(p.from, p.to, 0);
    int pos = 0;
    for (auto _ : state) {
        pos = (pos + 7919) % p.from.size();
        benchmark::DoNotOptimize(differ.map_position(p.from, p.to, pos));
    }
    state.SetLabel(KIND_LABELS[state.range(0)]);
}

} // namespace

BENCHMARK(BM_MapCold)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapCold)->Args({3, 0})->Args({3, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MapWarm)->ArgsProduct({{0, 1, 2}, {0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapWarm)->Args({3, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapManyPositionsCached)->Args({2})->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
