#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace qv {

// Writes `data` to `path` through a temporary file in the same folder that
// is flushed and then renamed over the old file, so a crash or a full disk
// mid-write leaves the previous file whole. Returns an empty string on
// success, else the system's reason.
QString write_file_atomically(const QString& path, const QByteArray& data);

// Tests stop a write between writing and renaming: the hook runs after the
// data is written and before the commit; returning false cancels the write.
void set_atomic_write_hook(std::function<bool(const QString& path)> hook);

} // namespace qv
