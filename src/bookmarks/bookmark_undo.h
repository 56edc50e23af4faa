#pragma once

#include "bookmarks/bookmark_button.h"
#include "markers/undo_mode.h"

#include <QPointer>
#include <QString>

namespace qv {

// One recorded bookmark change. `type` is "bookmark_add", "bookmark_delete"
// or "bookmark_rename"; the label identifies the bookmark as it was then.
struct BookmarkUndoOp {
    QString type;
    int pos = 0;
    QString name;
    bool is_custom = false;
    QString old_name;
    QString new_name;
    QPointer<BookmarkButton> label;
};

// Receives the bookmark changes for the unified undo history. The manager
// records nothing while it has no recorder.
class BookmarkUndoRecorder {
public:
    virtual ~BookmarkUndoRecorder() = default;
    virtual void record_op(const BookmarkUndoOp& op, UndoMode mode) = 0;
};

} // namespace qv
