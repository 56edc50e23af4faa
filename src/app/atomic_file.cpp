#include "app/atomic_file.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace qv {

namespace {

std::function<bool(const QString&)> g_hook;

// The file's own error text, or the system's when Qt has none to give.
QString reason(const QSaveFile& file, int saved_errno) {
    if (file.error() != QFileDevice::NoError && !file.errorString().isEmpty() &&
        file.errorString() != QLatin1String("Unknown error")) {
        return file.errorString();
    }
    if (saved_errno != 0) {
        return QString::fromLocal8Bit(std::strerror(saved_errno));
    }
    return QStringLiteral("The file could not be written completely.");
}

} // namespace

void set_atomic_write_hook(std::function<bool(const QString& path)> hook) {
    g_hook = std::move(hook);
}

QString write_file_atomically(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    // Unbuffered, so every write reaches the system and a full disk or quota
    // is reported by that write: a buffered QSaveFile ignores a failed flush
    // in commit() and renames the short file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return reason(file, errno);
    }
    qint64 done = 0;
    while (done < data.size()) {
        errno = 0;
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            const QString why = reason(file, errno);
            file.cancelWriting();
            file.commit();
            return why;
        }
        done += n;
    }
    errno = 0;
    if (!file.flush()) {
        const QString why = reason(file, errno);
        file.cancelWriting();
        file.commit();
        return why;
    }
#ifdef Q_OS_UNIX
    // Some file systems (network ones, quotas) report a lost write only when
    // the data is synced; commit() would ignore it.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        file.commit();
        return why;
    }
#endif
    if (g_hook && !g_hook(path)) {
        file.cancelWriting();
        file.commit();
        return QStringLiteral("The write was stopped before it completed.");
    }
    errno = 0;
    if (!file.commit()) {
        return reason(file, errno);
    }
    return QString();
}

} // namespace qv
