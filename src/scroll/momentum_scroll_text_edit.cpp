/*
 * Passes the parent to QTextEdit and adds no setup of its own.
 */
#include "scroll/momentum_scroll_text_edit.h"

namespace qv {

MomentumScrollTextEdit::MomentumScrollTextEdit(QWidget* parent) : QTextEdit(parent) {}

} // namespace qv
