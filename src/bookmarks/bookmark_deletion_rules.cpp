/*
 * Decides which bookmarks a deletion takes with it. Two tests compare the deleted range with the
 * text around a bookmark: the paragraph, taken from the document's block, and the sentence, found
 * by scanning the plain text. Covering either one is enough.
 */
#include "bookmarks/bookmark_deletion_rules.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace qv {

namespace {

bool is_boundary(QChar c) {
    return c == QChar(0x2029) || c == QLatin1Char('\n') || c == QLatin1Char('!') ||
           c == QLatin1Char('.') || c == QLatin1Char('?');
}

int skip_blanks(const QString& text, int i) {
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))) {
        ++i;
    }
    return i;
}

} // namespace

std::pair<int, int> sentence_bounds(const QString& text, int p) {
    const int n = text.size();
    p = std::clamp(p, 0, n);
    int start = 0;
    for (int i = p - 1; i >= 0; --i) {
        if (is_boundary(text.at(i))) {
            start = i + 1;
            break;
        }
    }
    int end = n;
    for (int i = p; i < n; ++i) {
        if (is_boundary(text.at(i))) {
            end = i + 1;
            break;
        }
    }
    // In "One. Two. Three" with p = 6, the scan back stops at the period at 3, so start 4 skips to
    // 5; the scan forward stops at 8, so end 9 skips to 10.
    return {skip_blanks(text, start), skip_blanks(text, end)};
}

bool paragraph_deleted(const QTextDocument* doc, int p, int start, int end) {
    if (!doc) {
        return false;
    }
    const QTextBlock block = doc->findBlock(p);
    if (!block.isValid()) {
        return false;
    }
    const int b = block.position();
    const int block_end = b + block.length();
    // The block's length counts its separator, so for a block at 10 of length 6 an end of 15 is
    // enough.
    return start <= b && end >= std::max(block_end - 1, b);
}

bool sentence_deleted(const QString& text, int p, int start, int end) {
    const auto [s, e] = sentence_bounds(text, p);
    return start <= s && end >= e;
}

QList<int> bookmarks_removed_by_deletion(const QTextDocument* doc, const QList<int>& positions,
                                         int start, int end) {
    QList<int> out;
    if (!doc) {
        return out;
    }
    if (start > end) {
        std::swap(start, end);
    }
    const QString text = doc->toPlainText();
    for (int i = 0; i < positions.size(); ++i) {
        const int p = positions.at(i);
        if (p < start || p >= end) {
            continue;
        }
        if (paragraph_deleted(doc, p, start, end) || sentence_deleted(text, p, start, end)) {
            out << i;
        }
    }
    return out;
}

} // namespace qv
