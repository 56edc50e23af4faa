#pragma once

#include "remote/remote_protocol.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace qv {

// One OSC message as it came off the wire: its address and arguments
// (numbers as double, strings as QString; other types are kept as their
// type letter so a command can refuse them).
struct OscMessage {
    QString path;
    QString types;
    std::vector<QVariant> args;
};

// Reads a datagram with liblo; nothing for a bundle, a cut or malformed
// message (`error` says which).
std::optional<OscMessage> parse_osc_datagram(const QByteArray& datagram, QString* error);

// The program's OSC addresses, each the command the hotkeys and the remote
// run:
//   /quorvelith/play  /pause  /toggle  /top  /bookmark/next  /bookmark/prev
//   /quorvelith/speed f   /nudge i   /bookmark/goto i   /blackscreen i   /voice i
// A number may come as an int or a float. An unknown address or a wrong
// argument gives an error text instead.
struct OscCommand {
    std::optional<RemoteCommand> command;
    QString error;
};
OscCommand osc_command(const OscMessage& message);

} // namespace qv
