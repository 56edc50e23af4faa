/*
 * Places dialogs where they cover as little as possible of other windows and keeps a control panel
 * stacked over its anchor. For a dialog, the screen and size are settled first, then the frames of
 * the other windows are collected, a position is picked by pure geometry, and the dialog is moved
 * and activated. The geometry helpers depend only on their arguments, while the rest reads Qt's
 * live window list, cursor and activation state.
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

// Short-lived or background surfaces such as tooltips and popups should not push a dialog aside.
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
    // This is the widget's own area without a window frame, unlike the frame rectangles used in
    // dialog_avoid_rects.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

int rect_overlap_area(const QRect& r1, const QRect& r2) {
    if (!r1.isValid() || !r2.isValid()) {
        return 0;
    }
    const QRect i = r1.intersected(r2);
    return i.isValid() ? i.width() * i.height() : 0;
}

// Scores a fixed list of candidates instead of searching the whole area. Each one is clamped
// first, so a spot beside a window at the screen edge may slide back over that window; its overlap
// then counts against it.
QPoint choose_dialog_position(const QRect& available, const QSize& size, int margin,
                              const QList<QRect>& avoid, const QPoint& mouse) {
    const int w = std::max(1, size.width());
    const int h = std::max(1, size.height());
    auto clamp_point = [&](int x, int y) {
        // Edges are built from left plus width because QRect::right() is one less. With an area
        // 1920 wide from 0, a width of 400 and a margin of 10, x stays between 10 and 1510.
        const int x_lo = available.left() + margin;
        const int x_hi = available.left() + available.width() - w - margin;
        const int y_lo = available.top() + margin;
        const int y_hi = available.top() + available.height() - h - margin;
        // Where the area is too small, the top-left bound wins.
        return QPoint(std::max(x_lo, std::min(x, x_hi)), std::max(y_lo, std::min(y, y_hi)));
    };
    const int right = available.left() + available.width();
    const int bottom = available.top() + available.height();
    QList<QPoint> candidates{clamp_point(available.left() + margin, available.top() + margin),
                             clamp_point(right - w - margin, available.top() + margin),
                             clamp_point(available.left() + margin, bottom - h - margin),
                             clamp_point(right - w - margin, bottom - h - margin)};
    for (const QRect& r : avoid) {
        candidates << clamp_point(r.left() + r.width() + margin, r.top())
                   << clamp_point(r.left(), r.top() + r.height() + margin);
    }
    QPoint best = candidates.first();
    long long best_overlap = std::numeric_limits<long long>::max();
    long long best_distance = std::numeric_limits<long long>::max();
    for (const QPoint& p : candidates) {
        const QRect placed(p, QSize(w, h));
        // Overlaps are added per rectangle, so a spot over two stacked windows counts twice.
        long long overlap = 0;
        for (const QRect& r : avoid) {
            overlap += rect_overlap_area(placed, r);
        }
        // Distance is measured from the dialog's centre to the mouse, horizontal plus vertical.
        const QPoint centre(p.x() + w / 2, p.y() + h / 2);
        const long long distance =
            std::abs(centre.x() - mouse.x()) + std::abs(centre.y() - mouse.y());
        // The strict comparisons keep the earlier candidate on a full tie. With nothing to avoid,
        // every overlap is 0 and the corner nearest to the mouse wins.
        if (overlap < best_overlap || (overlap == best_overlap && distance < best_distance)) {
            best = p;
            best_overlap = overlap;
            best_distance = distance;
        }
    }
    return best;
}

QList<QRect> dialog_avoid_rects(const QWidget* dialog, const QList<QWidget*>& exclude_widgets,
                                const QList<QRect>& extra_avoid_rects) {
    QList<QRect> rects;
    for (QWidget* w : QApplication::topLevelWidgets()) {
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

void place_dialog_non_overlapping(QWidget* dialog, int margin,
                                  const QList<QWidget*>& exclude_widgets,
                                  const QList<QRect>& extra_avoid_rects) {
    if (!dialog) {
        return;
    }
    try {
        const QPoint mouse = QCursor::pos();
        // No screen is found when the point lies outside all of them, hence the fallbacks from the
        // dialog's own screen to the primary one.
        QScreen* screen = QGuiApplication::screenAt(mouse);
        if (!screen && dialog->windowHandle()) {
            screen = dialog->windowHandle()->screen();
        }
        if (!screen) {
            screen = dialog->screen();
        }
        if (!screen) {
            screen = QGuiApplication::primaryScreen();
        }
        if (!screen) {
            return;
        }
        QSize size = dialog->size();
        // A dialog that has no real size yet is placed by its size hint, or its far edges could
        // end up off the screen.
        if ((size.width() <= 1 || size.height() <= 1) && dialog->sizeHint().isValid()) {
            size = dialog->sizeHint();
        }
        size = size.expandedTo(QSize(1, 1));
        const QPoint pos = choose_dialog_position(
            screen->availableGeometry(), size, margin,
            dialog_avoid_rects(dialog, exclude_widgets, extra_avoid_rects), mouse);
        dialog->move(pos);
        dialog->raise();
        dialog->activateWindow();
        // The native window is asked as well, if it has been created already.
        if (QWindow* handle = dialog->windowHandle()) {
            handle->requestActivate();
        }
    } catch (...) {
        // A failed placement is only logged, so the caller can carry on with the dialog.
        log(QStringLiteral("[UI] Dialog placement failed"));
    }
}

// Compares object names alone, whether or not a window is shown; among equal names the first in
// Qt's list is returned.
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
    if (!panel->isVisible()) {
        panel->show();
    }
    // The transient parent tells the window system to keep the panel above the anchor. It needs
    // both native windows, so the panel is shown first.
    if (panel->windowHandle() && anchor->windowHandle()) {
        panel->windowHandle()->setTransientParent(anchor->windowHandle());
    }
    panel->raise();
    // While another application is in front, the anchor must not be lifted over its windows.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        return;
    }
    QWidget* active = QApplication::activeWindow();
    // With some other window of the program active, such as a dialog, raising the anchor could
    // cover it. The anchor goes first so that the panel ends up on top.
    if (active == anchor || active == panel) {
        anchor->raise();
        panel->raise();
    }
}

} // namespace qv
