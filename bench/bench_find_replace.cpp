// Replace All in a long script and the one undo that takes it back: 2,000
// hits in a 400,000-character script, in the editor as the window wires it
// (shown and laid out, with bookmarks, stand markers and the one undo
// history). Run with QT_QPA_PLATFORM=offscreen.
#include "bookmarks/bookmark_manager.h"
#include "editor/custom_text_edit.h"
#include "find/text_search.h"
#include "markers/marker_undo_manager.h"
#include "presidentials/presidential_marker_manager.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int SCRIPT_CHARS = 400'000;
constexpr int HITS = 2'000;
const QString WORD = QStringLiteral("Anchorman");
const QString REPLACEMENT = QStringLiteral("News anchor");

// Paragraphs of about 200 characters, each with the word once.
QString script_text() {
    // 400,000 / 2,000 gives 200 characters a paragraph with no remainder, so the text comes to
    // exactly SCRIPT_CHARS. The length check after the undo relies on that.
    const int per_line = SCRIPT_CHARS / HITS;
    QString text;
    for (int i = 0; i < HITS; ++i) {
        QString line =
            QStringLiteral("Line %1: the %2 reads these words at an even pace, ").arg(i).arg(WORD);
        while (line.size() < per_line - 1) {
            line += QStringLiteral("and more words follow ");
        }
        // 199 characters plus the newline make 200. The word stands near the start of the line, so
        // the cut only ever takes filler.
        text += line.left(per_line - 1) + QLatin1Char('\n');
    }
    return text;
}

struct Scene {
    qv::CustomTextEdit edit;
    qv::BookmarkManager* bookmarks = nullptr;
    qv::PresidentialMarkerManager* markers = nullptr;
    std::unique_ptr<qv::MarkerUndoManager> undo;

    Scene() {
        edit.resize(900, 700);
        edit.setPlainText(script_text());
        bookmarks = new qv::BookmarkManager(&edit);
        edit.add_marks(bookmarks);
        markers = new qv::PresidentialMarkerManager(&edit);
        qv::Preset p = markers->presets.create_preset(
            QStringLiteral("Preset 1"), QMap<int, int>{{1, 6}}, qv::PRESET_STYLE_POOL.at(0));
        markers->presets.presets.append(p);
        // The last pair lands at 392,000 and 392,100, still inside the script.
        for (int i = 0; i < 50; ++i) {
            bookmarks->create_bookmark_at(i * 8000, QStringLiteral("Mark %1").arg(i), true);
            markers->add_marker_at(i * 8000 + 100, p.preset_id, qv::UndoMode::None);
        }
        // Built last because it takes the editor and both managers. As the last member it is also
        // destroyed first, while the editor still exists.
        undo = std::make_unique<qv::MarkerUndoManager>(&edit, bookmarks, markers);
        edit.set_undo_manager(undo.get());
        edit.show();
        QApplication::processEvents();
    }
};

// Built on the first call, since widgets need a running QApplication. Both benchmarks share this
// one scene, so each pass has to hand the script back unchanged.
Scene& scene() {
    static Scene s;
    return s;
}

void BM_replace_all(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        const int count = qv::replace_all_in(s.edit.document(), WORD, REPLACEMENT, false);
        state.PauseTiming();
        if (count != HITS) {
            state.SkipWithError("wrong number of hits");
            break;
        }
        QApplication::processEvents();
        // Untimed, but the next pass needs it: the replacement does not contain the word, so
        // without the undo there would be 0 hits instead of 2,000.
        s.undo->undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_replace_all)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_undo_replace_all(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        qv::replace_all_in(s.edit.document(), WORD, REPLACEMENT, false);
        QApplication::processEvents();
        state.ResumeTiming();
        s.undo->undo();
        state.PauseTiming();
        // characterCount() also counts the final paragraph separator, hence the minus one. Each
        // replacement is 2 characters longer (11 against 9), so a script left replaced would
        // measure 404,000 here.
        if (s.edit.document()->characterCount() - 1 != SCRIPT_CHARS) {
            state.SkipWithError("undo did not restore the script");
            break;
        }
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_undo_replace_all)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
