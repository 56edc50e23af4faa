#include "editor/custom_text_edit.h"

namespace qv {

CustomTextEdit::CustomTextEdit(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("html_edit"));
}

} // namespace qv
