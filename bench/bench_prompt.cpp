// The prompt rebuild and the linked scroll mapping on scripts of 10k, 100k
// and 400k characters, beside Qt's own setHtml and layout of the same HTML.
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/custom_scrollbar.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

namespace {

// Times prompt work in complete app windows, one per script length, which are built on first use
// and kept for later benchmarks of that length. Text goes from the editor through prompt_sync into
// the prompt window, and pending updates are cancelled so that a rebuild happens where the code
// calls it. Because the apps are shared, changes stay behind: typed letters remain in the script,
// and the scroll lock is therefore switched off again after use. The script is made of numbered
// paragraphs, counted with one newline each and cut at the wanted length.
QString script_of(int chars) {
    QStringList paragraphs;
    int total = 0;
    for (int i = 0; total < chars; ++i) {
        const QString p = QStringLiteral("Paragraph %1 of the evening news, read at an even pace "
                                         "with a pause at every full stop.")
                              .arg(i);
        paragraphs << p;
        total += p.size() + 1;
    }
    return paragraphs.join(QLatin1Char('\n')).left(chars);
}

qv::TeleprompterApp* app_with(int chars) {
    static std::map<int, qv::TeleprompterApp*> apps;
    // For a new length operator[] stores a null pointer, and the reference lets the new app be put
    // in that slot. The apps are not deleted, so static clean-up destroys no widget after
    // QApplication has gone.
    auto& app = apps[chars];
    if (!app) {
        app = new qv::TeleprompterApp();
        app->show();
        app->prompt_window()->resize(1280, 720);
        app->html_edit()->setPlainText(script_of(chars));
        app->prompt_sync()->cancel_scheduled_update();
        app->prompt_sync()->update_prompt_html();
    }
    return app;
}

void BM_UpdatePromptHtml(benchmark::State& state) {
    qv::TeleprompterApp* app = app_with(int(state.range(0)));
    for (auto _ : state) {
        app->prompt_sync()->update_prompt_html();
    }
}
BENCHMARK(BM_UpdatePromptHtml)->Arg(10000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_QtSetHtmlAndLayout(benchmark::State& state) {
    qv::TeleprompterApp* app = app_with(int(state.range(0)));
    const QString html = app->html_edit()->toHtml();
    qv::NonScrollableTextEdit* view = app->prompt_window()->inactive_edit;
    for (auto _ : state) {
        view->setHtml(html);
        // Qt lays out a long document lazily. Asking for its size makes it finish, so the whole
        // layout is in the time.
        view->document()->documentLayout()->documentSize();
        benchmark::DoNotOptimize(view->verticalScrollBar()->maximum());
    }
}
BENCHMARK(BM_QtSetHtmlAndLayout)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);

void BM_SyncEditToPromptScroll(benchmark::State& state) {
    qv::TeleprompterApp* app = app_with(int(state.range(0)));
    app->prompt_sync()->on_lock_toggled(true);
    QScrollBar* bar = app->prompt_window()->current_edit->verticalScrollBar();
    // setValue emits nothing when the value stays the same, so the position has to change in each
    // pass. Starting at a third leaves room to move down.
    int value = bar->maximum() / 3;
    for (auto _ : state) {
        // One scroll tick's worth of movement, then the mapping it triggers.
        bar->setValue(++value);
    }
    app->prompt_sync()->on_lock_toggled(false);
}
BENCHMARK(BM_SyncEditToPromptScroll)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One key typed in the middle of the script, from the key event to the
// prompt updated (the debounce wait itself excluded).
void keystroke_to_prompt(benchmark::State& state, bool whole_rebuild) {
    qv::TeleprompterApp* app = app_with(int(state.range(0)));
    qv::CustomTextEdit* edit = app->html_edit();
    QTextCursor c(edit->document());
    c.setPosition(edit->document()->characterCount() / 2);
    edit->setTextCursor(c);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(edit, &press);
        // sendEvent returns once the editor has handled the key, so the update below already sees
        // the letter. Dropping the queued update keeps it from running a second time later.
        app->prompt_sync()->cancel_scheduled_update();
        if (whole_rebuild) {
            app->prompt_sync()->update_prompt_html();
        } else {
            app->prompt_sync()->update_prompt_after_edit();
        }
    }
    // Looks at the last keystroke only. After any other kind of rebuild the reported time would
    // not be that of the patch.
    if (!whole_rebuild && app->prompt_sync()->last_rebuild_kind() != QLatin1String("patch")) {
        state.SkipWithError("the keystroke did not take the patch");
    }
}

void BM_KeystrokeToPrompt(benchmark::State& state) {
    keystroke_to_prompt(state, false);
}
BENCHMARK(BM_KeystrokeToPrompt)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToPromptWholeRebuild(benchmark::State& state) {
    keystroke_to_prompt(state, true);
}
BENCHMARK(BM_KeystrokeToPromptWholeRebuild)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);

} // namespace
