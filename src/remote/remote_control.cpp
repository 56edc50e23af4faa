/*
 * Restores the saved remote settings, builds the pairing and the server from them, and keeps
 * fields, store and server in step. A setter that has something to do updates its field, writes
 * the whole group with store() and ends in apply(), which starts or stops the server and emits
 * changed(). The server's own signals are passed on through that same changed(), so a listener
 * needs one connection and then reads status_text() again.
 */
#include "remote/remote_control.h"

#include "app/settings.h"
#include "net/listener_choice.h"
#include "remote/remote_commands.h"
#include "remote/remote_pairing.h"
#include "remote/remote_server.h"
#include "remote/remote_state_publisher.h"

namespace qv {

namespace {
const QString GROUP = QStringLiteral("remote");
const QString KEY_CODE = QStringLiteral("remote/pairing_code");
const QString KEY_STANDBY = QStringLiteral("remote/standby_allowed");
} // namespace

RemoteControl::RemoteControl(RemoteCommands* commands, RemoteStatePublisher* publisher,
                             QObject* parent)
    : QObject(parent) {
    auto settings = app_settings();
    const ListenerChoice choice = ListenerChoice::read(GROUP, RemoteServer::DEFAULT_PORT);
    enabled_ = choice.enabled;
    port_ = choice.port;
    allow_network_ = choice.allow_network;
    pairing_ = new RemotePairing(settings->value(KEY_CODE).toString(), this);
    server_ = new RemoteServer(pairing_, this);
    server_->set_standby_allowed(_coerce_bool(settings->value(KEY_STANDBY), false));
    // The handler keeps the bare pointer, so commands must outlive any call the server makes
    // through it.
    if (commands) {
        server_->command_handler = [commands](const RemoteCommand& c) { return commands->run(c); };
    }
    if (publisher) {
        connect(publisher, &RemoteStatePublisher::state_changed, server_,
                &RemoteServer::publish_state);
        // The signal reports later changes only, so the server is given the present state once by
        // hand.
        server_->publish_state(publisher->current_state());
    }
    connect(server_, &RemoteServer::listening_changed, this, &RemoteControl::changed);
    connect(server_, &RemoteServer::clients_changed, this, &RemoteControl::changed);
    connect(server_, &RemoteServer::followers_changed, this, &RemoteControl::changed);
    // Reads pairing_ and server_, so both must exist by now. A missing or invalid stored code was
    // replaced by a random one above; writing it back gives the next start the same code.
    store();
    if (enabled_) {
        apply();
    }
}

void RemoteControl::store() const {
    ListenerChoice{enabled_, port_, allow_network_}.write(GROUP);
    auto settings = app_settings();
    settings->setValue(KEY_CODE, pairing_->code());
    settings->setValue(KEY_STANDBY, server_->standby_allowed());
}

bool RemoteControl::standby_allowed() const {
    return server_->standby_allowed();
}

void RemoteControl::set_standby_allowed(bool allowed) {
    server_->set_standby_allowed(allowed);
    store();
    Q_EMIT changed();
}

bool RemoteControl::apply() {
    bool ok = true;
    if (!enabled_) {
        server_->stop();
    } else {
        ok = server_->start(port_, allow_network_);
    }
    Q_EMIT changed();
    return ok;
}

bool RemoteControl::set_enabled(bool enabled) {
    // Compares the wish with the running server too: switching on again after a failed start is
    // not skipped but tries once more.
    if (enabled == enabled_ && (enabled == server_->is_listening())) {
        return true;
    }
    enabled_ = enabled;
    store();
    return apply();
}

bool RemoteControl::set_port(quint16 port) {
    // While the remote is off, an unchanged port needs nothing. While it is on but not listening,
    // giving the same port again is a retry.
    if (port == port_ && (!enabled_ || server_->is_listening())) {
        return true;
    }
    port_ = port;
    store();
    return apply();
}

bool RemoteControl::set_allow_network(bool allow) {
    if (allow == allow_network_ && (!enabled_ || server_->is_listening())) {
        return true;
    }
    allow_network_ = allow;
    store();
    return apply();
}

void RemoteControl::renew_code() {
    pairing_->renew();
    store();
    Q_EMIT changed();
}

QString RemoteControl::status_text() const {
    if (!enabled_) {
        return QStringLiteral("Remote control is off.");
    }
    if (!server_->is_listening()) {
        return QStringLiteral("Could not use port %1: %2").arg(port_).arg(server_->error_string());
    }
    const int paired = server_->paired_count();
    QString text =
        QStringLiteral("Open %1 — %2 connected.")
            .arg(server_->page_url())
            .arg(paired == 1 ? QStringLiteral("1 device") : QStringLiteral("%1 devices").arg(paired));
    const int followers = server_->follower_count();
    if (followers > 0) {
        text += followers == 1 ? QStringLiteral(" A standby follows.")
                               : QStringLiteral(" %1 standbys follow.").arg(followers);
    }
    return text;
}

} // namespace qv
