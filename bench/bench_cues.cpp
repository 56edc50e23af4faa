// Cues on a long script: the pill layout that runs on every edit and scroll
// of the editor, and the reading-line step, with 1,000 cues in a
// 400,000-character script. Run with QT_QPA_PLATFORM=offscreen.
#include "cues/cue_marker_manager.h"
#include "editor/custom_text_edit.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int SCRIPT_CHARS = 400'000;
constexpr int CUES = 1'000;

struct Scene {
    qv::CustomTextEdit edit;
    std::unique_ptr<qv::CueMarkerManager> manager;

    Scene() {
        QString text;
        int line = 0;
        while (text.size() < SCRIPT_CHARS) {
            text += QStringLiteral("Line %1: the speaker reads these words at an even pace.\n")
                        .arg(line++);
        }
        edit.resize(900, 700);
        edit.setPlainText(text.left(SCRIPT_CHARS));
        manager = std::make_unique<qv::CueMarkerManager>(&edit);
        manager->set_known_targets({QStringLiteral("Desk")});
        const int blocks = edit.document()->blockCount();
        for (int i = 0; i < CUES; ++i) {
            const QTextBlock b = edit.document()->findBlockByNumber(i * blocks / CUES);
            manager->add_cue_at(b.position() + (i % 3) * 5, QStringLiteral("Cue %1").arg(i),
                                QStringLiteral("Desk"), qv::UndoMode::None);
        }
        edit.show();
        QApplication::processEvents();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_cue_reposition_all(benchmark::State& state) {
    Scene& s = scene();
    QScrollBar* bar = s.edit.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->blockSignals(true);
        bar->setValue((step++ % 50) * 40);
        bar->blockSignals(false);
        s.manager->reposition_all();
    }
}
BENCHMARK(BM_cue_reposition_all)->Unit(benchmark::kMillisecond);

// One scroll step of the reading line (a few characters forward each time).
void BM_cue_reading_step(benchmark::State& state) {
    Scene& s = scene();
    int pos = 0;
    s.manager->reset_firing();
    for (auto _ : state) {
        pos = (pos + 7) % SCRIPT_CHARS;
        benchmark::DoNotOptimize(s.manager->reading_position_changed(pos, true));
    }
}
BENCHMARK(BM_cue_reading_step)->Unit(benchmark::kMicrosecond);

} // namespace
