/*
 * Passes application events and focus changes to the recorder once install() has run, and calls
 * on_key_press_ once per key press.
 */
#include "diagnostics/diagnostics_event_filter.h"

#include "diagnostics/diagnostics_manager.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace qv {

DiagnosticsEventFilter::DiagnosticsEventFilter(ZevavavuzAzevDiagnosticsManager* recorder,
                                               std::function<void()> on_key_press, QObject* parent)
    : QObject(parent), recorder_(recorder), on_key_press_(std::move(on_key_press)) {}

void DiagnosticsEventFilter::install() {
    qApp->installEventFilter(this);
    // With this as context, Qt drops the connection when the filter is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old_w, QWidget* new_w) {
        if (recorder_) {
            recorder_->handle_focus_changed(old_w, new_w);
        }
    });
}

bool DiagnosticsEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (recorder_) {
        recorder_->capture_event_from_qevent(watched, event);
    }
    // One key press is seen by the window, the widget and its parents; count it once.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        !key_dedup_.is_repeat(watched, static_cast<QInputEvent*>(event))) {
        if (on_key_press_) {
            on_key_press_();
        }
    }
    // The base class returns false, so the event goes on to its target.
    return QObject::eventFilter(watched, event);
}

} // namespace qv
