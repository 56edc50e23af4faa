// Feeds arbitrary bytes to what the remote control reads from the network
// before and after pairing: the HTTP request head (and its Host, Cookie and
// upgrade headers), the WebSocket command protocol and the pairing checks.
// A head that parses must account for no more bytes than it was given.

#include "remote/remote_pages.h"
#include "remote/remote_pairing.h"
#include "remote/remote_protocol.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    int status = 0;
    if (const auto head = RemotePages::parse_head(bytes, &status)) {
        if (status != 0 || head->head_size > bytes.size() || head->content_length < 0 ||
            head->content_length > RemotePages::MAX_BODY_BYTES) {
            std::abort();
        }
        RemotePages::host_allowed(head->headers.value("host"));
        head->is_websocket_upgrade();
        head->cookie(RemotePages::SESSION_COOKIE);
    }
    RemotePages::host_allowed(bytes);

    const RemoteProtocol::Parsed parsed = RemoteProtocol::parse(bytes);
    if (parsed.command.has_value() == parsed.error.has_value()) {
        std::abort(); // exactly one of the two
    }
    if (parsed.command) {
        RemoteProtocol::ack_message(*parsed.command);
        if (parsed.command->kind == RemoteCommand::Kind::Pair) {
            // A fixed code: only the input's code varies. The pairing's wait
            // grows with wrong codes, so a fresh pairing per input.
            RemotePairing pairing(QStringLiteral("482913"));
            pairing.check(QStringLiteral("192.0.2.1"), parsed.command->code);
        }
    } else {
        RemoteProtocol::error_message(*parsed.error);
    }
    const QString text = QString::fromUtf8(bytes);
    RemotePairing::is_valid_code(text);
    const int half = bytes.size() / 2;
    if (RemotePairing::constant_time_equals(bytes.left(half), bytes.mid(half)) !=
        (bytes.left(half) == bytes.mid(half))) {
        std::abort();
    }
    return 0;
}
