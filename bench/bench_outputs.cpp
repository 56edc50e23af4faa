// One second of scrolling painted on the main prompt (1920x1080, flipped for
// the glass) and on 0 to 3 further outputs of 1920x1080, with the 116 KB
// script at the external monitor's zoom. Each output lays the script out in
// a copy of its own; outputs of one look (size and flips) share their
// strips, as the output manager arranges it; with "distinct looks" each
// further output has flips of its own and draws its own, with "confidence
// size" the further outputs are 1280x800 (laid out at a width of their own). A step is the scroll
// engine's one-pixel move and a paint of every screen as its repaint does it: the main prompt's
// view with the window's black under it, each output on its own (it is opaque). The cost of the
// n-th further output is the difference to the run with one fewer.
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
#include <QTextCursor>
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
    const bool shared = state.range(1) >= 1;
    const QSize size = state.range(1) == 2 ? QSize(1280, 800) : QSize(1920, 1080);
    qv::TeleprompterApp* a = app();
    qv::PromptWindow* pw = a->prompt_window();
    QScrollBar* bar = pw->current_edit->verticalScrollBar();
    bar->setValue(bar->maximum() / 4);

    const qv::Flips distinct[] = {{false, false}, {true, false}, {true, true}};
    std::vector<std::unique_ptr<qv::OutputView>> views;
    std::vector<QImage> frames;
    for (int i = 0; i < outputs; ++i) {
        auto view = std::make_unique<qv::OutputView>(pw);
        view->resize(size);
        qv::OutputLook look;
        look.flips = shared ? qv::Flips{} : distinct[i];
        view->set_look(look);
        if (shared && !views.empty()) {
            view->share_strips(views.front()->strips());
        }
        view->follow();
        views.push_back(std::move(view));
        frames.emplace_back(size, QImage::Format_RGB32);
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
    state.SetLabel(outputs == 0          ? "main prompt only"
                   : state.range(1) == 2 ? "confidence size, shared strips"
                   : shared              ? "one look, shared strips"
                                         : "distinct looks");
}
BENCHMARK(BM_ScrollSecondWithOutputs)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({1, 2})
    ->Args({3, 2})
    ->ArgNames({"outputs", "shared"})
    ->Unit(benchmark::kMillisecond);

// The most an output's copy can cost at a whole rebuild (zoom, inversion, a
// large edit): a copy of the document laid out at another width to its end.
// The outputs lay their copies out lazily, as far as they are read, so this
// is the bound, not the usual cost. Scripts of 116 KB and 400 KB at 600 %.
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

std::vector<std::unique_ptr<qv::OutputView>> outputs_of(qv::PromptWindow* pw, int n) {
    std::vector<std::unique_ptr<qv::OutputView>> views;
    for (int i = 0; i < n; ++i) {
        auto view = std::make_unique<qv::OutputView>(pw);
        view->resize(i % 2 ? QSize(1920, 1080) : QSize(1280, 800));
        view->follow();
        QImage frame(view->size(), QImage::Format_RGB32);
        QPainter painter(&frame);
        view->paint_to(painter);
        views.push_back(std::move(view));
    }
    return views;
}

// A whole rebuild of the prompt (as a zoom change does it) with 0 to 3
// further outputs (1280x800 and 1920x1080 by turns): each output copies the
// new document and lays it out as far as its reading line, then draws.
void BM_RebuildWithOutputs(benchmark::State& state) {
    qv::TeleprompterApp* a = app();
    qv::PromptWindow* pw = a->prompt_window();
    QScrollBar* bar = pw->current_edit->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    auto views = outputs_of(pw, int(state.range(0)));
    for (auto _ : state) {
        a->prompt_sync()->update_prompt_html();
        for (const auto& view : views) {
            QImage frame(view->size(), QImage::Format_RGB32);
            QPainter painter(&frame);
            view->paint_to(painter);
        }
    }
    state.SetLabel(state.range(0) == 0 ? "main prompt only" : "with outputs");
}
BENCHMARK(BM_RebuildWithOutputs)
    ->DenseRange(0, 3)
    ->ArgName("outputs")
    ->Unit(benchmark::kMillisecond);

// A keystroke at the reading line of the script with 0 to 3 further
// outputs: the prompt's patch, replayed into each output's copy, and (with
// "drawn") each output's frame drawn again, the strips from the changed
// paragraph down drawn afresh.
void BM_KeystrokeWithOutputs(benchmark::State& state) {
    qv::TeleprompterApp* a = app();
    qv::PromptWindow* pw = a->prompt_window();
    QScrollBar* bar = pw->current_edit->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    auto views = outputs_of(pw, int(state.range(0)));
    const bool drawn = state.range(1) == 1;
    std::vector<QImage> frames;
    for (const auto& view : views) {
        frames.emplace_back(view->size(), QImage::Format_RGB32);
    }
    QTextDocument* editor = a->html_edit()->document();
    const int at = pw->reading_position();
    bool add = true;
    for (auto _ : state) {
        QTextCursor c(editor);
        c.setPosition(at);
        if (add) {
            c.insertText(QStringLiteral("x"));
        } else {
            c.deleteChar();
        }
        add = !add;
        a->prompt_sync()->update_prompt_after_edit();
        // The copies lay the change out as the frames read them.
        for (const auto& view : views) {
            view->follow();
        }
        for (size_t i = 0; drawn && i < views.size(); ++i) {
            QPainter painter(&frames[i]);
            views[i]->paint_to(painter);
        }
    }
    state.SetLabel(a->prompt_sync()->last_rebuild_kind().toStdString() +
                   (drawn ? ", drawn" : ", not drawn"));
}
BENCHMARK(BM_KeystrokeWithOutputs)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"outputs", "drawn"})
    ->Unit(benchmark::kMillisecond);

} // namespace
