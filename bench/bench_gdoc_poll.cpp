// One poll of a connected Google Doc on exports of 0.5, 1 and 4 MB: the
// worker's whole step (text pass, normalisation, fingerprint, text check,
// list scaling) for a changed export, and for the export already held,
// which is compared and not processed again. Neither runs on the interface
// thread; the figures say how long a change takes to arrive.

#include "gdoc/gdoc_export_processing.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

QString export_of(int bytes, const QString& first) {
    QString body = QStringLiteral("<p class=\"c1\"><span class=\"c2\">%1</span></p>").arg(first);
    for (int i = 0; body.size() < bytes; ++i) {
        body += QStringLiteral("<p class=\"c%1\"><span class=\"c2\">Line %2 of the long rundown, "
                               "read slowly and clearly.</span></p>")
                    .arg(i % 7)
                    .arg(i);
    }
    return QStringLiteral("<html><head><style>.c1{margin-left:0pt}.c2{font-weight:400}</style>"
                          "</head><body>%1</body></html>")
        .arg(body);
}

void changed_export(benchmark::State& state) {
    const int bytes = int(state.range(0));
    qv::GdocPollInput in;
    in.incoming = export_of(bytes, QStringLiteral("Version two"));
    in.current_raw = export_of(bytes, QStringLiteral("Version one"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::process_gdoc_poll(in));
    }
}

void held_export(benchmark::State& state) {
    const int bytes = int(state.range(0));
    qv::GdocPollInput in;
    in.incoming = export_of(bytes, QStringLiteral("Version two"));
    in.current_raw = export_of(bytes, QStringLiteral("Version one"));
    in.held_raw = qv::process_gdoc_poll(in).raw;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::process_gdoc_poll(in));
    }
}

} // namespace

BENCHMARK(changed_export)
    ->Arg(512 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(held_export)
    ->Arg(512 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);
