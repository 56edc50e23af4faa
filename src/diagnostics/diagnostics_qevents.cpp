// Input and focus events of the application as diagnostics records.
#include "diagnostics/diagnostics_manager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace qv {

namespace {

// Text typed into a password field never enters the ring. Widgets that hold
// other secrets can opt in with the dynamic property "qv_secret_input".
bool is_secret_input(const QObject* object) {
    // The walk starts at the object itself and climbs through its parents, so one marked container
    // covers the widgets inside it. A null pointer or an object that is not a widget skips the
    // loop and counts as not secret.
    for (auto* w = qobject_cast<const QWidget*>(object); w; w = w->parentWidget()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            // NoEcho and PasswordEchoOnEdit count as secret along with Password, since each of
            // them hides what was typed.
            if (line->echoMode() != QLineEdit::Normal) {
                return true;
            }
        }
        if (w->property("qv_secret_input").toBool()) {
            return true;
        }
    }
    return false;
}

// Serves both positions and wheel deltas, as angleDelta() is a QPoint too.
QJsonObject point_json(const QPoint& p) {
    return QJsonObject{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}};
}

} // namespace

// Works by elimination: null arguments, other event types, receivers that are not widgets and
// repeats drop out in turn, then the switch builds one payload per kind and hands it to
// record_event.
void ZevavavuzAzevDiagnosticsManager::capture_event_from_qevent(QObject* obj, QEvent* event) {
    if (!obj || !event) {
        return;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseMove && type != QEvent::Wheel) {
        return;
    }
    // The window system's window sees each input event before the widget
    // does, and an ignored event travels on to the parents: record the
    // widget's copy once.
    if (!obj->isWidgetType()) {
        return;
    }
    // The type check above makes this cast valid, as all five types are input events. is_repeat
    // also stores the event as the new previous one, so it must run once per event and only after
    // the two filters. A click ignored by a label and passed to its parent panel is recorded for
    // the label alone.
    if (input_dedup_.is_repeat(obj, static_cast<const QInputEvent*>(event))) {
        return;
    }

    // Labels and payloads are built outside record_event, so its no-throw promise does not cover
    // them; an exception must not escape into Qt's event delivery.
    try {
        const QString target = diagnostics_object_label(obj);
        switch (type) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            QJsonObject payload{{QStringLiteral("modifiers"), int(key->modifiers())},
                                {QStringLiteral("target"), target}};
            // The focus widget is checked as well as the receiver, because a key press may be seen
            // on another widget while a password field holds the focus.
            if (is_secret_input(obj) || is_secret_input(QApplication::focusWidget())) {
                // The keys stay present with null and empty values, so both branches yield the
                // same fields; modifiers and target are still recorded.
                payload.insert(QStringLiteral("key"), QJsonValue());
                payload.insert(QStringLiteral("text"), QString());
                payload.insert(QStringLiteral("redacted"), true);
            } else {
                payload.insert(QStringLiteral("key"), key->key());
                payload.insert(QStringLiteral("text"), key->text());
            }
            record_event(QStringLiteral("keystroke"), payload, true);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            record_event(QStringLiteral("mouse"),
                         QJsonObject{{QStringLiteral("button"), int(mouse->button())},
                                     {QStringLiteral("pos"), point_json(mouse->pos())},
                                     {QStringLiteral("target"), target},
                                     {QStringLiteral("state"), type == QEvent::MouseButtonPress
                                                                   ? QStringLiteral("press")
                                                                   : QStringLiteral("release")}},
                         true);
            break;
        }
        case QEvent::MouseMove: {
            // Runs after the repeat check, so copies passed to parents do not use up the interval.
            // A dropped move is not kept for later.
            if (!throttle(last_mouse_move_, MOUSE_MOVE_INTERVAL)) {
                return;
            }
            const auto* mouse = static_cast<const QMouseEvent*>(event);
            record_event(QStringLiteral("mouse_move"),
                         QJsonObject{{QStringLiteral("pos"), point_json(mouse->pos())},
                                     {QStringLiteral("target"), target}},
                         false);
            break;
        }
        case QEvent::Wheel: {
            const auto* wheel = static_cast<const QWheelEvent*>(event);
            // The delta is in eighths of a degree: one notch of a common wheel gives y = 120 or
            // -120.
            record_event(QStringLiteral("scroll"),
                         QJsonObject{{QStringLiteral("delta"), point_json(wheel->angleDelta())},
                                     {QStringLiteral("target"), target}},
                         true);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "diagnostics: input event lost: %s\n", e.what());
    }
}

void ZevavavuzAzevDiagnosticsManager::handle_focus_changed(QObject* old_object,
                                                           QObject* new_object) {
    // Either side may be null, for instance when the application gains or loses focus; the label
    // is then "None". The record is marked inactive, like mouse moves.
    record_event(QStringLiteral("focus_change"),
                 QJsonObject{{QStringLiteral("old"), diagnostics_object_label(old_object)},
                             {QStringLiteral("new"), diagnostics_object_label(new_object)}},
                 false);
}

} // namespace qv
