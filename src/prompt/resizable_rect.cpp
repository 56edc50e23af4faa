/*
 * Turns mouse gestures on the eyeline region into moves and resizes of the widget. A left press
 * records the starting geometry and chooses between moving and resizing, each mouse move derives a
 * new rectangle from that start, and the release passes the final geometry to the window to be
 * stored. Until then only the widget itself changes, with the views repainted to follow it.
 */
#include "prompt/resizable_rect.h"

#include "prompt/eyeline_geometry.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace qv {

namespace {
Qt::CursorShape cursor_for(const QString& direction) {
    if (direction == QLatin1String("left") || direction == QLatin1String("right")) {
        return Qt::SizeHorCursor;
    }
    if (direction == QLatin1String("top") || direction == QLatin1String("bottom")) {
        return Qt::SizeVerCursor;
    }
    if (direction == QLatin1String("lefttop") || direction == QLatin1String("rightbottom")) {
        return Qt::SizeFDiagCursor;
    }
    if (direction == QLatin1String("leftbottom") || direction == QLatin1String("righttop")) {
        return Qt::SizeBDiagCursor;
    }
    return Qt::OpenHandCursor;
}
} // namespace

ResizableRect::ResizableRect(PromptWindow* window, QWidget* parent)
    : QWidget(parent), window_(window) {
    // Without tracking, move events come only while a button is held, and the hover cursor would
    // not follow the handles.
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setObjectName(QStringLiteral("eyeline_rect"));
}

void ResizableRect::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Global coordinates, because the widget moves under the pointer and its local positions move
    // with it.
    start_global_ = event->globalPos();
    start_geometry_ = geometry();
    resize_direction = qv::resize_direction(size(), event->pos(), edge_margin);
    // An empty direction means that the press missed the handles, so the gesture is a move.
    resizing = !resize_direction.isEmpty();
    dragging = !resizing;
    grabMouse();
    event->accept();
}

void ResizableRect::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging && !resizing) {
        setCursor(cursor_for(qv::resize_direction(size(), event->pos(), edge_margin)));
        return;
    }
    const QPoint delta = event->globalPos() - start_global_;
    QRect g = start_geometry_;
    if (dragging) {
        g.translate(delta);
    } else {
        // Corner names hold two edges: "lefttop" passes both the left and the top test.
        if (resize_direction.contains(QLatin1String("left"))) {
            g.setLeft(g.left() + delta.x());
        }
        if (resize_direction.contains(QLatin1String("right"))) {
            g.setRight(g.right() + delta.x());
        }
        if (resize_direction.contains(QLatin1String("top"))) {
            g.setTop(g.top() + delta.y());
        }
        if (resize_direction.contains(QLatin1String("bottom"))) {
            g.setBottom(g.bottom() + delta.y());
        }
    }
    if (parentWidget()) {
        g = g.intersected(parentWidget()->rect());
    }
    // The top-left corner stays put, so a rectangle 4 px wide grows to the right to 10.
    g.setWidth(std::max(10, g.width()));
    g.setHeight(std::max(10, g.height()));
    setGeometry(g);
    window_->repaint_views();
}

void ResizableRect::mouseReleaseEvent(QMouseEvent* event) {
    const bool was_gesture = dragging || resizing;
    dragging = false;
    resizing = false;
    if (event->button() == Qt::LeftButton && was_gesture) {
        window_->store_eyeline_rect(geometry());
        // The reading line follows the region's centre, so the room after the text is worked out
        // again.
        window_->apply_end_room();
    }
    window_->repaint_views();
    releaseMouse();
}

void ResizableRect::leaveEvent(QEvent* event) {
    unsetCursor();
    QWidget::leaveEvent(event);
}

void ResizableRect::wheelEvent(QWheelEvent* event) {
    if (window_->current_edit) {
        QApplication::sendEvent(window_->current_edit->viewport(), event);
    }
}

} // namespace qv
