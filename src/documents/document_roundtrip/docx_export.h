#pragma once

#include "documents/document_roundtrip/docx_writer.h"

#include <QString>

#include <vector>

class QTextDocument;

namespace qv::document_roundtrip {

struct DocxExportResult {
    bool ok = false;
    // Why the export failed, written for the user (the system's reason
    // included); empty on success.
    QString error;
};

// The defaults of a Qt document: its default font's family ("Arial" when
// empty) and point size (12 when not above 0).
DocxDefaults docx_defaults_of(const QTextDocument& document);

// One paragraph per text block, one run per piece of a fragment: the object
// replacement character is dropped, CR LF and the line separator end a piece
// with a line break, an empty last piece is dropped. Each run carries the
// fragment's bold, italic, underline, family, size and colour, falling back
// to the defaults and to black.
std::vector<DocxParagraph> docx_paragraphs_of(const QTextDocument& document,
                                              const DocxDefaults& defaults);

// Writes the document as a .docx at output_path. The file is written
// atomically: a temporary file in the same folder, flushed and renamed over
// the target, so a failure leaves an existing file as it was.
DocxExportResult export_qt_document_to_docx(const QTextDocument& document,
                                            const QString& output_path);

} // namespace qv::document_roundtrip
