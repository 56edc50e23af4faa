/*
 * Gives an undo mode as a lowercase word; a value outside the enumeration also reads as "none".
 */
#include "markers/undo_mode.h"

namespace qv {

QString undo_mode_name(UndoMode mode) {
    switch (mode) {
    case UndoMode::None:
        return QStringLiteral("none");
    case UndoMode::Standalone:
        return QStringLiteral("standalone");
    case UndoMode::Pending:
        return QStringLiteral("pending");
    }
    return QStringLiteral("none");
}

} // namespace qv
