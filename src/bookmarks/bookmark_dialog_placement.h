#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace qv {

// Top-left for the bookmark dialog of `size` on the screen area `available`:
// its initial position when that covers none of `avoid`; else the first free
// spot right of, left of, below or above the main window (12 px apart), then
// the area's corners (8 px in); when nothing is free, the spot among those
// that covers the least window area (the earlier on a tie). Every candidate
// is clamped into the area first. An invalid `main_frame` skips the spots
// around it.
QPoint choose_bookmark_dialog_position(const QRect& available, const QSize& size,
                                       const QPoint& initial, const QRect& main_frame,
                                       const QList<QRect>& avoid);

} // namespace qv
