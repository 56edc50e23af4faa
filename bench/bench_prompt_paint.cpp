// The prompt view's painting at 1920x1080, straight and flipped for the
// glass, with the glyph cache limit this process runs with. Qt reads the
// limit once per process, so compare runs with and without
// QT_MAX_CACHED_GLYPH_SIZE (and QT_NO_FT_CACHE=1 above 64 px, which the
// program sets itself); each result names the limit it ran with.
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/prompt_state.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

namespace {

// The 116 KB script of the long-show measurements, at the external
// monitor's zoom.
constexpr int SCRIPT_CHARS = 116 * 1024;
constexpr int ZOOM_PERCENT = 600;
// About one second of the prompt at show speed: 1 px a step.
constexpr int STEPS_PER_SECOND = 290;

qv::TeleprompterApp* make_app() {
    auto* app = new qv::TeleprompterApp();
    app->show();
    app->prompt_window()->resize(1920, 1080);
    QCoreApplication::processEvents();
    QStringList paragraphs;
    int total = 0;
    for (int i = 0; total < SCRIPT_CHARS; ++i) {
        paragraphs << QStringLiteral(
                          "Paragraph %1 of the evening news, read at an even pace with a pause "
                          "at every full stop.")
                          .arg(i);
        total += paragraphs.last().size() + 1;
    }
    app->html_edit()->setPlainText(paragraphs.join('\n'));
    app->prompt_sync()->cancel_scheduled_update();
    app->prompt_sync()->update_prompt_html();
    app->prompt_sync()->update_zoom_from_spin(ZOOM_PERCENT);
    QCoreApplication::processEvents();
    // The window is placed for the laptop's screen; the glass is full HD.
    app->prompt_window()->setFixedSize(1920, 1080);
    QCoreApplication::processEvents();
    return app;
}

qv::TeleprompterApp* app_for(bool flipped) {
    static qv::TeleprompterApp* app = make_app();
    // Flips are in force on the external monitor only.
    app->state()->set_on_external(flipped);
    app->state()->set_flips({flipped, flipped});
    QCoreApplication::processEvents();
    return app;
}

// Share of the view lit by text, so a blank prompt cannot pass for a fast one.
double lit_percent(QWidget* viewport) {
    const QImage image = viewport->grab().toImage();
    long lit = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            lit += qGray(image.pixel(x, y)) > 128;
        }
    }
    return image.isNull() ? 0.0 : lit * 400.0 / (double(image.width()) * image.height());
}

// Paints the view as a paint event does, into a screen-sized image (the
// off-screen platform has no window to flush to).
void paint(QWidget* viewport) {
    static QImage target(1920, 1080, QImage::Format_RGB32);
    viewport->render(&target);
}

void name_the_limit(benchmark::State& state, QWidget* viewport) {
    state.counters["lit_pct"] = lit_percent(viewport);
    state.counters["view_w"] = viewport->width();
    state.counters["view_h"] = viewport->height();
    const QByteArray limit = qgetenv("QT_MAX_CACHED_GLYPH_SIZE");
    state.counters["glyph_limit_px"] = limit.isEmpty() ? 64 : limit.toInt();
    state.counters["ft_cache_off"] = qEnvironmentVariableIsEmpty("QT_NO_FT_CACHE") ? 0 : 1;
    state.SetLabel(limit.isEmpty() ? "glyph limit: Qt's 64 px"
                                   : ("glyph limit: " + limit.toStdString() + " px"));
}

// One second of scrolling: 290 one-pixel steps, each painted, the strips
// kept between paints as the program keeps them.
void BM_PromptScrollSecond(benchmark::State& state) {
    const bool flipped = state.range(0) == 1;
    qv::TeleprompterApp* app = app_for(flipped);
    qv::NonScrollableTextEdit* view = app->prompt_window()->current_edit;
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 4);
    for (auto _ : state) {
        for (int i = 0; i < STEPS_PER_SECOND; ++i) {
            bar->setValue(bar->value() + 1);
            paint(view->viewport());
        }
        if (bar->value() + STEPS_PER_SECOND >= bar->maximum()) {
            bar->setValue(bar->maximum() / 4);
        }
    }
    name_the_limit(state, view->viewport());
}
BENCHMARK(BM_PromptScrollSecond)->Arg(0)->Arg(1)->ArgName("flipped")->Unit(benchmark::kMillisecond);

// A whole screen drawn afresh, as after a keystroke changed the script: the
// glyphs themselves, which is where the glyph cache limit counts.
void BM_PromptRepaintAfresh(benchmark::State& state) {
    const bool flipped = state.range(0) == 1;
    qv::TeleprompterApp* app = app_for(flipped);
    qv::NonScrollableTextEdit* view = app->prompt_window()->current_edit;
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 4);
    for (auto _ : state) {
        view->invalidate_tiles();
        paint(view->viewport());
    }
    name_the_limit(state, view->viewport());
}
BENCHMARK(BM_PromptRepaintAfresh)->Arg(0)->Arg(1)->ArgName("flipped")->Unit(benchmark::kMillisecond);

} // namespace
