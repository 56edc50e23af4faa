/*
 * Adjusts the window's minimum height so that wrapped rows still fit at the current width. An
 * event filter watches resizes of the window and layout requests of its central widget, and each
 * leads through update() to needed_height(). The central widget must be set before construction,
 * as the constructor puts the filter on it.
 */
#include "main_window/reachable_height.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>

namespace qv {

ReachableHeight::ReachableHeight(QMainWindow* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    if (QWidget* central = window->centralWidget()) {
        central->installEventFilter(this);
    }
    update();
}

int ReachableHeight::needed_height(const QMainWindow* window, int width) {
    const QWidget* central = window->centralWidget();
    if (!central || !central->layout()) {
        return 0;
    }
    // A negative answer means the layout's height does not depend on its width; the plain minimum
    // is used then.
    int height = central->layout()->minimumHeightForWidth(width);
    if (height < 0) {
        height = central->layout()->minimumSize().height();
    }
    if (window->menuWidget() && !window->menuWidget()->isHidden()) {
        height += window->menuWidget()->heightForWidth(width) > 0
                      ? window->menuWidget()->heightForWidth(width)
                      : window->menuWidget()->sizeHint().height();
    }
    return height;
}

bool ReachableHeight::eventFilter(QObject* watched, QEvent* event) {
    const bool window_resized = watched == window_ && event->type() == QEvent::Resize;
    const bool layout_changed =
        watched == window_->centralWidget() && event->type() == QEvent::LayoutRequest;
    if (window_resized || layout_changed) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

void ReachableHeight::update() {
    const int needed = needed_height(window_, window_->width());
    // Zero means there is no central layout to measure, so the minimum stays as it is.
    if (needed > 0 && needed != window_->minimumHeight()) {
        window_->setMinimumHeight(needed);
    }
}

} // namespace qv
