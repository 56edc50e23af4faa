// Opening and saving a long script file in the real main window: 400,000
// characters of formatted text with 200 bookmarks and 200 stand markers.
// Open reads, unwraps and loads the text, applies the settings block
// (bookmarks, markers, fonts, eyeline) and rebuilds the prompt; save
// collects the block, composes the file and writes it atomically. Run with
// QT_QPA_PLATFORM=offscreen; QV_BENCH_KEEP_SCRIPT=PATH keeps a copy of the
// script file for opening it in the real program.
#include "bookmarks/bookmark_manager.h"
#include "documents/document_commands.h"
#include "documents/document_dialogs.h"
#include "documents/document_opener.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "presidentials/presidential_marker_manager.h"
#include "prompt/prompt_sync.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Builds one long script in a real app window, saves it to a temporary directory, then times
// opening that file and saving over it again. The scene is made when it is first asked for, so the
// settings path and the QApplication from main are already in place. Saving works on what the
// window holds: the script as built, or as last opened from the file.
constexpr int SCRIPT_CHARS = 400'000;
constexpr int BOOKMARKS = 200;
constexpr int MARKERS = 200;

QString script_html() {
    QString html;
    int line = 0;
    int chars = 0;
    while (chars < SCRIPT_CHARS) {
        const QString words =
            QStringLiteral("Line %1: the speaker reads these words at an even pace.").arg(line++);
        html += QStringLiteral("<p>") + words.left(20) + QStringLiteral("<b>") + words.mid(20, 10) +
                QStringLiteral("</b>") + words.mid(30) + QStringLiteral("</p>");
        chars += words.size() + 1;
    }
    return html;
}

struct Scene {
    QTemporaryDir dir;
    QString path;
    QString other_path;
    std::unique_ptr<qv::TeleprompterApp> app;

    Scene() {
        app = std::make_unique<qv::TeleprompterApp>();
        qv::DocumentCommands* dc = app->document_commands();
        dc->dialogs.warn = [](const QString& t, const QString& x) {
            qFatal("unexpected box %s: %s", qPrintable(t), qPrintable(x));
        };
        dc->dialogs.info = dc->dialogs.warn;
        // The script is past the size Open asks about: the answer is yes, or
        // the benchmark would time the question instead of the open.
        dc->dialogs.confirm = [](const QString& title, const QString&,
                                 qv::DocumentDialogs::Reply<bool> answered) {
            if (title != QLatin1String("Large File")) {
                qFatal("unexpected question %s", qPrintable(title));
            }
            answered(true);
        };
        app->show();
        app->html_edit()->setHtml(script_html());
        QTextDocument* doc = app->html_edit()->document();
        const int blocks = doc->blockCount();
        for (int i = 0; i < BOOKMARKS; ++i) {
            app->bookmark_manager()->create_bookmark_at(
                doc->findBlockByNumber(i * blocks / BOOKMARKS).position() + 3,
                QStringLiteral("Bookmark %1").arg(i + 1), i % 7 == 0);
        }
        qv::PresidentialMarkerManager* markers = app->presidential_marker_manager();
        QStringList ids;
        for (int i = 0; i < 4; ++i) {
            qv::Preset p = markers->presets.create_preset(QStringLiteral("Preset %1").arg(i + 1),
                                                          QMap<int, int>{{1, 6 * i}},
                                                          qv::PRESET_STYLE_POOL.at(i));
            ids << p.preset_id;
            markers->presets.presets.append(p);
        }
        for (int i = 0; i < MARKERS; ++i) {
            markers->add_marker_at(doc->findBlockByNumber(i * blocks / MARKERS + 1).position(),
                                   ids.at(i % 4), qv::UndoMode::None);
        }
        path = dir.filePath(QStringLiteral("long script.qvlith"));
        dc->save_format = QStringLiteral("qvlith");
        bool written = false;
        dc->save_file(path, [&](bool w) { written = w; });
        if (!written) {
            qFatal("the script could not be saved");
        }
        // The same script reworded: opening one after the other replaces
        // every line of the prompt.
        {
            QFile in(path);
            in.open(QIODevice::ReadOnly);
            QString text = QString::fromUtf8(in.readAll());
            text.replace(QStringLiteral("the speaker reads"), QStringLiteral("a presenter speaks"));
            other_path = dir.filePath(QStringLiteral("reworded script.qvlith"));
            QFile out(other_path);
            out.open(QIODevice::WriteOnly);
            out.write(text.toUtf8());
        }
        // A copy for measuring the real program with the same file.
        const QString keep = qEnvironmentVariable("QV_BENCH_KEEP_SCRIPT");
        if (!keep.isEmpty()) {
            QFile::remove(keep);
            QFile::copy(path, keep);
        }
        QApplication::processEvents();
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// What Qt alone takes to show the same text: parse it into a text edit of
// the editor's size and font, and lay all of it out. Opening the file is
// judged against this figure of the same run.
void BM_qt_set_html_and_layout(benchmark::State& state) {
    Scene& s = scene();
    QTextEdit view;
    view.resize(s.app->html_edit()->size());
    view.document()->setDefaultFont(s.app->html_edit()->document()->defaultFont());
    view.show();
    const QString html = script_html();
    for (auto _ : state) {
        view.setHtml(html);
        benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
    }
    state.counters["chars"] = double(view.document()->characterCount());
}
BENCHMARK(BM_qt_set_html_and_layout)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_open_script_file(benchmark::State& state) {
    Scene& s = scene();
    int loaded = 0;
    int rebuilt = 0;
    const QMetaObject::Connection counting = QObject::connect(
        s.app->document_opener(), &qv::DocumentOpener::document_loaded, [&loaded] { ++loaded; });
    const QMetaObject::Connection rebuilds = QObject::connect(
        s.app->prompt_sync(), &qv::PromptSync::rebuilt, [&rebuilt] { ++rebuilt; });
    int iterations = 0;
    for (auto _ : state) {
        s.app->document_opener()->open_file(s.path);
        // A long script's prompt is rebuilt on the next turn: that is part
        // of opening it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ++iterations;
    }
    QObject::disconnect(counting);
    QObject::disconnect(rebuilds);
    if (loaded != iterations) {
        state.SkipWithError("the file was not opened each time");
    }
    if (rebuilt < iterations) {
        state.SkipWithError("the prompt was not rebuilt within each open");
    }
    if (s.app->bookmark_manager()->bookmarks.size() != BOOKMARKS ||
        s.app->presidential_marker_manager()->markers.size() != MARKERS) {
        state.SkipWithError("markers were not restored");
    }
    state.counters["chars"] = double(s.app->html_edit()->document()->characterCount());
}
BENCHMARK(BM_open_script_file)->Unit(benchmark::kMillisecond)->Iterations(10);

// Another long script over the open one, as an operator opens the next
// show's script: nothing of the old prompt's text is found in the new one.
void BM_open_other_script_file(benchmark::State& state) {
    Scene& s = scene();
    int loaded = 0;
    const QMetaObject::Connection counting = QObject::connect(
        s.app->document_opener(), &qv::DocumentOpener::document_loaded, [&loaded] { ++loaded; });
    int iterations = 0;
    for (auto _ : state) {
        s.app->document_opener()->open_file(iterations % 2 ? s.path : s.other_path);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ++iterations;
    }
    QObject::disconnect(counting);
    if (loaded != iterations) {
        state.SkipWithError("the file was not opened each time");
    }
}
BENCHMARK(BM_open_other_script_file)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_save_script_file(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        // A script file asks nothing, so the save is done when the call returns.
        bool written = false;
        s.app->document_commands()->save_file(s.path, [&](bool w) { written = w; });
        if (!written) {
            state.SkipWithError("save failed");
        }
    }
}
BENCHMARK(BM_save_script_file)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir settings;
    // Has to come before the app creates its first QSettings, so that the run does not depend on
    // the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The static scene is otherwise destroyed after main returns, when QApplication is gone, and
    // widgets must not outlive it. If no benchmark was selected, this call builds the scene first.
    scene().app.reset();
    return 0;
}
