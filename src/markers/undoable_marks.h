#pragma once

#include "markers/mark_badge.h"
#include "markers/undo_mode.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

// One recorded mark change, bookmark, stand marker or cue. `type` is
// "bookmark_add", "bookmark_delete", "bookmark_rename", "pres_add",
// "pres_delete", "cue_add" or "cue_delete" (a cue's target in preset_id); the
// label or widget is the object's identity at the time and
// is replaced when undo or redo recreates the object.
struct MarkerUndoOp {
    QString type;
    // Renames carry no position.
    std::optional<int> pos;
    QString name;
    std::optional<bool> is_custom;
    QString old_name;
    QString new_name;
    QPointer<MarkBadge> label;
    QString preset_id;
    QPointer<MarkBadge> widget;
};

// One place of one kind of mark, as the history keeps it: where, its name
// (a bookmark's name, a stand marker's preset, a cue's name), whether it was
// named by hand, and what else a kind needs to bring it back (a cue's
// target).
struct MarkSnapshot {
    int pos = 0;
    QString name;
    bool is_custom = false;
    QString detail;
    bool operator==(const MarkSnapshot& o) const {
        return pos == o.pos && name == o.name && is_custom == o.is_custom && detail == o.detail;
    }
};

// Receives the mark changes for the unified undo history.
class MarkerUndoRecorder {
public:
    virtual ~MarkerUndoRecorder() = default;
    virtual void record_marker_op(const MarkerUndoOp& op, UndoMode mode) = 0;
};

// A kind of mark as the unified undo history sees it: its marks in order,
// how to take one away and bring one back without recording, and who hears
// of its changes.
class UndoableMarks {
public:
    virtual ~UndoableMarks() = default;
    virtual QList<MarkSnapshot> undo_snapshot() const = 0;
    virtual void undo_remove(int index) = 0;
    virtual void undo_recreate(const MarkSnapshot& mark) = 0;
    // Null stops the recording.
    virtual void set_marker_undo(MarkerUndoRecorder* recorder) = 0;
    // Calls `changed` on `context`'s thread whenever the marks changed.
    virtual QMetaObject::Connection on_marks_changed(QObject* context,
                                                     std::function<void()> changed) = 0;
    // The object whose end ends these marks (the history lets go of them).
    virtual QObject* marks_object() = 0;
};

} // namespace qv
