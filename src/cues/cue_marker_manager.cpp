/*
 * Keeps a list of cues sorted by position and matches it to the pills shown over the editor's
 * viewport. Document edits reach on_contents_change, which shifts the positions or deletes cues
 * whose text went; scrolls, edits and resizes end in reposition_all, which lays out the pills near
 * the view. Adding and deleting go through add_cue_at and delete_cue, which keep the selected
 * index in step, record the change for undo and emit cues_changed. The binary searches and the
 * firing logic rely on the ascending order, so nothing may insert out of place.
 */
#include "cues/cue_marker_manager.h"

#include "app/log.h"
#include "markers/mark_removal.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

namespace qv {

// Without an editor no signal is connected, and the methods that need one return early.
CueMarkerManager::CueMarkerManager(QTextEdit* editor, QObject* parent)
    : QObject(parent ? parent : static_cast<QObject*>(editor)), editor_(editor) {
    if (!editor) {
        return;
    }
    // This signal says where and how much text changed, which moving the positions needs;
    // textChanged carries no numbers and just triggers a new layout.
    connect(editor->document(), &QTextDocument::contentsChange, this,
            &CueMarkerManager::on_contents_change);
    connect(editor, &QTextEdit::textChanged, this, &CueMarkerManager::reposition_all);
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CueMarkerManager::reposition_all);
    editor->viewport()->installEventFilter(this);
}

CueMarkerManager::~CueMarkerManager() {
    // The pills are children of the viewport and can outlive the manager, so their link back is
    // cut before a press could follow it.
    for (const CueMarker& c : qAsConst(cues_)) {
        if (c.widget) {
            c.widget->manager = nullptr;
        }
    }
}

void CueMarkerManager::set_known_targets(const QSet<QString>& names) {
    known_targets_ = names;
    for (const CueMarker& c : qAsConst(cues_)) {
        if (c.widget) {
            // Set before update_geometry, which builds the tooltip from this flag.
            c.widget->target_missing = !known_targets_.contains(c.target);
            c.widget->update_geometry();
        }
    }
    reposition_all();
}

int CueMarkerManager::clamp_position(int pos) const {
    // The count includes the document's final paragraph separator, so "hello" gives 6 and the
    // highest cursor position is 5, after the last letter.
    const int count = editor_ ? editor_->document()->characterCount() : 1;
    return std::clamp(pos, 0, std::max(0, count - 1));
}

void CueMarkerManager::record(const QString& type, const CueMarker& cue, UndoMode mode) {
    if (!recorder_ || mode == UndoMode::None) {
        return;
    }
    MarkerUndoOp op;
    op.type = type;
    op.pos = cue.pos;
    op.name = cue.name;
    // The target rides where a stand marker keeps its preset.
    op.preset_id = cue.target;
    op.widget = cue.widget.data();
    recorder_->record_marker_op(op, mode);
}

std::optional<int> CueMarkerManager::add_cue_at(int pos, const QString& name, const QString& target,
                                                UndoMode undo_mode) {
    if (!editor_ || target.isEmpty()) {
        return std::nullopt;
    }
    // Clamped before the duplicate search, so a position past the end still matches an equal cue
    // already standing at the end.
    pos = clamp_position(pos);
    for (int i = 0; i < cues_.size(); ++i) {
        const CueMarker& c = cues_.at(i);
        if (c.pos == pos && c.name == name && c.target == target) {
            // An equal cue is only selected: no undo entry is recorded and cues_changed stays
            // silent.
            select_index(i);
            return i;
        }
    }
    auto* widget = new CueMarkerWidget(name, target, pill_height, this, editor_->viewport());
    widget->target_missing = !known_targets_.contains(target);
    widget->update_geometry();
    widget->show();
    // lower_bound keeps cues_ ascending and puts a new cue ahead of those already at the same
    // position.
    const auto at = std::lower_bound(cues_.begin(), cues_.end(), pos,
                                     [](const CueMarker& c, int p) { return c.pos < p; });
    const int idx = int(at - cues_.begin());
    cues_.insert(idx, CueMarker{pos, name, target, widget});
    // Keeps the same cue selected after the insertion: with index 2 selected, inserting at 1 makes
    // it 3. No selection, -1, is below every idx and stays as it is.
    if (current_index_ >= idx) {
        ++current_index_;
    }
    log(QStringLiteral("[CUE] Inserted cue %1 -> %2 at %3").arg(name, target).arg(pos));
    record(QStringLiteral("cue_add"), cues_.at(idx), undo_mode);
    reposition_all();
    Q_EMIT cues_changed();
    return idx;
}

std::optional<int> CueMarkerManager::add_cue_at_cursor(const QString& name, const QString& target) {
    if (!editor_) {
        return std::nullopt;
    }
    return add_cue_at(editor_->textCursor().position(), name, target);
}

void CueMarkerManager::delete_cue(int index, UndoMode undo_mode) {
    if (index < 0 || index >= cues_.size()) {
        return;
    }
    // A copy taken out of the list, since its name, target and position are still needed for the
    // log and the undo entry.
    const CueMarker removed = cues_.takeAt(index);
    retire_badge(removed.widget.data());
    current_index_ = selection_after_removal(current_index_, index);
    refresh_selection_looks();
    log(QStringLiteral("[CUE] Deleted cue %1 -> %2 at %3")
            .arg(removed.name, removed.target)
            .arg(removed.pos));
    record(QStringLiteral("cue_delete"), removed, undo_mode);
    reposition_all();
    Q_EMIT cues_changed();
}

// Drops everything without recording undo entries, and forgets the reading place so that the next
// position only arms.
void CueMarkerManager::clear_cues() {
    for (const CueMarker& c : qAsConst(cues_)) {
        retire_badge(c.widget.data());
    }
    cues_.clear();
    current_index_ = -1;
    firing_.reset();
    Q_EMIT cues_changed();
}

QList<CueClip> CueMarkerManager::cues_in_range(int start, int end) const {
    if (start > end) {
        std::swap(start, end);
    }
    QList<CueClip> out;
    for (const CueMarker& c : cues_) {
        // The range is half open: for 10 to 20, a cue at 10 is copied with offset 0 and one at 20
        // is left out.
        if (c.pos >= start && c.pos < end) {
            out << CueClip{c.pos - start, c.name, c.target};
        }
    }
    return out;
}

void CueMarkerManager::remove_cues_in_range(int start, int end, UndoMode undo_mode) {
    if (start > end) {
        std::swap(start, end);
    }
    // Runs backwards because each deletion moves the later cues down one index; going forwards
    // would skip the neighbour of a deleted cue.
    for (int i = cues_.size() - 1; i >= 0; --i) {
        if (cues_.at(i).pos >= start && cues_.at(i).pos < end) {
            delete_cue(i, undo_mode);
        }
    }
}

void CueMarkerManager::refresh_selection_looks() {
    for (int i = 0; i < cues_.size(); ++i) {
        if (cues_.at(i).widget) {
            cues_.at(i).widget->set_selected(i == current_index_);
        }
    }
}

void CueMarkerManager::select_index(int index) {
    // An index out of range means no selection, and cue_selected then carries -1.
    current_index_ = (index >= 0 && index < cues_.size()) ? index : -1;
    refresh_selection_looks();
    Q_EMIT cue_selected(current_index_);
}

void CueMarkerManager::select_widget(CueMarkerWidget* widget) {
    for (int i = 0; i < cues_.size(); ++i) {
        if (cues_.at(i).widget == widget) {
            select_index(i);
            return;
        }
    }
}

void CueMarkerManager::on_contents_change(int position, int removed, int added) {
    // While changes are being held, the change is kept for flush_buffered_contents_change, which
    // sends it through this same method later.
    if (anchors_.hold(TextChange{position, removed, added})) {
        return;
    }
    const QList<int> doomed = TextAnchors::shift(cues_, TextChange{position, removed, added},
                                                 [](CueMarker& c) -> int& { return c.pos; });
    // Highest index first, so the remaining indices in doomed still point at the right cues.
    for (int k = doomed.size() - 1; k >= 0; --k) {
        // Pending: undoing the deletion brings them back with the text.
        delete_cue(doomed.at(k), UndoMode::Pending);
    }
    reposition_all();
}

void CueMarkerManager::flush_buffered_contents_change() {
    anchors_.flush(
        [this](const TextChange& c) { on_contents_change(c.position, c.removed, c.added); });
}

QList<int> CueMarkerManager::reading_position_changed(int reading_pos, bool continuous) {
    QList<int> positions;
    positions.reserve(cues_.size());
    // Built in the order of cues_, so a fired index is valid for both lists.
    for (const CueMarker& c : qAsConst(cues_)) {
        positions << c.pos;
    }
    const QList<int> fired = firing_.advance(positions, reading_pos, continuous);
    // Copies: a slot may edit the cues.
    QList<CueMarker> firing;
    for (const int i : fired) {
        firing << cues_.at(i);
    }
    for (const CueMarker& c : firing) {
        Q_EMIT cue_fired(c.name, c.target, c.pos);
    }
    return fired;
}

void CueMarkerManager::reposition_all() {
    if (!editor_) {
        return;
    }
    QWidget* viewport = editor_->viewport();
    const int right = viewport->width() - 4;
    constexpr int GAP = 4;
    // Only the cues of the lines in view are placed; the rest are hidden. A
    // long script holds hundreds, and this runs on every edit and scroll.
    const int first_visible =
        editor_->cursorForPosition(QPoint(0, -pill_height)).block().position();
    QTextCursor last_cursor =
        editor_->cursorForPosition(QPoint(viewport->width(), viewport->height() + pill_height));
    last_cursor.movePosition(QTextCursor::EndOfBlock);
    const int last_visible = last_cursor.position();
    const auto begin = std::lower_bound(cues_.cbegin(), cues_.cend(), first_visible,
                                        [](const CueMarker& c, int p) { return c.pos < p; });
    const auto end = std::upper_bound(begin, cues_.cend(), last_visible,
                                      [](int p, const CueMarker& c) { return p < c.pos; });
    const int from = int(begin - cues_.cbegin());
    const int to = int(end - cues_.cbegin());
    for (int k = 0; k < cues_.size(); ++k) {
        // Cues outside the range are hidden here because the placing loop below never visits them.
        if ((k < from || k >= to) && cues_.at(k).widget && !cues_.at(k).widget->isHidden()) {
            cues_.at(k).widget->hide();
        }
    }
    // The pills of one line side by side after its last word where there is
    // room, else ending at the editor's right edge over the text.
    int i = from;
    while (i < to) {
        QTextCursor cursor(editor_->document());
        cursor.setPosition(clamp_position(cues_.at(i).pos));
        const QRect r = editor_->cursorRect(cursor);
        cursor.movePosition(QTextCursor::EndOfLine);
        const int text_end = editor_->cursorRect(cursor).right() + 8;
        QList<CueMarkerWidget*> line;
        int total = 0;
        // Collects the cues whose cursor rectangles share a top edge, meaning one visual line. The
        // first pass compares a cue with itself, so i always advances and the outer loop ends.
        for (; i < to; ++i) {
            QTextCursor c(editor_->document());
            c.setPosition(clamp_position(cues_.at(i).pos));
            if (editor_->cursorRect(c).top() != r.top()) {
                break;
            }
            if (CueMarkerWidget* w = cues_.at(i).widget) {
                total += (line.isEmpty() ? 0 : GAP) + w->width();
                line << w;
            }
        }
        // With right at 796, text ending at 700 and pills 60 and 50 wide, total is 114; 814
        // doesn't fit, so the row starts at 682. A row wider than the viewport starts at 0.
        int x = text_end + total <= right ? text_end : std::max(0, right - total);
        for (CueMarkerWidget* w : line) {
            const int y = r.top() + std::max(0, (r.height() - w->height()) / 2);
            w->move(x, y);
            x += w->width() + GAP;
            // The block range can include lines above or below the view, so each pill is checked
            // once more against the viewport's height.
            w->setVisible(y + w->height() >= 0 && y <= viewport->height());
        }
    }
}

// Snapshots follow the order of cues_, with the target in detail, where undo_recreate reads it
// back.
QList<MarkSnapshot> CueMarkerManager::undo_snapshot() const {
    QList<MarkSnapshot> out;
    for (const CueMarker& c : cues_) {
        MarkSnapshot s;
        s.pos = c.pos;
        s.name = c.name;
        s.detail = c.target;
        out << s;
    }
    return out;
}

void CueMarkerManager::undo_remove(int index) {
    // UndoMode::None keeps a step being undone from recording a new one.
    delete_cue(index, UndoMode::None);
}

void CueMarkerManager::undo_recreate(const MarkSnapshot& mark) {
    add_cue_at(mark.pos, mark.name, mark.detail, UndoMode::None);
}

QMetaObject::Connection CueMarkerManager::on_marks_changed(QObject* context,
                                                           std::function<void()> changed) {
    return connect(this, &CueMarkerManager::cues_changed, context, std::move(changed));
}

// Returns true only when a key was used on the selected cue; with nothing selected, Delete and
// Backspace stay free for the text.
bool CueMarkerManager::key_on_selected_mark(QKeyEvent* event) {
    if (current_index_ < 0) {
        return false;
    }
    if (event->key() == Qt::Key_Escape) {
        select_index(-1);
        event->accept();
        return true;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        delete_cue(current_index_);
        event->accept();
        return true;
    }
    return false;
}

void CueMarkerManager::text_pressed() {
    // Checked first so that ordinary clicks in the text don't emit cue_selected each time.
    if (current_index_ >= 0) {
        select_index(-1);
    }
}

bool CueMarkerManager::eventFilter(QObject* watched, QEvent* event) {
    if (editor_ && watched == editor_->viewport() && event->type() == QEvent::Resize) {
        reposition_all();
    }
    // The resize is only observed and still reaches the viewport.
    return QObject::eventFilter(watched, event);
}

} // namespace qv
