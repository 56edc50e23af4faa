// Export DOCX on scripts of 10k, 100k and 400k characters: paragraphs of
// about 600 characters with a bold, an italic and a coloured run in each and
// a soft line break in every fifth. Reported: time per whole export (Qt
// document in, .docx file written and renamed into place).

#include "documents/document_roundtrip/docx_export.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

namespace {

const char* const WORDS[] = {"teleprompter", "script", "reading", "camera", "glass",  "speech",
                             "audience",     "pause",  "line",    "voice",  "steady", "words"};

QString make_html(int characters) {
    QString html;
    unsigned seed = 2024;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int written = 0;
    int paragraph = 0;
    while (written < characters) {
        QString p;
        for (int w = 0; w < 80; ++w) {
            const QString word = QString::fromLatin1(WORDS[next() % 12]);
            written += word.size() + 1;
            if (w == 10) {
                p += QStringLiteral("<b>") + word + QStringLiteral("</b> ");
            } else if (w == 30) {
                p += QStringLiteral("<i>") + word + QStringLiteral("</i> ");
            } else if (w == 50) {
                p += QStringLiteral("<span style=\"color:#c00000\">") + word +
                     QStringLiteral("</span> ");
            } else if (w == 60 && paragraph % 5 == 0) {
                p += word + QStringLiteral("<br>");
            } else {
                p += word + QLatin1Char(' ');
            }
        }
        html += QStringLiteral("<p>") + p + QStringLiteral("</p>");
        ++paragraph;
    }
    return html;
}

void BM_ExportDocx(benchmark::State& state) {
    QTemporaryDir dir;
    QTextDocument doc;
    doc.setHtml(make_html(int(state.range(0))));
    const QString path = dir.filePath(QStringLiteral("export.docx"));
    for (auto _ : state) {
        const auto result = qv::document_roundtrip::export_qt_document_to_docx(doc, path);
        if (!result.ok) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
    }
    state.counters["characters"] = double(doc.characterCount());
}

BENCHMARK(BM_ExportDocx)->Arg(10000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // QTextDocument's HTML import needs a GUI application for fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
