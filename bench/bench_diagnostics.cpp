// record_event from 1 and 4 threads on a shared recorder, with the ring empty
// at the start and with the ring already at its 8 MiB limit (every append then
// also trims). Payload: one log line of ~90 characters, as most events are.
// Time per event: "Time" is per thread; items_per_second is the total rate.
#include "diagnostics/diagnostics_manager.h"

#include <benchmark/benchmark.h>

#include <QJsonObject>

#include <mutex>

namespace {

const QJsonObject& payload() {
    static const QJsonObject p{
        {QStringLiteral("message"),
         QStringLiteral(
             "[PERF] update_prompt_html ms=12.5 chars=100000 strategy=diff_map_anchor")}};
    return p;
}

qv::ZevavavuzAzevDiagnosticsManager& recorder(bool full) {
    static qv::ZevavavuzAzevDiagnosticsManager empty_ring;
    static qv::ZevavavuzAzevDiagnosticsManager full_ring;
    static std::once_flag filled;
    if (!full) {
        return empty_ring;
    }
    std::call_once(filled, [] {
        while (full_ring.total_bytes() <
               qv::ZevavavuzAzevDiagnosticsManager::MAX_RING_BYTES - 4096) {
            full_ring.record_event(QStringLiteral("debug_log"), payload(), false);
        }
    });
    return full_ring;
}

void BM_record_event(benchmark::State& state) {
    auto& r = recorder(state.range(0) != 0);
    const QString category = QStringLiteral("debug_log");
    for (auto _ : state) {
        r.record_event(category, payload(), false);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_record_event)
    ->ArgName("full_ring")
    ->Arg(0)
    ->Arg(1)
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
