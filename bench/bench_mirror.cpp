// The laptop preview's frame while the prompt is on the external monitor: a
// 1920x1080 prompt showing a script of about 4.6k characters at 400 % zoom
// (glyphs of about 128 px), shown in previews of 640x360 and 1280x720 with
// the glass flips on or off (the preview reads unflipped either way). One
// frame is a scroll step of the prompt and the preview's paint. For
// comparison, the picture the preview used to be: the prompt grabbed,
// turned and scaled.
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "prompt/display_manager.h"
#include "prompt/mirror_window.h"
#include "prompt/output_view.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace {

qv::TeleprompterApp* g_app = nullptr;

void prepare(int mirror_width, bool flips) {
    qv::TeleprompterApp* app = g_app;
    app->prompt_window()->resize(1920, 1080);
    app->state()->set_on_external(true);
    app->state()->set_flips({flips, flips});
    qv::VideoFeedWindow* mirror = app->displays()->video_feed_window();
    mirror->resize(mirror_width, mirror_width * 9 / 16);
    mirror->show();
    QApplication::processEvents();
}

void BM_PreviewFrame(benchmark::State& state) {
    prepare(int(state.range(0)), state.range(1) != 0);
    qv::OutputView* view = g_app->displays()->video_feed_window()->view;
    QScrollBar* bar = g_app->prompt_window()->current_edit->verticalScrollBar();
    QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // Down and back up again, a few pixels a step, as the engine scrolls.
        step = (step + 1) % 400;
        bar->setValue(step < 200 ? step * 6 : (400 - step) * 6);
        QPainter painter(&frame);
        view->paint_to(painter);
    }
    state.counters["preview_w"] = view->width();
    state.SetLabel(state.range(1) ? "both flips" : "no flip");
}
BENCHMARK(BM_PreviewFrame)
    ->Args({640, 0})
    ->Args({640, 1})
    ->Args({1280, 0})
    ->Args({1280, 1})
    ->Unit(benchmark::kMillisecond);

// For comparison: the picture grabbed at full size, then turned and scaled.
void BM_GrabTurnAndScale(benchmark::State& state) {
    prepare(640, true);
    QWidget* central = g_app->prompt_window()->central_widget;
    const QSize size(int(state.range(0)), int(state.range(0)) * 9 / 16);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            central->grab()
                .toImage()
                .mirrored(true, true)
                .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}
BENCHMARK(BM_GrabTurnAndScale)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QApplication qapp(argc, argv);
    g_app = new qv::TeleprompterApp();
    g_app->show();
    // Let the queued first placement of the prompt run before resizing it.
    QApplication::processEvents();
    QStringList paragraphs;
    for (int i = 1; i <= 60; ++i) {
        paragraphs << QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog while "
                                     "the talent reads on.")
                          .arg(i);
    }
    g_app->html_edit()->setPlainText(paragraphs.join(QLatin1Char('\n')));
    g_app->prompt_sync()->cancel_scheduled_update();
    g_app->prompt_window()->resize(1920, 1080);
    g_app->state()->set_zoom(400);
    g_app->prompt_sync()->update_prompt_html();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
