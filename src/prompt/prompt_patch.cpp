#include "prompt/prompt_patch.h"

#include "prompt/prompt_document.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

#include <algorithm>

namespace qv {

namespace {

// A changed part larger than this is rebuilt whole: the double-buffered
// rebuild then shows no half-way state, and a patch would save little.
constexpr int PATCH_CHARS_MAX = 64 * 1024;

struct BlockRange {
    int first = 0;
    int last = -1;
};

// Appends the blocks [first, last] of `source` to the empty document behind
// `cursor`, with their block and character formats. False when a block holds
// something other than text (an image or another object).
bool copy_blocks(const QTextDocument& source, const BlockRange& range, QTextCursor& cursor) {
    bool first = true;
    for (QTextBlock b = source.findBlockByNumber(range.first);
         b.isValid() && b.blockNumber() <= range.last; b = b.next()) {
        if (first) {
            cursor.setBlockFormat(b.blockFormat());
            cursor.setBlockCharFormat(b.charFormat());
            first = false;
        } else {
            cursor.insertBlock(b.blockFormat(), b.charFormat());
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            if (text.contains(QChar::ObjectReplacementCharacter)) {
                return false;
            }
            cursor.insertText(text, fragment.charFormat());
        }
    }
    return true;
}

bool any_in_list(const QTextDocument& doc, const BlockRange& range) {
    for (QTextBlock b = doc.findBlockByNumber(range.first);
         b.isValid() && b.blockNumber() <= range.last; b = b.next()) {
        if (b.textList()) {
            return true;
        }
    }
    return false;
}

int chars_in(const QTextDocument& doc, const BlockRange& range) {
    const QTextBlock first = doc.findBlockByNumber(range.first);
    const QTextBlock last = doc.findBlockByNumber(range.last);
    return last.position() + last.length() - first.position();
}

} // namespace

bool copy_paragraphs(const QTextDocument& source, int first_block, int last_block,
                     QTextCursor& cursor) {
    return copy_blocks(source, BlockRange{first_block, last_block}, cursor);
}

void ChangedSpan::add(int position, int removed, int added, int new_length) {
    Q_UNUSED(removed);
    position = std::clamp(position, 0, std::max(0, new_length));
    const int after = std::max(0, new_length - std::min(new_length, position + std::max(0, added)));
    start_ = std::min(start_, position);
    tail_ = std::min(tail_, after);
}

QString plain_text_between(const QTextDocument& doc, int from, int to) {
    const int last = std::max(0, doc.characterCount() - 1);
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    c.setPosition(std::clamp(from, 0, last));
    c.setPosition(std::clamp(to, 0, last), QTextCursor::KeepAnchor);
    QString text = c.selectedText();
    for (QChar& ch : text) {
        if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) {
            ch = QLatin1Char('\n');
        } else if (ch == QChar::Nbsp) {
            ch = QLatin1Char(' ');
        }
    }
    return text;
}

QString document_formats_signature(const QTextDocument& editor) {
    QString signature = editor.defaultFont().toString();
    signature += QLatin1Char('|') + QString::number(editor.indentWidth());
    signature += QLatin1Char('|') + editor.defaultStyleSheet();
    const QTextFrameFormat root = editor.rootFrame()->frameFormat();
    const QMap<int, QVariant> properties = root.properties();
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        signature += QStringLiteral("|%1=%2").arg(it.key()).arg(it.value().toString());
    }
    return signature;
}

bool blocks_correspond(const QTextDocument& editor, const QTextDocument& prompt) {
    return editor.blockCount() == prompt.blockCount() &&
           editor.rootFrame()->childFrames().isEmpty() &&
           prompt.rootFrame()->childFrames().isEmpty();
}

bool patch_prompt(const QTextDocument& editor, QTextDocument& prompt, const ChangedSpan& span,
                  const PromptBasis& basis, PatchResult* result) {
    if (span.empty() || !editor.rootFrame()->childFrames().isEmpty() ||
        !prompt.rootFrame()->childFrames().isEmpty()) {
        return false;
    }
    const int length = editor.characterCount();
    const int start = std::min(span.start(), length - 1);
    // The first character that is still as it was, counted from the end.
    const int boundary = std::clamp(length - span.tail(), start, length - 1);

    // Blocks wholly before the change and blocks that begin after it (their
    // separator unchanged too) are the same in both documents; the blocks
    // between them are the ones to redo.
    BlockRange edited{editor.findBlock(start).blockNumber(),
                      editor.findBlock(boundary).blockNumber()};
    const int unchanged_after = editor.blockCount() - 1 - edited.last;
    BlockRange shown{edited.first, prompt.blockCount() - 1 - unchanged_after};
    if (edited.first < 0 || edited.last < edited.first || shown.last < shown.first) {
        return false;
    }
    const int edited_chars = chars_in(editor, edited);
    if (edited_chars > PATCH_CHARS_MAX || (edited_chars > 4096 && edited_chars * 2 > length)) {
        return false;
    }
    if (any_in_list(editor, edited) || any_in_list(prompt, shown)) {
        return false;
    }

    // The edited blocks as a document of their own, with the editor's
    // document-wide formats...
    QTextDocument part;
    part.setDefaultFont(editor.defaultFont());
    part.setIndentWidth(editor.indentWidth());
    part.rootFrame()->setFrameFormat(editor.rootFrame()->frameFormat());
    QTextCursor part_cursor(&part);
    if (!copy_blocks(editor, edited, part_cursor)) {
        return false;
    }
    // ...transformed as the whole rebuild transforms a script of plain
    // paragraphs.
    const std::unique_ptr<QTextDocument> transformed_doc =
        build_prompt_document(part, basis.scale, basis.inverted);
    if (!transformed_doc || transformed_doc->blockCount() != edited.last - edited.first + 1) {
        return false;
    }
    const QTextDocument& transformed = *transformed_doc;

    // The prompt's own document keeps no undo history.
    if (prompt.isUndoRedoEnabled()) {
        prompt.setUndoRedoEnabled(false);
    }
    const QTextBlock first_shown = prompt.findBlockByNumber(shown.first);
    const QTextBlock last_shown = prompt.findBlockByNumber(shown.last);
    const int range_start = first_shown.position();
    QTextCursor cursor(&prompt);
    cursor.setPosition(range_start);
    cursor.setPosition(last_shown.position() + last_shown.length() - 1, QTextCursor::KeepAnchor);
    const QString old_text = cursor.selectedText();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const bool copied =
        copy_blocks(transformed, BlockRange{0, transformed.blockCount() - 1}, cursor);
    cursor.endEditBlock();
    if (result) {
        const int new_length = cursor.position() - range_start;
        cursor.setPosition(range_start, QTextCursor::KeepAnchor);
        const QString new_text = cursor.selectedText();
        // The differing middle: common beginning and end left out.
        int prefix = 0;
        const int shorter = std::min(old_text.size(), new_text.size());
        while (prefix < shorter && old_text.at(prefix) == new_text.at(prefix)) {
            ++prefix;
        }
        int suffix = 0;
        while (suffix < shorter - prefix && old_text.at(old_text.size() - 1 - suffix) ==
                                                new_text.at(new_text.size() - 1 - suffix)) {
            ++suffix;
        }
        result->first_block_position = range_start;
        result->first_difference = range_start + prefix;
        result->old_end = range_start + old_text.size() - suffix;
        result->new_end = range_start + new_length - suffix;
    }
    return copied;
}

} // namespace qv
