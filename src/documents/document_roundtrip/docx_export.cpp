/*
 * Turns a QTextDocument into the paragraphs and runs that build_docx_package takes, and writes the
 * resulting bytes to a file. The defaults are taken from the document's font first, because runs
 * without a family or size of their own fall back to them and the package is built with the same
 * values. Each text block becomes one paragraph, and its fragments become runs, split at line
 * breaks. The output path is touched only after the package has been built, and ok is set only
 * after the write succeeded.
 */
#include "documents/document_roundtrip/docx_export.h"

#include "app/atomic_file.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

namespace qv::document_roundtrip {

namespace {

// These two apply only when the document's default font has no family name or no point size; a
// font sized in pixels reports -1 points.
const QString DEFAULT_FAMILY = QStringLiteral("Arial");
constexpr double DEFAULT_SIZE_PT = 12.0;

// May return an empty string, which tells run_format to use the default family.
QString family_of(const QTextCharFormat& format) {
    QString family = format.fontFamily();
    if (family.isEmpty()) {
        // Rich text from HTML may carry a family list instead.
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty()) {
            family = families.first();
        }
    }
    return family.trimmed();
}

DocxRun run_format(const QTextCharFormat& format, const DocxDefaults& defaults) {
    DocxRun run;
    // Weights below Bold, such as DemiBold, export as regular text.
    run.bold = format.fontWeight() >= QFont::Bold;
    run.italic = format.fontItalic();
    run.underline = format.fontUnderline();
    run.family = family_of(format);
    if (run.family.isEmpty()) {
        run.family = defaults.family;
    }
    // An unset point size reads as 0, which leads to the pixel size and then to the default.
    double size = format.fontPointSize();
    if (size <= 0 && format.intProperty(QTextFormat::FontPixelSize) > 0) {
        // Pasted web text may carry pixel sizes; a CSS pixel is 3/4 point.
        size = format.intProperty(QTextFormat::FontPixelSize) * 0.75;
    }
    run.size_pt = size > 0 ? size : defaults.size_pt;
    const QBrush foreground = format.foreground();
    run.color = foreground.style() != Qt::NoBrush ? foreground.color() : QColor(Qt::black);
    return run;
}

void append_fragment(DocxParagraph& paragraph, const QTextFragment& fragment,
                     const DocxDefaults& defaults) {
    QString text = fragment.text();
    // Qt stands this character in for images and other inline objects. A fragment holding nothing
    // else leaves no run.
    text.remove(QChar(QChar::ObjectReplacementCharacter));
    if (text.isEmpty()) {
        return;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Qt keeps a line break inside a block as U+2028. After this step a newline is the only
    // separator the split has to know.
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    const QStringList pieces = text.split(QLatin1Char('\n'));
    const DocxRun format = run_format(fragment.charFormat(), defaults);
    for (int i = 0; i < pieces.size(); ++i) {
        const bool last = i == pieces.size() - 1;
        // A trailing newline leaves an empty last piece, and its break is already on the run
        // before. "a\nb" gives a with a break, then b; "a\n" gives only a with a break.
        if (last && pieces[i].isEmpty()) {
            break;
        }
        DocxRun run = format;
        run.text = pieces[i];
        run.break_after = !last;
        paragraph.runs.push_back(std::move(run));
    }
}

// How the list shows its items, in the words of Word's numbering.
DocxListItem list_item_of(const QTextList& list, int index) {
    const QTextListFormat format = list.format();
    DocxListItem item;
    item.list = index;
    // Qt counts list indents from 1, Word's levels start at 0.
    item.level = format.indent() - 1;
    item.prefix = format.numberPrefix();
    // Qt shows a full stop after the number unless the list says otherwise.
    item.suffix = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                    : QStringLiteral(".");
    switch (format.style()) {
    case QTextListFormat::ListLowerAlpha:
        item.format = QStringLiteral("lowerLetter");
        break;
    case QTextListFormat::ListUpperAlpha:
        item.format = QStringLiteral("upperLetter");
        break;
    case QTextListFormat::ListLowerRoman:
        item.format = QStringLiteral("lowerRoman");
        break;
    case QTextListFormat::ListUpperRoman:
        item.format = QStringLiteral("upperRoman");
        break;
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    case QTextListFormat::ListSquare:
        item.format = QStringLiteral("bullet");
        // The bullet sign travels in the prefix, replacing any number prefix, and the suffix is
        // cleared so that the default full stop does not follow it.
        item.prefix = format.style() == QTextListFormat::ListDisc     ? QStringLiteral("\u2022")
                      : format.style() == QTextListFormat::ListCircle ? QStringLiteral("\u25e6")
                                                                      : QStringLiteral("\u25aa");
        item.suffix.clear();
        break;
    default:
        item.format = QStringLiteral("decimal");
        break;
    }
    return item;
}

} // namespace

DocxDefaults docx_defaults_of(const QTextDocument& document) {
    const QFont font = document.defaultFont();
    DocxDefaults defaults;
    defaults.family = font.family().trimmed().isEmpty() ? DEFAULT_FAMILY : font.family();
    defaults.size_pt = font.pointSizeF() > 0 ? font.pointSizeF() : DEFAULT_SIZE_PT;
    return defaults;
}

std::vector<DocxParagraph> docx_paragraphs_of(const QTextDocument& document,
                                              const DocxDefaults& defaults) {
    std::vector<DocxParagraph> paragraphs;
    // Numbers the lists by first appearance, so blocks of one list share an index even when other
    // blocks lie between them.
    QHash<const QTextList*, int> lists;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        DocxParagraph paragraph;
        if (const QTextList* list = block.textList()) {
            const auto known = lists.constFind(list);
            // The first list gets 0 and the second 1; a later item of the first finds 0 again, and
            // the insert below just stores the same value.
            const int index = known != lists.constEnd() ? *known : int(lists.size());
            lists.insert(list, index);
            paragraph.list = list_item_of(*list, index);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid()) {
                append_fragment(paragraph, fragment, defaults);
            }
        }
        // A block without text is kept as a paragraph without runs, so blank lines survive the
        // export.
        paragraphs.push_back(std::move(paragraph));
    }
    // Callers can rely on at least one paragraph.
    if (paragraphs.empty()) {
        paragraphs.emplace_back();
    }
    return paragraphs;
}

DocxExportResult export_qt_document_to_docx(const QTextDocument& document,
                                            const QString& output_path) {
    DocxExportResult result;
    const DocxDefaults defaults = docx_defaults_of(document);
    const QByteArray bytes =
        build_docx_package(docx_paragraphs_of(document, defaults), defaults, &result.error);
    // Empty bytes are the sign of failure. The builder's own reason is kept, and the general text
    // is used only when it gave none.
    if (bytes.isEmpty()) {
        if (result.error.isEmpty()) {
            result.error = QStringLiteral("The DOCX package could not be built");
        }
        return result;
    }
    // An empty string means the write succeeded; otherwise it holds the reason, which is reported
    // together with the path.
    const QString error = write_file_atomically(output_path, bytes);
    if (!error.isEmpty()) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(output_path, error);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace qv::document_roundtrip
