#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace qv {

// gzip (RFC 1952) of data, as `gunzip` reads it. Throws std::runtime_error.
QByteArray gzip_compress(const QByteArray& data);

// Writes a zip archive with the given members, deflate-compressed, to path.
// libzip writes a temporary file beside it and renames it into place on
// success, so path is never left half written. Throws std::runtime_error.
void write_zip_file(const QString& path,
                    const std::vector<std::pair<QString, QByteArray>>& members);

} // namespace qv
