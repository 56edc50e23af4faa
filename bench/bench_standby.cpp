// What a primary pays for each edit its standbys receive, in the real main
// window with a 116 KB script: the script file composed again, the changed
// stretches found and the message written, and the bytes that go on the
// wire per edit and per second of scrolling. Run with QT_QPA_PLATFORM=offscreen.
#include "documents/document_commands.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "remote/remote_protocol.h"
#include "standby/standby_primary.h"
#include "standby/standby_protocol.h"
#include "support/sample_scripts.h"

#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Scene {
    std::unique_ptr<qv::TeleprompterApp> app;
    Scene() {
        app = std::make_unique<qv::TeleprompterApp>();
        app->show();
        app->html_edit()->setPlainText(qvtest::numbered_items_script(116000));
    }
    QString script() const {
        return app->document_commands()->script_text(QStringLiteral("Standby.qvlith"));
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// One keystroke in the middle of the script, as a standby receives it.
void BM_EditForStandbys(benchmark::State& state) {
    Scene& s = scene();
    QString before = s.script();
    QTextCursor cursor(s.app->html_edit()->document());
    cursor.setPosition(s.app->html_edit()->document()->characterCount() / 2);
    qint64 bytes = 0;
    qint64 edits = 0;
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("x"));
        const QString after = s.script();
        const std::vector<qv::standby::TextEdit> changes = qv::standby::edits_between(before, after);
        const QByteArray wire =
            qv::RemoteProtocol::to_text(qv::standby::edit_message(2, changes));
        bytes += wire.size();
        ++edits;
        before = after;
        benchmark::DoNotOptimize(wire);
    }
    state.counters["bytes_per_edit"] = double(bytes) / double(std::max<qint64>(1, edits));
    state.counters["script_bytes"] = double(before.toUtf8().size());
}
BENCHMARK(BM_EditForStandbys)->Unit(benchmark::kMillisecond);

// The position messages of one second of scrolling (ten of them).
void BM_PositionsPerSecond(benchmark::State& state) {
    qv::standby::Position p;
    p.words = QStringLiteral("Item 0142. The council said on Monday that the new bridge");
    p.speed = 0.75;
    p.paused = false;
    p.fraction = 0.375;
    p.sent_ms = 1798761600123;
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (int i = 0; i < 1000 / qv::StandbyPrimary::POSITION_INTERVAL_MS; ++i) {
            p.offset = 56000 + i * 3;
            bytes += qv::RemoteProtocol::to_text(qv::standby::position_message(p)).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_second"] = double(bytes);
}
BENCHMARK(BM_PositionsPerSecond);

} // namespace
