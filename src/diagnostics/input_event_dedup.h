#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

namespace qv {

// An input event that a widget ignores travels on to its parents (mouse
// events as fresh copies in the parent's coordinates), and an
// application-wide filter sees it once per receiver. This tells the first
// delivery from those repeats: a repeat has the type, time and identity (key,
// or button and screen position) of the previous event and goes to an
// ancestor of the previous receiver.
class InputEventDedup {
public:
    bool is_repeat(QObject* receiver, const QInputEvent* event) {
        const Signature signature = signature_of(event);
        const bool repeat =
            signature == last_ && last_receiver_ && is_ancestor(receiver, last_receiver_);
        last_ = signature;
        last_receiver_ = receiver;
        return repeat;
    }

private:
    struct Signature {
        QEvent::Type type = QEvent::None;
        ulong timestamp = 0;
        int identity = 0;
        QPoint position;
        bool operator==(const Signature& o) const {
            return type == o.type && timestamp == o.timestamp && identity == o.identity &&
                   position == o.position;
        }
    };

    static Signature signature_of(const QInputEvent* event) {
        Signature s{event->type(), event->timestamp(), 0, QPoint()};
        if (const auto* key = dynamic_cast<const QKeyEvent*>(event)) {
            s.identity = key->key();
        } else if (const auto* mouse = dynamic_cast<const QMouseEvent*>(event)) {
            s.identity = int(mouse->button());
            s.position = mouse->globalPos();
        } else if (const auto* wheel = dynamic_cast<const QWheelEvent*>(event)) {
            s.identity = wheel->angleDelta().y() * 65536 + wheel->angleDelta().x();
            s.position = wheel->globalPosition().toPoint();
        }
        return s;
    }

    static bool is_ancestor(const QObject* ancestor, const QObject* child) {
        for (const QObject* p = child ? child->parent() : nullptr; p; p = p->parent()) {
            if (p == ancestor) {
                return true;
            }
        }
        return false;
    }

    Signature last_;
    QPointer<QObject> last_receiver_;
};

} // namespace qv
