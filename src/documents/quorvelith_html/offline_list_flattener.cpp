/*
 * Writes list numbering into the text of a QTextDocument and takes the blocks out of their lists.
 * flatten works in two passes: the first records each list block's number and its finished prefix,
 * the second edits the blocks in that order under one cursor. prefix_for builds the prefix from
 * the list style, with alpha_label and roman_label for letters and numerals.
 */
#include "documents/quorvelith_html/offline_list_flattener.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <vector>

namespace qv {

QString OfflineListFlattener::alpha_label(int number) {
    // Bijective base 26: a..z, aa, ab, ...
    QString out;
    int n = number;
    while (n > 0) {
        // The step down makes z the 26th letter instead of a zero digit. For 28: 27 gives b and
        // leaves 1, then 0 gives a, so the label is ab. Zero or less gives an empty label.
        --n;
        out.prepend(QChar(QLatin1Char('a').unicode() + n % 26));
        n /= 26;
    }
    return out;
}

QString OfflineListFlattener::roman_label(int number) {
    static const struct {
        int value;
        const char* numeral;
    } table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                 {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                 {5, "V"},    {4, "IV"},   {1, "I"}};
    QString out;
    int n = number;
    // The table falls in value and holds the subtractive pairs, so taking the largest fit each
    // time is enough: 14 gives X, then IV.
    for (const auto& entry : table) {
        while (n >= entry.value) {
            out += QLatin1String(entry.numeral);
            n -= entry.value;
        }
    }
    return out;
}

QString OfflineListFlattener::prefix_for(QTextListFormat::Style style, int number) {
    const QString sep = QStringLiteral(". ");
    switch (style) {
    case QTextListFormat::ListDecimal:
        return QString::number(number) + sep;
    case QTextListFormat::ListLowerAlpha:
        return alpha_label(number) + sep;
    case QTextListFormat::ListUpperAlpha:
        return alpha_label(number).toUpper() + sep;
    case QTextListFormat::ListLowerRoman:
        return roman_label(number).toLower() + sep;
    case QTextListFormat::ListUpperRoman:
        return roman_label(number) + sep;
    default:
        return QStringLiteral("\u2022 ");
    }
}

void OfflineListFlattener::flatten(QTextEdit* editor) {
    if (editor) {
        flatten(editor->document());
    }
}

void OfflineListFlattener::flatten(QTextDocument* document) {
    if (!document) {
        return;
    }
    static const QRegularExpression numbered(QStringLiteral("^(?:\\d+|[A-Za-z])\\."));

    // Numbers are taken before any block leaves its list, since leaving
    // renumbers the items after it.
    struct Item {
        int block_number;
        QString prefix;
    };
    std::vector<Item> items;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        if (QTextList* list = b.textList()) {
            // itemNumber counts from 0, the labels from 1.
            items.push_back(
                {b.blockNumber(), prefix_for(list->format().style(), list->itemNumber(b) + 1)});
        }
    }
    if (items.empty()) {
        return;
    }

    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const Item& item : items) {
        // Found by number, since each inserted prefix shifts the positions after it but adds no
        // block.
        QTextBlock block = document->findBlockByNumber(item.block_number);
        if (!block.isValid()) {
            continue;
        }
        const QString text = block.text();
        int first = 0;
        while (first < text.size() && text.at(first).isSpace()) {
            ++first;
        }
        const QString rest = text.mid(first);
        // A typed number or letter with a full stop, or the same prefix, is taken as the item's
        // label, so "2. Enter" doesn't become "2. 2. Enter".
        const bool already =
            numbered.match(rest).hasMatch() || rest.startsWith(item.prefix.trimmed());
        if (QTextList* list = block.textList()) {
            list->remove(block);
        }
        // The format is set after the removal because QTextList::remove adds the list's indent to
        // the block. setBlockFormat replaces the whole format, so the item's alignment and spacing
        // go too.
        cursor.setPosition(block.position());
        QTextBlockFormat fresh;
        fresh.setIndent(0);
        fresh.setLeftMargin(0);
        fresh.setTextIndent(0);
        cursor.setBlockFormat(fresh);
        if (!already) {
            cursor.insertText(item.prefix);
        }
    }
    cursor.endEditBlock();
}

} // namespace qv
