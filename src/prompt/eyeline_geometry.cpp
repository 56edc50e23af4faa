/*
 * Turns eyeline settings and scales into pixel shapes, and turns an eyeline rectangle back into
 * percentages. The functions keep no state and depend only on their arguments, so they can be
 * called in any order. Stored percentages pass through eyeline_rect_from_percentages to become a
 * rectangle, and eyeline_percentages reverses that up to the fraction lost in cutting to whole
 * pixels. The vertical value counts upward from the bottom edge, whereas pixel rows count
 * downward.
 */
#include "prompt/eyeline_geometry.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
// Nearest integer with halves to even, as everywhere in the program.
int round_even(double v) {
    // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives
    // 4.
    return int(std::nearbyint(v));
}
} // namespace

// At 100 percent the height is 28 and the width 16.8 rounded to 17. At 50 percent the height is
// 14, and the width of 8 is raised to the minimum of 12.
PlayMarkerSize play_marker_size(int scale_percent) {
    const double scale = std::max(scale_percent, 1) / 100.0;
    const int h = std::max(12, round_even(28.0 * scale));
    const int w = std::max(12, round_even(h * 0.6));
    return {h, w};
}

// For a left edge of 0, cy 100 and a marker 28 high and 17 wide, the corners are (4, 86), (4, 114)
// and (21, 100).
QPolygon play_marker_triangle(int viewport_left, int cy, const PlayMarkerSize& size) {
    const int left_x = viewport_left + 4;
    const int half = size.height / 2;
    QPolygon triangle;
    triangle << QPoint(left_x, cy - half) << QPoint(left_x, cy + half)
             << QPoint(left_x + size.width, cy);
    return triangle;
}

// Uses the same inset of 4 and the same halved height as the triangle; change both together or
// clicks will miss the drawn marker.
QRect play_marker_rect(int viewport_left, int cy, const PlayMarkerSize& size) {
    return QRect(viewport_left + 4, cy - size.height / 2, size.width, size.height);
}

int play_marker_pen_width(const PlayMarkerSize& size) {
    return std::max(2, size.height / 10);
}

RingGeometry ring_geometry(const QRect& region, int scale_percent) {
    const double scale = std::max(scale_percent, 1) / 100.0;
    // The shorter side sets the ring: a 200x100 region at 50 percent gives diameter 50, pen 5 and
    // bounds starting at (75, 25).
    const int diameter = std::max(6, int(std::min(region.width(), region.height()) * scale));
    const int pen = std::max(2, diameter / 10);
    const double cx = region.x() + region.width() / 2.0;
    const double cy = region.y() + region.height() / 2.0;
    return {QRect(int(cx - diameter / 2.0), int(cy - diameter / 2.0), diameter, diameter), pen};
}

QRect first_eyeline_rect(const QSize& window) {
    const int width = int(window.width() * 0.5);
    const int height = int(window.height() * 0.2);
    const int x = int((window.width() - width) / 2.0);
    const int y = int(window.height() * 0.4);
    return QRect(x, y, width, height);
}

QRect eyeline_rect_from_percentages(const QSize& window, double center_x_percent,
                                    double y_slider_value, double width_percent,
                                    double height_percent) {
    const double W = window.width();
    const double H = window.height();
    const double cx = center_x_percent / 100.0 * W;
    // A slider value of 100 is the top edge and 0 the bottom; 75 on a window 500 high puts the
    // centre at row 125.
    const double cy = H * (1.0 - y_slider_value / 100.0);
    const double w = width_percent / 100.0 * W;
    const double h = height_percent / 100.0 * H;
    // The inner max keeps the upper bound from going below 0, which std::clamp does not allow. A
    // rectangle wider than the window starts at 0 and keeps its width.
    const double x = std::clamp(cx - w / 2.0, 0.0, std::max(0.0, W - w));
    const double y = std::clamp(cy - h / 2.0, 0.0, std::max(0.0, H - h));
    return QRect(int(x), int(y), int(w), int(h));
}

EyelinePercentages eyeline_percentages(const QRect& rect, const QSize& window) {
    // At least 1, so an empty window does not cause a division by zero.
    const double W = std::max(1, window.width());
    const double H = std::max(1, window.height());
    const double cx = rect.x() + rect.width() / 2.0;
    const double cy = rect.y() + rect.height() / 2.0;
    return {cx / W * 100.0, 100.0 - cy / H * 100.0, rect.width() / W * 100.0,
            rect.height() / H * 100.0};
}

QRect clamp_eyeline_rect(const QRect& wanted, const QSize& window) {
    // The upper bound is raised to 10 so that the limits stay in order on a window narrower than
    // that.
    const int w = std::clamp(wanted.width(), 10, std::max(10, window.width()));
    const int h = std::clamp(wanted.height(), 10, std::max(10, window.height()));
    const int x = std::clamp(wanted.x(), 0, std::max(0, window.width() - wanted.width()));
    const int y = std::clamp(wanted.y(), 0, std::max(0, window.height() - wanted.height()));
    return QRect(x, y, w, h);
}

// Only a band around the centred square resizes. In a 200x100 region with margin 8 the square
// starts at x = 50, so (145, 50) gives "right", (145, 5) gives "righttop", and (20, 50) gives an
// empty string.
QString resize_direction(const QSize& region, const QPoint& pos, int edge_margin) {
    const int side = std::min(region.width(), region.height());
    const QRect square((region.width() - side) / 2, (region.height() - side) / 2, side, side);
    const QRect outer = square.adjusted(-edge_margin, -edge_margin, edge_margin, edge_margin);
    const QRect inner = square.adjusted(edge_margin, edge_margin, -edge_margin, -edge_margin);
    if (!outer.contains(pos) || inner.contains(pos)) {
        return QString();
    }
    QString direction;
    // The horizontal part is added before the vertical one, so a corner reads "lefttop" and not
    // "topleft".
    if (pos.x() <= inner.left()) {
        direction += QStringLiteral("left");
    }
    if (pos.x() >= inner.right()) {
        direction += QStringLiteral("right");
    }
    if (pos.y() <= inner.top()) {
        direction += QStringLiteral("top");
    }
    if (pos.y() >= inner.bottom()) {
        direction += QStringLiteral("bottom");
    }
    return direction;
}

int required_left_margin_for_play_marker(int scale_percent) {
    const PlayMarkerSize size = play_marker_size(scale_percent);
    // The 4 matches the marker's inset and 10 is the gap to the text: 4 + 17 + 10 = 31 at 100
    // percent.
    return std::clamp(4 + size.width + 10, 0, 200);
}

QRect eyeline_rect_on(const Eyeline& e, const QSize& window) {
    return eyeline_rect_from_percentages(window, e.center_x_percent, e.y_slider_value,
                                         e.width_percent, e.height_percent);
}

} // namespace qv
