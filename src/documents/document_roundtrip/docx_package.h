#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct _xmlDoc;
struct zip;

namespace qv::document_roundtrip {

// No XML part of a word-processing package comes near this size once
// unpacked; a larger one is a zip bomb or not a document.
constexpr qint64 DOCX_PART_LIMIT = 64LL * 1024 * 1024;

struct XmlDocDeleter {
    void operator()(_xmlDoc* doc) const;
};
using XmlDocPtr = std::unique_ptr<_xmlDoc, XmlDocDeleter>;

// A DOCX (zip) container opened read-only. Throws DocumentImportError when
// the file is not a readable zip archive.
class DocxPackage {
public:
    static DocxPackage open_file(const QString& path);
    static DocxPackage open_bytes(const QByteArray& data);
    ~DocxPackage();
    DocxPackage(DocxPackage&& other) noexcept;
    DocxPackage& operator=(DocxPackage&&) = delete;
    DocxPackage(const DocxPackage&) = delete;
    DocxPackage& operator=(const DocxPackage&) = delete;

    enum class PartStatus { Ok, Missing, Unreadable };
    // Reads one entry, never inflating more than limit bytes: a larger entry
    // throws DocumentImportError. Damaged data gives Unreadable.
    PartStatus read_part(const char* name, QByteArray* out, qint64 limit = DOCX_PART_LIMIT) const;

private:
    DocxPackage(zip* archive, QByteArray backing);
    zip* zip_ = nullptr;
    QByteArray backing_; // the memory a buffer-backed archive reads from
};

// Parses one XML part without network access, without substituting entities
// and without loading any DTD. A part that declares a document type is
// refused (null, with *had_doctype set), as no genuine part carries one.
XmlDocPtr parse_package_xml(const QByteArray& bytes, bool* had_doctype = nullptr);

} // namespace qv::document_roundtrip
