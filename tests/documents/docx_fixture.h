#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace qvtest {

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// Writes a zip archive with the given entries (deflated). Returns false on
// any libzip error.
bool write_zip(const QString& path, const ZipEntries& entries);

// word/document.xml around the given body content (w: prefix bound).
QByteArray docx_document_xml(const QString& body);
// word/styles.xml around the given style elements, with an optional
// document default run size in half-points (0: none).
QByteArray docx_styles_xml(const QString& styles, int default_half_points = 0);
// word/numbering.xml around the given abstractNum/num elements.
QByteArray docx_numbering_xml(const QString& content);

// A .docx with the three parts; a null styles or numbering text leaves that
// part out.
bool write_docx(const QString& path, const QString& body, const QString& styles = QString(),
                const QString& numbering = QString(), int default_half_points = 0);

// Body content for the parts above: a run with optional run properties, a
// paragraph with optional paragraph properties, a list item of a numbering
// instance at a level.
QString r(const QString& text, const QString& rpr = QString());
QString p(const QString& runs, const QString& ppr = QString());
QString numbered(const QString& num_id, int level, const QString& runs);

// The body of imported HTML as its blocks, "p:text" / "ul:a,b" / "ol:...",
// joined by "|"; a br shows as "/", a tab as "\t", a list nested in an item
// as "a[ol:x,y]".
QString outline(const QString& html);

} // namespace qvtest
