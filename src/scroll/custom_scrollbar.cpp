/*
 * Skips repaints for value changes that leave the handle and end arrows as last painted:
 * paintEvent() records both, and sliderChange() compares against that record.
 */
#include "scroll/custom_scrollbar.h"

#include "app/log.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace qv {

CustomScrollBar::CustomScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

void CustomScrollBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (double_click_callback_) {
        // Exceptions stop here, since Qt doesn't support throwing through its event handling.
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

QRect CustomScrollBar::handle_rect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                   this);
}

int CustomScrollBar::end_state() const {
    // Two bits, because both ends are reached at once when minimum equals maximum: the result is
    // then 3.
    return (value() <= minimum() ? 1 : 0) | (value() >= maximum() ? 2 : 0);
}

void CustomScrollBar::sliderChange(SliderChange change) {
    // Range and step changes, a held slider and a bar not yet painted always take the base class
    // path.
    if (change == SliderValueChange && !isSliderDown() && !painted_handle_.isNull() &&
        end_state() == painted_end_state_ && handle_rect() == painted_handle_) {
        return;
    }
    QScrollBar::sliderChange(change);
}

void CustomScrollBar::paintEvent(QPaintEvent* event) {
    painted_handle_ = handle_rect();
    painted_end_state_ = end_state();
    QScrollBar::paintEvent(event);
}

} // namespace qv
