// Stand markers on a long script: the per-step firing check and the pill
// layout, with 1,000 markers in a 400,000-character script. Run with
// QT_QPA_PLATFORM=offscreen.
#include "editor/custom_text_edit.h"
#include "presidentials/presidential_marker_manager.h"

#include <QApplication>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int SCRIPT_CHARS = 400'000;
constexpr int MARKERS = 1'000;

QString script_text() {
    QString text;
    int line = 0;
    while (text.size() < SCRIPT_CHARS) {
        text +=
            QStringLiteral("Line %1: the speaker reads these words at an even pace.\n").arg(line++);
    }
    return text.left(SCRIPT_CHARS);
}

// The editor with its lane and the marker manager, and a prompt view with the
// same text (as after a prompt rebuild), both laid out.
struct Scene {
    qv::CustomTextEdit edit;
    QTextEdit prompt;
    std::unique_ptr<qv::PresidentialMarkerManager> manager;

    Scene() {
        const QString text = script_text();
        edit.resize(900, 700);
        edit.setPlainText(text);
        edit.set_left_gutter_width(36);
        prompt.resize(900, 700);
        prompt.setPlainText(text);
        manager = std::make_unique<qv::PresidentialMarkerManager>(&edit);
        QObject::connect(manager.get(), &qv::PresidentialMarkerManager::lane_width_wanted, &edit,
                         &qv::CustomTextEdit::set_marker_lane_width);
        manager->set_pill_lane(edit.marker_lane());
        QStringList ids;
        for (int i = 0; i < 4; ++i) {
            qv::Preset p = manager->presets.create_preset(QStringLiteral("Preset %1").arg(i + 1),
                                                          QMap<int, int>{{1, 6 * i}},
                                                          qv::PRESET_STYLE_POOL.at(i));
            ids << p.preset_id;
            manager->presets.presets.append(p);
        }
        edit.show();
        prompt.show();
        const int blocks = edit.document()->blockCount();
        for (int i = 0; i < MARKERS; ++i) {
            const QTextBlock b = edit.document()->findBlockByNumber(i * blocks / MARKERS);
            manager->add_marker_at(b.position() + (i % 3) * 5, ids.at(i % 4), qv::UndoMode::None);
        }
        QApplication::processEvents();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// One scroll step: the prompt moves a pixel, then the firing check runs
// (prompt text equal to the editor's, the usual case).
void BM_on_autoscroll_tick(benchmark::State& state) {
    Scene& s = scene();
    QScrollBar* bar = s.prompt.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    int step = 0;
    for (auto _ : state) {
        bar->setValue(bar->maximum() / 2 + (step++ % 2000));
        s.manager->on_autoscroll_tick_at(&s.prompt, s.prompt.viewport()->height() * 3 / 10);
    }
}
BENCHMARK(BM_on_autoscroll_tick)->Unit(benchmark::kMicrosecond);

// The same, with a prompt whose text differs from the editor's by one line
// at the top (the mapping runs through the cached diff).
void BM_on_autoscroll_tick_mapped(benchmark::State& state) {
    Scene& s = scene();
    QTextEdit prompt;
    prompt.resize(900, 700);
    prompt.setPlainText(QStringLiteral("A title only the prompt shows\n") + s.edit.toPlainText());
    prompt.show();
    QScrollBar* bar = prompt.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(bar->maximum() / 2 + (step++ % 2000));
        s.manager->on_autoscroll_tick_at(&prompt, prompt.viewport()->height() * 3 / 10);
    }
}
BENCHMARK(BM_on_autoscroll_tick_mapped)->Unit(benchmark::kMicrosecond);

// The pill layout that runs on every edit, scroll and repaint of the editor.
void BM_reposition_all_markers(benchmark::State& state) {
    Scene& s = scene();
    QScrollBar* bar = s.edit.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // A scroll changes where every pill goes.
        bar->blockSignals(true);
        bar->setValue((step++ % 50) * 40);
        bar->blockSignals(false);
        s.manager->reposition_all_markers();
    }
}
BENCHMARK(BM_reposition_all_markers)->Unit(benchmark::kMillisecond);

} // namespace
