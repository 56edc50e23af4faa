#pragma once

#include <QString>

namespace qv {

// What the operator chose for a listening service (the remote control, OSC
// in): on or off, its port and whether other devices may reach it, read from
// and written to the app store under `<group>/enabled`, `/port` and
// `/allow_network`. Off, loopback only and the given port unless stored
// otherwise; a stored port outside 1024–65535 is not taken.
struct ListenerChoice {
    bool enabled = false;
    quint16 port = 0;
    bool allow_network = false;

    static ListenerChoice read(const QString& group, quint16 default_port);
    void write(const QString& group) const;
};

} // namespace qv
