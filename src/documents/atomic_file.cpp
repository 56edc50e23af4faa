/*
 * Replaces a file through QSaveFile, so the target changes only at commit, and earlier failures
 * return the reason as text.
 */
#include "documents/atomic_file.h"

#include <QSaveFile>

namespace qv {

namespace {
std::function<bool(const QString&)> g_hook;
}

void set_atomic_write_hook(std::function<bool(const QString& path)> hook) {
    g_hook = std::move(hook);
}

QString write_file_atomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(data) != data.size()) {
        // The reason is read before cancelWriting so that it describes the failed write.
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    // A commit after cancelWriting fails by design and discards the temporary file.
    if (g_hook && !g_hook(path)) {
        file.cancelWriting();
        file.commit();
        return QStringLiteral("The write was stopped before it completed.");
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return QString();
}

} // namespace qv
