#pragma once

#include "markers/undoable_marks.h"

class QKeyEvent;

namespace qv {

// A kind of mark as the script editor sees it (bookmarks, stand markers):
// the editor holds a list of these and knows no manager. Each kind places
// and paints its badges in the strip beside the text it was given (the
// editor's gutter or lane) and lays them out again when the editor's
// viewport changes, follows the edits itself, and enters the unified undo
// history as UndoableMarks; the editor asks it only what follows.
class EditorMarks : public UndoableMarks {
public:
    // Deleting [start, end) with a key takes these marks with it first:
    // they go, recorded as Pending, so that they join the deletion's step.
    virtual void delete_marks_with_selection(int start, int end) = 0;
    // A key pressed in the editor while one of these marks may be selected;
    // true when the mark took it and the editor does nothing more.
    virtual bool key_on_selected_mark(QKeyEvent* event) = 0;
    // A press on the text lets go of a selected mark of this kind.
    virtual void text_pressed() = 0;
};

} // namespace qv
