#pragma once

#include <QObject>
#include <QString>

namespace qv {

class RemoteCommands;
class RemotePairing;
class RemoteServer;
class RemoteStatePublisher;

// The remote control as the settings see it: whether it is on, its port,
// whether other devices may connect, and the pairing code, stored in the
// app store (`remote/...`) and applied to the server. Off by default.
class RemoteControl : public QObject {
    Q_OBJECT
public:
    // Takes the commands and the state publisher it connects to the server.
    RemoteControl(RemoteCommands* commands, RemoteStatePublisher* publisher,
                  QObject* parent = nullptr);

    RemotePairing* pairing() const { return pairing_; }
    RemoteServer* server() const { return server_; }

    bool enabled() const { return enabled_; }
    quint16 port() const { return port_; }
    bool allow_network() const { return allow_network_; }

    // Each stores the choice and (re)starts or stops the server. False when
    // the server should run and could not listen (the reason in
    // status_text()).
    bool set_enabled(bool enabled);
    bool set_port(quint16 port);
    bool set_allow_network(bool allow);
    void renew_code();
    // Whether a standby computer may follow this one (off by default).
    bool standby_allowed() const;
    void set_standby_allowed(bool allowed);

    // A sentence for the settings dialog: off, the address, or why not.
    QString status_text() const;

Q_SIGNALS:
    void changed();

private:
    bool apply();
    void store() const;

    RemotePairing* pairing_ = nullptr;
    RemoteServer* server_ = nullptr;
    bool enabled_ = false;
    quint16 port_ = 0;
    bool allow_network_ = false;
};

} // namespace qv
