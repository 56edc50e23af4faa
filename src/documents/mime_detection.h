#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// The MIME type of a byte string: libmagic's answer, else the extension
// table's type for `file_path` (when given), else sniffing (HTML markers in
// the first 2048 bytes, the ZIP signature), else
// "application/octet-stream".
QString _detect_mime_type(const QByteArray& data, const QString& file_path = QString());

// Only the sniffing step (what is left without libmagic and extension):
// HTML markers, the ZIP signature (a DOCX by its path or its word/ parts),
// RTF, the OLE2 compound-file signature of Word 97-2003 documents and PDF.
QString sniff_mime_type(const QByteArray& data, const QString& file_path = QString());

// The word-processing document a MIME type names, whatever the file is
// called: "docx", "doc", "rtf", or empty for anything else.
QString rich_document_kind(const QString& mime);

// True when the bytes can't be text: a NUL byte, or many control
// characters, in their first 64 KB.
bool has_binary_bytes(const QByteArray& data);

// True when content of this type and these bytes is no text to show,
// whatever its file is called: binary bytes under a type that isn't text/,
// or a type that is never text (PDF, archives, images, sound, video, fonts).
bool cannot_be_text(const QString& mime, const QByteArray& data);

// A detected type with its description, for messages
// ("application/pdf (PDF document)").
QString describe_mime_type(const QString& mime);

} // namespace qv
