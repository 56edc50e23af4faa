#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// The MIME type of a byte string: libmagic's answer, else the extension
// table's type for `file_path` (when given), else sniffing (HTML markers in
// the first 2048 bytes, the ZIP signature), else
// "application/octet-stream".
QString _detect_mime_type(const QByteArray& data, const QString& file_path = QString());

// Only the sniffing step (what is left without libmagic and extension).
QString sniff_mime_type(const QByteArray& data, const QString& file_path = QString());

// A detected type with its description, for messages
// ("application/pdf (PDF document)").
QString describe_mime_type(const QString& mime);

} // namespace qv
