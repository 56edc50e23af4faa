/*
 * Builds small .docx files for tests out of snippets of WordprocessingML. write_docx wraps the
 * caller's body, styles and numbering text in their root elements, gathers the parts as pairs of
 * name and bytes, and hands them to write_zip, which puts them into a fresh archive. The snippets
 * go in as they are, so the caller supplies well-formed XML that uses the w: prefix. A failure
 * comes back as plain false, without a reason.
 */
#include "docx_fixture.h"

#include <QFile>

#include <zip.h>

#include <memory>

namespace qvtest {

namespace {
const char* const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const XML_DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
} // namespace

bool write_zip(const QString& path, const ZipEntries& entries) {
    QFile::remove(path);
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        return false;
    }
    // libzip reads the sources when the archive is closed: keep the bytes.
    std::vector<QByteArray> keep;
    keep.reserve(entries.size());
    for (const auto& entry : entries) {
        keep.push_back(entry.second);
        const QByteArray& data = keep.back();
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source ||
            zip_file_add(archive, entry.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that was not added still belongs to the caller, so it is freed by hand
            // before the archive is dropped unwritten.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The entries are written here, while keep still holds their bytes, so a write error shows up
    // in this result.
    return zip_close(archive) == 0;
}

QByteArray docx_document_xml(const QString& body) {
    return QByteArray(XML_DECL) + "<w:document xmlns:w=\"" + W_NS +
           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<w:body>" +
           body.toUtf8() + "</w:body></w:document>";
}

QByteArray docx_styles_xml(const QString& styles, int default_half_points) {
    QByteArray defaults;
    // 24 gives a w:val of 24, which is 12 points; zero or less leaves the defaults out.
    if (default_half_points > 0) {
        defaults = "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"" +
                   QByteArray::number(default_half_points) +
                   "\"/></w:rPr></w:rPrDefault></w:docDefaults>";
    }
    return QByteArray(XML_DECL) + "<w:styles xmlns:w=\"" + W_NS + "\">" + defaults +
           styles.toUtf8() + "</w:styles>";
}

QByteArray docx_numbering_xml(const QString& content) {
    return QByteArray(XML_DECL) + "<w:numbering xmlns:w=\"" + W_NS + "\">" + content.toUtf8() +
           "</w:numbering>";
}

bool write_docx(const QString& path, const QString& body, const QString& styles,
                const QString& numbering, int default_half_points) {
    ZipEntries entries;
    entries.emplace_back(QStringLiteral("[Content_Types].xml"),
                         QByteArray(XML_DECL) +
                             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                             "content-types\"/>");
    entries.emplace_back(QStringLiteral("word/document.xml"), docx_document_xml(body));
    // Null and empty differ: an empty but non-null text still writes the part. default_half_points
    // counts only when this part is written.
    if (!styles.isNull()) {
        entries.emplace_back(QStringLiteral("word/styles.xml"),
                             docx_styles_xml(styles, default_half_points));
    }
    if (!numbering.isNull()) {
        entries.emplace_back(QStringLiteral("word/numbering.xml"), docx_numbering_xml(numbering));
    }
    return write_zip(path, entries);
}

} // namespace qvtest
