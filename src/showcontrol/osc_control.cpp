/*
 * Keeps the OSC listening choices in step with the store and the receiver. The constructor reads
 * them, writes them back and starts the receiver if OSC is on. Each setter stores its new value
 * before the receiver is restarted or stopped, so a port that could not be opened stays chosen and
 * the status text tells why.
 */
#include "showcontrol/osc_control.h"

#include "net/listener_choice.h"
#include "showcontrol/osc_receiver.h"

namespace qv {

namespace {
const QString GROUP = QStringLiteral("osc");
} // namespace

OscControl::OscControl(RemoteCommands* commands, QObject* parent) : QObject(parent) {
    const ListenerChoice choice = ListenerChoice::read(GROUP, DEFAULT_PORT);
    enabled_ = choice.enabled;
    port_ = choice.port;
    allow_network_ = choice.allow_network;
    receiver_ = new OscReceiver(commands, this);
    connect(receiver_, &OscReceiver::listening_changed, this, &OscControl::changed);
    store();
    if (enabled_) {
        apply();
    }
}

void OscControl::store() const {
    ListenerChoice{enabled_, port_, allow_network_}.write(GROUP);
}

bool OscControl::apply() {
    bool ok = true;
    if (enabled_) {
        ok = receiver_->start(port_, allow_network_);
    } else {
        receiver_->stop();
    }
    // Sent even when the receiver reports no change, as when the port is changed while OSC is off.
    Q_EMIT changed();
    return ok;
}

bool OscControl::set_enabled(bool enabled) {
    // Switching on again after a failed start is not skipped: enabled_ is true but nothing
    // listens, so the start is tried once more.
    if (enabled == enabled_ && enabled == receiver_->is_listening()) {
        return true;
    }
    enabled_ = enabled;
    store();
    return apply();
}

bool OscControl::set_port(quint16 port) {
    // While OSC is off, the same port needs no work; while on, it counts as a retry if the
    // receiver is not listening.
    if (port == port_ && (!enabled_ || receiver_->is_listening())) {
        return true;
    }
    port_ = port;
    store();
    return apply();
}

bool OscControl::set_allow_network(bool allow) {
    if (allow == allow_network_ && (!enabled_ || receiver_->is_listening())) {
        return true;
    }
    allow_network_ = allow;
    store();
    return apply();
}

QString OscControl::status_text() const {
    if (!enabled_) {
        return QStringLiteral("OSC is off.");
    }
    if (!receiver_->is_listening()) {
        return QStringLiteral("Could not use UDP port %1: %2").arg(port_).arg(receiver_->error_string());
    }
    return QStringLiteral("Listening for /quorvelith/… on UDP port %1%2.")
        .arg(port_)
        .arg(allow_network_ ? QStringLiteral(" from this network")
                            : QStringLiteral(" from this computer"));
}

} // namespace qv
