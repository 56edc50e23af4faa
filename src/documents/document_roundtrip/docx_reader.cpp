#include "documents/document_roundtrip/docx_reader.h"

#include "documents/document_roundtrip/docx_model.h"
#include "documents/document_roundtrip/docx_package.h"
#include "documents/document_roundtrip/import_error.h"

#include <libxml/tree.h>

#include <QRegularExpression>

#include <vector>

namespace qv::document_roundtrip {

using namespace docx;

namespace {

constexpr double DEFAULT_FONT_SIZE_PT = 11.0;
// Hyperlinks, tracked insertions, smart tags and content controls hold runs;
// they nest only a few levels in real documents.
constexpr int MAX_RUN_CONTAINER_DEPTH = 8;

enum class ListType { None, Bulleted, Numbered };

struct RunOut {
    QString text;
    QString style;
};

struct ParagraphOut {
    ListType list = ListType::None;
    QString style;
    std::vector<RunOut> runs;
};

struct Context {
    DocxStyles styles;
    DocxNumbering numbering;
};

QString node_text(const xmlNode* node) {
    QString out;
    for (const xmlNode* c = node->children; c; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
            out += QString::fromUtf8(reinterpret_cast<const char*>(c->content));
        }
    }
    return out;
}

void collect_runs(const xmlNode* container, std::vector<const xmlNode*>& runs, int depth) {
    for (const xmlNode* c = container->children; c; c = c->next) {
        if (is_w(c, "r")) {
            runs.push_back(c);
        } else if (depth < MAX_RUN_CONTAINER_DEPTH &&
                   (is_w(c, "hyperlink") || is_w(c, "ins") || is_w(c, "smartTag") ||
                    is_w(c, "fldSimple") || is_w(c, "customXml"))) {
            collect_runs(c, runs, depth + 1);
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
            out += QLatin1Char('\n');
        } else if (is_w(c, "noBreakHyphen")) {
            out += QChar(0x2011);
        } else if (is_w(c, "softHyphen")) {
            out += QChar(0x00AD);
        }
    }
    return out;
}

QString points(double pt) {
    return QString::number(pt, 'g', 6) + QStringLiteral("pt");
}

// Font names end up inside a style attribute: keep only what can't break
// out of the declaration.
QString safe_font_family(const QString& name) {
    QString out;
    for (const QChar c : name) {
        if (c.unicode() >= 0x20 && !QStringLiteral(";{}\"'\\<>:()").contains(c)) {
            out += c;
        }
    }
    return out.trimmed();
}

QString run_style(const xmlNode* run, const QString& paragraph_style, const Context& ctx) {
    const xmlNode* rpr = first_child_w(run, "rPr");
    QStringList decls;
    if (toggle_on(first_child_w(rpr, "b"))) {
        decls << QStringLiteral("font-weight: bold");
    }
    if (toggle_on(first_child_w(rpr, "i"))) {
        decls << QStringLiteral("font-style: italic");
    }
    if (const xmlNode* u = first_child_w(rpr, "u")) {
        const QString kind = attr(u, "val");
        if (kind.isNull() ||
            (kind.toLower() != QLatin1String("none") && kind != QLatin1String("0"))) {
            decls << QStringLiteral("text-decoration: underline");
        }
    }
    if (const xmlNode* fonts = first_child_w(rpr, "rFonts")) {
        QString family = attr(fonts, "ascii");
        if (family.isEmpty()) {
            family = attr(fonts, "hAnsi");
        }
        family = safe_font_family(family);
        if (!family.isEmpty()) {
            decls << QStringLiteral("font-family: '%1'").arg(family);
        }
    }
    std::optional<double> size = half_points(first_child_w(rpr, "sz"));
    if (!size) {
        const QString char_style = attr(first_child_w(rpr, "rStyle"), "val");
        if (!char_style.isEmpty()) {
            size = ctx.styles.size_of(char_style);
        }
    }
    if (!size && !paragraph_style.isEmpty()) {
        size = ctx.styles.size_of(paragraph_style);
    }
    if (!size) {
        size = ctx.styles.default_size();
    }
    decls << QStringLiteral("font-size: ") + points(size.value_or(DEFAULT_FONT_SIZE_PT));
    if (const xmlNode* color = first_child_w(rpr, "color")) {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
        const QString value = attr(color, "val").trimmed();
        if (hex.match(value).hasMatch()) {
            decls << QStringLiteral("color: #") + value.toUpper();
        }
    }
    return decls.join(QStringLiteral("; "));
}

QString paragraph_style_attr(const xmlNode* ppr) {
    QStringList decls;
    const QString jc = attr(first_child_w(ppr, "jc"), "val").toLower();
    if (jc == QLatin1String("center")) {
        decls << QStringLiteral("text-align: center");
    } else if (jc == QLatin1String("right") || jc == QLatin1String("end")) {
        decls << QStringLiteral("text-align: right");
    } else if (jc == QLatin1String("both") || jc == QLatin1String("distribute")) {
        decls << QStringLiteral("text-align: justify");
    } else if (jc == QLatin1String("left") || jc == QLatin1String("start")) {
        decls << QStringLiteral("text-align: left");
    }
    if (const xmlNode* spacing = first_child_w(ppr, "spacing")) {
        bool ok = false;
        const double before = attr(spacing, "before").toDouble(&ok);
        if (ok && before >= 0 && before < 31680) {
            decls << QStringLiteral("margin-top: ") + points(before / 20.0);
        }
        const double after = attr(spacing, "after").toDouble(&ok);
        if (ok && after >= 0 && after < 31680) {
            decls << QStringLiteral("margin-bottom: ") + points(after / 20.0);
        }
        const QString rule = attr(spacing, "lineRule").toLower();
        const double line = attr(spacing, "line").toDouble(&ok);
        if (ok && line > 0 && line < 31680 && (rule.isEmpty() || rule == QLatin1String("auto"))) {
            decls << QStringLiteral("line-height: %1%").arg(qRound(line / 240.0 * 100.0));
        }
    }
    return decls.join(QStringLiteral("; "));
}

ListType list_type_from_numbering(const xmlNode* ppr, const Context& ctx, bool* has_numbering) {
    const xmlNode* numpr = first_child_w(ppr, "numPr");
    *has_numbering = numpr != nullptr;
    if (!numpr) {
        return ListType::None;
    }
    const QString num_id = attr(first_child_w(numpr, "numId"), "val").trimmed();
    bool ok = true;
    const QString level_text = attr(first_child_w(numpr, "ilvl"), "val");
    const int level = level_text.isNull() ? 0 : level_text.trimmed().toInt(&ok);
    if (num_id.isEmpty() || !ok) {
        return ListType::None;
    }
    const std::optional<QString> format = ctx.numbering.level_format(num_id, level);
    if (!format) {
        return ListType::None;
    }
    return format->compare(QLatin1String("bullet"), Qt::CaseInsensitive) == 0 ? ListType::Bulleted
                                                                              : ListType::Numbered;
}

// Drops count characters from the front of the runs: whole runs while the
// count lasts, then the start of the next one.
void remove_marker(std::vector<RunOut>& runs, int count) {
    size_t i = 0;
    while (count > 0 && i < runs.size()) {
        const int len = runs[i].text.size();
        if (len <= count) {
            count -= len;
            runs[i].text.clear();
        } else {
            runs[i].text.remove(0, count);
            count = 0;
        }
        ++i;
    }
}

ListType list_type_from_text(std::vector<RunOut>& runs) {
    // A bare number ("10 people came") is ordinary text; only "1." or "1)"
    // marks an item.
    static const QRegularExpression bullet(QStringLiteral("^\\s*\u2022\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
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
        text += r.text;
    }
    QRegularExpressionMatch m = bullet.match(text);
    if (m.hasMatch()) {
        remove_marker(runs, m.capturedLength());
        return ListType::Bulleted;
    }
    m = number.match(text);
    if (m.hasMatch()) {
        remove_marker(runs, m.capturedLength());
        return ListType::Numbered;
    }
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

    std::vector<const xmlNode*> runs;
    collect_runs(p, runs, 0);
    out.runs.reserve(runs.size());
    for (const xmlNode* r : runs) {
        out.runs.push_back({run_text(r), run_style(r, paragraph_style, ctx)});
    }

    bool has_numbering = false;
    out.list = list_type_from_numbering(ppr, ctx, &has_numbering);
    if (out.list == ListType::None && !has_numbering) {
        const QString name = ctx.styles.name_of(paragraph_style).toLower();
        if (name.contains(QLatin1String("list")) && name.contains(QLatin1String("bullet"))) {
            out.list = ListType::Bulleted;
        } else if (name.contains(QLatin1String("list")) && name.contains(QLatin1String("number"))) {
            out.list = ListType::Numbered;
        }
    }
    if (out.list == ListType::None) {
        out.list = list_type_from_text(out.runs);
    }
    if (out.list == ListType::None) {
        out.style = paragraph_style_attr(ppr);
    }
    return out;
}

void append_escaped(QString& out, const QString& text, bool attribute) {
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        default:
            out += c;
        }
    }
}

void append_content(QString& html, const ParagraphOut& para) {
    bool any = false;
    for (const RunOut& run : para.runs) {
        if (run.text.isEmpty()) {
            continue;
        }
        any = true;
        html += QLatin1String("<span style=\"");
        append_escaped(html, run.style, true);
        html += QLatin1String("\">");
        const QStringList pieces = run.text.split(QLatin1Char('\n'));
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                html += QLatin1String("<br>");
            }
            append_escaped(html, pieces[i], false);
        }
        html += QLatin1String("</span>");
    }
    if (!any) {
        html += QLatin1String("<br>");
    }
}

XmlDocPtr parse_main_part(const QByteArray& bytes) {
    bool doctype = false;
    XmlDocPtr document = parse_package_xml(bytes, &doctype);
    if (doctype) {
        throw DocumentImportError(
            QStringLiteral("DOCX part word/document.xml declares a document type; refused"));
    }
    if (!document) {
        throw DocumentImportError(QStringLiteral("DOCX part word/document.xml is not valid XML"));
    }
    return document;
}

QString convert_parts(const QByteArray& document_xml, const QByteArray* styles_xml,
                      const QByteArray* numbering_xml) {
    const XmlDocPtr document = parse_main_part(document_xml);
    // Missing or damaged styles and numbering count as empty.
    Context ctx;
    if (styles_xml) {
        const XmlDocPtr styles = parse_package_xml(*styles_xml);
        ctx.styles.load(styles.get());
    }
    if (numbering_xml) {
        const XmlDocPtr numbering = parse_package_xml(*numbering_xml);
        ctx.numbering.load(numbering.get());
    }

    QString html;
    html.reserve(1 << 16);
    html += QLatin1String("<html><head><meta charset=\"utf-8\"></head><body>");
    const xmlNode* root = xmlDocGetRootElement(document.get());
    const xmlNode* body = is_w(root, "document") ? first_child_w(root, "body") : nullptr;
    ListType open_list = ListType::None;
    auto close_list = [&]() {
        if (open_list == ListType::Bulleted) {
            html += QLatin1String("</ul>");
        } else if (open_list == ListType::Numbered) {
            html += QLatin1String("</ol>");
        }
        open_list = ListType::None;
    };
    for (const xmlNode* c = body ? body->children : nullptr; c; c = c->next) {
        // Only top-level paragraphs: tables, section properties and the like
        // are not read.
        if (!is_w(c, "p")) {
            continue;
        }
        const ParagraphOut para = read_paragraph(c, ctx);
        if (para.list != open_list) {
            close_list();
            if (para.list == ListType::Bulleted) {
                html += QLatin1String("<ul>");
            } else if (para.list == ListType::Numbered) {
                html += QLatin1String("<ol>");
            }
            open_list = para.list;
        }
        if (para.list == ListType::None) {
            html += para.style.isEmpty() ? QLatin1String("<p>") : QLatin1String("<p style=\"");
            if (!para.style.isEmpty()) {
                append_escaped(html, para.style, true);
                html += QLatin1String("\">");
            }
            append_content(html, para);
            html += QLatin1String("</p>");
        } else {
            html += QLatin1String("<li>");
            append_content(html, para);
            html += QLatin1String("</li>");
        }
    }
    close_list();
    html += QLatin1String("</body></html>");
    return html;
}

QString convert(const DocxPackage& package) {
    QByteArray document;
    const auto status = package.read_part("word/document.xml", &document);
    if (status == DocxPackage::PartStatus::Missing) {
        throw DocumentImportError(QStringLiteral("DOCX has no word/document.xml part"));
    }
    if (status == DocxPackage::PartStatus::Unreadable) {
        throw DocumentImportError(QStringLiteral("DOCX part word/document.xml is damaged"));
    }
    QByteArray styles;
    QByteArray numbering;
    const bool have_styles =
        package.read_part("word/styles.xml", &styles) == DocxPackage::PartStatus::Ok;
    const bool have_numbering =
        package.read_part("word/numbering.xml", &numbering) == DocxPackage::PartStatus::Ok;
    return convert_parts(document, have_styles ? &styles : nullptr,
                         have_numbering ? &numbering : nullptr);
}

} // namespace

QString docx_parts_to_html(const QByteArray& document_xml, const QByteArray* styles_xml,
                           const QByteArray* numbering_xml) {
    return convert_parts(document_xml, styles_xml, numbering_xml);
}

QString docx_to_html(const QString& path) {
    return convert(DocxPackage::open_file(path));
}

QString docx_bytes_to_html(const QByteArray& data) {
    return convert(DocxPackage::open_bytes(data));
}

} // namespace qv::document_roundtrip
