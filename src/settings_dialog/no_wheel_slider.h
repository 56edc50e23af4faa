#pragma once

#include <QSlider>
#include <QWheelEvent>

namespace qv {

// A slider that leaves the mouse wheel to its page: scrolling the settings
// page never moves a value by accident.
class NoWheelSlider : public QSlider {
    Q_OBJECT
public:
    using QSlider::QSlider;

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace qv
