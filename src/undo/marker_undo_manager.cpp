/*
 * Keeps one linear history in which document edits and marker changes are undone and redone in the
 * order they happened. The marker managers report through record_op and the document through its
 * undoCommandAdded signal; both paths end in push, which appends at index_. A text step may stay
 * open for a while so that marker changes belonging to the edit can join it. Undo and redo let the
 * text editor replay the text and then apply the step's marker operations, with in_undo_redo_ set
 * so that the replay isn't recorded again.
 */
#include "undo/marker_undo_manager.h"

#include "app/log.h"
#include "bookmarks/bookmark_manager.h"

#include <QAction>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <exception>

namespace qv {

MarkerUndoOp MarkerUndoOp::from(const BookmarkUndoOp& op) {
    MarkerUndoOp out;
    out.type = op.type;
    // A rename leaves name empty on purpose: resolve_bookmark_index prefers it to the fallback,
    // and the fallback has to differ between undo and redo.
    if (op.type != QLatin1String("bookmark_rename")) {
        out.pos = op.pos;
        out.name = op.name;
        out.is_custom = op.is_custom;
    }
    out.old_name = op.old_name;
    out.new_name = op.new_name;
    out.label = op.label;
    return out;
}

MarkerUndoOp MarkerUndoOp::from(const PresidentialUndoOp& op) {
    MarkerUndoOp out;
    out.type = op.type;
    out.pos = op.pos;
    out.preset_id = op.preset_id;
    out.widget = op.widget;
    return out;
}

MarkerUndoManager::MarkerUndoManager(QTextEdit* edit, BookmarkManager* bookmarks,
                                     PresidentialMarkerManager* markers, QObject* parent)
    : QObject(parent), edit_(edit), doc_(edit ? edit->document() : nullptr),
      bookmark_mgr_(bookmarks), pres_mgr_(markers) {
    if (bookmarks) {
        bookmarks->undo_recorder = this;
    }
    if (markers) {
        // The callback is stored in another object and may be called after this one is gone; the
        // guarded pointer turns such a call into nothing.
        QPointer<MarkerUndoManager> self(this);
        markers->undo_recorder = [self](const PresidentialUndoOp& op, UndoMode mode) {
            if (self) {
                self->record_op(op, mode);
            }
        };
    }
    if (doc_) {
        connect(doc_, &QTextDocument::undoCommandAdded, this,
                &MarkerUndoManager::on_qt_undo_command_added);
        // Connected after the marker managers' own tracking (they exist
        // first), so the markers a change deletes have joined its step when
        // this closes it.
        connect(doc_, &QTextDocument::contentsChange, this, [this] {
            if (open_until_contents_change_) {
                close_open_step();
            }
        });
    }
}

MarkerUndoManager::~MarkerUndoManager() {
    // Unregisters only while this object is still the recorder, so a successor that took the place
    // is left alone.
    if (bookmark_mgr_ && bookmark_mgr_->undo_recorder == this) {
        bookmark_mgr_->undo_recorder = nullptr;
    }
    if (pres_mgr_) {
        pres_mgr_->undo_recorder = nullptr;
    }
}

void MarkerUndoManager::set_actions(QAction* undo_action, QAction* redo_action) {
    undo_action_ = undo_action;
    redo_action_ = redo_action;
    sync_actions();
}

void MarkerUndoManager::record_op(const BookmarkUndoOp& op, UndoMode mode) {
    record_op(MarkerUndoOp::from(op), mode);
}

void MarkerUndoManager::record_op(const PresidentialUndoOp& op, UndoMode mode) {
    record_op(MarkerUndoOp::from(op), mode);
}

// Decides where an operation goes: a standalone one becomes a step of its own, while any other
// joins the open text step or, if none is open, waits in pending_ops_ for the next text entry.
// Operations caused by a replay are dropped, as recording them would cut off the redo branch.
void MarkerUndoManager::record_op(const MarkerUndoOp& op, UndoMode mode) {
    if (in_undo_redo_ || mode == UndoMode::None) {
        return;
    }
    if (mode == UndoMode::Standalone) {
        UndoAction action;
        action.kind = UndoAction::Kind::Marker;
        action.ops << op;
        push(action);
        return;
    }
    if (open_text_action_ >= 0 && open_text_action_ < stack_.size()) {
        stack_[open_text_action_].ops << op;
    } else {
        pending_ops_ << op;
    }
}

void MarkerUndoManager::on_qt_undo_command_added() {
    if (in_undo_redo_ || !doc_) {
        return;
    }
    UndoAction action;
    action.kind = UndoAction::Kind::Text;
    action.ops = pending_ops_;
    // The depth identifies the entry: if it is the document's third, the value is 3. Undo touches
    // the text only while the depth is at least 3, redo only while it is below 3.
    action.qt_depth = doc_->availableUndoSteps();
    pending_ops_.clear();
    push(action);
    // Set after push, which may shorten the stack and close the step that was open before.
    open_text_action_ = stack_.size() - 1;
    // Each text step gets its own number. If step 5 is followed by step 6 before the timer of 5
    // fires, that timer sees 6 and leaves the newer step open.
    const int generation = ++open_generation_;
    // A deferred step ignores both automatic ways of closing and stays open until
    // end_deferred_text_step, another text entry, or an undo, redo or reset.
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

// Leaves pending_ops_ and the generation alone; a timer still on its way does nothing because the
// flag is now false.
void MarkerUndoManager::close_open_step() {
    open_text_action_ = -1;
    open_until_contents_change_ = false;
}

void MarkerUndoManager::begin_deferred_text_step(const QString& reason) {
    // The flag holds until end_deferred_text_step or reset, so the calls have to be paired. If
    // several text entries arrive in between, the latest is the one held open.
    defer_next_text_action_ = true;
    log(QStringLiteral("[UI] Undo holds the next text step open (%1)").arg(reason));
}

void MarkerUndoManager::end_deferred_text_step() {
    defer_next_text_action_ = false;
    close_open_step();
    sync_actions();
}

void MarkerUndoManager::push(const UndoAction& action) {
    // A new action discards whatever could still be redone: with 5 steps and index_ at 3, the last
    // two go, the new one lands at 3 and index_ becomes 4.
    while (stack_.size() > index_) {
        stack_.removeLast();
    }
    // If the open step was among those removed, its index would now name the action appended next,
    // and marker changes would join the wrong step.
    if (open_text_action_ >= stack_.size()) {
        close_open_step();
    }
    stack_ << action;
    index_ = stack_.size();
    sync_actions();
}

void MarkerUndoManager::undo() {
    if (index_ <= 0) {
        return;
    }
    // Closed first so that later marker changes can't join a step that has already been undone.
    close_open_step();
    // index_ counts the steps in effect, so the one to undo sits just below it: from 3, stack_[2]
    // is undone.
    --index_;
    in_undo_redo_ = true;
    try {
        UndoAction& action = stack_[index_];
        // The entry may be gone already: a joined edit block was undone as
        // one, or the history was cleared under us.
        if (action.kind == UndoAction::Kind::Text && edit_ && doc_ &&
            doc_->availableUndoSteps() >= action.qt_depth) {
            edit_->undo();
        }
        // Runs after the text undo, so markers are put back into text that exists again. The
        // reverse order matters: an add followed by a rename must first get its old name back,
        // then be deleted.
        for (int i = action.ops.size() - 1; i >= 0; --i) {
            apply(action.ops[i], false);
        }
    } catch (const std::exception& e) {
        // After a logged failure the step still counts as undone, and the flag is cleared below so
        // that recording goes on.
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
    in_undo_redo_ = true;
    try {
        UndoAction& action = stack_[index_];
        // Skipped if the document already has this entry back, for instance after a joined edit
        // block was redone as one.
        if (action.kind == UndoAction::Kind::Text && edit_ && doc_ &&
            doc_->availableUndoSteps() < action.qt_depth) {
            edit_->redo();
        }
        // Operations run in recorded order, after the text they refer to is back.
        for (MarkerUndoOp& op : action.ops) {
            apply(op, true);
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("[UI] Redo failed: %1").arg(QString::fromUtf8(e.what())));
    }
    in_undo_redo_ = false;
    // Moved only now because stack_[index_] was the step to redo; undo moves it beforehand.
    ++index_;
    sync_actions();
    Q_EMIT applied();
}

// Forgets this history only; the document's own undo stack isn't touched here.
void MarkerUndoManager::reset() {
    stack_.clear();
    pending_ops_.clear();
    close_open_step();
    defer_next_text_action_ = false;
    index_ = 0;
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

// Runs one operation in either direction. Everything is passed on with UndoMode::None, and an
// object that can't be found is skipped without an error.
void MarkerUndoManager::apply(MarkerUndoOp& op, bool forwards) {
    const bool add = op.type == QLatin1String("bookmark_add");
    const bool del = op.type == QLatin1String("bookmark_delete");
    const bool pres_add = op.type == QLatin1String("pres_add");
    const bool pres_del = op.type == QLatin1String("pres_delete");
    if ((add || del) && bookmark_mgr_) {
        // Redoing an add and undoing a delete both create the bookmark; the two other combinations
        // remove it. The stand markers below follow the same rule.
        if (add == forwards) {
            const int idx = bookmark_mgr_->create_bookmark_at(
                op.pos.value_or(0), op.name, op.is_custom.value_or(false), UndoMode::None);
            // Storing the new label lets the next undo or redo find the recreated bookmark by
            // identity instead of by place.
            if (idx >= 0 && idx < bookmark_mgr_->bookmarks.size()) {
                op.label = bookmark_mgr_->bookmarks.at(idx).label;
            }
        } else {
            const int idx = resolve_bookmark_index(op, QString());
            if (idx >= 0) {
                bookmark_mgr_->delete_bookmark(idx, UndoMode::None);
            }
        }
    } else if (op.type == QLatin1String("bookmark_rename") && bookmark_mgr_) {
        // The name to look for is the one the bookmark has now: after renaming A to B, undo
        // searches for B and redo for A.
        const int idx = resolve_bookmark_index(op, forwards ? op.old_name : op.new_name);
        if (idx >= 0) {
            bookmark_mgr_->rename_bookmark(idx, forwards ? op.new_name : op.old_name,
                                           UndoMode::None);
        }
    } else if ((pres_add || pres_del) && pres_mgr_) {
        if (pres_add == forwards) {
            // A preset deleted since is drawn as missing rather than lost.
            const auto placed =
                pres_mgr_->add_marker_at(op.pos.value_or(0), op.preset_id, UndoMode::None, true);
            // If nothing was placed, the operation keeps its former widget reference.
            if (placed.first && *placed.first < pres_mgr_->markers.size()) {
                op.widget = pres_mgr_->markers.at(*placed.first).widget;
            }
        } else {
            const int idx = resolve_marker_index(op);
            if (idx >= 0) {
                pres_mgr_->delete_marker(idx, UndoMode::None);
            }
        }
    }
}

// Searches from the surest match to the loosest: the label, then position with name and custom
// flag, then the name alone. Returns -1 if none fits.
int MarkerUndoManager::resolve_bookmark_index(const MarkerUndoOp& op,
                                              const QString& name_fallback) const {
    const QList<Bookmark>& list = bookmark_mgr_->bookmarks;
    if (op.label) {
        const int idx = bookmark_mgr_->find_index_by_label(op.label);
        if (idx >= 0) {
            return idx;
        }
    }
    // The text undo before this may have deleted the added bookmark through
    // the position tracking; a match by place or name could hit another one.
    if (op.type == QLatin1String("bookmark_add")) {
        return -1;
    }
    const QString name = op.name.isEmpty() ? name_fallback : op.name;
    if (op.pos) {
        for (int i = 0; i < list.size(); ++i) {
            const Bookmark& b = list.at(i);
            // An empty name or an absent flag places no condition, so only the known details have
            // to agree.
            if (b.position == *op.pos && (name.isEmpty() || b.name == name) &&
                (!op.is_custom || b.is_custom == *op.is_custom)) {
                return i;
            }
        }
    }
    // Edits may have shifted the bookmark since it was recorded, so the position is dropped here.
    // Among equal names the first in the list is taken.
    if (!name.isEmpty()) {
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).name == name) {
                return i;
            }
        }
    }
    return -1;
}

int MarkerUndoManager::resolve_marker_index(const MarkerUndoOp& op) const {
    if (op.widget) {
        const int idx = pres_mgr_->find_index_by_widget(op.widget);
        if (idx >= 0) {
            return idx;
        }
    }
    // As with bookmarks, an added marker is identified by its widget alone; one at the same place
    // might be a different marker.
    if (op.type == QLatin1String("pres_add")) {
        return -1;
    }
    for (int i = 0; i < pres_mgr_->markers.size(); ++i) {
        const PresidentialMarker& m = pres_mgr_->markers.at(i);
        // Both position and preset must match. There is no looser search by preset alone, since
        // several markers may share one.
        if (op.pos && m.pos == *op.pos && m.preset_id == op.preset_id) {
            return i;
        }
    }
    return -1;
}

} // namespace qv
