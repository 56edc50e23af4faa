// One second of scrolling painted on the main prompt (1920x1080, flipped for
// the glass) and on 0 to 3 further outputs of 1920x1080, with the 116 KB
// script at the external monitor's zoom. Outputs of one look (width and
// flips) share their strips, as the output manager arranges it; with
// "distinct looks" each further output has flips of its own and draws its
// own. A step is the scroll engine's one-pixel move and a paint of every
// screen as its repaint does it: the main prompt's view with the window's
// black under it, each output on its own (it is opaque). The cost of the n-th further output is the
// difference to the run with one fewer.
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "prompt/output_view.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/prompt_state.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>

#include <memory>
#include <vector>

namespace {

constexpr int SCRIPT_CHARS = 116 * 1024;
constexpr int ZOOM_PERCENT = 600;
// About one second of the prompt at show speed: 1 px a step.
constexpr int STEPS_PER_SECOND = 290;

qv::TeleprompterApp* app() {
    static qv::TeleprompterApp* made = [] {
        auto* a = new qv::TeleprompterApp();
        a->show();
        a->prompt_window()->resize(1920, 1080);
        QCoreApplication::processEvents();
        QStringList paragraphs;
        int total = 0;
        for (int i = 0; total < SCRIPT_CHARS; ++i) {
            paragraphs << QStringLiteral(
                              "Paragraph %1 of the evening news, read at an even pace with a "
                              "pause at every full stop.")
                              .arg(i);
            total += paragraphs.last().size() + 1;
        }
        a->html_edit()->setPlainText(paragraphs.join('\n'));
        a->prompt_sync()->cancel_scheduled_update();
        a->prompt_sync()->update_prompt_html();
        a->prompt_sync()->update_zoom_from_spin(ZOOM_PERCENT);
        QCoreApplication::processEvents();
        a->prompt_window()->setFixedSize(1920, 1080);
        a->state()->set_on_external(true);
        a->state()->set_flips({false, true});
        QCoreApplication::processEvents();
        return a;
    }();
    return made;
}

double lit_percent(const QImage& image) {
    long lit = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            lit += qGray(image.pixel(x, y)) > 128;
        }
    }
    return lit * 400.0 / (double(image.width()) * image.height());
}

void BM_ScrollSecondWithOutputs(benchmark::State& state) {
    const int outputs = int(state.range(0));
    const bool shared = state.range(1) == 1;
    qv::TeleprompterApp* a = app();
    qv::PromptWindow* pw = a->prompt_window();
    QScrollBar* bar = pw->current_edit->verticalScrollBar();
    bar->setValue(bar->maximum() / 4);

    const qv::Flips distinct[] = {{false, false}, {true, false}, {true, true}};
    std::vector<std::unique_ptr<qv::OutputView>> views;
    std::vector<QImage> frames;
    for (int i = 0; i < outputs; ++i) {
        auto view = std::make_unique<qv::OutputView>(pw);
        view->resize(1920, 1080);
        qv::OutputLook look;
        look.flips = shared ? qv::Flips{} : distinct[i];
        view->set_look(look);
        if (shared && !views.empty()) {
            view->share_strips(views.front()->strips());
        }
        view->follow();
        views.push_back(std::move(view));
        frames.emplace_back(1920, 1080, QImage::Format_RGB32);
    }
    static QImage main_frame(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        for (int step = 0; step < STEPS_PER_SECOND; ++step) {
            bar->setValue(bar->value() + 1);
            // The view is transparent: a repaint of it paints the window's
            // black under it first, as here.
            pw->central_widget->render(&main_frame);
            for (size_t i = 0; i < views.size(); ++i) {
                // As its paint event does (an opaque widget: nothing
                // under it is painted first).
                QPainter painter(&frames[i]);
                views[i]->paint_to(painter);
            }
        }
        if (bar->value() + STEPS_PER_SECOND >= bar->maximum()) {
            bar->setValue(bar->maximum() / 4);
        }
    }
    state.counters["main_lit_pct"] = lit_percent(main_frame);
    state.counters["output_lit_pct"] = frames.empty() ? 0.0 : lit_percent(frames.back());
    state.SetLabel(outputs == 0 ? "main prompt only"
                                : (shared ? "one look, shared strips" : "distinct looks"));
}
BENCHMARK(BM_ScrollSecondWithOutputs)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({2, 0})
    ->Args({3, 0})
    ->ArgNames({"outputs", "shared"})
    ->Unit(benchmark::kMillisecond);

// What an output with a layout of its own would pay instead of sharing the
// prompt's: a copy of the prompt's document laid out at another width (each
// rebuild, zoom or margin change), and each patch applied a second time.
// Measured to choose sharing; scripts of 116 KB and 400 KB at 600 %.
void BM_OwnDocumentPerOutput(benchmark::State& state) {
    QStringList paragraphs;
    int total = 0;
    for (int i = 0; total < state.range(0); ++i) {
        paragraphs << QStringLiteral("Paragraph %1 of the evening news, read at an even pace "
                                     "with a pause at every full stop.")
                          .arg(i);
        total += paragraphs.last().size() + 1;
    }
    QTextDocument source;
    QFont font = source.defaultFont();
    font.setPixelSize(190);
    source.setDefaultFont(font);
    source.setPlainText(paragraphs.join('\n'));
    source.setTextWidth(1920);
    source.documentLayout()->documentSize();
    for (auto _ : state) {
        std::unique_ptr<QTextDocument> copy(source.clone());
        copy->setTextWidth(1280);
        benchmark::DoNotOptimize(copy->documentLayout()->documentSize());
    }
    state.counters["chars"] = source.characterCount();
}
BENCHMARK(BM_OwnDocumentPerOutput)->Arg(116 * 1024)->Arg(400000)->Unit(benchmark::kMillisecond);

// The same with the prompt's own document (the 116 KB script as the
// prompt shows it, its formats included).
void BM_OwnCopyOfThePromptDocument(benchmark::State& state) {
    QTextDocument* shown = app()->prompt_window()->current_edit->document();
    for (auto _ : state) {
        std::unique_ptr<QTextDocument> copy(shown->clone());
        copy->setTextWidth(1280);
        benchmark::DoNotOptimize(copy->documentLayout()->documentSize());
    }
    state.counters["chars"] = shown->characterCount();
}
BENCHMARK(BM_OwnCopyOfThePromptDocument)->Unit(benchmark::kMillisecond);

} // namespace
