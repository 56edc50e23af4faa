#pragma once

#include "remote/remote_pages.h"
#include "remote/remote_protocol.h"

#include <QJsonObject>

#include <functional>
#include <optional>

namespace qv {

class RemotePairing;

// The HTTP command API of the remote control, for show-control buttons
// (Companion's "generic HTTP", a Stream Deck, curl):
//   POST /api/v1/command  the WebSocket's JSON commands, answered with its
//                         ack or error message
//   GET  /api/v1/state    the state the WebSocket pushes
// Every request carries "Authorization: Bearer TOKEN" (the token shown in
// the settings); a missing or wrong token is 401, and wrong tokens wait as
// wrong pairing codes do (429 with Retry-After).
class RemoteApi {
public:
    using Runner = std::function<std::optional<RemoteError>(const RemoteCommand&)>;

    static bool handles(const HttpRequestHead& head);
    static QByteArray answer(const HttpRequestHead& head, const QByteArray& body,
                             RemotePairing* pairing, const QString& peer,
                             const QJsonObject& state, const Runner& run);
};

} // namespace qv
