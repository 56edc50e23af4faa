/*
 * Does the rectangle arithmetic for placing, resizing and confining a card, without touching a
 * widget. The first placement ends in the same clamp that keeps a rectangle within an area, while
 * edge resizing limits only the size and leaves the position on screen to the caller.
 */
#include "tour/tour_card_geometry.h"

#include <QSize>

#include <algorithm>
#include <cmath>

namespace qv {

QRect clamp_rect_into(const QRect& rect, const QRect& area) {
    if (!area.isValid()) {
        return rect;
    }
    QRect out = rect;
    // Shrinking comes first, since a larger rectangle could not satisfy both opposite edges. In a
    // 100 by 100 area at the origin, a 30 by 40 rectangle at (90,-5) ends at (70,0).
    out.setWidth(std::min(out.width(), area.width()));
    out.setHeight(std::min(out.height(), area.height()));
    if (out.right() > area.right()) {
        out.moveRight(area.right());
    }
    if (out.bottom() > area.bottom()) {
        out.moveBottom(area.bottom());
    }
    if (out.left() < area.left()) {
        out.moveLeft(area.left());
    }
    if (out.top() < area.top()) {
        out.moveTop(area.top());
    }
    return out;
}

QRect top_right_card_rect(const QRect& available, int margin,
                          const std::function<int(int width)>& preferred_height,
                          const std::function<int()>& width_taken) {
    int width = std::max(
        1, std::min(int(std::lround(available.width() * 0.25)), available.width() - 2 * margin));
    // Called before width_taken, which reports the width the card took on.
    const int wanted = preferred_height ? preferred_height(width) : 0;
    if (width_taken) {
        width = std::max(width, width_taken());
    }
    const int height = std::max(1, std::min(wanted, available.height() - 2 * margin));
    QRect rect(0, 0, width, height);
    rect.moveTopRight(QPoint(available.right() - margin, available.top() + margin));
    // A reported width that runs beyond the margins is cut back here.
    return clamp_rect_into(rect, available.adjusted(margin, margin, -margin, -margin));
}

QRect edge_resized_frame(const QRect& press_frame, Qt::Edges edges, const QPoint& travel,
                         const QSize& minimum, const QSize& maximum) {
    QRect r = press_frame;
    if (edges & Qt::LeftEdge) {
        r.setLeft(press_frame.left() + travel.x());
    }
    if (edges & Qt::RightEdge) {
        r.setRight(press_frame.right() + travel.x());
    }
    if (edges & Qt::TopEdge) {
        r.setTop(press_frame.top() + travel.y());
    }
    if (edges & Qt::BottomEdge) {
        r.setBottom(press_frame.bottom() + travel.y());
    }
    const int width = std::clamp(r.width(), minimum.width(), maximum.width());
    const int height = std::clamp(r.height(), minimum.height(), maximum.height());
    // The edge opposite the grabbed one stays put. With left 100, right 399, travel +200 and a
    // minimum width of 200, the left edge goes to 300 and then back to 200.
    if (edges & Qt::LeftEdge) {
        r.setLeft(r.right() - width + 1);
    } else {
        r.setWidth(width);
    }
    if (edges & Qt::TopEdge) {
        r.setTop(r.bottom() - height + 1);
    } else {
        r.setHeight(height);
    }
    return r;
}

} // namespace qv
