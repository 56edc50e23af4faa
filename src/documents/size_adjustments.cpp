/*
 * Collects the positions of text runs and empty paragraphs whose format carries a size adjustment,
 * then rewrites those formats without it in one edit block. The stored positions stay valid
 * through the second pass because a format change adds or removes no characters. A document with
 * nothing to change gets no edit block and returns 0.
 */
#include "documents/size_adjustments.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>
#include <vector>

namespace qv {

namespace {

bool adjusted(const QTextFormat& format) {
    return format.hasProperty(QTextFormat::FontSizeAdjustment);
}

QTextCharFormat without_adjustment(QTextCharFormat format) {
    format.clearProperty(QTextFormat::FontSizeAdjustment);
    return format;
}

} // namespace

int drop_size_adjustments(QTextDocument& doc) {
    // Found first, changed after: changing a run's format merges fragments
    // under the iterator.
    std::vector<std::pair<int, int>> runs;
    std::vector<int> empty_blocks;
    QHash<int, bool> known;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // An empty paragraph holds just its separator and has no fragments, so its block character
        // format is checked instead.
        if (b.length() == 1 && adjusted(b.charFormat())) {
            empty_blocks.push_back(b.position());
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Runs that share a format index share the answer, so each format is examined once.
            auto found = known.constFind(fragment.charFormatIndex());
            if (found == known.constEnd()) {
                found = known.insert(fragment.charFormatIndex(), adjusted(fragment.charFormat()));
            }
            if (*found) {
                runs.emplace_back(fragment.position(), fragment.length());
            }
        }
    }
    if (runs.empty() && empty_blocks.empty()) {
        return 0;
    }
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    for (const auto& [position, length] : runs) {
        // A cursor reports the format of the character before it, so a run at 10 is read from 11.
        cursor.setPosition(position + 1);
        const QTextCharFormat format = cursor.charFormat();
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(without_adjustment(format));
    }
    for (const int position : empty_blocks) {
        cursor.setPosition(position);
        cursor.setBlockCharFormat(without_adjustment(cursor.blockCharFormat()));
    }
    cursor.endEditBlock();
    return int(runs.size() + empty_blocks.size());
}

} // namespace qv
