/*
 * Works out what a block of bytes is and whether it can be shown as text. _detect_mime_type asks
 * libmagic first, then the file's extension, then its own signature checks, and returns the first
 * useful answer; a ZIP answer is checked again for DOCX. The other functions take such a type
 * string: rich_document_kind and cannot_be_text turn it into decisions, and describe_mime_type
 * turns it into message text. The libmagic cookie is the state shared between calls.
 */
#include "documents/mime_detection.h"

#include "app/log.h"

#include <QMimeDatabase>

#include <magic.h>

#include <algorithm>
#include <mutex>

namespace qv {

namespace {

// One libmagic cookie for the process: loading its database costs
// milliseconds. libmagic is not thread-safe, hence the lock.
QString libmagic_mime(const QByteArray& data) {
    static std::mutex lock;
    // Runs once, at the first call, and C++ makes other threads wait for it, so loading needs no
    // lock of its own. A failed load leaves a null cookie for the rest of the process: each later
    // call returns an empty string and the caller falls back.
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
    // The returned text belongs to the cookie and the next call overwrites it, so it's copied into
    // a QString while the lock is still held.
    const char* type = magic_buffer(cookie, data.constData(), size_t(data.size()));
    return type ? QString::fromLatin1(type) : QString();
}

} // namespace

QString sniff_mime_type(const QByteArray& data, const QString& file_path) {
    int start = 0;
    while (start < data.size() && QChar::isSpace(uchar(data.at(start)))) {
        ++start;
    }
    // Lower case makes the markers below match in any case, which is why the ZIP signature PK is
    // compared as pk.
    const QByteArray head = data.mid(start, 2048).toLower();
    if (head.contains("<!doctype html") || head.contains("<html") || head.contains("<body")) {
        return QStringLiteral("text/html");
    }
    if (head.size() >= 4 && head.at(0) == 'p' && head.at(1) == 'k' && head.at(2) == '\x03' &&
        head.at(3) == '\x04') {
        // A DOCX package names its word/ parts in the archive's directory.
        if (file_path.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive) ||
            data.contains("word/document.xml")) {
            return QStringLiteral(
                "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
        }
        return QStringLiteral("application/zip");
    }
    if (head.startsWith("{\\rtf")) {
        return QStringLiteral("text/rtf");
    }
    // Compared on the raw data: this binary signature has to stand at byte 0, with no white space
    // skipped and no letters changed.
    if (data.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return QStringLiteral("application/x-ole-storage");
    }
    if (head.startsWith("%pdf-")) {
        return QStringLiteral("application/pdf");
    }
    return QStringLiteral("application/octet-stream");
}

QString _detect_mime_type(const QByteArray& data, const QString& file_path) {
    const QString magic = libmagic_mime(data);
    if (magic == QLatin1String("application/zip")) {
        // libmagic knows a DOCX only by the usual first entries; the name or
        // the word/ parts tell the rest.
        const QString sniffed = sniff_mime_type(data, file_path);
        return sniffed.contains(QLatin1String("wordprocessingml")) ? sniffed : magic;
    }
    if (!magic.isEmpty()) {
        return magic;
    }
    if (!file_path.isEmpty()) {
        // MatchExtension goes by the name alone and doesn't open the file. The default type means
        // the extension is unknown, so the bytes are sniffed instead.
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(file_path, QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault()) {
            return type.name();
        }
    }
    return sniff_mime_type(data, file_path);
}

QString rich_document_kind(const QString& mime) {
    const QString m = mime.toLower();
    if (m.contains(QLatin1String("wordprocessingml"))) {
        return QStringLiteral("docx");
    }
    // libmagic names Word 97-2003 files msword, or by their container alone.
    if (m.contains(QLatin1String("msword")) || m == QLatin1String("application/x-ole-storage") ||
        m == QLatin1String("application/cdfv2") ||
        m == QLatin1String("application/vnd.ms-office")) {
        return QStringLiteral("doc");
    }
    if (m == QLatin1String("text/rtf") || m == QLatin1String("application/rtf")) {
        return QStringLiteral("rtf");
    }
    return QString();
}

bool has_binary_bytes(const QByteArray& data) {
    const int n = std::min<int>(data.size(), 64 * 1024);
    int controls = 0;
    for (int i = 0; i < n; ++i) {
        const uchar c = uchar(data.at(i));
        if (c == 0) {
            return true;
        }
        // Tab, line feed, vertical tab, form feed, carriage return and escape
        // turn up in text.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' &&
            c != 0x1b) {
            ++controls;
        }
    }
    // More than one control byte in twenty counts as binary: of 100 bytes, 5 pass (5 * 20 is not
    // above 100) and 6 don't. Empty data isn't binary.
    return n > 0 && controls * 20 > n;
}

bool cannot_be_text(const QString& mime, const QByteArray& data) {
    const QString m = mime.toLower();
    // Decided before the bytes are looked at, so UTF-16 text reported as text/plain isn't refused
    // for its NUL bytes.
    if (m.startsWith(QLatin1String("text/"))) {
        return false;
    }
    static const char* const never_text_prefixes[] = {"image/", "audio/", "video/", "font/"};
    for (const char* prefix : never_text_prefixes) {
        if (m.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    static const char* const never_text[] = {
        "application/pdf",         "application/zip",          "application/gzip",
        "application/x-xz",        "application/x-bzip2",      "application/x-7z-compressed",
        "application/x-rar",       "application/x-tar",        "application/x-executable",
        "application/x-sharedlib", "application/x-ole-storage"};
    for (const char* type : never_text) {
        if (m == QLatin1String(type)) {
            return true;
        }
    }
    return has_binary_bytes(data);
}

QString describe_mime_type(const QString& mime) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    if (type.isValid() && !type.comment().isEmpty()) {
        return QStringLiteral("%1 (%2)").arg(mime, type.comment());
    }
    return mime;
}

} // namespace qv
