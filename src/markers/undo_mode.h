#pragma once

#include <QString>

namespace qv {

// How a mark change enters the unified undo history: not at all, as a step
// of its own, or attached to the text step the editor adds next (or the one
// held open during a paste).
enum class UndoMode { None, Standalone, Pending };

QString undo_mode_name(UndoMode mode);

} // namespace qv
