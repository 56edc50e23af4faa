#include "editor/custom_text_edit.h"

namespace qv {

CustomTextEdit::CustomTextEdit(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("html_edit"));
}

QSize CustomTextEdit::sizeHint() const {
    const QSize base = QTextEdit::sizeHint();
    if (!isVisible()) {
        return base;
    }
    return base.expandedTo(size());
}

} // namespace qv
