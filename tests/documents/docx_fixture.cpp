/*
 * Builds small .docx files for import tests and reduces imported HTML to a short string that a
 * test can compare. Snippets for runs, paragraphs and list items are joined by the caller into
 * body content, wrapped into XML parts by write_docx and packed by write_zip. In the other
 * direction, outline walks the parsed HTML and hands lists to a pair of functions that call each
 * other, so nesting of any depth shows up in the result.
 */
#include "docx_fixture.h"

#include "text/html_tree.h"

#include <QFile>

#include <zip.h>

#include <memory>

namespace qvtest {

namespace {
using qv::HtmlNode;
using qv::HtmlTree;

const char* const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const XML_DECL = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

QString list_outline(const HtmlNode& list);

// Inline elements leave no trace, only their content counts: "a<b>b</b><br>c" gives "ab/c". A
// nested list goes back to list_outline and comes out in brackets.
QString content_of(const HtmlNode& node) {
    QString out;
    for (const HtmlNode& c : node.children()) {
        if (c.is_text()) {
            out += c.text();
        } else if (c.is_element(QStringLiteral("br"))) {
            out += QLatin1Char('/');
        } else if (c.is_element(QStringLiteral("ul")) || c.is_element(QStringLiteral("ol"))) {
            out += QLatin1Char('[') + list_outline(c) + QLatin1Char(']');
        } else {
            out += content_of(c);
        }
    }
    return out;
}

// "ul:a,b" with a list nested in an item as "a[ol:x,y]"; a list directly
// inside a list shows as an item of its own.
QString list_outline(const HtmlNode& list) {
    // A list directly inside a list must not be merged into the item before it: an item "a"
    // followed by a nested ul with "b" gives "ul:a,[ul:b]", while the same list inside the item
    // gives "ul:a[ul:b]".
    QStringList items;
    for (const HtmlNode& li : list.child_elements()) {
        if (li.is_element(QStringLiteral("li"))) {
            items << content_of(li);
        } else {
            items << QLatin1Char('[') + list_outline(li) + QLatin1Char(']');
        }
    }
    return list.name() + QLatin1Char(':') + items.join(QLatin1Char(','));
}

} // namespace

QString r(const QString& text, const QString& rpr) {
    // The text goes in unescaped, so a caller must write & and < as entities. Both values are
    // passed to one arg call, so a "%1" inside them is not replaced again.
    return QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>")
        .arg(rpr.isEmpty() ? QString() : QStringLiteral("<w:rPr>%1</w:rPr>").arg(rpr), text);
}

QString p(const QString& runs, const QString& ppr) {
    return QStringLiteral("<w:p>%1%2</w:p>")
        .arg(ppr.isEmpty() ? QString() : QStringLiteral("<w:pPr>%1</w:pPr>").arg(ppr), runs);
}

QString numbered(const QString& num_id, int level, const QString& runs) {
    return p(runs,
             QStringLiteral("<w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"%2\"/></w:numPr>")
                 .arg(level)
                 .arg(num_id));
}

QString outline(const QString& html) {
    HtmlTree tree = HtmlTree::parse(html);
    QStringList blocks;
    for (const HtmlNode& b : tree.body().child_elements()) {
        if (b.is_element(QStringLiteral("ul")) || b.is_element(QStringLiteral("ol"))) {
            blocks << list_outline(b);
        } else {
            blocks << b.name() + QLatin1Char(':') + content_of(b);
        }
    }
    return blocks.join(QLatin1Char('|'));
}

bool write_zip(const QString& path, const ZipEntries& entries) {
    // An old file at the path is removed first, so the archive holds just the given entries.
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
        // The last argument 0 leaves the bytes in our ownership, so libzip won't free them.
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source ||
            zip_file_add(archive, entry.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only when it succeeds. After a failure it must be
            // freed here, and the archive is discarded without writing.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The entries are compressed and written here, so write errors show up at this point.
    return zip_close(archive) == 0;
}

QByteArray docx_document_xml(const QString& body) {
    return QByteArray(XML_DECL) + "<w:document xmlns:w=\"" + W_NS +
           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
           " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
           " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
           " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
           " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
           " xmlns:v=\"urn:schemas-microsoft-com:vml\""
           " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">"
           "<w:body>" +
           body.toUtf8() + "</w:body></w:document>";
}

QByteArray docx_styles_xml(const QString& styles, int default_half_points) {
    QByteArray defaults;
    // With 0 the docDefaults element is left out altogether, not written with a size of zero.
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
    // The test is for null, not for empty: an empty but non-null string still writes the part
    // without any styles. The default run size is stored in this part, so it has no effect when
    // styles is null.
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
