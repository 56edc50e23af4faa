#include "documents/mime_detection.h"

#include "app/log.h"

#include <QMimeDatabase>

#include <magic.h>

#include <mutex>

namespace qv {

namespace {

// One libmagic cookie for the process: loading its database costs
// milliseconds. libmagic is not thread-safe, hence the lock.
QString libmagic_mime(const QByteArray& data) {
    static std::mutex lock;
    static magic_t cookie = [] {
        magic_t c = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
        if (c && magic_load(c, nullptr) != 0) {
            log(QStringLiteral("[MAIN] libmagic database not loaded: %1")
                    .arg(QString::fromLocal8Bit(magic_error(c))));
            magic_close(c);
            c = nullptr;
        }
        return c;
    }();
    if (!cookie) {
        return QString();
    }
    std::lock_guard<std::mutex> guard(lock);
    const char* type = magic_buffer(cookie, data.constData(), size_t(data.size()));
    return type ? QString::fromLatin1(type) : QString();
}

} // namespace

QString sniff_mime_type(const QByteArray& data, const QString& file_path) {
    int start = 0;
    while (start < data.size() && QChar::isSpace(uchar(data.at(start)))) {
        ++start;
    }
    const QByteArray head = data.mid(start, 2048).toLower();
    if (head.contains("<!doctype html") || head.contains("<html") || head.contains("<body")) {
        return QStringLiteral("text/html");
    }
    if (head.size() >= 4 && head.at(0) == 'p' && head.at(1) == 'k' && head.at(2) == '\x03' &&
        head.at(3) == '\x04') {
        if (file_path.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)) {
            return QStringLiteral(
                "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        }
        return QStringLiteral("application/zip");
    }
    return QStringLiteral("application/octet-stream");
}

QString _detect_mime_type(const QByteArray& data, const QString& file_path) {
    const QString magic = libmagic_mime(data);
    if (!magic.isEmpty()) {
        return magic;
    }
    if (!file_path.isEmpty()) {
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(file_path, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault()) {
            return type.name();
        }
    }
    return sniff_mime_type(data, file_path);
}

QString describe_mime_type(const QString& mime) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    if (type.isValid() && !type.comment().isEmpty()) {
        return QStringLiteral("%1 (%2)").arg(mime, type.comment());
    }
    return mime;
}

} // namespace qv
