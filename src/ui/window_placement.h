#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

#include <optional>

class QWidget;

namespace qv {

// The widget's rectangle in global screen coordinates; absent for a null or
// hidden widget.
std::optional<QRect> global_rect(const QWidget* widget);

// Area of the intersection; 0 when either rectangle is invalid or they are apart.
int rect_overlap_area(const QRect& r1, const QRect& r2);

// Top-left for a window of `size` inside `available` that covers the least of
// `avoid`, the nearest to `mouse` among equals. Candidates: the area's
// corners, then the spots right of and below each rectangle to avoid.
QPoint choose_dialog_position(const QRect& available, const QSize& size, int margin,
                              const QList<QRect>& avoid, const QPoint& mouse);

// Frames of the visible, non-minimised windows other than `dialog` and the
// excluded ones, plus the valid extra rectangles.
QList<QRect> dialog_avoid_rects(const QWidget* dialog, const QList<QWidget*>& exclude_widgets,
                                const QList<QRect>& extra_avoid_rects);

// Moves the dialog to the best free spot of the screen under the mouse and
// activates it.
void place_dialog_non_overlapping(QWidget* dialog, int margin = 10,
                                  const QList<QWidget*>& exclude_widgets = {},
                                  const QList<QRect>& extra_avoid_rects = {});

// The visible window with this object name, if any.
QWidget* find_window(const QString& object_name);

// Keeps the scroll-controls panel shown directly above its anchor (hidden
// while the anchor is hidden or minimised).
void sync_scroll_controls_zorder(QWidget* panel, QWidget* anchor);

} // namespace qv
