#include "documents/document_roundtrip/docx_reader.h"

#include "documents/document_roundtrip/docx_containers.h"
#include "documents/document_roundtrip/docx_html_writer.h"
#include "documents/document_roundtrip/docx_model.h"
#include "documents/document_roundtrip/docx_notes.h"
#include "documents/document_roundtrip/docx_package.h"
#include "documents/document_roundtrip/import_error.h"

#include <libxml/tree.h>

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace qv::document_roundtrip {

using namespace docx;

namespace {

// Used when neither the defaults, the styles nor the run itself give a size.
constexpr double DEFAULT_FONT_SIZE_PT = 11.0;
// Hyperlinks, tracked insertions, smart tags and content controls hold runs;
// they nest only a few levels in real documents.
constexpr int MAX_RUN_CONTAINER_DEPTH = 8;
// Tables inside tables, content controls around them: deeper is damage.
constexpr int MAX_BLOCK_DEPTH = 16;
// Word has nine list levels.
constexpr int MAX_LIST_LEVEL = 8;

struct Context {
    DocxStyles styles;
    DocxNumbering numbering;
    DocxThemeFonts theme;
    // Numbers the notes as the text refers to them; null: notes are not read.
    DocxNotes* notes = nullptr;
    // The mark of the note being read, for its own reference mark.
    QString note_mark;
    // What the table style gives the cell being read.
    std::optional<RunProps> table_run;
};

// Whether a table shows its style's header-row formatting: w:tblLook says
// so by attribute or in the bits of its value; without one, Word does.
bool table_shows_first_row(const xmlNode* table) {
    const xmlNode* look = first_child_w(first_child_w(table, "tblPr"), "tblLook");
    if (!look) {
        return true;
    }
    const QString first_row = attr(look, "firstRow");
    if (!first_row.isNull()) {
        return first_row == QLatin1String("1") || first_row == QLatin1String("true") ||
               first_row == QLatin1String("on");
    }
    bool ok = false;
    const int bits = attr(look, "val").toInt(&ok, 16);
    return !ok || (bits & 0x0020) != 0;
}

QString node_text(const xmlNode* node) {
    QString out;
    for (const xmlNode* c = node->children; c; c = c->next) {
        // Text may arrive as several nodes, CDATA sections among them, and is joined in order.
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
            out += QString::fromUtf8(reinterpret_cast<const char*>(c->content));
        }
    }
    return out;
}

void collect_runs(const xmlNode* container, std::vector<const xmlNode*>& runs, int depth) {
    for (const xmlNode* c = container->children; c; c = c->next) {
        if (is_w(c, "r")) {
            // Ruby text reads as its base; the small annotation above is left out.
            const xmlNode* base = first_child_w(first_child_w(c, "ruby"), "rubyBase");
            if (base && depth < MAX_RUN_CONTAINER_DEPTH) {
                collect_runs(base, runs, depth + 1);
            } else {
                runs.push_back(c);
            }
        } else if (depth < MAX_RUN_CONTAINER_DEPTH &&
                   (is_w(c, "hyperlink") || is_w(c, "ins") || is_w(c, "moveTo") ||
                    is_w(c, "smartTag") || is_w(c, "fldSimple") || is_w(c, "customXml") ||
                    is_w(c, "dir") || is_w(c, "bdo"))) {
            collect_runs(c, runs, depth + 1);
        } else if (is_math(c)) {
            runs.push_back(c);
        } else if (depth < MAX_RUN_CONTAINER_DEPTH && is_w(c, "sdt")) {
            if (const xmlNode* content = first_child_w(c, "sdtContent")) {
                collect_runs(content, runs, depth + 1);
            }
        }
    }
}

QString run_text(const xmlNode* run) {
    QString out;
    for (const xmlNode* c = run->children; c; c = c->next) {
        if (is_w(c, "t")) {
            out += node_text(c);
        } else if (is_w(c, "tab")) {
            out += QLatin1Char('\t');
        } else if (is_w(c, "br") || is_w(c, "cr")) {
            // The newline stands for a line break until append_content turns it into <br>. The
            // type of the break isn't looked at, so a page break becomes a line break too.
            out += QLatin1Char('\n');
        } else if (is_w(c, "noBreakHyphen")) {
            // Special hyphens are elements of their own in a run, so they are mapped to the
            // Unicode non-breaking and soft hyphens. Children that aren't listed here, such as
            // field instructions, add no text.
            out += QChar(0x2011);
        } else if (is_w(c, "softHyphen")) {
            out += QChar(0x00AD);
        }
    }
    return out;
}

// The mark a run shows for a footnote or endnote reference in it (or for
// the reference mark at the start of the note being read); empty for none.
// A reference with a custom mark shows that mark as the run after it.
QString note_mark(const xmlNode* run, const Context& ctx) {
    for (const xmlNode* c = run->children; c; c = c->next) {
        const bool foot = is_w(c, "footnoteReference");
        if ((foot || is_w(c, "endnoteReference")) && ctx.notes) {
            const QString custom = attr(c, "customMarkFollows").trimmed().toLower();
            if (custom == QLatin1String("1") || custom == QLatin1String("true") ||
                custom == QLatin1String("on")) {
                return QString();
            }
            return ctx.notes->reference(foot ? NoteKind::Footnote : NoteKind::Endnote,
                                        attr(c, "id"));
        }
        if (is_w(c, "footnoteRef") || is_w(c, "endnoteRef")) {
            return ctx.note_mark;
        }
    }
    return QString();
}

QString points(double pt) {
    // Six significant digits without trailing zeros: 12.0 gives "12pt" and 10.5 gives "10.5pt".
    return QString::number(pt, 'g', 6) + QStringLiteral("pt");
}

// Font names end up inside a style attribute: keep only what can't break
// out of the declaration.
QString safe_font_family(const QString& name) {
    QString out;
    for (const QChar c : name) {
        // Offending characters are dropped, not replaced, so "A'B; C" becomes "AB C". An ampersand
        // may stay, as the name is escaped when the attribute is written.
        if (c.unicode() >= 0x20 && !QStringLiteral(";{}\"'\\<>:()").contains(c)) {
            out += c;
        }
    }
    return out.trimmed();
}

// The run's formatting: document defaults, the paragraph style, the
// character style, then the run's own properties.
QString run_style(const xmlNode* run, const RunProps& paragraph_run, const Context& ctx) {
    const xmlNode* rpr = first_child_w(run, "rPr");
    // Starts from a copy that already holds the document defaults and the paragraph style, so just
    // the character style and the direct formatting are left to apply.
    RunProps props = paragraph_run;
    const QString char_style = attr(first_child_w(rpr, "rStyle"), "val");
    if (!char_style.isEmpty()) {
        props.layer(ctx.styles.run_props(char_style));
    }
    props.layer(RunProps::read(rpr));

    QStringList decls;
    if (props.bold.value_or(false)) {
        decls << QStringLiteral("font-weight: bold");
    }
    if (props.italic.value_or(false)) {
        decls << QStringLiteral("font-style: italic");
    }
    if (props.underline.value_or(false)) {
        decls << QStringLiteral("text-decoration: underline");
    }
    // The theme reference goes first. When the theme names no typeface for it, the result is empty
    // and the explicit family takes over.
    QString family = props.theme_font ? ctx.theme.resolve(*props.theme_font) : QString();
    if (family.isEmpty()) {
        family = props.family.value_or(QString());
    }
    family = safe_font_family(family);
    // Tested after the filter, since a name made up of removed characters leaves nothing to
    // declare.
    if (!family.isEmpty()) {
        decls << QStringLiteral("font-family: '%1'").arg(family);
    }
    decls << QStringLiteral("font-size: ") + points(props.size_pt.value_or(DEFAULT_FONT_SIZE_PT));
    // An empty colour means automatic, so no declaration is written and the reader's default
    // applies.
    if (props.color && !props.color->isEmpty()) {
        decls << QStringLiteral("color: #") + *props.color;
    }
    const QString background = props.background();
    if (!background.isEmpty()) {
        decls << QStringLiteral("background-color: #") + background;
    }
    return decls.join(QStringLiteral("; "));
}

QString paragraph_style_attr(const ParaProps& props) {
    QStringList decls;
    // A property that no layer set produces no declaration. With none set the result is empty, and
    // the writer emits a bare <p>.
    if (props.align) {
        decls << QStringLiteral("text-align: ") + *props.align;
    }
    if (props.before_pt) {
        decls << QStringLiteral("margin-top: ") + points(*props.before_pt);
    }
    if (props.after_pt) {
        decls << QStringLiteral("margin-bottom: ") + points(*props.after_pt);
    }
    if (props.line_percent) {
        decls << QStringLiteral("line-height: %1%").arg(*props.line_percent);
    }
    return decls.join(QStringLiteral("; "));
}

// Word's number formats that an HTML list can show; the rest show as
// decimal numbers.
QString html_number_type(const QString& format) {
    if (format == QLatin1String("lowerLetter")) {
        return QStringLiteral("a");
    }
    if (format == QLatin1String("upperLetter")) {
        return QStringLiteral("A");
    }
    if (format == QLatin1String("lowerRoman")) {
        return QStringLiteral("i");
    }
    if (format == QLatin1String("upperRoman")) {
        return QStringLiteral("I");
    }
    return QString();
}

ListType list_type_from_numbering(const ParaProps& props, const Context& ctx,
                                  QString* number_type) {
    const int level = props.level.value_or(0);
    if (!props.num_id || props.num_id->isEmpty() || level < 0) {
        return ListType::None;
    }
    const std::optional<QString> format = ctx.numbering.level_format(*props.num_id, level);
    if (!format) {
        return ListType::None;
    }
    if (format->compare(QLatin1String("bullet"), Qt::CaseInsensitive) == 0) {
        return ListType::Bulleted;
    }
    *number_type = html_number_type(*format);
    return ListType::Numbered;
}

// "List Bullet 3" is the third level of its kind.
int level_from_style_name(const QString& name) {
    static const QRegularExpression digit(QStringLiteral("\\s([2-9])$"));
    const QRegularExpressionMatch m = digit.match(name);
    // "list number 2" gives level 1 and "list bullet" gives 0. The highest digit, 9, gives 8,
    // which equals MAX_LIST_LEVEL, so no clamping is needed.
    return m.hasMatch() ? m.captured(1).toInt() - 1 : 0;
}

ListType list_type_from_text(const std::vector<RunOut>& runs, int* marker_length) {
    // A bare number ("10 people came") is ordinary text; only "1." or "1)"
    // marks an item.
    static const QRegularExpression bullet(QStringLiteral("^\\s*\u2022\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // Blanks must follow the punctuation, so "1.5 litres" isn't taken for an item.
    static const QRegularExpression number(QStringLiteral("^\\s*\\d+[.)]\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression bullet_word(QStringLiteral("^\\s*bullet "),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression step_word(QStringLiteral("^\\s*step "),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::UseUnicodePropertiesOption);
    QString text;
    for (const RunOut& r : runs) {
        // The patterns are matched against the joined text, because formatting can split a marker
        // over several runs.
        text += r.text;
    }
    *marker_length = 0;
    QRegularExpressionMatch m = bullet.match(text);
    if (m.hasMatch()) {
        *marker_length = m.capturedLength();
        return ListType::Bulleted;
    }
    m = number.match(text);
    if (m.hasMatch()) {
        *marker_length = m.capturedLength();
        return ListType::Numbered;
    }
    // Leading words such as "Bullet " and "Step " mark an item, but marker_length stays 0, so they
    // are kept in its text.
    if (bullet_word.match(text).hasMatch()) {
        return ListType::Bulleted;
    }
    if (step_word.match(text).hasMatch()) {
        return ListType::Numbered;
    }
    return ListType::None;
}

ParagraphOut read_paragraph(const xmlNode* p, const Context& ctx) {
    ParagraphOut out;
    const xmlNode* ppr = first_child_w(p, "pPr");
    QString paragraph_style = attr(first_child_w(ppr, "pStyle"), "val");
    if (paragraph_style.isEmpty()) {
        paragraph_style = ctx.styles.default_paragraph_style();
    }
    ParaProps para = ctx.styles.default_para_props();
    RunProps paragraph_run = ctx.styles.default_run_props();
    if (!paragraph_style.isEmpty()) {
        para.layer(ctx.styles.para_props(paragraph_style));
        paragraph_run.layer(ctx.styles.run_props(paragraph_style));
    }
    if (ctx.table_run) {
        paragraph_run.layer(*ctx.table_run);
    }
    para.layer(ParaProps::read(ppr));

    std::vector<const xmlNode*> runs;
    collect_runs(p, runs, 0);
    out.runs.reserve(runs.size());
    for (const xmlNode* r : runs) {
        const QString style = run_style(r, paragraph_run, ctx);
        const QString mark = note_mark(r, ctx);
        out.runs.push_back({is_math(r) ? math_text(r) : run_text(r), style});
        if (!mark.isEmpty()) {
            out.runs.push_back({mark, style + QStringLiteral("; vertical-align: super")});
        }
    }

    out.style = paragraph_style_attr(para);
    out.list = list_type_from_numbering(para, ctx, &out.number_type);
    if (out.list != ListType::None) {
        out.source = ListSource::Numbering;
        out.num_id = para.num_id.value_or(QString());
        out.level_text = ctx.numbering.level_text(out.num_id, para.level.value_or(0));
        out.level = std::min(para.level.value_or(0), MAX_LIST_LEVEL);
        return out;
    }
    if (!para.num_id) {
        const QString name = ctx.styles.name_of(paragraph_style).toLower();
        if (name.contains(QLatin1String("list")) && name.contains(QLatin1String("bullet"))) {
            out.list = ListType::Bulleted;
        } else if (name.contains(QLatin1String("list")) && name.contains(QLatin1String("number"))) {
            out.list = ListType::Numbered;
        }
        if (out.list != ListType::None) {
            out.source = ListSource::Numbering;
            out.level = level_from_style_name(name);
            return out;
        }
    }
    out.list = list_type_from_text(out.runs, &out.marker_length);
    if (out.list != ListType::None) {
        out.source = ListSource::Typed;
    }
    return out;
}

// The block content of the body, a table cell, a content control, a text
// box or a note: its paragraphs in reading order; a table's text is read row
// by row, cell by cell, as paragraphs of their own. Text boxes anchored in a
// paragraph follow it as paragraphs of their own; a drop cap's letter goes
// back to the front of its word.
void read_blocks(const xmlNode* container, const Context& ctx, HtmlWriter& out, int depth) {
    if (depth > MAX_BLOCK_DEPTH) {
        return;
    }
    std::vector<RunOut> drop_cap;
    for (const xmlNode* c = container->children; c; c = c->next) {
        if (is_w(c, "p")) {
            ParagraphOut para = read_paragraph(c, ctx);
            if (is_drop_cap(c)) {
                for (RunOut& run : para.runs) {
                    drop_cap.push_back(std::move(run));
                }
                continue;
            }
            if (!drop_cap.empty()) {
                para.runs.insert(para.runs.begin(), drop_cap.begin(), drop_cap.end());
                drop_cap.clear();
            }
            out.paragraph(std::move(para));
            for (const xmlNode* box : text_boxes_in(c)) {
                out.boundary();
                read_blocks(box, ctx, out, depth + 1);
                out.boundary();
            }
        } else if (is_w(c, "tbl")) {
            const QString style = attr(first_child_w(first_child_w(c, "tblPr"), "tblStyle"), "val");
            const bool header = table_shows_first_row(c);
            bool first_row = true;
            for (const xmlNode* row : table_rows(c)) {
                Context in_cell = ctx;
                if (!style.isEmpty()) {
                    in_cell.table_run = ctx.styles.table_run_props(style, first_row && header);
                }
                first_row = false;
                for (const xmlNode* cell : row_cells(row)) {
                    out.boundary();
                    read_blocks(cell, in_cell, out, depth + 1);
                    out.boundary();
                }
            }
        } else if (is_w(c, "sdt")) {
            if (const xmlNode* content = first_child_w(c, "sdtContent")) {
                read_blocks(content, ctx, out, depth + 1);
            }
        } else if (is_w(c, "customXml") || is_w(c, "ins") || is_w(c, "moveTo")) {
            read_blocks(c, ctx, out, depth + 1);
        }
    }
    if (!drop_cap.empty()) {
        ParagraphOut alone;
        alone.runs = std::move(drop_cap);
        out.paragraph(std::move(alone));
    }
}

// The notes the text referred to, at the end under a heading of their own,
// each led by its mark as the text shows it.
void read_notes(const Context& ctx, HtmlWriter& out) {
    if (!ctx.notes || ctx.notes->referenced().empty()) {
        return;
    }
    out.boundary();
    ParagraphOut heading;
    heading.style = QStringLiteral("margin-top: 12pt");
    heading.runs.push_back(
        {QStringLiteral("Notes"), QStringLiteral("font-weight: bold; font-size: 14pt")});
    out.paragraph(std::move(heading));
    // A note may refer to another, which then joins the end of the list.
    for (size_t i = 0; i < ctx.notes->referenced().size(); ++i) {
        const DocxNotes::Referenced note = ctx.notes->referenced()[i];
        Context in_note = ctx;
        in_note.note_mark = note.mark;
        read_blocks(note.note, in_note, out, 1);
        out.boundary();
    }
}

XmlDocPtr parse_main_part(const QByteArray& bytes) {
    bool doctype = false;
    XmlDocPtr document = parse_package_xml(bytes, &doctype);
    // Tested before the null check, because a refused part also comes back as null and would be
    // reported as invalid XML.
    if (doctype) {
        throw DocumentImportError(
            QStringLiteral("DOCX part word/document.xml declares a document type; refused"));
    }
    if (!document) {
        throw DocumentImportError(QStringLiteral("DOCX part word/document.xml is not valid XML"));
    }
    return document;
}

// The parts a document is read from; a null part counts as empty.
struct Parts {
    const QByteArray* styles = nullptr;
    const QByteArray* numbering = nullptr;
    const QByteArray* theme = nullptr;
    const QByteArray* footnotes = nullptr;
    const QByteArray* endnotes = nullptr;
};

QString convert_parts(const QByteArray& document_xml, const Parts& parts) {
    const XmlDocPtr document = parse_main_part(document_xml);
    // Missing or damaged styles, numbering and notes count as empty.
    Context ctx;
    if (parts.styles) {
        const XmlDocPtr styles = parse_package_xml(*parts.styles);
        ctx.styles.load(styles.get());
    }
    if (parts.numbering) {
        const XmlDocPtr numbering = parse_package_xml(*parts.numbering);
        ctx.numbering.load(numbering.get());
    }
    if (parts.theme) {
        const XmlDocPtr theme = parse_package_xml(*parts.theme);
        ctx.theme.load(theme.get());
    }
    // The notes' elements are read at the end: their parts stay parsed.
    DocxNotes notes;
    const XmlDocPtr footnotes = parts.footnotes ? parse_package_xml(*parts.footnotes) : nullptr;
    const XmlDocPtr endnotes = parts.endnotes ? parse_package_xml(*parts.endnotes) : nullptr;
    notes.load(NoteKind::Footnote, footnotes.get());
    notes.load(NoteKind::Endnote, endnotes.get());
    ctx.notes = &notes;

    QString html;
    html.reserve(1 << 16);
    html += QLatin1String("<html><head><meta charset=\"utf-8\"></head><body>");
    const xmlNode* root = xmlDocGetRootElement(document.get());
    const xmlNode* body = is_w(root, "document") ? first_child_w(root, "body") : nullptr;
    HtmlWriter writer(html);
    if (body) {
        read_blocks(body, ctx, writer, 0);
    }
    read_notes(ctx, writer);
    writer.finish();
    html += QLatin1String("</body></html>");
    return html;
}

// Where a relationship points: targets are relative to the folder of the
// part whose relationships they are, unless absolute; external targets and
// climbs out of the package count as none.
QByteArray resolve_target(const QString& base_folder, const QString& target) {
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : base_folder + target;
    QStringList kept;
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("..")) {
            if (kept.isEmpty()) {
                return QByteArray();
            }
            kept.removeLast();
        } else if (piece != QLatin1String(".")) {
            kept << piece;
        }
    }
    return kept.join(QLatin1Char('/')).toUtf8();
}

// The part the relationships of `source` name with a type ending in
// `type_suffix`; `usual` when they name none.
QByteArray related_part(const DocxPackage& package, const QByteArray& source,
                        const char* type_suffix, const QByteArray& usual) {
    const int slash = source.lastIndexOf('/');
    const QString folder = QString::fromUtf8(source.left(slash + 1));
    const QByteArray rels_name =
        source.left(slash + 1) + "_rels/" + source.mid(slash + 1) + ".rels";
    QByteArray rels;
    if (package.read_part(rels_name.constData(), &rels) != DocxPackage::PartStatus::Ok) {
        return usual;
    }
    const XmlDocPtr doc = parse_package_xml(rels);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    for (const xmlNode* r = root ? root->children : nullptr; r; r = r->next) {
        if (r->type != XML_ELEMENT_NODE || !attr(r, "Type").endsWith(QLatin1String(type_suffix))) {
            continue;
        }
        const QString target = attr(r, "Target").trimmed();
        if (target.isEmpty() || attr(r, "TargetMode") == QLatin1String("External")) {
            break;
        }
        const QByteArray part = resolve_target(folder, target);
        return part.isEmpty() ? usual : part;
    }
    return usual;
}

QString convert(const DocxPackage& package) {
    // The package's relationships name the main part; Word's usual name
    // stands when they do not.
    const QByteArray main_part =
        related_part(package, QByteArray(), "/officeDocument", "word/document.xml");
    QByteArray document;
    auto status = package.read_part(main_part.constData(), &document);
    if (status == DocxPackage::PartStatus::Missing && main_part != "word/document.xml") {
        status = package.read_part("word/document.xml", &document);
    }
    if (status == DocxPackage::PartStatus::Missing) {
        throw DocumentImportError(QStringLiteral("DOCX has no word/document.xml part"));
    }
    if (status == DocxPackage::PartStatus::Unreadable) {
        throw DocumentImportError(QStringLiteral("DOCX part word/document.xml is damaged"));
    }
    const int slash = main_part.lastIndexOf('/');
    const QByteArray folder = main_part.left(slash + 1);
    auto read = [&](const char* type, const char* usual_name, QByteArray* out) {
        const QByteArray name = related_part(package, main_part, type, folder + usual_name);
        return package.read_part(name.constData(), out) == DocxPackage::PartStatus::Ok;
    };
    QByteArray styles, numbering, theme, footnotes, endnotes;
    Parts parts;
    parts.styles = read("/styles", "styles.xml", &styles) ? &styles : nullptr;
    parts.numbering = read("/numbering", "numbering.xml", &numbering) ? &numbering : nullptr;
    parts.theme = read("/theme", "theme/theme1.xml", &theme) ? &theme : nullptr;
    parts.footnotes = read("/footnotes", "footnotes.xml", &footnotes) ? &footnotes : nullptr;
    parts.endnotes = read("/endnotes", "endnotes.xml", &endnotes) ? &endnotes : nullptr;
    return convert_parts(document, parts);
}

} // namespace

QString docx_parts_to_html(const QByteArray& document_xml, const QByteArray* styles_xml,
                           const QByteArray* numbering_xml, const QByteArray* theme_xml) {
    Parts parts;
    parts.styles = styles_xml;
    parts.numbering = numbering_xml;
    parts.theme = theme_xml;
    return convert_parts(document_xml, parts);
}

QString docx_to_html(const QString& path) {
    // The temporary package lives until convert returns, so the archive stays open while its parts
    // are read.
    return convert(DocxPackage::open_file(path));
}

QString docx_bytes_to_html(const QByteArray& data) {
    return convert(DocxPackage::open_bytes(data));
}

} // namespace qv::document_roundtrip
