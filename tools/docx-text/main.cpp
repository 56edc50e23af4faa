// Prints the text the program imports from a DOCX file, one paragraph a
// line, for comparing what the import keeps with other readers.
#include "documents/document_roundtrip/docx_reader.h"
#include "documents/document_roundtrip/import_error.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.docx\n", argv[0]);
        return 2;
    }
    try {
        QTextDocument document;
        document.setHtml(qv::document_roundtrip::docx_to_html(QString::fromLocal8Bit(argv[1])));
        // Each paragraph with its list marker as the editor shows it, and
        // note marks apart from the word before them.
        QTextStream out(stdout);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (QTextList* list = block.textList()) {
                out << list->itemText(block) << ' ';
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.charFormat().verticalAlignment() ==
                    QTextCharFormat::AlignSuperScript) {
                    out << ' ';
                }
                out << fragment.text();
            }
            out << '\n';
        }
    } catch (const qv::document_roundtrip::DocumentImportError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
