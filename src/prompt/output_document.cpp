/*
 * Keeps a second QTextDocument in step with a source document. follow() attaches the source and
 * clones it; after that each contentsChange runs replay(), which swaps only the touched paragraphs
 * in the clone. A change that replay() cannot line up between the two goes to copy_whole(), which
 * puts a new clone in place and emits replaced(), so a pointer taken from document() earlier must
 * be fetched again.
 */
#include "prompt/output_document.h"

#include "app/log.h"
#include "prompt/prompt_patch.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>

#include <algorithm>

namespace qv {

namespace {

// A change this large is copied whole: replaying it would cost as much.
constexpr int REPLAY_CHARS_MAX = 64 * 1024;

// U+FFFC in the text stands for an embedded object such as an image. An invalid first block gives
// false, so replay() tests for that itself.
bool any_list_or_object(const QTextDocument& doc, int first, int last) {
    for (QTextBlock b = doc.findBlockByNumber(first); b.isValid() && b.blockNumber() <= last;
         b = b.next()) {
        if (b.textList() || b.text().contains(QChar::ObjectReplacementCharacter)) {
            return true;
        }
    }
    return false;
}

} // namespace

OutputDocument::OutputDocument(QObject* parent) : QObject(parent) {}

// Defined here, where QTextDocument is a complete type, as unique_ptr needs to delete it.
OutputDocument::~OutputDocument() = default;

void OutputDocument::follow(QTextDocument* source) {
    // Without this, following the same source again would run replay() twice for each change.
    if (source_) {
        disconnect(source_, nullptr, this, nullptr);
    }
    source_ = source;
    if (source_) {
        connect(source_, &QTextDocument::contentsChange, this, &OutputDocument::replay);
    }
    copy_whole();
}

void OutputDocument::set_text_width(qreal width) {
    text_width_ = width;
    if (copy_ && copy_->textWidth() != width) {
        copy_->setTextWidth(width);
    }
}

void OutputDocument::copy_whole() {
    if (!source_) {
        copy_.reset();
        Q_EMIT replaced();
        return;
    }
    std::unique_ptr<QTextDocument> copy(source_->clone());
    copy->setParent(nullptr);
    copy->setUndoRedoEnabled(false);
    copy->setDefaultFont(source_->defaultFont());
    copy->setDocumentMargin(source_->documentMargin());
    copy->setIndentWidth(source_->indentWidth());
    copy->setDefaultTextOption(source_->defaultTextOption());
    copy->setUseDesignMetrics(source_->useDesignMetrics());
    copy->rootFrame()->setFrameFormat(source_->rootFrame()->frameFormat());
    // The width before anything reads the layout: the copy is laid out once,
    // and only as far as it is read.
    if (text_width_ > 0) {
        copy->setTextWidth(text_width_);
    }
    // Destroys the previous clone. The signal has to come after, since its listeners read
    // document().
    copy_ = std::move(copy);
    ++copies_;
    Q_EMIT replaced();
}

void OutputDocument::replay(int position, int removed, int added) {
    if (!source_ || !copy_) {
        return;
    }
    const QTextDocument& source = *source_;
    QTextDocument& copy = *copy_;
    // The margins (the root frame's format) come across as they are; a change
    // of them alone reports the whole document as changed.
    const QTextFrameFormat frame = source.rootFrame()->frameFormat();
    const bool frame_changed = copy.rootFrame()->frameFormat() != frame;
    if (frame_changed) {
        copy.rootFrame()->setFrameFormat(frame);
    }
    const int source_length = source.characterCount();
    const int copy_length = copy.characterCount();
    if (frame_changed && removed == added && copy_length == source_length &&
        source.blockCount() == copy.blockCount() && removed >= source_length - 1) {
        ++replays_;
        return;
    }
    // Qt reports a change of the whole document one character long at the
    // end; the lengths must still agree, or the copy is made again.
    const int copy_removed = copy_length - (source_length - added);
    if (std::max(removed, added) > REPLAY_CHARS_MAX || copy_removed < 0 ||
        copy_removed > removed + 1 || !source.rootFrame()->childFrames().isEmpty() ||
        !copy.rootFrame()->childFrames().isEmpty()) {
        copy_whole();
        return;
    }
    const int first = copy.findBlock(std::min(position, copy_length - 1)).blockNumber();
    const int copy_last =
        copy.findBlock(std::min(position + copy_removed, copy_length - 1)).blockNumber();
    const int source_last =
        source.findBlock(std::min(position + added, source_length - 1)).blockNumber();
    // As many paragraphs must follow the change in both documents. Enter inside block 4 of 10
    // gives 10 - 4 in the copy and 11 - 5 in the source, both 6.
    const bool same_after =
        copy.blockCount() - copy_last == source.blockCount() - source_last &&
        source.findBlock(std::min(position, source_length - 1)).blockNumber() == first;
    if (first < 0 || !same_after || any_list_or_object(source, first, source_last) ||
        any_list_or_object(copy, first, copy_last)) {
        copy_whole();
        return;
    }
    const QTextBlock first_block = copy.findBlockByNumber(first);
    const QTextBlock last_block = copy.findBlockByNumber(copy_last);
    QTextCursor cursor(&copy);
    cursor.setPosition(first_block.position());
    // Stops before the last paragraph's separator, so the paragraph after it is not merged in: a
    // block at 40 of length 12 is selected up to 51.
    cursor.setPosition(last_block.position() + last_block.length() - 1, QTextCursor::KeepAnchor);
    // One edit block makes the removal and the insertion reach the copy's listeners as a single
    // change.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const bool copied = copy_paragraphs(source, first, source_last, cursor);
    cursor.endEditBlock();
    if (!copied || copy.characterCount() != source_length) {
        log(QStringLiteral("[OUTPUT] a change could not be replayed into an output's copy; "
                           "copied whole"));
        // The references and cursor above point into the clone destroyed here, so nothing may use
        // them afterwards.
        copy_whole();
        return;
    }
    ++replays_;
}

} // namespace qv
