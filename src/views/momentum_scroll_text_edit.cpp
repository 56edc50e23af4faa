/*
 * A wheel event scrolls the text at once and adds to a velocity. While the timer runs, each tick
 * scrolls by the whole pixels of that velocity and shrinks it, until it is negligible or a second
 * has passed since the last wheel event.
 */
#include "views/momentum_scroll_text_edit.h"

#include "app/clock.h"

#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace qv {

MomentumScrollTextEdit::MomentumScrollTextEdit(QWidget* parent) : QTextEdit(parent) {
    momentum_timer = new QTimer(this);
    momentum_timer->setInterval(16);
    connect(momentum_timer, &QTimer::timeout, this, &MomentumScrollTextEdit::momentum_tick);
}

void MomentumScrollTextEdit::scroll_by(int pixels) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + pixels);
}

void MomentumScrollTextEdit::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int d = event->angleDelta().y();
    if (d == 0) {
        return;
    }
    // A delta of 120 scrolls 30 pixels at once and adds 0.25 to the velocity; events in quick
    // succession add up, and opposite directions cancel.
    const double scaled = d * scroll_sensitivity;
    scroll_velocity += scaled / 120.0;
    last_scroll_time = monotonic();
    // Wheel up moves the text down.
    scroll_by(-int(scaled));
    if (!momentum_timer->isActive()) {
        momentum_timer->start();
    }
}

void MomentumScrollTextEdit::momentum_tick() {
    if (std::abs(scroll_velocity) < velocity_threshold) {
        momentum_timer->stop();
        scroll_velocity = 0.0;
        return;
    }
    scroll_by(-int(scroll_velocity));
    scroll_velocity *= deceleration_rate;
    if (std::abs(scroll_velocity) < velocity_threshold || monotonic() - last_scroll_time > 1.0) {
        momentum_timer->stop();
        scroll_velocity = 0.0;
    }
}

} // namespace qv
