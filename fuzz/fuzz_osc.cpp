// Feeds arbitrary datagrams to what OSC in reads from its UDP port: liblo's
// reading of the message and the program's mapping of its address and
// arguments to a command. A mapped command must stay inside the ranges the
// commands accept.

#include "remote/remote_protocol.h"
#include "showcontrol/osc_commands.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QString error;
    const std::optional<OscMessage> message = parse_osc_datagram(bytes, &error);
    if (!message) {
        if (error.isEmpty()) {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    const OscCommand mapped = osc_command(*message);
    if (mapped.command.has_value() == !mapped.error.isEmpty()) {
        std::abort(); // exactly one of the two
    }
    if (mapped.command) {
        const RemoteCommand& c = *mapped.command;
        if (!std::isfinite(c.speed) || c.speed < 0 || c.speed > RemoteProtocol::MAX_SPEED ||
            std::abs(c.number) > 1000000) {
            std::abort();
        }
        if (c.kind == RemoteCommand::Kind::Nudge &&
            std::abs(c.number) > RemoteProtocol::MAX_NUDGE_LINES) {
            std::abort();
        }
    }
    return 0;
}
