#pragma once

#include <QColor>
#include <QString>

#include <climits>

class QTextCursor;
class QTextDocument;

namespace qv {

// The part of the editor's document that changed since the prompt was last
// built: the first changed character, and how many characters at the end are
// the same as then. Fed from QTextDocument::contentsChange.
class ChangedSpan {
public:
    void reset() {
        start_ = INT_MAX;
        tail_ = INT_MAX;
    }
    // One reported change; `new_length` is the document's character count
    // after it.
    void add(int position, int removed, int added, int new_length);

    bool empty() const { return start_ == INT_MAX; }
    int start() const { return start_; }
    // Unchanged characters at the end of the document.
    int tail() const { return tail_; }

private:
    int start_ = INT_MAX;
    int tail_ = INT_MAX;
};

// What the prompt's transform of the editor depends on besides the text.
struct PromptBasis {
    double scale = 1.0;
    bool inverted = false;
    QColor page;
    // Where a patch changed the prompt, in prompt positions: the characters
    // [first_difference, old_end) of the old text became [first_difference,
    // new_end) of the new one; everything before and after is unchanged.
    struct PatchResult {
        int first_difference = 0;
        int old_end = 0;
        int new_end = 0;
    };

    // The text between two positions as QTextDocument::toPlainText writes it
    // (paragraph and line separators as '\n', no-break spaces as spaces).
    QString plain_text_between(const QTextDocument& doc, int from, int to);

    // The editor's document-wide formats (default font, root frame).
    QString editor_formats;

    bool operator==(const PromptBasis& o) const {
        return scale == o.scale && inverted == o.inverted && page == o.page &&
               editor_formats == o.editor_formats;
    }
    bool operator!=(const PromptBasis& o) const { return !(*this == o); }
};

// Where a patch changed the prompt, in prompt positions: the characters
// [first_difference, old_end) of the old text became [first_difference,
// new_end) of the new one; everything before and after is unchanged.
struct PatchResult {
    // Start of the first paragraph the patch replaced (formats may differ
    // from there on even where the text is the same).
    int first_block_position = 0;
    int first_difference = 0;
    int old_end = 0;
    int new_end = 0;
};

// The text between two positions as QTextDocument::toPlainText writes it
// (paragraph and line separators as '\n', no-break spaces as spaces).
QString plain_text_between(const QTextDocument& doc, int from, int to);

// The editor's document-wide formats, as compared between two rebuilds.
QString document_formats_signature(const QTextDocument& editor);

// True when the prompt document shows the editor document block for block,
// which the patch relies on: same number of blocks, no tables or frames.
bool blocks_correspond(const QTextDocument& editor, const QTextDocument& prompt);

// Writes the blocks [first_block, last_block] of `source` at `cursor`, which
// stands in an empty paragraph, with their block and character formats.
// False when a block holds something other than text (an image or another
// object); the blocks before it are then written already.
bool copy_paragraphs(const QTextDocument& source, int first_block, int last_block,
                     QTextCursor& cursor);

// Replaces the prompt blocks that show the editor's changed blocks with a
// fresh transform of those blocks, by the same rules as the whole rebuild.
// The prompt must have been built from the editor as it was before the
// changes in `span`. Returns false, leaving the prompt untouched, when the
// change is not confined to plain paragraphs (lists, tables, images), spans
// too much of the script to gain anything, or cannot be matched block for
// block; the caller then rebuilds the whole prompt.
bool patch_prompt(const QTextDocument& editor, QTextDocument& prompt, const ChangedSpan& span,
                  const PromptBasis& basis, PatchResult* result = nullptr);

} // namespace qv
