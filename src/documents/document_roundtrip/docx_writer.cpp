/*
 * Builds a word-processing package in memory from paragraphs of formatted runs. build_docx_package
 * counts the lists, has one function per part write its XML through an XmlOut, and hands the named
 * byte arrays to zip_entries. List ids and levels tie two parts together: document_xml refers to
 * definitions that numbering_xml writes, so both must derive them in the same way. A failed XML
 * part shows up as an empty array, which build_docx_package turns into a message in *error; zip
 * failures set *error themselves.
 */
#include "documents/document_roundtrip/docx_writer.h"

#include <libxml/xmlwriter.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace qv::document_roundtrip {

namespace {

// Consumers compare namespace names and relationship types as plain strings, so one changed
// character makes a part unrecognisable.
const char* const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const CT_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
const char* const REL_OFFICE_DOCUMENT =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char* const REL_STYLES =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char* const REL_NUMBERING =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
const char* const CT_NUMBERING =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
const char* const CT_MAIN =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char* const CT_STYLES =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
const char* const CT_RELS = "application/vnd.openxmlformats-package.relationships+xml";

// Word accepts sizes from 1 to 1638 points.
constexpr int MIN_HALF_POINTS = 2;
// Counted in half-points, like the value it bounds: 1638 points are 3276.
constexpr int MAX_HALF_POINTS = 3276;
// Word's list levels, and the indentation of each (twips).
constexpr int MAX_LIST_LEVEL = 8;
// A twip is a twentieth of a point, 1440 to the inch, so each level moves in by half an inch and
// the number hangs a quarter inch left of the text.
constexpr int LIST_INDENT_TWIPS = 720;
constexpr int LIST_HANGING_TWIPS = 360;

// The cast changes the type alone; the bytes must already be UTF-8, which libxml2 expects.
const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// Keeps what XML 1.0 can carry: tab, line feed and the legal ranges; drops
// other control characters, lone surrogates and the two non-characters.
QString xml_safe(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        // A valid pair is copied whole and the index steps over its second half. Otherwise that
        // half would meet the lone-surrogate test below and be dropped, leaving a broken
        // character.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) {
            continue;
        }
        // A carriage return is dropped here too, so "\r\n" comes out as "\n".
        if (u < 0x20 && u != '\t' && u != '\n') {
            continue;
        }
        out += c;
    }
    return out;
}

// libxml2's text writer into memory, remembering the first failure so the
// element code stays linear.
class XmlOut {
public:
    // Either allocation may fail. ok_ then stays false, the element methods do nothing and finish
    // returns an empty array, so callers need no check after construction.
    XmlOut() : buffer_(xmlBufferCreate()) {
        writer_ = buffer_ ? xmlNewTextWriterMemory(buffer_, 0) : nullptr;
        ok_ = writer_ != nullptr;
        if (ok_) {
            check(xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", "yes"));
        }
    }
    // The writer goes first: freeing it flushes pending output into the buffer, which must still
    // exist.
    ~XmlOut() {
        if (writer_) {
            xmlFreeTextWriter(writer_);
        }
        if (buffer_) {
            xmlBufferFree(buffer_);
        }
    }
    // A copy would free the same writer and buffer a second time.
    XmlOut(const XmlOut&) = delete;
    XmlOut& operator=(const XmlOut&) = delete;

    void start(const char* name) {
        if (ok_) {
            check(xmlTextWriterStartElement(writer_, X(name)));
        }
    }
    // Filters the value, so callers may pass document text as it is; libxml2 does the escaping.
    // The temporary byte array lives until the call has returned.
    void attr(const char* name, const QString& value) {
        if (ok_) {
            check(xmlTextWriterWriteAttribute(writer_, X(name),
                                              X(xml_safe(value).toUtf8().constData())));
        }
    }
    // Passes the bytes on unfiltered, so it suits UTF-8 constants. String literals pick this
    // overload rather than converting to QString.
    void attr(const char* name, const char* value) {
        if (ok_) {
            check(xmlTextWriterWriteAttribute(writer_, X(name), X(value)));
        }
    }
    // Escapes markup but does not filter, unlike the QString attr: the value must have been
    // through xml_safe first, as in write_run.
    void text(const QString& value) {
        if (ok_) {
            check(xmlTextWriterWriteString(writer_, X(value.toUtf8().constData())));
        }
    }
    // Closes the innermost open element, so calls must pair with start in nesting order.
    void end() {
        if (ok_) {
            check(xmlTextWriterEndElement(writer_));
        }
    }
    // An element with attributes given as name/value pairs and no content.
    void empty(const char* name,
               std::initializer_list<std::pair<const char*, QString>> attributes = {}) {
        start(name);
        for (const auto& a : attributes) {
            attr(a.first, a.second);
        }
        end();
    }

    // The finished document, or an empty array after any failure.
    QByteArray finish() {
        // Ending the document closes elements still open, and the flush moves what the writer
        // holds back into the buffer. Both must come before the buffer is read. The result is a
        // copy and outlives this object.
        if (ok_) {
            check(xmlTextWriterEndDocument(writer_));
        }
        if (ok_) {
            check(xmlTextWriterFlush(writer_));
        }
        if (!ok_) {
            return QByteArray();
        }
        return QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                          xmlBufferLength(buffer_));
    }

private:
    // The flag never returns to true, so one failed call silences the later ones and decides what
    // finish returns.
    void check(int rc) {
        if (rc < 0) {
            ok_ = false;
        }
    }
    xmlBufferPtr buffer_ = nullptr;
    xmlTextWriterPtr writer_ = nullptr;
    bool ok_ = false;
};

// Six upper-case digits without "#", the form w:color takes. Padding keeps small components in
// place: 255, 128, 0 gives FF8000 and 0, 10, 0 gives 000A00. Alpha is dropped and an invalid
// colour becomes black.
QString hex_colour(const QColor& c) {
    const QColor rgb = c.isValid() ? c.toRgb() : QColor(Qt::black);
    return QStringLiteral("%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

void write_fonts(XmlOut& x, const QString& family) {
    x.empty("w:rFonts",
            {{"w:ascii", family}, {"w:hAnsi", family}, {"w:eastAsia", family}, {"w:cs", family}});
}

// Run properties in the order the schema requires.
void write_run_properties(XmlOut& x, const DocxRun& run) {
    x.start("w:rPr");
    // Without a family of its own the run inherits the one styles_xml puts in the defaults. Colour
    // and size are written for each run and so override the defaults.
    if (!run.family.isEmpty()) {
        write_fonts(x, run.family);
    }
    if (run.bold) {
        x.empty("w:b");
    }
    if (run.italic) {
        x.empty("w:i");
    }
    x.empty("w:color", {{"w:val", hex_colour(run.color)}});
    const QString half = QString::number(docx_half_points(run.size_pt));
    // w:sz covers ordinary scripts and w:szCs complex ones such as Arabic, so both carry the same
    // size.
    x.empty("w:sz", {{"w:val", half}});
    x.empty("w:szCs", {{"w:val", half}});
    if (run.underline) {
        x.empty("w:u", {{"w:val", QStringLiteral("single")}});
    }
    x.end();
}

void write_run(XmlOut& x, const DocxRun& run) {
    x.start("w:r");
    write_run_properties(x, run);
    // A w:tab goes before each piece but the first: "a\t\tb" splits into "a", "" and "b" and is
    // written as text, tab, tab, text. Line feeds are removed because break_after carries the line
    // breaks. Empty text yields one empty piece and so no w:t.
    const QStringList pieces = xml_safe(run.text).remove(QLatin1Char('\n')).split('\t');
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            x.empty("w:tab");
        }
        if (!pieces[i].isEmpty()) {
            x.start("w:t");
            // Leading and trailing blanks are text, not layout.
            x.attr("xml:space", "preserve");
            x.text(pieces[i]);
            x.end();
        }
    }
    if (run.break_after) {
        x.empty("w:br");
    }
    x.end();
}

// Used for the paragraph's reference and for the definition's slot, so an out-of-range level such
// as 12 becomes 8 in both places and they still match.
int list_level(const DocxListItem& item) {
    return std::clamp(item.level, 0, MAX_LIST_LEVEL);
}

QByteArray document_xml(const std::vector<DocxParagraph>& paragraphs) {
    XmlOut x;
    x.start("w:document");
    x.attr("xmlns:w", W_NS);
    x.attr("xmlns:r", R_NS);
    x.start("w:body");
    for (const DocxParagraph& p : paragraphs) {
        x.start("w:p");
        // Word reads numId 0 as "no numbering", so ids start at 1: list 0 refers to id 1, the one
        // numbering_xml writes for it.
        if (p.list.list >= 0) {
            x.start("w:pPr");
            x.start("w:numPr");
            x.empty("w:ilvl", {{"w:val", QString::number(list_level(p.list))}});
            x.empty("w:numId", {{"w:val", QString::number(p.list.list + 1)}});
            x.end();
            x.end();
        }
        for (const DocxRun& run : p.runs) {
            write_run(x, run);
        }
        x.end();
    }
    // US Letter with one-inch margins, Word's own default page.
    x.start("w:sectPr");
    // In twips, 12240 by 15840 is 8.5 by 11 inches. The section properties have to be the last
    // child of the body.
    x.empty("w:pgSz", {{"w:w", QStringLiteral("12240")}, {"w:h", QStringLiteral("15840")}});
    x.empty("w:pgMar", {{"w:top", QStringLiteral("1440")},
                        {"w:right", QStringLiteral("1440")},
                        {"w:bottom", QStringLiteral("1440")},
                        {"w:left", QStringLiteral("1440")},
                        {"w:header", QStringLiteral("720")},
                        {"w:footer", QStringLiteral("720")},
                        {"w:gutter", QStringLiteral("0")}});
    x.end();
    x.end();
    x.end();
    return x.finish();
}

// The level text: the number's placeholder between the list's prefix and
// suffix, or the bullet. A "%" of the list's own text would read as a
// placeholder.
QString level_text(const DocxListItem& item) {
    // Placeholders count from 1: level 0 with "(" and ")" gives "(%1)", and level 2 with the
    // suffix "." gives "%3.". In "%%1" the first percent sign stays and arg replaces the "%1"
    // after it.
    auto literal = [](QString text) { return text.remove(QLatin1Char('%')); };
    if (item.format == QLatin1String("bullet")) {
        // The suffix is left out, since its default "." would otherwise follow the bullet.
        return literal(item.prefix);
    }
    return literal(item.prefix) + QStringLiteral("%%1").arg(list_level(item) + 1) +
           literal(item.suffix);
}

// One numbering definition per list, holding the levels its paragraphs use,
// so each list counts from 1 as the editor shows it.
QByteArray numbering_xml(const std::vector<DocxParagraph>& paragraphs, int lists) {
    // One row per list with nine slots, one for each level. The slots point into paragraphs, which
    // must stay unchanged until the XML is written.
    std::vector<std::vector<const DocxListItem*>> levels(
        size_t(lists), std::vector<const DocxListItem*>(MAX_LIST_LEVEL + 1, nullptr));
    for (const DocxParagraph& p : paragraphs) {
        if (p.list.list >= 0 && p.list.list < lists) {
            const DocxListItem*& slot = levels[size_t(p.list.list)][size_t(list_level(p.list))];
            // The first paragraph at a level sets its format; a later one with another format or
            // prefix does not change it.
            if (!slot) {
                slot = &p.list;
            }
        }
    }
    XmlOut x;
    x.start("w:numbering");
    x.attr("xmlns:w", W_NS);
    for (int i = 0; i < lists; ++i) {
        x.start("w:abstractNum");
        x.attr("w:abstractNumId", QString::number(i));
        x.empty("w:multiLevelType", {{"w:val", QStringLiteral("multilevel")}});
        for (int level = 0; level <= MAX_LIST_LEVEL; ++level) {
            const DocxListItem* item = levels[size_t(i)][size_t(level)];
            if (!item) {
                continue;
            }
            x.start("w:lvl");
            x.attr("w:ilvl", QString::number(level));
            x.empty("w:start", {{"w:val", QStringLiteral("1")}});
            x.empty("w:numFmt", {{"w:val", item->format}});
            x.empty("w:lvlText", {{"w:val", level_text(*item)}});
            x.empty("w:lvlJc", {{"w:val", QStringLiteral("left")}});
            x.start("w:pPr");
            // Level 0 is indented by 720 twips, level 2 by 2160.
            x.empty("w:ind", {{"w:left", QString::number(LIST_INDENT_TWIPS * (level + 1))},
                              {"w:hanging", QString::number(LIST_HANGING_TWIPS)}});
            x.end();
            x.end();
        }
        x.end();
    }
    // The schema wants the w:abstractNum elements ahead of the first w:num, hence a second loop.
    // Id i + 1 points to definition i, which no other list shares, so the counts stay separate.
    for (int i = 0; i < lists; ++i) {
        x.start("w:num");
        x.attr("w:numId", QString::number(i + 1));
        x.empty("w:abstractNumId", {{"w:val", QString::number(i)}});
        x.end();
    }
    x.end();
    return x.finish();
}

QByteArray styles_xml(const DocxDefaults& defaults) {
    XmlOut x;
    x.start("w:styles");
    x.attr("xmlns:w", W_NS);
    // The schema places the defaults ahead of the styles.
    x.start("w:docDefaults");
    x.start("w:rPrDefault");
    x.start("w:rPr");
    write_fonts(x, defaults.family);
    const QString half = QString::number(docx_half_points(defaults.size_pt));
    x.empty("w:sz", {{"w:val", half}});
    x.empty("w:szCs", {{"w:val", half}});
    x.end();
    x.end();
    x.start("w:pPrDefault");
    x.empty("w:pPr");
    x.end();
    x.end();
    // document_xml names no paragraph style, so its paragraphs take the one marked as default.
    // This style sets no formatting of its own, which leaves the document defaults in force.
    x.start("w:style");
    x.attr("w:type", "paragraph");
    x.attr("w:default", "1");
    x.attr("w:styleId", "Normal");
    x.empty("w:name", {{"w:val", QStringLiteral("Normal")}});
    x.empty("w:qFormat");
    x.end();
    x.end();
    return x.finish();
}

// The flag must agree with whether the package holds a numbering part. The extension "xml" says
// too little about a part, so overrides give the exact types.
QByteArray content_types_xml(bool numbering) {
    XmlOut x;
    x.start("Types");
    x.attr("xmlns", CT_NS);
    x.empty("Default", {{"Extension", QStringLiteral("rels")}, {"ContentType", CT_RELS}});
    x.empty("Default", {{"Extension", QStringLiteral("xml")}, {"ContentType", "application/xml"}});
    x.empty("Override",
            {{"PartName", QStringLiteral("/word/document.xml")}, {"ContentType", CT_MAIN}});
    x.empty("Override",
            {{"PartName", QStringLiteral("/word/styles.xml")}, {"ContentType", CT_STYLES}});
    if (numbering) {
        x.empty("Override", {{"PartName", QStringLiteral("/word/numbering.xml")},
                             {"ContentType", CT_NUMBERING}});
    }
    x.end();
    return x.finish();
}

// Holds bare pointers; the callers pass literals and constants. Targets are resolved from the
// folder of the owning part: "word/document.xml" from the package root, "styles.xml" from word/.
struct Relationship {
    const char* id;
    const char* type;
    const char* target;
};

QByteArray relationships_xml(std::initializer_list<Relationship> relationships) {
    XmlOut x;
    x.start("Relationships");
    x.attr("xmlns", PKG_REL_NS);
    for (const Relationship& r : relationships) {
        x.empty("Relationship", {{"Id", r.id}, {"Type", r.type}, {"Target", r.target}});
    }
    x.end();
    return x.finish();
}

// Copies the message, which belongs to the error object, so it must be called before
// zip_error_fini.
QString zip_error_text(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

// Drops one reference; libzip frees the source when the last one goes.
struct SourceDeleter {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// Zips the entries into memory.
QByteArray zip_entries(const std::vector<std::pair<const char*, QByteArray>>& entries,
                       QString* error) {
    zip_error_t ze;
    zip_error_init(&ze);
    std::unique_ptr<zip_source_t, SourceDeleter> target(
        zip_source_buffer_create(nullptr, 0, 0, &ze));
    if (!target) {
        *error = QStringLiteral("Could not create the zip buffer: ") + zip_error_text(&ze);
        zip_error_fini(&ze);
        return QByteArray();
    }
    // The archive would free the buffer on close; its bytes are read after.
    zip_source_keep(target.get());
    // ZIP_TRUNCATE starts an empty archive. Once open, the archive owns one reference to the
    // source and target holds the other.
    zip_t* archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &ze);
    if (!archive) {
        *error = QStringLiteral("Could not start the zip archive: ") + zip_error_text(&ze);
        zip_error_fini(&ze);
        return QByteArray();
    }
    zip_error_fini(&ze);
    for (const auto& entry : entries) {
        // With 0 as last argument libzip neither copies nor frees the bytes. It reads them on
        // closing, so entries must live until zip_close returns.
        zip_source_t* source =
            zip_source_buffer(archive, entry.second.constData(), entry.second.size(), 0);
        if (!source || zip_file_add(archive, entry.first, source, ZIP_FL_ENC_UTF_8) < 0) {
            *error =
                QStringLiteral("Could not add %1 to the archive: %2")
                    .arg(QString::fromUtf8(entry.first), QString::fromUtf8(zip_strerror(archive)));
            // A successful add hands the source to the archive; after a failed one it still
            // belongs to this function. The message is built first because zip_discard destroys
            // the archive that holds it.
            zip_source_free(source);
            zip_discard(archive);
            return QByteArray();
        }
    }
    // The entries are compressed and written here, so their failures may appear this late. A
    // failed close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        *error = QStringLiteral("Could not finish the zip archive: ") +
                 QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return QByteArray();
    }

    zip_source_t* src = target.get();
    QByteArray out;
    if (zip_source_open(src) < 0) {
        *error = QStringLiteral("Could not read the zip buffer: ") +
                 zip_error_text(zip_source_error(src));
        return QByteArray();
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The size counts only when its valid bit is set. A short read clears the result, so the
    // caller gets an error and not a cut-off package.
    if (zip_source_stat(src, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        out.resize(int(st.size));
        const zip_int64_t got = zip_source_read(src, out.data(), st.size);
        if (got != zip_int64_t(st.size)) {
            out.clear();
            *error = QStringLiteral("Could not read the zip buffer: ") +
                     zip_error_text(zip_source_error(src));
        }
    } else {
        *error = QStringLiteral("The zip buffer has no size");
    }
    zip_source_close(src);
    return out;
}

} // namespace

int docx_half_points(double size_pt) {
    // NaN would pass through the clamp and has no int value, so non-finite sizes become 24
    // half-points, the 12 points a DocxRun starts with.
    if (!std::isfinite(size_pt)) {
        return 24;
    }
    // nearbyint rounds halves to even in the default rounding mode.
    const double half = std::nearbyint(size_pt * 2.0);
    // 10.25 points give 20.5 and so 20, while 10.75 give 21.5 and so 22. Size 0 is raised to 2 and
    // 5000 lowered to 3276. Clamping before the conversion keeps huge values within int.
    return int(std::clamp(half, double(MIN_HALF_POINTS), double(MAX_HALF_POINTS)));
}

QByteArray build_docx_package(const std::vector<DocxParagraph>& paragraphs,
                              const DocxDefaults& defaults, QString* error) {
    // The highest list index plus one. Paragraphs outside lists hold -1 and add nothing, so a
    // document without lists gets no numbering part, relationship or content type. An unused index
    // in between still gets a definition, without levels.
    int lists = 0;
    for (const DocxParagraph& p : paragraphs) {
        lists = std::max(lists, p.list.list + 1);
    }
    std::vector<std::pair<const char*, QByteArray>> entries;
    entries.emplace_back("[Content_Types].xml", content_types_xml(lists > 0));
    entries.emplace_back("_rels/.rels",
                         relationships_xml({{"rId1", REL_OFFICE_DOCUMENT, "word/document.xml"}}));
    entries.emplace_back("word/_rels/document.xml.rels",
                         lists > 0 ? relationships_xml({{"rId1", REL_STYLES, "styles.xml"},
                                                        {"rId2", REL_NUMBERING, "numbering.xml"}})
                                   : relationships_xml({{"rId1", REL_STYLES, "styles.xml"}}));
    entries.emplace_back("word/document.xml", document_xml(paragraphs));
    entries.emplace_back("word/styles.xml", styles_xml(defaults));
    if (lists > 0) {
        entries.emplace_back("word/numbering.xml", numbering_xml(paragraphs, lists));
    }
    // A part that was written holds at least its XML declaration, so an empty one means that its
    // writer failed.
    for (const auto& entry : entries) {
        if (entry.second.isEmpty()) {
            *error = QStringLiteral("Could not write the XML part %1")
                         .arg(QString::fromUtf8(entry.first));
            return QByteArray();
        }
    }
    return zip_entries(entries, error);
}

} // namespace qv::document_roundtrip
