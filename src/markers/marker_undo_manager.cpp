#include "markers/marker_undo_manager.h"

#include "app/log.h"

#include <QAction>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <exception>

namespace qv {

void MarkerUndoManager::adopt(Marks* slot, UndoableMarks* marks) {
    if (!marks) {
        return;
    }
    *slot = Marks{marks, marks->marks_object()};
    marks->set_marker_undo(this);
    // Changes made outside the history (a load, a change made with no undo)
    // stay through undo and redo: they become part of this place.
    marks->on_marks_changed(this, [this] { note_state(); });
}

MarkerUndoManager::MarkerUndoManager(QTextEdit* edit, UndoableMarks* bookmarks,
                                     UndoableMarks* markers, QObject* parent)
    : QObject(parent), edit_(edit), doc_(edit ? edit->document() : nullptr) {
    auto take = [this](Marks* slot, UndoableMarks* marks) { adopt(slot, marks); };
    take(&bookmark_mgr_, bookmarks);
    take(&pres_mgr_, markers);
    if (doc_) {
        connect(doc_, &QTextDocument::undoCommandAdded, this,
                &MarkerUndoManager::on_qt_undo_command_added);
        // Connected after the marker managers' own tracking (they exist
        // first), so the markers a change deletes have joined its step when
        // this closes it.
        connect(doc_, &QTextDocument::contentsChange, this, [this] {
            if (open_until_contents_change_) {
                close_open_step();
            } else if (open_text_action_ < 0) {
                // Typing Qt merged into its last entry moved markers.
                note_state();
            }
        });
    }
    states_ << live_state();
}

MarkerUndoManager::~MarkerUndoManager() {
    for (const Marks* m : {&bookmark_mgr_, &pres_mgr_}) {
        if (UndoableMarks* marks = m->get()) {
            marks->set_marker_undo(nullptr);
        }
    }
    for (const Marks& m : qAsConst(other_mgrs_)) {
        if (UndoableMarks* marks = m.get()) {
            marks->set_marker_undo(nullptr);
        }
    }
}

void MarkerUndoManager::add_marks(UndoableMarks* marks) {
    if (!marks) {
        return;
    }
    Marks slot;
    adopt(&slot, marks);
    other_mgrs_ << slot;
    reset();
}

void MarkerUndoManager::set_actions(QAction* undo_action, QAction* redo_action) {
    undo_action_ = undo_action;
    redo_action_ = redo_action;
    sync_actions();
}

void MarkerUndoManager::record_marker_op(const MarkerUndoOp& op, UndoMode mode) {
    if (in_undo_redo_ || mode == UndoMode::None) {
        return;
    }
    if (mode == UndoMode::Standalone) {
        UndoAction action;
        action.kind = UndoAction::Kind::Marker;
        action.ops << op;
        add_text_separator(&action);
        push(action);
        return;
    }
    if (open_text_action_ >= 0 && open_text_action_ < stack_.size()) {
        stack_[open_text_action_].ops << op;
    } else {
        pending_ops_ << op;
    }
}

void MarkerUndoManager::add_text_separator(UndoAction* action) {
    if (!doc_ || !edit_) {
        return;
    }
    // Qt merges typing into its last entry when that was typing too, so the
    // words typed after a marker change would be undone with those before
    // it, and the marker first. An entry that changes nothing (the first
    // paragraph's format set to itself) stands between them and is undone
    // and redone with the marker change.
    const int before = doc_->availableUndoSteps();
    adding_separator_ = true;
    QTextCursor cursor(doc_);
    cursor.setBlockFormat(cursor.blockFormat());
    adding_separator_ = false;
    if (doc_->availableUndoSteps() > before) {
        action->kind = UndoAction::Kind::Text;
        action->qt_depth = doc_->availableUndoSteps();
    }
}

void MarkerUndoManager::on_qt_undo_command_added() {
    if (in_undo_redo_ || adding_separator_ || !doc_) {
        return;
    }
    UndoAction action;
    action.kind = UndoAction::Kind::Text;
    action.ops = pending_ops_;
    action.qt_depth = doc_->availableUndoSteps();
    pending_ops_.clear();
    push(action);
    open_text_action_ = stack_.size() - 1;
    const int generation = ++open_generation_;
    if (defer_next_text_action_) {
        open_until_contents_change_ = false;
        return;
    }
    // Qt reports the new entry before the change itself; the bookmarks and
    // markers the change deletes are recorded while it is reported, and
    // belong to this step. A change reported without contentsChange still
    // closes the step once the event is done.
    open_until_contents_change_ = true;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == open_generation_ && open_until_contents_change_) {
            close_open_step();
        }
    });
}

void MarkerUndoManager::close_open_step() {
    const bool was_open = open_text_action_ >= 0;
    open_text_action_ = -1;
    open_until_contents_change_ = false;
    if (was_open) {
        note_state();
    }
}

MarkerState MarkerUndoManager::live_state() const {
    MarkerState s;
    if (UndoableMarks* bookmarks = bookmark_mgr_.get()) {
        s.bookmarks = bookmarks->undo_snapshot();
    }
    if (UndoableMarks* markers = pres_mgr_.get()) {
        s.markers = markers->undo_snapshot();
    }
    for (const Marks& m : other_mgrs_) {
        UndoableMarks* marks = m.get();
        s.others << (marks ? marks->undo_snapshot() : QList<MarkerState::Mark>());
    }
    return s;
}

void MarkerUndoManager::note_state() {
    // Pending changes belong to the text step still to come, not to this
    // place; an undo or redo sets the state itself.
    if (in_undo_redo_ || adding_separator_ || !pending_ops_.isEmpty() || index_ >= states_.size()) {
        return;
    }
    states_[index_] = live_state();
}

void MarkerUndoManager::begin_deferred_text_step(const QString& reason) {
    defer_next_text_action_ = true;
    log(QStringLiteral("[UI] Undo holds the next text step open (%1)").arg(reason));
}

void MarkerUndoManager::end_deferred_text_step() {
    defer_next_text_action_ = false;
    close_open_step();
    sync_actions();
}

void MarkerUndoManager::push(const UndoAction& action) {
    while (stack_.size() > index_) {
        stack_.removeLast();
    }
    while (states_.size() > index_ + 1) {
        states_.removeLast();
    }
    if (open_text_action_ >= stack_.size()) {
        close_open_step();
    }
    stack_ << action;
    index_ = stack_.size();
    // A marker step's change is made already; a text step's change is still
    // to come, and its state is noted when the step closes.
    states_ << live_state();
    sync_actions();
}

void MarkerUndoManager::undo() {
    if (index_ <= 0) {
        return;
    }
    close_open_step();
    note_state();
    --index_;
    in_undo_redo_ = true;
    try {
        const UndoAction& action = stack_.at(index_);
        // The entry may be gone already: a joined edit block was undone as
        // one, or the history was cleared under us.
        if (action.kind == UndoAction::Kind::Text && edit_ && doc_ &&
            doc_->availableUndoSteps() >= action.qt_depth) {
            edit_->undo();
        }
        restore(states_.at(index_));
    } catch (const std::exception& e) {
        log(QStringLiteral("[UI] Undo failed: %1").arg(QString::fromUtf8(e.what())));
    }
    in_undo_redo_ = false;
    sync_actions();
    Q_EMIT applied();
}

void MarkerUndoManager::redo() {
    if (index_ >= stack_.size()) {
        return;
    }
    close_open_step();
    note_state();
    in_undo_redo_ = true;
    try {
        const UndoAction& action = stack_.at(index_);
        if (action.kind == UndoAction::Kind::Text && edit_ && doc_ &&
            doc_->availableUndoSteps() < action.qt_depth) {
            edit_->redo();
        }
        restore(states_.at(index_ + 1));
    } catch (const std::exception& e) {
        log(QStringLiteral("[UI] Redo failed: %1").arg(QString::fromUtf8(e.what())));
    }
    in_undo_redo_ = false;
    ++index_;
    sync_actions();
    Q_EMIT applied();
}

void MarkerUndoManager::reset() {
    stack_.clear();
    pending_ops_.clear();
    open_text_action_ = -1;
    open_until_contents_change_ = false;
    defer_next_text_action_ = false;
    index_ = 0;
    states_ = {live_state()};
    sync_actions();
}

void MarkerUndoManager::sync_actions() {
    if (undo_action_) {
        undo_action_->setEnabled(can_undo());
    }
    if (redo_action_) {
        redo_action_->setEnabled(can_redo());
    }
}

namespace {

// Which entries of `have` are also in `want` (each matched once, in order);
// the rest of `have` goes and the rest of `want` comes.
QList<bool> kept_entries(const QList<MarkerState::Mark>& have, const QList<MarkerState::Mark>& want,
                         QList<bool>* wanted_found) {
    QList<bool> kept;
    *wanted_found = QList<bool>();
    for (int j = 0; j < want.size(); ++j) {
        *wanted_found << false;
    }
    for (const MarkerState::Mark& m : have) {
        bool found = false;
        for (int j = 0; j < want.size(); ++j) {
            if (!(*wanted_found)[j] && want.at(j) == m) {
                (*wanted_found)[j] = true;
                found = true;
                break;
            }
        }
        kept << found;
    }
    return kept;
}

} // namespace

void MarkerUndoManager::restore_kind(UndoableMarks* marks, const QList<MarkerState::Mark>& now,
                                     const QList<MarkerState::Mark>& target, bool rebuild) {
    if (!marks || now == target) {
        return;
    }
    QList<bool> wanted_found;
    QList<bool> kept = kept_entries(now, target, &wanted_found);
    for (int i = now.size() - 1; i >= 0; --i) {
        if (rebuild || !kept.at(i)) {
            marks->undo_remove(i);
        }
    }
    for (int j = target.size() - 1; j >= 0; --j) {
        if (rebuild || !wanted_found.at(j)) {
            marks->undo_recreate(target.at(j));
        }
    }
}

void MarkerUndoManager::restore(const MarkerState& target) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const MarkerState now = live_state();
        if (now == target) {
            return;
        }
        // The second attempt starts over, so that entries at one place come
        // in the wanted order: each added entry goes first among its equals,
        // so they are added last to first.
        const bool rebuild = attempt == 1;
        restore_kind(bookmark_mgr_.get(), now.bookmarks, target.bookmarks, rebuild);
        restore_kind(pres_mgr_.get(), now.markers, target.markers, rebuild);
        for (int k = 0; k < other_mgrs_.size() && k < now.others.size() && k < target.others.size();
             ++k) {
            restore_kind(other_mgrs_.at(k).get(), now.others.at(k), target.others.at(k), rebuild);
        }
    }
    if (!(live_state() == target)) {
        log(QStringLiteral("[UI] Undo could not bring every marker back"));
    }
}

} // namespace qv
