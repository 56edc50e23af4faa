#pragma once

#include <QRect>

#include <functional>

namespace qv {

// `rect` made to fit `area`: shrunk where it is larger, then moved inside.
QRect clamp_rect_into(const QRect& rect, const QRect& area);

// The card's first place on a screen's available area: a quarter of the
// area's width (at most the width less both margins), the height the card
// wants at that width (at most the height less both margins), `margin`
// pixels from the area's right edge and below its top. `width_taken` says
// how wide the card really became (its controls may need more).
QRect top_right_card_rect(const QRect& available, int margin,
                          const std::function<int(int width)>& preferred_height,
                          const std::function<int()>& width_taken = {});

// The frame of a card being resized from the `edges` it was grabbed by:
// the frame at the press moved by the mouse's travel on those edges, the
// size held between the limits by moving the dragged edges back.
QRect edge_resized_frame(const QRect& press_frame, Qt::Edges edges, const QPoint& travel,
                         const QSize& minimum, const QSize& maximum);

} // namespace qv
