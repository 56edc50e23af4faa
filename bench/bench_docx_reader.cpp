// The built-in DOCX reader beside pandoc on the same file, in the same run.
// Input: a DOCX of about 100 pages (some 50,000 words in 420 paragraphs with
// bold and italic runs, headings, bulleted and numbered lists), written by
// pandoc from generated Markdown so that it is a package a real tool made.
// Reported: time per whole conversion (file in, HTML out).

#include "documents/document_roundtrip/docx_reader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Makes one Markdown script, has pandoc turn it into a DOCX, then times two ways of converting
// that package to HTML. The input step has to run before the benchmarks, because it fills the
// globals that both of them read. The files live in a temporary directory owned by main, so they
// outlast the last benchmark. The built-in reader works inside this process, while the pandoc side
// starts a new process in every pass.
QString g_docx;
QString g_pandoc;
QString g_out_dir;

const char* const WORDS[] = {"teleprompter", "script", "reading", "camera", "glass",  "speech",
                             "audience",     "pause",  "line",    "voice",  "steady", "words",
                             "stage",        "light",  "marker",  "scroll", "the",    "and"};

// Words and styles come from a generator with a fixed seed, so times can be compared between runs.
// With 420 paragraphs of 120 words the body has 50,400 words. The multiplication overflows on
// purpose: unsigned values wrap.
QByteArray make_markdown(int paragraphs) {
    QByteArray md;
    unsigned seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int p = 0; p < paragraphs; ++p) {
        if (p % 20 == 0) {
            md += "## Section " + QByteArray::number(p / 20 + 1) + "\n\n";
        }
        // Lists come before paragraphs 5, 15, 25 and so on: 5 and 25 give bullets, 15 and 35
        // numbers. Repeating "1. " is enough, as Markdown counts the items itself.
        if (p % 10 == 5) {
            for (int i = 0; i < 4; ++i) {
                md += (p % 20 == 5 ? "- " : "1. ");
                md += "item " + QByteArray::number(i) + " about the " + WORDS[next() % 18] +
                      " and the " + WORDS[next() % 18] + "\n";
            }
            // Without this blank line the paragraph below would be read as part of the last list
            // item.
            md += "\n";
        }
        for (int w = 0; w < 120; ++w) {
            const char* word = WORDS[next() % 18];
            // Of the 25 values 0 means bold and 1 italic, so about two words in 25 become a run of
            // their own.
            const unsigned style = next() % 25;
            if (style == 0) {
                md += QByteArray("**") + word + "**";
            } else if (style == 1) {
                md += QByteArray("*") + word + "*";
            } else {
                md += word;
            }
            md += w == 119 ? ".\n\n" : " ";
        }
    }
    return md;
}

bool prepare_input(const QString& dir) {
    g_pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    if (g_pandoc.isEmpty()) {
        std::fprintf(stderr, "pandoc not found: it makes the input and is the comparison\n");
        return false;
    }
    const QString md = QDir(dir).filePath(QStringLiteral("script.md"));
    QFile f(md);
    if (!f.open(QIODevice::WriteOnly) || f.write(make_markdown(420)) < 0) {
        return false;
    }
    // Closing flushes the buffered text to disk; pandoc opens the file by name and could otherwise
    // read a cut one.
    f.close();
    g_docx = QDir(dir).filePath(QStringLiteral("script.docx"));
    QProcess p;
    p.start(g_pandoc, {md, QStringLiteral("-o"), g_docx});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        return false;
    }
    g_out_dir = dir;
    std::fprintf(stderr, "input: %s, %lld bytes, about 50,000 words (100 pages)\n",
                 qPrintable(QFileInfo(g_docx).fileName()), QFileInfo(g_docx).size());
    return true;
}

void BM_builtin_docx_reader(benchmark::State& state) {
    qint64 chars = 0;
    for (auto _ : state) {
        const QString html = qv::document_roundtrip::docx_to_html(g_docx);
        chars = html.size();
        benchmark::DoNotOptimize(html.constData());
    }
    state.counters["html_chars"] = double(chars);
}
BENCHMARK(BM_builtin_docx_reader)->Unit(benchmark::kMillisecond);

void BM_pandoc_docx_to_html(benchmark::State& state) {
    const QString out = QDir(g_out_dir).filePath(QStringLiteral("pandoc.html"));
    for (auto _ : state) {
        // Process start, conversion and reading the file back all count, so this side too ends
        // with the HTML in memory.
        QProcess p;
        p.start(g_pandoc,
                {g_docx, QStringLiteral("-t"), QStringLiteral("html"), QStringLiteral("-o"), out});
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            state.SkipWithError("pandoc failed");
            break;
        }
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        const QString html = QString::fromUtf8(f.readAll());
        benchmark::DoNotOptimize(html.constData());
    }
}
BENCHMARK(BM_pandoc_docx_to_html)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !prepare_input(dir.path())) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Initialize takes out the flags it knows; anything left in argv ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
