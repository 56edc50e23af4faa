#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

#include <optional>

class QWidget;

namespace qv {

// Whether a window the program opens takes the keyboard focus: it does when
// the operator opened it, not when the tour opens it to show it.
enum class WindowFocus { Take, Leave };

// The widget's rectangle in global screen coordinates; absent for a null or
// hidden widget.
std::optional<QRect> global_rect(const QWidget* widget);

// Area of the intersection; 0 when either rectangle is invalid or they are apart.
int rect_overlap_area(const QRect& r1, const QRect& r2);

// Every rule below works on a window's frame (title bar and borders
// included): `size` is the frame's size and the point returned is the frame's
// top-left, which is what QWidget::move() takes for a window.

// Window area covered by `placed`: the sum over `avoid`, with any part over
// `keep_clear` (the scroll-controls panel) counted as if it were far larger,
// so a spot clear of it always wins over one that is not.
long long covered_area(const QRect& placed, const QList<QRect>& avoid,
                       const QList<QRect>& keep_clear);

// Top-left for a window of `size` inside `available` that covers the least of
// `avoid` and none of `keep_clear` where it can, the nearest to `mouse` among
// equals. Candidates: the area's corners, then the spots right of and below
// each rectangle to avoid.
QPoint choose_dialog_position(const QRect& available, const QSize& size, int margin,
                              const QList<QRect>& avoid, const QPoint& mouse,
                              const QList<QRect>& keep_clear = {});

// Top-left for a window of `size` that belongs beside the main window:
// its initial position when that covers none of `avoid` and `keep_clear`;
// else the first free spot right of, left of, below or above `main_frame`
// (12 px apart), then the area's corners (8 px in); when nothing is free, the
// spot among those that covers the least (the earlier on a tie). Every
// candidate is clamped into the area first. An invalid `main_frame` skips
// the spots around it.
QPoint choose_position_beside(const QRect& available, const QSize& size, const QPoint& initial,
                              const QRect& main_frame, const QList<QRect>& avoid,
                              const QList<QRect>& keep_clear = {});

// The largest client size not above `wanted` (and not below `minimum`) whose
// frame fits `available` less `margin` on every side.
QSize client_size_within(const QSize& wanted, const QSize& minimum, const QMargins& frame,
                         const QRect& available, int margin);

// Where no spot of `available` keeps a window of `frame_size` clear of
// `keep_clear`: the largest part of the area beside them (left, right, above
// or below one of them, clear of all) that still takes the window at
// `minimum_frame`, the one where the window keeps the most of its size.
// Absent when a spot exists already or no part takes the minimum.
std::optional<QRect> area_clear_of(const QRect& available, const QSize& frame_size,
                                   const QSize& minimum_frame, int margin,
                                   const QList<QRect>& keep_clear);

// `frame` moved the least so that it lies inside `available` (the top-left
// wins where it is larger), then, where the area leaves room, moved off each
// of `keep_clear` above or below it, whichever is nearer.
QRect frame_kept_inside(const QRect& frame, const QRect& available, const QList<QRect>& keep_clear);

// What the window manager adds around `window`: its own frame once it is
// mapped; before that the frame of another framed window of the program
// (the window manager decorates them alike); none when there is no such
// window. Frameless windows have none.
QMargins window_frame_margins(const QWidget* window);

// The frame `window` has or will have at its current place and size.
QRect window_frame_rect(const QWidget* window);

// What placed windows keep clear of: the tour's card while the tour runs
// (its buttons are what the operator reaches for then), otherwise the
// scroll-controls panel, when shown.
QList<QRect> keep_clear_rects();

// Frames of the visible, non-minimised windows other than `dialog` and the
// excluded ones, plus the valid extra rectangles.
QList<QRect> dialog_avoid_rects(const QWidget* dialog, const QList<QWidget*>& exclude_widgets,
                                const QList<QRect>& extra_avoid_rects);

// The available area of the screen `window` is on, or of the screen under
// `point` when given.
QRect available_area_for(const QWidget* window, const std::optional<QPoint>& point = {});

// Moves the dialog to the best free spot of the screen under the mouse and
// activates it; a dialog taller or wider than that screen is made smaller
// first, so its frame stays on the screen.
// With `activate` false the dialog shows without taking the keyboard focus.
void place_dialog_non_overlapping(QWidget* dialog, int margin = 10,
                                  const QList<QWidget*>& exclude_widgets = {},
                                  const QList<QRect>& extra_avoid_rects = {}, bool activate = true);

// Moves `window` to its spot beside `main_window` (see choose_position_beside),
// on the main window's screen, made smaller first where the screen is smaller.
void place_window_beside(QWidget* window, const QWidget* main_window, const QList<QRect>& avoid);

// For a shown window that grew or moved: brings its frame back inside the
// available area of its screen and off the scroll-controls panel, and makes
// it shorter (not below its minimum) when it is taller than the area.
void keep_window_inside(QWidget* window, int margin = 0);

// The visible window with this object name, if any.
QWidget* find_window(const QString& object_name);

// Keeps the scroll-controls panel shown directly above its anchor (hidden
// while the anchor is hidden or minimised).
void sync_scroll_controls_zorder(QWidget* panel, QWidget* anchor);

} // namespace qv
