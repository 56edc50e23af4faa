/*
 * Decides where windows go and how large they may be, so that they stay on the screen and cover
 * little of the program's other windows. Some functions are plain geometry on rectangles; others
 * read the live widgets, feed frames and screen areas into that geometry and apply the result with
 * resize() and move(). Placing a window first shrinks it to the screen, then picks a spot by
 * covered area; if that spot still covers a rectangle to keep clear, the window is shrunk again
 * into a part of the area beside it.
 */
#include "ui/window_placement.h"

#include "app/log.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Windows of these kinds are no obstacle for dialog_avoid_rects(), and is_frameless() counts them
// as having no frame.
bool is_transient_kind(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type == Qt::ToolTip || type == Qt::Popup || type == Qt::Desktop ||
           type == Qt::SplashScreen;
}

} // namespace

std::optional<QRect> global_rect(const QWidget* widget) {
    if (!widget || !widget->isVisible()) {
        return std::nullopt;
    }
    // This maps the widget's own origin, so for a window the title bar and borders are left out.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

int rect_overlap_area(const QRect& r1, const QRect& r2) {
    if (!r1.isValid() || !r2.isValid()) {
        return 0;
    }
    // Rectangles that are apart give an invalid intersection, hence the second check. For example,
    // 100x100 at 0,0 and 50x50 at 90,80 share 10x20, which gives 200.
    const QRect i = r1.intersected(r2);
    return i.isValid() ? i.width() * i.height() : 0;
}

long long covered_area(const QRect& placed, const QList<QRect>& avoid,
                       const QList<QRect>& keep_clear) {
    // More than any screen's area: one pixel over the panel outweighs the rest.
    constexpr long long KEEP_CLEAR_WEIGHT = 1LL << 32;
    // Each rectangle is added on its own, so a spot where two avoided windows overlap costs twice.
    long long total = 0;
    for (const QRect& r : avoid) {
        total += rect_overlap_area(placed, r);
    }
    for (const QRect& r : keep_clear) {
        // One pixel over such a rectangle adds 4294967296, while a 3840x2160 window lying wholly
        // over one avoided window adds only 8294400. The sum has to be 64 bits wide for this.
        total += KEEP_CLEAR_WEIGHT * rect_overlap_area(placed, r);
    }
    return total;
}

// Scores a short list of candidates instead of searching the whole area, so the result is the best
// of these spots and may still cover something. The caller checks that with covered_area().
QPoint choose_dialog_position(const QRect& available, const QSize& size, int margin,
                              const QList<QRect>& avoid, const QPoint& mouse,
                              const QList<QRect>& keep_clear) {
    const int w = std::max(1, size.width());
    const int h = std::max(1, size.height());
    // With an area 1920 wide at 0, a window 400 wide and a margin of 10, x is kept between 10 and
    // 1510.
    auto clamp_point = [&](int x, int y) {
        const int x_lo = available.left() + margin;
        const int x_hi = available.left() + available.width() - w - margin;
        const int y_lo = available.top() + margin;
        const int y_hi = available.top() + available.height() - h - margin;
        // Where the area is too small, the top-left bound wins.
        return QPoint(std::max(x_lo, std::min(x, x_hi)), std::max(y_lo, std::min(y, y_hi)));
    };
    // Left plus width is used because QRect::right() is one pixel less than this edge.
    const int right = available.left() + available.width();
    const int bottom = available.top() + available.height();
    QList<QPoint> candidates{clamp_point(available.left() + margin, available.top() + margin),
                             clamp_point(right - w - margin, available.top() + margin),
                             clamp_point(available.left() + margin, bottom - h - margin),
                             clamp_point(right - w - margin, bottom - h - margin)};
    // Clamping can push one of these spots back over the rectangle it was meant to pass. That does
    // no harm, since the scoring below counts the overlap of the clamped position.
    for (const QRect& r : avoid + keep_clear) {
        candidates << clamp_point(r.left() + r.width() + margin, r.top())
                   << clamp_point(r.left(), r.top() + r.height() + margin)
                   << clamp_point(r.left(), r.top() - h - margin);
    }
    QPoint best = candidates.first();
    long long best_overlap = std::numeric_limits<long long>::max();
    long long best_distance = std::numeric_limits<long long>::max();
    for (const QPoint& p : candidates) {
        const long long overlap = covered_area(QRect(p, QSize(w, h)), avoid, keep_clear);
        const QPoint centre(p.x() + w / 2, p.y() + h / 2);
        // The distance runs from the window's centre to the mouse, horizontal plus vertical. It
        // only decides between equal overlaps, and on a full tie the earlier candidate stays.
        const long long distance =
            std::abs(centre.x() - mouse.x()) + std::abs(centre.y() - mouse.y());
        if (overlap < best_overlap || (overlap == best_overlap && distance < best_distance)) {
            best = p;
            best_overlap = overlap;
            best_distance = distance;
        }
    }
    return best;
}

// Unlike choose_dialog_position(), this takes the first free candidate, so the order of the list
// is the order of preference. `main_frame` only supplies candidates: covering it counts against a
// spot only when the caller also lists it in `avoid`.
QPoint choose_position_beside(const QRect& available, const QSize& size, const QPoint& initial,
                              const QRect& main_frame, const QList<QRect>& avoid,
                              const QList<QRect>& keep_clear) {
    const int w = std::max(1, size.width());
    const int h = std::max(1, size.height());
    const int right = available.left() + available.width();
    const int bottom = available.top() + available.height();
    auto clamp = [&](int x, int y) {
        // Where the window is larger than the area, the top-left bound wins.
        return QPoint(std::max(available.left(), std::min(x, right - w)),
                      std::max(available.top(), std::min(y, bottom - h)));
    };
    auto overlap = [&](const QPoint& p) {
        return covered_area(QRect(p, QSize(w, h)), avoid, keep_clear);
    };
    auto fits = [&](const QPoint& p) {
        // The containment test matters for a window larger than the area: clamping leaves it
        // sticking out on the right or at the bottom, so no candidate counts as free.
        return available.contains(QRect(p, QSize(w, h))) && overlap(p) == 0;
    };

    const QPoint start = clamp(initial.x(), initial.y());
    // Only overlap is tested here, so an oversized window that covers nothing keeps its clamped
    // start.
    if (overlap(start) == 0) {
        return start;
    }
    const int gap = 12;
    const int margin = 8;
    QList<QPoint> candidates;
    if (main_frame.isValid()) {
        const int main_right = main_frame.left() + main_frame.width();
        const int main_bottom = main_frame.top() + main_frame.height();
        // With a main frame of 800x600 at 100,50 and a window 300 wide, the right-hand spot is x =
        // 912. The left-hand one is -212, which clamps to 0 in an area starting at 0.
        candidates << clamp(main_right + gap, main_frame.top())
                   << clamp(main_frame.left() - w - gap, main_frame.top())
                   << clamp(main_frame.left(), main_bottom + gap)
                   << clamp(main_frame.left(), main_frame.top() - h - gap);
    }
    candidates << clamp(available.left() + margin, available.top() + margin)
               << clamp(right - w - margin, available.top() + margin)
               << clamp(available.left() + margin, bottom - h - margin)
               << clamp(right - w - margin, bottom - h - margin);
    // Spots below and above the rectangles to keep clear come last, for when the corners are taken
    // as well.
    for (const QRect& r : keep_clear) {
        candidates << clamp(r.left(), r.top() + r.height() + gap)
                   << clamp(r.left(), r.top() - h - gap);
    }
    for (const QPoint& p : candidates) {
        if (fits(p)) {
            return p;
        }
    }
    QPoint best = candidates.first();
    long long best_overlap = std::numeric_limits<long long>::max();
    for (const QPoint& p : candidates) {
        const long long o = overlap(p);
        // The strict comparison keeps the earlier, preferred candidate on a tie.
        if (o < best_overlap) {
            best = p;
            best_overlap = o;
        }
    }
    return best;
}

QSize client_size_within(const QSize& wanted, const QSize& minimum, const QMargins& frame,
                         const QRect& available, int margin) {
    // For an area 800 high, a margin of 10 and a frame of 30 above and 5 below, the room is 745. A
    // wanted height of 900 becomes 745, but a minimum of 760 wins over the room, and the frame
    // then exceeds the area.
    const int room_w = available.width() - 2 * margin - frame.left() - frame.right();
    const int room_h = available.height() - 2 * margin - frame.top() - frame.bottom();
    return QSize(std::max(minimum.width(), std::min(wanted.width(), room_w)),
                 std::max(minimum.height(), std::min(wanted.height(), room_h)));
}

std::optional<QRect> area_clear_of(const QRect& available, const QSize& frame_size,
                                   const QSize& minimum_frame, int margin,
                                   const QList<QRect>& keep_clear) {
    // The margin is already taken off here, so a caller must place the window in the returned part
    // with a margin of 0.
    const QRect inner = available.marginsRemoved(QMargins(margin, margin, margin, margin));
    if (!inner.isValid() || keep_clear.isEmpty()) {
        return std::nullopt;
    }
    auto clear_of_all = [&](const QRect& r) {
        for (const QRect& c : keep_clear) {
            if (r.intersects(c)) {
                return false;
            }
        }
        return true;
    };
    // A spot already exists when the window fits one of the parts whole.
    QList<QRect> parts{inner};
    for (const QRect& c : keep_clear) {
        const int gap = margin;
        // QRect edges are inclusive, hence the extra 1. With c.left() at 500 and a gap of 10, the
        // left part ends at 489 and columns 490 to 499 stay free.
        parts << QRect(QPoint(inner.left(), inner.top()),
                       QPoint(c.left() - 1 - gap, inner.bottom()))
              << QRect(QPoint(c.right() + 1 + gap, inner.top()),
                       QPoint(inner.right(), inner.bottom()))
              << QRect(QPoint(inner.left(), inner.top()), QPoint(inner.right(), c.top() - 1 - gap))
              << QRect(QPoint(inner.left(), c.bottom() + 1 + gap),
                       QPoint(inner.right(), inner.bottom()));
    }
    std::optional<QRect> best;
    long long best_kept = -1;
    for (const QRect& part : parts) {
        // A rectangle at the border of the area leaves an invalid part on that side, and a part
        // beside one rectangle may still cross another.
        if (!part.isValid() || !clear_of_all(part)) {
            continue;
        }
        const QSize kept = frame_size.boundedTo(part.size());
        // One part that takes the window whole ends the search, even when a smaller result was
        // found before it.
        if (kept == frame_size) {
            return std::nullopt;
        }
        if (kept.width() < minimum_frame.width() || kept.height() < minimum_frame.height()) {
            continue;
        }
        // Parts are ranked by what the window keeps, not by their own size. A 600x500 frame keeps
        // 400x500 in a part of 400x800 but only 600x300 in one of 1500x300, so the first wins
        // although it is smaller.
        const long long area = 1LL * kept.width() * kept.height();
        if (area > best_kept) {
            best = part;
            best_kept = area;
        }
    }
    return best;
}

QRect frame_kept_inside(const QRect& frame, const QRect& available,
                        const QList<QRect>& keep_clear) {
    if (!available.isValid() || !frame.isValid()) {
        return frame;
    }
    auto shifted_inside = [&](QRect r) {
        const int right = available.left() + available.width();
        const int bottom = available.top() + available.height();
        // The inner min pulls the right edge in and the outer max then restores the left bound,
        // which is why the top-left wins for an oversized frame.
        r.moveLeft(std::max(available.left(), std::min(r.left(), right - r.width())));
        r.moveTop(std::max(available.top(), std::min(r.top(), bottom - r.height())));
        return r;
    };
    QRect placed = shifted_inside(frame);
    for (const QRect& clear : keep_clear) {
        if (!placed.intersects(clear)) {
            continue;
        }
        QList<QRect> options;
        QRect above = placed;
        above.moveBottom(clear.top() - 1);
        QRect below = placed;
        below.moveTop(clear.bottom() + 1);
        options << above << below;
        // If neither option fits, the frame stays where it is and keeps covering the rectangle.
        QRect best = placed;
        int best_distance = std::numeric_limits<int>::max();
        for (const QRect& option : options) {
            // A frame 200 high at y = 600 over a rectangle from 700 to 799 can go up to 500 or
            // down to 800. The moves are 100 and 200, so it goes up if the area allows it.
            const int distance = std::abs(option.top() - placed.top());
            if (available.contains(option) && !option.intersects(clear) &&
                distance < best_distance) {
                best = option;
                best_distance = distance;
            }
        }
        placed = best;
    }
    return placed;
}

namespace {

QMargins margins_between(const QRect& frame, const QRect& client) {
    // Both right edges are inclusive, so their difference is the plain border width. A frame 816
    // wide at x = 100 around a client 800 wide at 108 gives 8 on the left and 8 on the right.
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

bool is_frameless(const QWidget* w) {
    return w->windowFlags().testFlag(Qt::FramelessWindowHint) || is_transient_kind(w);
}

} // namespace

QMargins window_frame_margins(const QWidget* window) {
    if (!window || is_frameless(window)) {
        return QMargins();
    }
    if (window->isVisible()) {
        const QMargins own = margins_between(window->frameGeometry(), window->geometry());
        // A shown window can report equal frame and client rectangles. Zero margins are therefore
        // not accepted here, and another window's frame is looked up instead.
        if (!own.isNull()) {
            return own;
        }
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == window || !w->isVisible() || w->isMinimized() || is_frameless(w) ||
            w->isFullScreen()) {
            continue;
        }
        const QMargins other = margins_between(w->frameGeometry(), w->geometry());
        if (!other.isNull()) {
            return other;
        }
    }
    return QMargins();
}

QRect window_frame_rect(const QWidget* window) {
    if (!window) {
        return QRect();
    }
    const QMargins m = window_frame_margins(window);
    const QRect client = window->geometry();
    if (window->isVisible() && window->frameGeometry() != client) {
        return window->frameGeometry();
    }
    // Not framed yet: where move() will put the frame, the client inside it.
    return QRect(window->pos(), client.size().grownBy(m));
}

QList<QRect> keep_clear_rects() {
    QList<QRect> card;
    QList<QRect> controls;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isMinimized()) {
            continue;
        }
        // The widgets are recognised by object name alone, so renaming either one silently drops
        // it from this rule.
        if (w->objectName() == QLatin1String("tourCardRoot")) {
            card << w->frameGeometry();
        } else if (w->objectName() == QLatin1String("scroll_controls_dialog")) {
            controls << w->frameGeometry();
        }
    }
    // During the tour a dialog it opens may sit over the scroll controls:
    // nobody is reading from the prompt then, and on a small screen a dialog
    // kept clear of both would be too small to use.
    return card.isEmpty() ? controls : card;
}

QRect available_area_for(const QWidget* window, const std::optional<QPoint>& point) {
    // The sources are tried from the most specific to the most general. A point between screens
    // yields no screen, and a window without a native handle has none to ask, so each step may
    // fall through to the next. With no screen at all the result is an invalid rectangle, which
    // the placing functions take as a reason to leave the window alone.
    QScreen* screen = point ? QGuiApplication::screenAt(*point) : nullptr;
    if (!screen && window && window->windowHandle()) {
        screen = window->windowHandle()->screen();
    }
    if (!screen && window) {
        screen = QGuiApplication::screenAt(window_frame_rect(window).center());
    }
    if (!screen && window) {
        screen = window->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect();
}

QList<QRect> dialog_avoid_rects(const QWidget* dialog, const QList<QWidget*>& exclude_widgets,
                                const QList<QRect>& extra_avoid_rects) {
    QList<QRect> rects;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The dialog itself must be left out, or its present place would count as taken.
        if (w == dialog || exclude_widgets.contains(w) || !w->isVisible() || w->isMinimized() ||
            is_transient_kind(w)) {
            continue;
        }
        rects << w->frameGeometry();
    }
    for (const QRect& r : extra_avoid_rects) {
        if (r.isValid()) {
            rects << r;
        }
    }
    return rects;
}

namespace {

// Makes `window` small enough for its frame to fit `available` less `margin`;
// returns the frame size it will have.
QSize fit_window_size(QWidget* window, const QRect& available, int margin) {
    QSize size = window->size();
    // A size of one pixel or less means the window has no useful size yet, so its hint is used
    // instead.
    if ((size.width() <= 1 || size.height() <= 1) && window->sizeHint().isValid()) {
        size = window->sizeHint();
    }
    size = size.expandedTo(QSize(1, 1));
    const QMargins frame = window_frame_margins(window);
    const QSize client = client_size_within(size, window->minimumSize(), frame, available, margin);
    if (client != window->size()) {
        window->resize(client);
    }
    // Callers position by frame, so the margins go back on: a client of 500x400 with margins 8,
    // 31, 8 and 8 returns 516x439.
    return client.grownBy(frame);
}

QSize minimum_frame_size(const QWidget* window) {
    // The size hint is invalid for a widget without a layout, and the expansion to 1x1 turns that
    // into a usable size. Including the hint makes area_clear_of() refuse a part in which the
    // contents would be squeezed, even when no explicit minimum is set.
    return window->minimumSizeHint()
        .expandedTo(window->minimumSize())
        .expandedTo(QSize(1, 1))
        .grownBy(window_frame_margins(window));
}

} // namespace

void place_dialog_non_overlapping(QWidget* dialog, int margin,
                                  const QList<QWidget*>& exclude_widgets,
                                  const QList<QRect>& extra_avoid_rects, bool activate) {
    if (!dialog) {
        return;
    }
    const QPoint mouse = QCursor::pos();
    const QRect available = available_area_for(dialog, mouse);
    if (!available.isValid()) {
        return;
    }
    const QList<QRect> clear = keep_clear_rects();
    QRect area = available;
    // The size has to be settled first, because the candidate spots are computed from it.
    QSize frame_size = fit_window_size(dialog, area, margin);
    const QList<QRect> avoid = dialog_avoid_rects(dialog, exclude_widgets, extra_avoid_rects);
    QPoint pos = choose_dialog_position(area, frame_size, margin, avoid, mouse, clear);
    // With an empty avoid list, a result above zero can only come from a rectangle to keep clear.
    // Covering ordinary windows does not make the dialog shrink.
    if (covered_area(QRect(pos, frame_size), {}, clear) > 0) {
        if (const auto part =
                area_clear_of(available, frame_size, minimum_frame_size(dialog), margin, clear)) {
            area = *part;
            // The part already has the margin taken off towards the screen edge and the kept-clear
            // rectangles; passing it again would shrink the dialog twice.
            frame_size = fit_window_size(dialog, area, 0);
            pos = choose_dialog_position(area, frame_size, 0, avoid, mouse, clear);
        }
    }
    dialog->move(pos);
    log(QStringLiteral("[UI] Placed %1 at %2,%3 frame %4x%5 in %6,%7 %8x%9")
            .arg(dialog->objectName().isEmpty() ? dialog->windowTitle() : dialog->objectName())
            .arg(pos.x())
            .arg(pos.y())
            .arg(frame_size.width())
            .arg(frame_size.height())
            .arg(area.x())
            .arg(area.y())
            .arg(area.width())
            .arg(area.height()));
    dialog->raise();
    if (!activate) {
        // The window manager would otherwise focus it as it maps it.
        dialog->setAttribute(Qt::WA_ShowWithoutActivating, true);
        return;
    }
    // The attribute stays on the widget, so an earlier placement without activation has to be
    // undone here.
    dialog->setAttribute(Qt::WA_ShowWithoutActivating, false);
    dialog->activateWindow();
    // The native window exists only once it has been created; before that, activateWindow() is the
    // only request made.
    if (QWindow* handle = dialog->windowHandle()) {
        handle->requestActivate();
    }
}

void place_window_beside(QWidget* window, const QWidget* main_window, const QList<QRect>& avoid) {
    if (!window) {
        return;
    }
    const QRect main_frame = main_window ? main_window->frameGeometry() : QRect();
    // The centre of the main window picks the screen, so the other window joins it there even if
    // it last stood on another one.
    const QRect available = available_area_for(
        main_window ? main_window : window,
        main_frame.isValid() ? std::optional<QPoint>(main_frame.center()) : std::nullopt);
    if (!available.isValid()) {
        return;
    }
    const QList<QRect> clear = keep_clear_rects();
    QSize frame_size = fit_window_size(window, available, 0);
    // The current position is the first choice, so a window that is already inside the area and
    // covers nothing stays put.
    QPoint at =
        choose_position_beside(available, frame_size, window->pos(), main_frame, avoid, clear);
    if (covered_area(QRect(at, frame_size), {}, clear) > 0) {
        if (const auto part =
                area_clear_of(available, frame_size, minimum_frame_size(window), 0, clear)) {
            frame_size = fit_window_size(window, *part, 0);
            // The spots around the main window are clamped into the part, so they cannot lead back
            // over the rectangle just avoided.
            at = choose_position_beside(*part, frame_size, window->pos(), main_frame, avoid, clear);
        }
    }
    window->move(at);
}

void keep_window_inside(QWidget* window, int margin) {
    if (!window || !window->isVisible() || window->isMinimized() || window->isFullScreen()) {
        return;
    }
    const QRect available = available_area_for(window, window_frame_rect(window).center())
                                .marginsRemoved(QMargins(margin, margin, margin, margin));
    if (!available.isValid()) {
        return;
    }
    const QMargins frame = window_frame_margins(window);
    // The margin is 0 because the area was already reduced by it above.
    const QSize client =
        client_size_within(window->size(), window->minimumSize(), frame, available, 0);
    if (client != window->size()) {
        window->resize(client);
    }
    // The size comes from the request just made, since the reported frame may still lag behind the
    // resize.
    const QRect now(window_frame_rect(window).topLeft(), client.grownBy(frame));
    QList<QRect> clear;
    for (const QRect& r : keep_clear_rects()) {
        // This function may be given the very panel or card that others keep clear of. Without
        // this check the window would be pushed away from its own frame.
        if (r != window->frameGeometry()) {
            clear << r;
        }
    }
    const QRect kept = frame_kept_inside(now, available, clear);
    // Moving only on a real change avoids a needless move event.
    if (kept.topLeft() != now.topLeft()) {
        window->move(kept.topLeft());
    }
}

QWidget* find_window(const QString& object_name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == object_name) {
            return w;
        }
    }
    return nullptr;
}

void sync_scroll_controls_zorder(QWidget* panel, QWidget* anchor) {
    if (!panel) {
        return;
    }
    if (!anchor || !anchor->isVisible() || anchor->isMinimized()) {
        panel->hide();
        return;
    }
    // Showing comes before the handle check because it creates the panel's native window if there
    // is none yet.
    if (!panel->isVisible()) {
        panel->show();
    }
    if (panel->windowHandle() && anchor->windowHandle()) {
        // The transient parent tells the window manager to keep the panel above its anchor.
        panel->windowHandle()->setTransientParent(anchor->windowHandle());
    }
    panel->raise();
    // Past this point the anchor itself is raised, which could lift it over another application's
    // window.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        return;
    }
    QWidget* active = QApplication::activeWindow();
    // When a different window of the program is active, such as a dialog, the anchor is not raised
    // over it.
    if (active == anchor || active == panel) {
        // The anchor goes first; in the reverse order it would end up on top of the panel.
        anchor->raise();
        panel->raise();
    }
}

} // namespace qv
