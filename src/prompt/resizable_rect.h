#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace qv {

class PromptWindow;

// The eyeline region: invisible itself (the indicator marks it), dragged by
// its middle and resized by handles around a centred square.
class ResizableRect : public QWidget {
    Q_OBJECT
public:
    explicit ResizableRect(PromptWindow* window, QWidget* parent);

    int edge_margin = 8;
    QColor bg_color = QColor(255, 0, 0, 128);
    bool dragging = false;
    bool resizing = false;
    QString resize_direction;

protected:
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    PromptWindow* window_;
    QPoint start_global_;
    QRect start_geometry_;
};

} // namespace qv
