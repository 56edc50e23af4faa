#include "documents/document_roundtrip/docx_package.h"

#include "documents/document_roundtrip/import_error.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <QFile>

namespace qv::document_roundtrip {

namespace {

QString zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The message belongs to the error object, so it is copied before zip_error_fini releases it.
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// True when "<!DOCTYPE" appears before the root element.
bool declares_doctype(const QByteArray& bytes) {
    int i = 0;
    const int n = bytes.size();
    while (i < n) {
        const int lt = bytes.indexOf('<', i);
        if (lt < 0 || lt + 1 >= n) {
            return false;
        }
        const char next = bytes.at(lt + 1);
        // The XML declaration, comments and processing instructions may precede the root. In
        // "<?xml version="1.0"?><!DOCTYPE a>" the first '<' is passed over and the second one
        // matches; any other character after '<' is taken as the root's start tag and ends the
        // scan.
        if (next == '?' || next == '!') {
            if (bytes.mid(lt, 9) == "<!DOCTYPE") {
                return true;
            }
            i = lt + 1;
            continue;
        }
        return false;
    }
    return false;
}

// libxml2 reports encoding trouble through its generic error channel, which
// XML_PARSE_NOERROR does not cover; the reader reports failures itself.
class QuietXmlErrors {
public:
    QuietXmlErrors() : old_handler_(xmlGenericError), old_context_(xmlGenericErrorContext) {
        // The handler is library state outside this object, so the destructor puts the previous
        // one back on every way out of the scope.
        xmlSetGenericErrorFunc(nullptr, &QuietXmlErrors::ignore);
    }
    ~QuietXmlErrors() { xmlSetGenericErrorFunc(old_context_, old_handler_); }
    // A copy would restore the old handler a second time, possibly while the original still needs
    // silence.
    QuietXmlErrors(const QuietXmlErrors&) = delete;
    QuietXmlErrors& operator=(const QuietXmlErrors&) = delete;

private:
    static void ignore(void*, const char*, ...) {}
    xmlGenericErrorFunc old_handler_;
    void* old_context_;
};

// Word saves a password-protected document as an OLE compound file holding
// the encrypted package, not as a zip: say so instead of "not a zip".
bool is_encrypted_package(const QByteArray& head) {
    static const QByteArray compound_file("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    static const QByteArray stream_name =
        QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    return head.startsWith(compound_file) && head.contains(stream_name);
}

void refuse_encrypted(const QByteArray& head) {
    if (is_encrypted_package(head)) {
        throw DocumentImportError(QStringLiteral(
            "This DOCX is password-protected. Open it in Word, remove the password, save it "
            "and import it again."));
    }
}

// The compound file's directory sits within its first sectors in the files
// Word writes; a few MB are enough to find the stream's name.
constexpr qint64 ENCRYPTION_PROBE_BYTES = 8 * 1024 * 1024;

} // namespace

void XmlDocDeleter::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

// Takes ownership of the archive handle.
DocxPackage::DocxPackage(zip* archive, QByteArray backing)
    : zip_(archive), backing_(std::move(backing)) {}

DocxPackage::DocxPackage(DocxPackage&& other) noexcept
    : zip_(other.zip_), backing_(std::move(other.backing_)) {
    // Leaves the source without a handle, so that just one destructor discards the archive. Moving
    // the byte array keeps its buffer address, on which the open archive depends.
    other.zip_ = nullptr;
}

DocxPackage::~DocxPackage() {
    if (zip_) {
        // Closes without writing anything back. This runs before the members are destroyed, so
        // backing_ is still alive while the archive lets go of it.
        zip_discard(zip_);
    }
}

DocxPackage DocxPackage::open_file(const QString& path) {
    if (!QFile::exists(path)) {
        throw DocumentImportError(QStringLiteral("DOCX file not found: %1").arg(path));
    }
    int code = 0;
    zip* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            refuse_encrypted(file.read(ENCRYPTION_PROBE_BYTES));
        }
        throw DocumentImportError(QStringLiteral("Not a readable DOCX (zip) file: %1 (%2)")
                                      .arg(path, zip_error_text(code)));
    }
    return DocxPackage(archive, QByteArray());
}

DocxPackage DocxPackage::open_bytes(const QByteArray& data) {
    zip_error_t error;
    zip_error_init(&error);
    // The archive reads straight from this copy, which it keeps alive.
    QByteArray backing = data;
    backing.detach();
    zip_source_t* source =
        zip_source_buffer_create(backing.constData(), zip_uint64_t(backing.size()), 0, &error);
    if (!source) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw DocumentImportError(QStringLiteral("Not a readable DOCX (zip) data: %1").arg(text));
    }
    zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        if (is_encrypted_package(data.left(ENCRYPTION_PROBE_BYTES))) {
            zip_error_fini(&error);
            refuse_encrypted(data.left(ENCRYPTION_PROBE_BYTES));
        }
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw DocumentImportError(QStringLiteral("Not a readable DOCX (zip) data: %1").arg(text));
    }
    zip_error_fini(&error);
    return DocxPackage(archive, std::move(backing));
}

DocxPackage::PartStatus DocxPackage::read_part(const char* name, QByteArray* out,
                                               qint64 limit) const {
    out->clear();
    const zip_int64_t index = zip_name_locate(zip_, name, 0);
    if (index < 0) {
        return PartStatus::Missing;
    }
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (!file) {
        return PartStatus::Unreadable;
    }
    // The size in the archive's directory is not trusted: the cap applies to
    // what actually inflates.
    constexpr int CHUNK = 256 * 1024;
    PartStatus status = PartStatus::Ok;
    while (true) {
        const int old = out->size();
        // Grows by a full chunk and is then cut back to what was read, so the size always ends at
        // the last valid byte.
        out->resize(old + CHUNK);
        const zip_int64_t got = zip_fread(file, out->data() + old, CHUNK);
        if (got < 0) {
            out->resize(old);
            status = PartStatus::Unreadable;
            break;
        }
        out->resize(old + int(got));
        if (got == 0) {
            break;
        }
        // Checked after each chunk, so the buffer can pass the limit by at most one chunk before
        // the throw. An entry of exactly limit bytes is accepted.
        if (out->size() > limit) {
            zip_fclose(file);
            out->clear();
            throw DocumentImportError(
                QStringLiteral("DOCX part %1 unpacks to more than %2 MB; refused")
                    .arg(QString::fromUtf8(name))
                    .arg(limit / (1024 * 1024)));
        }
    }
    if (zip_fclose(file) != 0 && status == PartStatus::Ok) {
        // A checksum mismatch is reported on close.
        status = PartStatus::Unreadable;
    }
    // Data from a damaged entry is dropped, so out holds content only together with Ok.
    if (status != PartStatus::Ok) {
        out->clear();
    }
    return status;
}

// Null can mean empty input, malformed XML or a refused document type; had_doctype tells the last
// case from the others.
XmlDocPtr parse_package_xml(const QByteArray& bytes, bool* had_doctype) {
    if (had_doctype) {
        *had_doctype = false;
    }
    if (bytes.isEmpty()) {
        return nullptr;
    }
    if (declares_doctype(bytes)) {
        if (had_doctype) {
            *had_doctype = true;
        }
        return nullptr;
    }
    // There is no recovery option, so malformed XML gives null instead of a partial tree.
    // XML_PARSE_COMPACT requires that the tree isn't modified afterwards.
    const int options =
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    const QuietXmlErrors quiet;
    XmlDocPtr doc(xmlReadMemory(bytes.constData(), bytes.size(), "part.xml", nullptr, options));
    // Other encodings hide the declaration from the byte scan above.
    if (doc && (doc->intSubset || doc->extSubset)) {
        if (had_doctype) {
            *had_doctype = true;
        }
        return nullptr;
    }
    return doc;
}

} // namespace qv::document_roundtrip
