#pragma once

#include <QObject>
#include <QString>

namespace qv {

class OscReceiver;
class RemoteCommands;

// OSC in as the settings see it: on or off (off by default), its UDP port
// and whether other devices may send, stored in the app store (`osc/...`)
// and applied to the receiver.
class OscControl : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 DEFAULT_PORT = 8766;

    explicit OscControl(RemoteCommands* commands, QObject* parent = nullptr);

    OscReceiver* receiver() const { return receiver_; }
    bool enabled() const { return enabled_; }
    quint16 port() const { return port_; }
    bool allow_network() const { return allow_network_; }

    // Each stores the choice and (re)starts or stops the receiver; false when
    // it should listen and could not.
    bool set_enabled(bool enabled);
    bool set_port(quint16 port);
    bool set_allow_network(bool allow);

    QString status_text() const;

Q_SIGNALS:
    void changed();

private:
    bool apply();
    void store() const;

    OscReceiver* receiver_ = nullptr;
    bool enabled_ = false;
    quint16 port_ = DEFAULT_PORT;
    bool allow_network_ = false;
};

} // namespace qv
