// Opening a plain-text file of 128 to 500 KiB in the real main window, with
// everything the window does before it answers again: reading and loading
// the text, laying out the editor, and building and laying out the prompt.
// Decides the size above which Open asks first (what loads in about a
// second). Larger sizes are left out: from about 640 KiB the prompt's
// layout runs for minutes. Run with QT_QPA_PLATFORM=offscreen.
#include "documents/document_commands.h"
#include "documents/document_opener.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QByteArray text_of(qint64 bytes) {
    QByteArray out;
    out.reserve(int(bytes) + 100);
    int line = 0;
    while (out.size() < bytes) {
        out += "Line " + QByteArray::number(line++) +
               ": the speaker reads these words at an even pace, one after another.\n";
    }
    return out;
}

void BM_open_large_text(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text_of(state.range(0) * 1024));
    }
    qv::TeleprompterApp app;
    qv::DocumentCommands* dc = app.document_commands();
    dc->dialogs.info = [](const QString&, const QString&) {};
    dc->dialogs.warn = [](const QString& t, const QString& x) {
        qFatal("unexpected box %s: %s", qPrintable(t), qPrintable(x));
    };
    dc->dialogs.ask = [](const QString&, const QString&, qv::DocumentDialogs::Reply<int> answered) {
        answered(QMessageBox::Yes);
    };
    // Sizes past the question are opened as if the operator said Yes.
    dc->dialogs.confirm = [](const QString&, const QString&, qv::DocumentDialogs::Reply<bool> yes) {
        yes(true);
    };
    app.show();
    QApplication::processEvents();
    for (auto _ : state) {
        app.document_opener()->open_file(path);
        app.html_edit()->document()->documentLayout()->documentSize();
        app.prompt_sync()->update_prompt_html();
        QApplication::processEvents();
    }
    state.counters["KiB"] = double(state.range(0));
}
BENCHMARK(BM_open_large_text)
    ->Arg(128)
    ->Arg(256)
    ->Arg(384)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
