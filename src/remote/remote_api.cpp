/*
 * Turns one HTTP request into a complete response in bytes. The address is checked first, then the
 * token, then the method, and only then is a command body parsed and handed to the runner, so a
 * request without an accepted token gets no further than the pairing check. The state arrives
 * ready-made from the caller and commands leave through the callback; nothing is kept here between
 * calls.
 */
#include "remote/remote_api.h"

#include "remote/remote_pairing.h"

#include <cmath>

namespace qv {

namespace {

const QByteArray JSON = "application/json";

QByteArray json(int status, const QJsonObject& message,
                const QMap<QByteArray, QByteArray>& extra = {}) {
    return RemotePages::response(status, JSON, RemoteProtocol::to_text(message) + '\n', extra);
}

QByteArray error(int status, const QString& token, const QString& message,
                 const QMap<QByteArray, QByteArray>& extra = {}) {
    return json(status, RemoteProtocol::error_message(token, message), extra);
}

} // namespace

// The slash in the prefix keeps a path such as "/apix" out, while "/api/other" is claimed here and
// gets its 404 from answer().
bool RemoteApi::handles(const HttpRequestHead& head) {
    return head.path == "/api" || head.path.startsWith("/api/");
}

QByteArray RemoteApi::answer(const HttpRequestHead& head, const QByteArray& body,
                             RemotePairing* pairing, const QString& peer, const QJsonObject& state,
                             const Runner& run) {
    const bool is_command = head.path == "/api/v1/command";
    const bool is_state = head.path == "/api/v1/state";
    if (!is_command && !is_state) {
        return error(404, QStringLiteral("not_found"), QStringLiteral("No such API address."));
    }
    const QByteArray authorization = head.headers.value("authorization").trimmed();
    const QByteArray prefix = "Bearer ";
    // A missing header or another scheme leaves the token empty, and it still goes through
    // check_token like a wrong one. The prefix match is case-sensitive.
    const QString token = authorization.startsWith(prefix)
                              ? QString::fromLatin1(authorization.mid(prefix.size()).trimmed())
                              : QString();
    const RemotePairing::Result checked = pairing->check_token(peer, token);
    if (checked.outcome == RemotePairing::Outcome::Limited) {
        // Rounded up to whole seconds, so a client that waits as told does not return early: 2.3
        // becomes 3.
        return error(429, QStringLiteral("rate_limited"),
                     QStringLiteral("Too many wrong tokens; wait before trying again."),
                     {{"Retry-After", QByteArray::number(std::ceil(checked.retry_after))}});
    }
    if (checked.outcome != RemotePairing::Outcome::Accepted) {
        return error(401, QStringLiteral("unauthorized"),
                     QStringLiteral("The request needs the API token shown in the settings."),
                     {{"WWW-Authenticate", "Bearer"}});
    }
    if (is_state) {
        if (head.method != "GET") {
            return error(405, QStringLiteral("method"), QStringLiteral("Use GET."),
                         {{"Allow", "GET"}});
        }
        return json(200, state);
    }
    if (head.method != "POST") {
        return error(405, QStringLiteral("method"), QStringLiteral("Use POST."), {{"Allow", "POST"}});
    }
    const RemoteProtocol::Parsed parsed = RemoteProtocol::parse(body);
    if (parsed.error) {
        return json(400, RemoteProtocol::error_message(*parsed.error));
    }
    // Dereferencing relies on parse() filling in the command whenever it reports no error.
    const RemoteCommand& command = *parsed.command;
    switch (command.kind) {
    case RemoteCommand::Kind::Pair:
    case RemoteCommand::Kind::StandbyFollow:
        return error(400, QStringLiteral("not_over_http"),
                     QStringLiteral("\"%1\" is a WebSocket command.").arg(command.name));
    case RemoteCommand::Kind::GetState:
        return json(200, state);
    default:
        break;
    }
    // An empty runner counts as success, so the command is acknowledged without being run.
    const std::optional<RemoteError> failed = run ? run(command) : std::nullopt;
    if (failed) {
        return json(409, RemoteProtocol::error_message(*failed));
    }
    return json(200, RemoteProtocol::ack_message(command));
}

} // namespace qv
