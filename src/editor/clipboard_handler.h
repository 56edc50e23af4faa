#pragma once

class QMimeData;

namespace qv {

// Copy, cut and paste for the script editor, given to it by its owner (the
// clipboard that carries the marks lives above the marks' managers). An
// editor without one uses Qt's own copy and cut and pastes plain text.
class ClipboardHandler {
public:
    virtual ~ClipboardHandler() = default;
    // The selection in every format, or null without one.
    virtual QMimeData* mime_for_selection() const = 0;
    virtual void copy() = 0;
    virtual void cut() = 0;
    virtual void paste(const QMimeData* source) = 0;
};

} // namespace qv
