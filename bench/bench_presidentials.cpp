// Receive-line splitting of the stand link and the presets' stored form.
#include "presidentials/dt_protocol.h"
#include "presidentials/presets.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

QByteArray reply_lines(int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += "/0@1 busy " + QByteArray::number(i) + "\r\n";
    }
    return out;
}

// Splitting a receive buffer holding N complete reply lines (a flood arrives
// in one read); reports time per buffer and lines per second.
void BM_take_rx_lines(benchmark::State& state) {
    const QByteArray input = reply_lines(int(state.range(0)));
    for (auto _ : state) {
        QByteArray buffer = input;
        benchmark::DoNotOptimize(qv::take_rx_lines(buffer));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_take_rx_lines)->Arg(1)->Arg(100)->Arg(20000);

qv::PresetLibrary full_library() {
    qv::PresetLibrary lib;
    for (int i = 0; i < 15; ++i) {
        QMap<int, int> heights;
        for (int id = 1; id <= 15; ++id) {
            heights.insert(id, (i + id) % 25);
        }
        lib.presets.append(lib.create_preset(QStringLiteral("Preset %1").arg(i + 1), heights,
                                             qv::PRESET_STYLE_POOL.at(i)));
    }
    return lib;
}

// Encoding the full set of fifteen presets (15 heights each) to its JSON text.
void BM_serialize_15_presets(benchmark::State& state) {
    const qv::PresetLibrary lib = full_library();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            QJsonDocument(lib.serialize_global_presets()).toJson(QJsonDocument::Compact));
    }
}
BENCHMARK(BM_serialize_15_presets);

// Parsing that text back into presets.
void BM_load_15_presets(benchmark::State& state) {
    const QString text = QString::fromUtf8(
        QJsonDocument(full_library().serialize_global_presets()).toJson(QJsonDocument::Compact));
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::PresetLibrary::load_presets_json(text));
    }
}
BENCHMARK(BM_load_15_presets);

} // namespace

BENCHMARK_MAIN();
