/*
 * Keeps the editor's bookmarks as a list sorted by text position, each with a badge widget, and
 * current_index as the selected row or -1. Changes to the list renumber and restyle the badges,
 * reload the dialog, go to the undo recorder if one is set, and end with bookmarks_changed. Edits
 * of the document arrive through on_contents_change, which shifts positions and deletes bookmarks
 * whose text is gone. Scrolling, painting and resizing only move badges. Numbers, badge stacking
 * and insertion all rely on the sorted order.
 */
#include "bookmarks/bookmark_manager.h"

#include "app/log.h"
#include "bookmarks/bookmark_deletion_rules.h"
#include "bookmarks/bookmark_dialog.h"
#include "markers/mark_removal.h"
#include "state/prompt_state.h"

#include <QEvent>
#include <QJsonArray>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <utility>

namespace qv {

// Cuts to at most max_units UTF-16 units without splitting a surrogate pair: with a limit of 5 and
// an emoji in units 5 and 6, the result has 4 units. A negative limit gives an empty text.
QString cut_bookmark_name(const QString& text, int max_units) {
    if (text.size() <= max_units) {
        return text;
    }
    int n = std::max(0, max_units);
    if (n > 0 && text.at(n - 1).isHighSurrogate()) {
        --n;
    }
    return text.left(n);
}

// Without a parent the editor owns the manager. The change tracking is connected to the document
// the editor holds at this moment, so the editor has to keep that document for positions to follow
// the text.
BookmarkManager::BookmarkManager(QTextEdit* editor, const BookmarkContext& context, QObject* parent)
    : QObject(parent ? parent : static_cast<QObject*>(editor)), edit(editor), context_(context) {
    DiffOptions options;
    options.line_mode = false;
    options.semantic_cleanup = true;
    options.timeout_seconds = 0.5;
    prompt_differ_.set_options(options);
    edit->viewport()->installEventFilter(this);
    connect(edit, &QTextEdit::textChanged, this, &BookmarkManager::reposition_all_labels);
    connect(edit->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &BookmarkManager::reposition_all_labels);
    connect(edit->document(), &QTextDocument::contentsChange, this,
            &BookmarkManager::on_contents_change);
    gate_ = new PlacementGate(edit, this);
    connect(gate_, &PlacementGate::advanced, this, &BookmarkManager::reposition_all_labels);
}

bool BookmarkManager::linked() const {
    return context_.state && context_.state->linked();
}

BookmarkManager::~BookmarkManager() {
    // The dialog can outlive the manager and holds a plain pointer to it, which would dangle if it
    // were not cleared here.
    if (bookmark_dialog) {
        bookmark_dialog->manager = nullptr;
    }
}

int BookmarkManager::label_size_px() const {
    // The stand markers' size takes over here once they exist.
    return BookmarkButton::DEFAULT_SIZE_PX;
}

// The parent chosen here also decides the geometry: place_label centres a badge in a gutter but
// puts it beside its character in the viewport.
QWidget* BookmarkManager::label_parent() const {
    return context_.gutter ? context_.gutter : edit->viewport();
}

int BookmarkManager::clamp_to_document(int pos) const {
    // characterCount includes the final paragraph separator, so the last valid cursor position is
    // one less. An empty document has a count of 1 and everything clamps to 0.
    return std::clamp(pos, 0, std::max(0, edit->document()->characterCount() - 1));
}

// Adds a bookmark at its sorted place and returns its index. Callers do the rest: restyling,
// reloading the dialog, recording for undo and emitting the signal.
int BookmarkManager::insert_sorted(int pos, const QString& name, bool is_custom) {
    auto* label = new BookmarkButton(1, this, label_size_px(), label_parent());
    // The binary search needs a sorted list. On a tie the new bookmark goes in front: inserting 10
    // into 3, 10, 10 gives index 1.
    const auto at = std::lower_bound(bookmarks.begin(), bookmarks.end(), pos,
                                     [](const Bookmark& b, int p) { return b.position < p; });
    const int idx = int(at - bookmarks.begin());
    bookmarks.insert(idx, Bookmark{pos, label, name, is_custom});
    // Keeps the same bookmark selected when the new one lands at or before it; -1 is below every
    // index and stays -1.
    if (current_index >= idx) {
        ++current_index;
    }
    update_bookmark_numbers();
    place_line_of(idx);
    return idx;
}

// Runs after the change has been made, so a recorder that throws is only logged: the bookmark
// change stands, but without an undo step.
void BookmarkManager::record(const BookmarkUndoOp& op, UndoMode mode) {
    if (mode == UndoMode::None || !undo_recorder) {
        return;
    }
    try {
        undo_recorder->record_op(op, mode);
    } catch (...) {
        log(QStringLiteral("Failed to record bookmark change for undo"));
    }
}

void BookmarkManager::add_bookmark(UndoMode undo_mode) {
    const QTextCursor cursor = edit->textCursor();
    int pos = cursor.position();
    QString name = QStringLiteral("Unnamed");
    // With a selection, the bookmark goes to its start, wherever the caret is, and takes the
    // selected text as its name.
    if (cursor.hasSelection()) {
        pos = cursor.selectionStart();
        name = cut_bookmark_name(cursor.selectedText(), MAX_NAME_LENGTH);
    }
    const int idx = insert_sorted(pos, name, false);
    // Nothing stays selected after adding, so a following Delete or Backspace acts on the text
    // instead of removing a bookmark through key_on_selected_mark.
    current_index = -1;
    refresh_bookmark_styles();
    reload_dialog();
    log(QStringLiteral("Added bookmark at position %1 with name '%2'").arg(pos).arg(name));
    const Bookmark& b = bookmarks.at(idx);
    record(
        BookmarkUndoOp{
            QStringLiteral("bookmark_add"), b.position, b.name, b.is_custom, {}, {}, b.label},
        undo_mode);
    Q_EMIT bookmarks_changed();
}

// Adds a bookmark from given data rather than from the caret, with the position clamped and the
// name cut. Unlike add_bookmark it keeps the current selection. Undo uses it through
// undo_recreate.
int BookmarkManager::create_bookmark_at(int pos, const QString& name, bool is_custom,
                                        UndoMode undo_mode) {
    const int clamped = clamp_to_document(pos);
    const QString safe_name =
        cut_bookmark_name(name.isEmpty() ? QStringLiteral("Unnamed") : name, MAX_NAME_LENGTH);
    const int idx = insert_sorted(clamped, safe_name, is_custom);
    refresh_bookmark_styles();
    reload_dialog();
    log(QStringLiteral("Recreated bookmark at position %1 with name '%2'")
            .arg(clamped)
            .arg(safe_name));
    const Bookmark& b = bookmarks.at(idx);
    record(
        BookmarkUndoOp{
            QStringLiteral("bookmark_add"), b.position, b.name, b.is_custom, {}, {}, b.label},
        undo_mode);
    Q_EMIT bookmarks_changed();
    return idx;
}

// Without an index the selected bookmark is meant. An index outside the list, including the -1 of
// no selection, does nothing: no signal and no undo record.
void BookmarkManager::delete_bookmark(std::optional<int> idx_opt, UndoMode undo_mode) {
    const int idx = idx_opt.value_or(current_index);
    if (idx < 0 || idx >= bookmarks.size()) {
        return;
    }
    // Taken out as a copy, because the undo record below still needs its position, name and label
    // after the list entry is gone.
    const Bookmark removed = bookmarks.takeAt(idx);
    retire_badge(removed.label.data());
    // Both arguments still count the removed bookmark; the result is an index into the shortened
    // list.
    current_index = selection_after_removal(current_index, idx);
    update_bookmark_numbers();
    // The badges left on that line close up.
    if (idx > 0) {
        place_line_of(idx - 1);
    }
    // The entry that followed now has index idx. It may be on another line than idx - 1, so both
    // neighbours' lines are placed again.
    if (idx < bookmarks.size()) {
        place_line_of(idx);
    }
    refresh_bookmark_styles();
    reload_dialog();
    log(QStringLiteral("Deleted bookmark at index %1").arg(idx));
    record(BookmarkUndoOp{QStringLiteral("bookmark_delete"),
                          removed.position,
                          removed.name,
                          removed.is_custom,
                          {},
                          {},
                          removed.label},
           undo_mode);
    Q_EMIT bookmarks_changed();
}

// Stores the name as given, without the length cut that adding applies, and marks it as custom.
// Neither position nor order changes, so no badge has to move or be renumbered.
void BookmarkManager::rename_bookmark(int idx, const QString& new_name, UndoMode undo_mode) {
    if (idx < 0 || idx >= bookmarks.size()) {
        return;
    }
    Bookmark& b = bookmarks[idx];
    // A copy, since b is a reference into the list and its name is overwritten next.
    const QString old_name = b.name;
    b.name = new_name;
    b.is_custom = true;
    reload_dialog();
    log(QStringLiteral("Renamed bookmark %1 to '%2'").arg(idx + 1).arg(new_name));
    BookmarkUndoOp op;
    op.type = QStringLiteral("bookmark_rename");
    op.old_name = old_name;
    op.new_name = new_name;
    op.label = b.label;
    record(op, undo_mode);
    Q_EMIT bookmarks_changed();
}

// Records nothing for undo. load_bookmarks relies on it to empty the list and reset the selection
// before filling it again.
void BookmarkManager::clear_bookmarks() {
    for (const Bookmark& b : qAsConst(bookmarks)) {
        retire_badge(b.label.data());
    }
    bookmarks.clear();
    current_index = -1;
    reload_dialog();
    log(QStringLiteral("Cleared all bookmarks"));
    Q_EMIT bookmarks_changed();
}

// Replaces all bookmarks with those in the JSON object, or throws BookmarkLoadError. A missing
// "bookmarks" array reads as an empty one, so such an object clears the list.
void BookmarkManager::load_bookmarks(const QJsonObject& data) {
    struct Entry {
        int pos;
        QString name;
        bool is_custom;
        int order;
    };
    // Every record is checked before anything is replaced, so a bad file
    // leaves the current bookmarks alone.
    QList<Entry> entries;
    const QJsonArray list = data.value(QStringLiteral("bookmarks")).toArray();
    for (int i = 0; i < list.size(); ++i) {
        // An element that is not an object becomes an empty one here and is then refused for its
        // missing 'pos'.
        const QJsonObject rec = list.at(i).toObject();
        for (const char* key : {"pos", "name", "is_custom"}) {
            if (!rec.contains(QLatin1String(key))) {
                throw BookmarkLoadError(QStringLiteral("bookmark %1 has no '%2'")
                                            .arg(i)
                                            .arg(QLatin1String(key))
                                            .toStdString());
            }
        }
        const QJsonValue pos = rec.value(QStringLiteral("pos"));
        if (!pos.isDouble()) {
            throw BookmarkLoadError(
                QStringLiteral("bookmark %1 has no numeric 'pos'").arg(i).toStdString());
        }
        const QJsonValue custom = rec.value(QStringLiteral("is_custom"));
        // The clamp happens on the double, since converting one that does not fit an int is
        // undefined: 1e12 becomes 1000000000 here and is brought into the text by
        // clamp_to_document later. The last field keeps the place in the file for finding the
        // selected entry after sorting.
        entries << Entry{int(std::clamp(pos.toDouble(), -1e9, 1e9)),
                         rec.value(QStringLiteral("name")).toVariant().toString(),
                         custom.isBool() ? custom.toBool() : custom.toVariant().toBool(), i};
    }
    const int wanted = data.value(QStringLiteral("current_index")).toInt(-1);

    clear_bookmarks();
    // Hand-edited files may list them out of order; numbers must follow the text.
    std::stable_sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        // Compares clamped positions, so entries beyond the end of the text tie and the stable
        // sort leaves them in file order.
        return clamp_to_document(a.pos) < clamp_to_document(b.pos);
    });
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries.at(i);
        auto* label = new BookmarkButton(i + 1, this, label_size_px(), label_parent());
        bookmarks << Bookmark{clamp_to_document(e.pos), label, e.name, e.is_custom};
        place_label(bookmarks.last());
        // The saved index counts in file order. With positions 50 and 10 and a saved index of 0,
        // the entry at 50 is sorted to row 1, and that row becomes the selection.
        if (e.order == wanted) {
            current_index = i;
        }
    }
    if (wanted < 0 || wanted >= entries.size()) {
        current_index = -1;
    }
    refresh_bookmark_styles();
    reload_dialog();
    if (current_index >= 0) {
        goto_current();
    }
    log(QStringLiteral("Loaded %1 bookmarks").arg(bookmarks.size()));
    Q_EMIT bookmarks_changed();
}

// Writes the three keys that load_bookmarks demands of each record. The list is in text order, so
// the saved index matches the order of the records.
QJsonObject BookmarkManager::bookmarks_data() const {
    QJsonArray list;
    for (const Bookmark& b : bookmarks) {
        list.append(QJsonObject{{QStringLiteral("pos"), b.position},
                                {QStringLiteral("name"), b.name},
                                {QStringLiteral("is_custom"), b.is_custom}});
    }
    return QJsonObject{{QStringLiteral("bookmarks"), list},
                       {QStringLiteral("current_index"), current_index}};
}

// Several bookmarks may share a position; the lowest index is returned, or -1 when there is none.
int BookmarkManager::find_bookmark_at_position(int pos) const {
    for (int i = 0; i < bookmarks.size(); ++i) {
        if (bookmarks.at(i).position == pos) {
            return i;
        }
    }
    return -1;
}

int BookmarkManager::find_index_by_label(const BookmarkButton* label) const {
    // A bookmark whose badge is gone holds a null label, so without this test a null argument
    // could match it.
    if (!label) {
        return -1;
    }
    for (int i = 0; i < bookmarks.size(); ++i) {
        if (bookmarks.at(i).label == label) {
            return i;
        }
    }
    return -1;
}

// The range is half open and the results are relative to its start: for 10 to 20, a bookmark at 10
// gives 0 and one at 20 is left out.
QList<BookmarkClipEntry> BookmarkManager::bookmarks_in_range(int start, int end) const {
    QList<BookmarkClipEntry> out;
    for (const Bookmark& b : bookmarks) {
        if (b.position >= start && b.position < end) {
            out << BookmarkClipEntry{b.position - start, cut_bookmark_name(b.name, MAX_NAME_LENGTH),
                                     b.is_custom};
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const BookmarkClipEntry& a, const BookmarkClipEntry& b) {
                         return a.relative_pos < b.relative_pos;
                     });
    return out;
}

void BookmarkManager::on_contents_change(int position, int removed, int added) {
    // A replacement of equal length during a mirror sync leaves the positions as they are; going
    // through the shift could delete bookmarks inside the replaced range. The badges are still
    // placed again.
    if (context_.in_mirror_sync && context_.in_mirror_sync() && removed == added && removed > 0) {
        reposition_all_labels();
        return;
    }
    // A held change moves nothing yet; flush_buffered_contents_change brings it back through this
    // method.
    if (anchors_.hold(TextChange{position, removed, added})) {
        return;
    }
    const QList<int> doomed = TextAnchors::shift(bookmarks, TextChange{position, removed, added},
                                                 [](Bookmark& b) -> int& { return b.position; });
    // From the highest index down, so those still to come stay valid: with 1 and 3 doomed,
    // deleting 1 first would turn 3 into 2.
    for (int k = doomed.size() - 1; k >= 0; --k) {
        delete_bookmark(doomed.at(k), UndoMode::Pending);
    }
    reposition_all_labels();
    log(QStringLiteral("Adjusted bookmarks after content change at position %1").arg(position));
}

void BookmarkManager::flush_buffered_contents_change() {
    anchors_.flush(
        [this](const TextChange& c) { on_contents_change(c.position, c.removed, c.added); });
}

QList<MarkSnapshot> BookmarkManager::undo_snapshot() const {
    QList<MarkSnapshot> out;
    for (const Bookmark& b : bookmarks) {
        out << MarkSnapshot{b.position, b.name, b.is_custom, {}};
    }
    return out;
}

// Undo works on the list through this method and undo_recreate. Both pass UndoMode::None, so
// replaying a step does not record a new one.
void BookmarkManager::undo_remove(int index) {
    delete_bookmark(index, UndoMode::None);
}

void BookmarkManager::undo_recreate(const MarkSnapshot& mark) {
    create_bookmark_at(mark.pos, mark.name, mark.is_custom, UndoMode::None);
}

// Passing null detaches only the forwarder installed here; an undo_recorder that was set to
// something else stays in place.
void BookmarkManager::set_marker_undo(MarkerUndoRecorder* recorder) {
    undo_forward_.history = recorder;
    if (recorder) {
        undo_recorder = &undo_forward_;
    } else if (undo_recorder == &undo_forward_) {
        undo_recorder = nullptr;
    }
}

QMetaObject::Connection BookmarkManager::on_marks_changed(QObject* context,
                                                          std::function<void()> changed) {
    return connect(this, &BookmarkManager::bookmarks_changed, context, std::move(changed));
}

QList<int> BookmarkManager::indices_deleted_with(int start, int end) const {
    QList<int> positions;
    for (const Bookmark& b : qAsConst(bookmarks)) {
        positions << b.position;
    }
    return bookmarks_removed_by_deletion(edit->document(), positions, start, end);
}

// Has to run while the text is still there, because the rules look at the paragraphs and sentences
// around each bookmark.
void BookmarkManager::delete_marks_with_selection(int start, int end) {
    // Pending: they join the undo step of the text deletion that follows.
    const QList<int> doomed = indices_deleted_with(start, end);
    for (int k = doomed.size() - 1; k >= 0; --k) {
        delete_bookmark(doomed.at(k), UndoMode::Pending);
    }
}

// Returns true only when the key was used up by deleting the selected bookmark. With text
// selected, the bookmarks that go with it are deleted but the result is false, so the editor still
// removes the text itself.
bool BookmarkManager::key_on_selected_mark(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete && event->key() != Qt::Key_Backspace) {
        return false;
    }
    QTextCursor cursor = edit->textCursor();
    if (cursor.hasSelection()) {
        delete_marks_with_selection(std::min(cursor.selectionStart(), cursor.selectionEnd()),
                                    std::max(cursor.selectionStart(), cursor.selectionEnd()));
        return false;
    }
    if (current_index < 0) {
        return false;
    }
    log(QStringLiteral("%1 pressed with bookmark selected").arg(event->key()));
    // The caret position is saved and set again after the deletion, so removing a bookmark leaves
    // the caret where it was.
    const int position = cursor.position();
    log(QStringLiteral("Before deletion - Position: %1, Selection: %2")
            .arg(position)
            .arg(detail::to_log_text(cursor.hasSelection())));
    delete_bookmark();
    cursor.setPosition(
        std::clamp(position, 0, std::max(0, edit->document()->characterCount() - 1)));
    edit->setTextCursor(cursor);
    log(QStringLiteral("After deletion - Position: %1, Selection: %2")
            .arg(edit->textCursor().position())
            .arg(detail::to_log_text(edit->textCursor().hasSelection())));
    event->accept();
    return true;
}

void BookmarkManager::UndoForward::record_op(const BookmarkUndoOp& op, UndoMode mode) {
    if (!history) {
        return;
    }
    MarkerUndoOp out;
    out.type = op.type;
    // A rename carries only the old and new name and the label; position, name and custom flag
    // keep the defaults of MarkerUndoOp.
    if (op.type != QLatin1String("bookmark_rename")) {
        out.pos = op.pos;
        out.name = op.name;
        out.is_custom = op.is_custom;
    }
    out.old_name = op.old_name;
    out.new_name = op.new_name;
    out.label = op.label.data();
    history->record_marker_op(out, mode);
}

// While at least one hold exists, placement requests only set a flag. Holds are counted, so they
// can nest, and the manager has to outlive each of them.
BookmarkManager::LabelHold::LabelHold(BookmarkManager* manager) : manager_(manager) {
    ++manager_->label_holds_;
}

BookmarkManager::LabelHold::~LabelHold() {
    // The count drops first, or the placement pass would see a hold and merely set the flag again.
    // However many requests came in, one pass serves them all.
    if (--manager_->label_holds_ == 0 && std::exchange(manager_->held_labels_pending_, false)) {
        manager_->reposition_all_labels();
    }
}

// Puts one badge at its bookmark's line, in viewport coordinates, and shows it. In a gutter the
// result depends on the other bookmarks of the line too, so a change to one badge calls for
// place_line_of rather than this alone.
void BookmarkManager::place_label(const Bookmark& b) {
    if (!b.label) {
        return;
    }
    if (label_holds_ > 0) {
        held_labels_pending_ = true;
        return;
    }
    QTextCursor c(edit->document());
    c.setPosition(clamp_to_document(b.position));
    const QRect r = edit->cursorRect(c);
    // The gutter is level with the viewport, so viewport y holds there; the
    // badge is centred across it and on its line. Without a gutter the badge
    // sits left of its character, centred on the line's top.
    const QWidget* parent = b.label->parentWidget();
    const bool in_gutter = parent && parent != edit->viewport();
    // A 32 px badge in a 40 px gutter gets x = 4. In the viewport the badge ends where its
    // character begins, but never starts left of x = 2.
    const int x = in_gutter ? std::max(0, (parent->width() - b.label->width()) / 2)
                            : std::max(2, r.x() - b.label->width());
    int y = in_gutter ? r.top() + (r.height() - b.label->height()) / 2
                      : r.top() - b.label->height() / 2;
    if (in_gutter) {
        // Badges of one line are stacked around its middle, so each shows.
        const auto [rank, count] = rank_on_line(b, r.top());
        // With 32 px badges the step is 33 px: three on a line are offset by -33, 0 and 33, and
        // two by -16 and 16 after truncation.
        y += int((rank - (count - 1) / 2.0) * (b.label->height() + 1));
    }
    // Placement runs on each paint of the viewport, so a badge already in place is not moved
    // again.
    if (b.label->pos() != QPoint(x, y)) {
        b.label->move(x, y);
    }
    if (!b.label->isVisible()) {
        b.label->show();
    }
}

bool BookmarkManager::shares_line(const Bookmark& other, int position, int line_top) const {
    // A line lies within one block: a bookmark of another block is on
    // another line, found without laying that block out.
    const QTextDocument* doc = edit->document();
    const int at = clamp_to_document(other.position);
    if (doc->findBlock(at) != doc->findBlock(clamp_to_document(position))) {
        return false;
    }
    QTextCursor c(edit->document());
    c.setPosition(at);
    // Both tops are relative to the viewport, so line_top has to be measured at the current scroll
    // position.
    return edit->cursorRect(c).top() == line_top;
}

// Returns the bookmark's place among those on its line and their number, walking outwards from it:
// if indices 1 to 3 share a line, index 2 gets {1, 3}.
std::pair<int, int> BookmarkManager::rank_on_line(const Bookmark& b, int line_top) const {
    // Sorted by position, so the bookmarks of one line are neighbours.
    const int idx = find_index_by_label(b.label);
    if (idx < 0) {
        // A badge that is not in the list counts as alone on its line, which gives an offset of 0.
        return {0, 1};
    }
    auto on_line = [&](int i) { return shares_line(bookmarks.at(i), b.position, line_top); };
    int first = idx;
    while (first > 0 && on_line(first - 1)) {
        --first;
    }
    int last = idx;
    while (last + 1 < bookmarks.size() && on_line(last + 1)) {
        ++last;
    }
    return {idx - first, last - first + 1};
}

// Places every badge on the line of bookmark idx, since adding or removing one changes the stack
// offsets of the others. The index has to be valid.
void BookmarkManager::place_line_of(int idx) {
    if (label_holds_ > 0) {
        held_labels_pending_ = true;
        return;
    }
    QTextCursor c(edit->document());
    c.setPosition(clamp_to_document(bookmarks.at(idx).position));
    const int top = edit->cursorRect(c).top();
    const int position = bookmarks.at(idx).position;
    auto on_line = [&](int i) { return shares_line(bookmarks.at(i), position, top); };
    int first = idx;
    while (first > 0 && on_line(first - 1)) {
        --first;
    }
    // Entries up to idx were already matched by the walk back, so only those after it are
    // measured; the first one off the line ends the loop.
    for (int i = first; i < bookmarks.size() && (i <= idx || on_line(i)); ++i) {
        place_label(bookmarks.at(i));
    }
}

// Places all badges in one pass, or only notes the request while a hold exists. A badge whose
// position the gate does not accept is hidden, and a later pass shows it; the gate's advanced
// signal starts such a pass.
void BookmarkManager::reposition_all_labels() {
    if (label_holds_ > 0) {
        held_labels_pending_ = true;
        return;
    }
    gate_->begin_pass();
    for (const Bookmark& b : qAsConst(bookmarks)) {
        if (gate_->placeable(clamp_to_document(b.position))) {
            place_label(b);
        } else if (b.label) {
            b.label->hide();
        }
    }
    gate_->end_pass();
}

void BookmarkManager::update_bookmark_numbers() {
    for (int i = 0; i < bookmarks.size(); ++i) {
        if (BookmarkButton* label = bookmarks.at(i).label) {
            // The number is the row plus one, which follows the text because the list is sorted.
            // Each insertion or deletion therefore has to call this.
            label->setText(QString::number(i + 1));
        }
    }
}

void BookmarkManager::refresh_bookmark_styles() {
    for (int i = 0; i < bookmarks.size(); ++i) {
        if (BookmarkButton* label = bookmarks.at(i).label) {
            label->set_selected(i == current_index);
        }
    }
}

// Moves the badges whenever the viewport scrolls, resizes or repaints. The event is not consumed:
// the base class returns false, so the viewport still handles it.
bool BookmarkManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::Wheel:
        case QEvent::Scroll:
            reposition_all_labels();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv
