#pragma once

#include "state/prompt_values.h"

#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>

namespace qv {

// Size of the play-marker triangle for a play-marker scale in percent.
struct PlayMarkerSize {
    int height;
    int width;
};
PlayMarkerSize play_marker_size(int scale_percent);

// The triangle at the view's left edge, centred on cy.
QPolygon play_marker_triangle(int viewport_left, int cy, const PlayMarkerSize& size);
// The play marker's hit rectangle (its bounding box).
QRect play_marker_rect(int viewport_left, int cy, const PlayMarkerSize& size);
int play_marker_pen_width(const PlayMarkerSize& size);

// The ring indicator for an eyeline region: its bounding square and pen width.
struct RingGeometry {
    QRect bounds;
    int pen_width;
};
RingGeometry ring_geometry(const QRect& region, int scale_percent);

// The first placement of the eyeline on a window of the given size.
QRect first_eyeline_rect(const QSize& window);

// The eyeline rectangle from the stored percentages on a window W x H.
QRect eyeline_rect_from_percentages(const QSize& window, double center_x_percent,
                                    double y_slider_value, double width_percent,
                                    double height_percent);

// Where `eyeline`'s percent rectangle lands on a window of `window`'s size:
// the one placement every window and dialog uses.
QRect eyeline_rect_on(const Eyeline& eyeline, const QSize& window);

struct EyelinePercentages {
    double center_x;
    double y_slider;
    double width;
    double height;
};
// The percentages that describe a rectangle on a window (the inverse).
EyelinePercentages eyeline_percentages(const QRect& rect, const QSize& window);

// Clamps a later eyeline placement into the window (sizes 10..window).
QRect clamp_eyeline_rect(const QRect& wanted, const QSize& window);

// The resize direction under a point of an eyeline region of the given size:
// "" for a drag point, else a combination such as "left", "righttop".
QString resize_direction(const QSize& region, const QPoint& pos, int edge_margin = 8);

// Left margin the play marker needs so it does not cover the text (0..200).
int required_left_margin_for_play_marker(int scale_percent);

} // namespace qv
