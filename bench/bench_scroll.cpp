// One complete scroll tick on a 100k-character script (the mirroring, the
// editor shade and, while linked, the editor mapping), and the CPU share of
// one core while the prompt scrolls at 0.25 for 10 s at 1920 x 1080.
#include "diagnostics/diagnostics_manager.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

// Returns a shown window whose prompt already holds the script, ready to scroll. Nothing deletes
// it: each benchmark keeps its own in a static pointer, so the setup runs once and stays outside
// the timed loops.
qv::TeleprompterApp* make_app(QSize prompt_size) {
    auto* app = new qv::TeleprompterApp();
    app->show();
    app->prompt_window()->resize(prompt_size);
    QStringList paragraphs;
    int total = 0;
    for (int i = 0; total < 100000; ++i) {
        paragraphs
            << QStringLiteral("Paragraph %1 of tonight's script, read slowly and clearly.").arg(i);
        // The extra 1 counts the line break that join() puts between paragraphs.
        total += paragraphs.last().size() + 1;
    }
    app->html_edit()->setPlainText(paragraphs.join('\n'));
    // The prompt is rebuilt here by a direct call, so that no update left pending runs later among
    // the measured ticks.
    app->prompt_sync()->cancel_scheduled_update();
    app->prompt_sync()->update_prompt_html();
    app->state()->set_indicate_prompt(true);
    return app;
}

// CPU time used by all threads of the process so far, in seconds; only the difference between two
// readings means anything.
double process_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Times direct calls of scroll_prompts(), once unlinked and once linked, on one shared window.
// Each call is also sampled separately, because the mean that the library reports would hide slow
// ticks.
void BM_ScrollTick(benchmark::State& state) {
    static qv::TeleprompterApp* app = make_app(QSize(1280, 720));
    const bool linked = state.range(0) == 1;
    app->prompt_sync()->on_lock_toggled(linked);
    app->scroll_manager()->set_speed(1.0);
    app->scroll_manager()->hold_ticks();
    QScrollBar* bar = app->prompt_window()->current_edit->verticalScrollBar();
    bar->setValue(bar->maximum() / 4);
    std::vector<double> samples;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        app->scroll_manager()->scroll_prompts();
        samples.push_back(t.nsecsElapsed() / 1e6);
        // Going back to a quarter of the range at the end leaves later ticks room to move.
        if (bar->value() >= bar->maximum()) {
            bar->setValue(bar->maximum() / 4);
        }
    }
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        // Indexes into the sorted samples: with 2000 of them, p50 is element 1000 and p99 is
        // element 1980.
        state.counters["p50_ms"] = samples[samples.size() / 2];
        state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
    app->prompt_sync()->on_lock_toggled(false);
}
BENCHMARK(BM_ScrollTick)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("linked")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

void BM_ScrollCpuShare(benchmark::State& state) {
    static qv::TeleprompterApp* app = make_app(QSize(1920, 1080));
    // make_app() switched this on; the CPU share is measured with it off.
    app->state()->set_indicate_prompt(false);
    if (qEnvironmentVariableIsSet("QV_BENCH_NO_DIAG")) {
        // The services notice the ring is gone and stop recording.
        delete app->services()->diagnostics();
    }
    for (auto _ : state) {
        QScrollBar* bar = app->prompt_window()->current_edit->verticalScrollBar();
        bar->setValue(0);
        app->scroll_manager()->set_speed(0.25, QStringLiteral("ui"));
        const double cpu0 = process_cpu_seconds();
        QElapsedTimer wall;
        wall.start();
        // Must be set before exec(), which blocks until this quit arrives while the event loop
        // drives the scrolling.
        QTimer::singleShot(10000, qApp, &QCoreApplication::quit);
        qApp->exec();
        const double cpu = process_cpu_seconds() - cpu0;
        app->scroll_manager()->stop_scrolling(QStringLiteral("ui"));
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
        // For example, 0.8 s of CPU over 10 s of wall time gives 8; several busy threads can push
        // it past 100.
        state.counters["cpu_share_pct"] = cpu / (wall.nsecsElapsed() / 1e9) * 100.0;
    }
}
BENCHMARK(BM_ScrollCpuShare)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
