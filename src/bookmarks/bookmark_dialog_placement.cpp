/*
 * Picks a place for the bookmark dialog that hides as little as possible of the given windows. One
 * pair of helpers clamps a spot into the screen area and sums what it would cover; the initial
 * spot, the sides of the main window and the corners are then tried in turn.
 */
#include "bookmarks/bookmark_dialog_placement.h"

#include "ui/window_placement.h"

#include <algorithm>
#include <limits>

namespace qv {

QPoint choose_bookmark_dialog_position(const QRect& available, const QSize& size,
                                       const QPoint& initial, const QRect& main_frame,
                                       const QList<QRect>& avoid) {
    const int w = std::max(1, size.width());
    const int h = std::max(1, size.height());
    // Exclusive edges: QRect::right() and bottom() would be one less.
    const int right = available.left() + available.width();
    const int bottom = available.top() + available.height();
    auto clamp = [&](int x, int y) {
        // Where the dialog is larger than the area, the top-left bound wins.
        return QPoint(std::max(available.left(), std::min(x, right - w)),
                      std::max(available.top(), std::min(y, bottom - h)));
    };
    auto overlap = [&](const QPoint& p) {
        const QRect r(p, QSize(w, h));
        long long total = 0;
        for (const QRect& a : avoid) {
            total += rect_overlap_area(r, a);
        }
        return total;
    };
    auto fits = [&](const QPoint& p) {
        // A clamped dialog larger than the area still sticks out, so containment is tested too.
        return available.contains(QRect(p, QSize(w, h))) && overlap(p) == 0;
    };

    const QPoint start = clamp(initial.x(), initial.y());
    if (overlap(start) == 0) {
        return start;
    }
    const int gap = 12;
    const int margin = 8;
    QList<QPoint> candidates;
    if (main_frame.isValid()) {
        const int main_right = main_frame.left() + main_frame.width();
        const int main_bottom = main_frame.top() + main_frame.height();
        // Clamping can push a spot back over the window: with an area 1000 wide from 0, a frame
        // from 100 to 900 and a dialog 300 wide, x = 912 becomes 700.
        candidates << clamp(main_right + gap, main_frame.top())
                   << clamp(main_frame.left() - w - gap, main_frame.top())
                   << clamp(main_frame.left(), main_bottom + gap)
                   << clamp(main_frame.left(), main_frame.top() - h - gap);
    }
    candidates << clamp(available.left() + margin, available.top() + margin)
               << clamp(right - w - margin, available.top() + margin)
               << clamp(available.left() + margin, bottom - h - margin)
               << clamp(right - w - margin, bottom - h - margin);
    for (const QPoint& p : candidates) {
        if (fits(p)) {
            return p;
        }
    }
    // The corners are added unconditionally, so the list has a first element.
    QPoint best = candidates.first();
    long long best_overlap = std::numeric_limits<long long>::max();
    for (const QPoint& p : candidates) {
        const long long o = overlap(p);
        if (o < best_overlap) {
            best = p;
            best_overlap = o;
        }
    }
    return best;
}

} // namespace qv
