// Feeds arbitrary bytes to the import path as a converter's output reaches
// it: the bytes are written as the converted file, read back the way the
// import reads it (UTF-8, else UTF-16, else Latin-1), and the HTML is
// normalised as a DOC or RTF import (inline styles only) and as a DOCX one.

#include "documents/document_roundtrip/import_converter.h"
#include "documents/quorvelith_html/docx_list_conversion.h"
#include "documents/quorvelith_html/html_sanitizers.h"
#include "documents/quorvelith_html/style_inliner.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        std::abort();
    }
    const QString path = QDir(dir.path()).filePath(QStringLiteral("converted.html"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
            std::abort();
        }
    }
    document_roundtrip::ConverterCommand command;
    command.program = QStringLiteral("soffice");
    const QString html = document_roundtrip::read_converter_output(
        QStringLiteral("soffice"), command, dir.path(), QDir(dir.path()).filePath("converted.rtf"));
    if (html != document_roundtrip::import_to_html(path)) {
        std::abort(); // one way of reading converted output
    }
    using namespace qv::quorvelith_html;
    const QString inline_only = sanitize_inline_only_html(html);
    html_has_explicit_font_sizes(inline_only);
    QString docx = html;
    if (!docx_html_has_list_tags(docx)) {
        docx = docx_convert_list_like_paragraphs(docx);
    }
    sanitize_docx_html_preserve_styles(docx);
    return 0;
}
