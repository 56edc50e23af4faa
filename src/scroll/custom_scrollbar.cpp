/*
 * Hands a double-click to the callback if one is set, and otherwise leaves it to QScrollBar.
 */
#include "scroll/custom_scrollbar.h"

#include "app/log.h"

#include <QMouseEvent>

namespace qv {

CustomScrollBar::CustomScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

void CustomScrollBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (double_click_callback_) {
        // Qt does not support exceptions passing through its event handlers, so they end here.
        try {
            double_click_callback_();
        } catch (const std::exception& e) {
            log(QStringLiteral("[UI] scrollbar double-click failed: %1").arg(e.what()));
        }
        event->accept();
        return;
    }
    QScrollBar::mouseDoubleClickEvent(event);
}

} // namespace qv
