#pragma once

#include <QByteArray>
#include <QString>

namespace qv::document_roundtrip {

// The built-in DOCX reader: the paragraphs of word/document.xml in reading
// order (a table's cells row by row, each cell's paragraphs as paragraphs of
// their own), with nested lists from word/numbering.xml and run and
// paragraph formatting resolved through word/styles.xml (document defaults,
// style chains, direct formatting; highlight and shading as background;
// theme font references through the theme part's font scheme), as
// HTML whose formatting sits in inline style attributes (no style sheet).
// Missing or damaged styles and numbering parts count as empty; a file that
// is not a zip archive, lacks a readable main part or holds a part that
// unpacks past DOCX_PART_LIMIT throws DocumentImportError.
QString docx_to_html(const QString& path);

// The same for a package held in memory.
QString docx_bytes_to_html(const QByteArray& data);

// The same for the XML parts themselves; a null styles, numbering or theme
// part counts as empty.
QString docx_parts_to_html(const QByteArray& document_xml, const QByteArray* styles_xml = nullptr,
                           const QByteArray* numbering_xml = nullptr,
                           const QByteArray* theme_xml = nullptr);

} // namespace qv::document_roundtrip
