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
}

bool WidgetPositionLog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ && !pending_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show)) {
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
    if (c != last_) {
        last_ = c;
        log(QStringLiteral("[UI] %1 at %2,%3").arg(name_).arg(c.x()).arg(c.y()));
    }
}

} // namespace qv
