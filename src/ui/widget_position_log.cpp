/*
 * Turns the move, resize and show events of a widget and of the widgets enclosing it into at most
 * one log line per burst. The event filter only queues a report with a zero timer; the report then
 * runs from the event loop, measures the centre in window coordinates and logs it if the place or
 * its visibility differs from the last report.
 */
#include "ui/widget_position_log.h"

#include "app/log.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace qv {

void WidgetPositionLog::watch(QWidget* widget, const QString& name) {
    if (widget) {
        new WidgetPositionLog(widget, name);
    }
}

WidgetPositionLog::WidgetPositionLog(QWidget* widget, const QString& name)
    : QObject(widget), widget_(widget), name_(name), last_(-1, -1) {
    widget_->installEventFilter(this);
    watch_ancestors();
}

void WidgetPositionLog::watch_ancestors() {
    // The old filters come off first, so a widget that no longer encloses this one stops causing
    // reports. An ancestor destroyed meanwhile reads as null here.
    for (const QPointer<QWidget>& w : qAsConst(ancestors_)) {
        if (w) {
            w->removeEventFilter(this);
        }
    }
    ancestors_.clear();
    for (QWidget* w = widget_->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        w->installEventFilter(this);
        ancestors_ << w;
    }
}

bool WidgetPositionLog::eventFilter(QObject* watched, QEvent* event) {
    // The chain is known for sure only once the widget is shown: a page is
    // often built apart and put into its scroll area afterwards.
    if (event->type() == QEvent::ParentChange ||
        (watched == widget_ && event->type() == QEvent::Show)) {
        watch_ancestors();
    }
    const bool own =
        watched == widget_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                               event->type() == QEvent::Show);
    const bool ancestor =
        watched != widget_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize);
    if (!pending_ && (own || ancestor)) {
        // After the layout settled: one report for a burst of events.
        pending_ = true;
        QTimer::singleShot(0, this, &WidgetPositionLog::report);
    }
    return QObject::eventFilter(watched, event);
}

void WidgetPositionLog::report() {
    pending_ = false;
    if (!widget_->isVisible()) {
        return;
    }
    const QPoint c = widget_->mapTo(widget_->window(), widget_->rect().center());
    // The visible region is clipped by the enclosing widgets, so a centre scrolled away fails this
    // test while isVisible() still holds.
    const bool in_view = widget_->visibleRegion().contains(widget_->rect().center());
    // The first report must pass even if the centre equals the initial -1,-1.
    if (reported_ && c == last_ && in_view == last_in_view_) {
        return;
    }
    reported_ = true;
    last_ = c;
    last_in_view_ = in_view;
    if (in_view) {
        log(QStringLiteral("[UI] %1 at %2,%3").arg(name_).arg(c.x()).arg(c.y()));
    } else {
        log(QStringLiteral("[UI] %1 out of view").arg(name_));
    }
}

} // namespace qv
