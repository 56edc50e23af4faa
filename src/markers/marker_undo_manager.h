#pragma once

#include "markers/undoable_marks.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QAction;
class QTextDocument;
class QTextEdit;

namespace qv {

// One step of the history: a text step stands for one entry of the
// document's own undo history plus the marker changes that belong to it; a
// marker step changes markers only.
struct UndoAction {
    enum class Kind { Text, Marker };
    Kind kind = Kind::Marker;
    QList<MarkerUndoOp> ops;
    // The document's undo depth right after the entry was added: tells
    // whether the entry is still there to undo (a joined edit block or a
    // cleared history leaves it gone).
    int qt_depth = 0;
};

// Every bookmark (place, name, named by hand) and stand marker (place,
// preset), in order: what one place in the history looks like beside the
// text.
struct MarkerState {
    using Mark = MarkSnapshot;
    QList<Mark> bookmarks;
    QList<Mark> markers;
    // The kinds added with add_marks (cues), in their order.
    QList<QList<Mark>> others;
    bool operator==(const MarkerState& o) const {
        return bookmarks == o.bookmarks && markers == o.markers && others == o.others;
    }
};

// The one undo history of the script editor: Qt's text history interleaved
// with the bookmark and stand-marker changes, so that one undo of a paste
// takes back the text and the markers that came with it. Each place in the
// history keeps the whole marker state it had; undo and redo move the text
// with Qt's history and then bring the markers to exactly that state, so
// names, hand-named flags and places come back however the steps between
// recreated or moved them.
class MarkerUndoManager : public QObject, public MarkerUndoRecorder {
    Q_OBJECT
public:
    // Registers itself as the recorder of both kinds of marks (the
    // bookmarks and the stand markers); either may be null.
    MarkerUndoManager(QTextEdit* edit, UndoableMarks* bookmarks, UndoableMarks* markers,
                      QObject* parent = nullptr);
    ~MarkerUndoManager() override;

    // One more kind of marks in the history (the cues), before any step.
    void add_marks(UndoableMarks* marks);

    void record_marker_op(const MarkerUndoOp& op, UndoMode mode) override;

    // Holds the next text step open for the marker changes that arrive after
    // it was added (the paste's recreated markers). `reason` is only logged.
    void begin_deferred_text_step(const QString& reason);
    void end_deferred_text_step();

    void undo();
    void redo();
    void reset();

    bool can_undo() const { return index_ > 0; }
    bool can_redo() const { return index_ < stack_.size(); }
    // Undo and Redo are enabled exactly while they can act.
    void set_actions(QAction* undo_action, QAction* redo_action);

    const QList<UndoAction>& stack() const { return stack_; }
    int index() const { return index_; }
    int pending_count() const { return pending_ops_.size(); }

Q_SIGNALS:
    // Undo or redo changed the document or its markers.
    void applied();

private:
    void on_qt_undo_command_added();
    void close_open_step();
    // Makes `action` carry an entry of Qt's history that changes nothing.
    void add_text_separator(UndoAction* action);
    void push(const UndoAction& action);
    void sync_actions();
    MarkerState live_state() const;
    // The live state as the state of the current place (index_), while no
    // step is being recorded.
    void note_state();
    // Brings the bookmarks and stand markers to `target`, recording nothing.
    void restore(const MarkerState& target);
    void restore_kind(UndoableMarks* marks, const QList<MarkerState::Mark>& now,
                      const QList<MarkerState::Mark>& target, bool rebuild);

    QPointer<QTextEdit> edit_;
    QPointer<QTextDocument> doc_;
    // A kind of marks whose object is gone counts as absent.
    struct Marks {
        UndoableMarks* marks = nullptr;
        QPointer<QObject> alive;
        UndoableMarks* get() const { return alive ? marks : nullptr; }
    };
    Marks bookmark_mgr_;
    Marks pres_mgr_;
    QList<Marks> other_mgrs_;
    void adopt(Marks* slot, UndoableMarks* marks);
    QPointer<QAction> undo_action_;
    QPointer<QAction> redo_action_;
    QList<UndoAction> stack_;
    int index_ = 0;
    // states_[i]: the markers at place i of the history (before stack_[i],
    // after stack_[i - 1]); one more than stack_.
    QList<MarkerState> states_;
    QList<MarkerUndoOp> pending_ops_;
    // Index in stack_ of the text step further operations join, or -1.
    int open_text_action_ = -1;
    bool defer_next_text_action_ = false;
    // A step opened only for the text change that is being reported: the
    // markers that change moves or deletes join it, then it closes.
    bool open_until_contents_change_ = false;
    bool in_undo_redo_ = false;
    bool adding_separator_ = false;
    // Tells a stale close request from one for the step open now.
    int open_generation_ = 0;
};

} // namespace qv
