// Start-up time of the real program on a private Xvfb server: from process
// start to "Application initialized" and to the first turn of the event loop.
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

// Points at the server that lives in main; it is set before the benchmarks run and is null until
// then.
qvtest::XvfbServer* g_x = nullptr;

void BM_StartupToInitialized(benchmark::State& state) {
    const bool to_idle = state.range(0) == 1;
    for (auto _ : state) {
        // A new home for each iteration, so no start finds files left by the one before. It is
        // declared ahead of run and therefore outlives it.
        QTemporaryDir home;
        qvtest::ProgramRun run(qvtest::ProgramRun::environment_for(g_x->display(), home.path()));
        QElapsedTimer t;
        t.start();
        run.start();
        const bool ok = run.wait_for_line(to_idle ? QStringLiteral("[MAIN] event loop running")
                                                  : QStringLiteral("Application initialized"));
        // The time is taken as soon as the wait returns, so neither the check nor the program's
        // shutdown is counted.
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!ok) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("program did not reach the line");
            break;
        }
        state.SetIterationTime(seconds);
        state.PauseTiming();
        run.wait_for_exit(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToInitialized)->Arg(0)->Arg(1)->ArgName("to_event_loop")->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A value that is already set wins, which allows another binary to be measured.
    if (qEnvironmentVariableIsEmpty("QV_PROGRAM")) {
        qputenv("QV_PROGRAM", QByteArray(QV_BUILD_DIR "/quorvelith"));
    }
    qvtest::XvfbServer x;
    g_x = &x;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
