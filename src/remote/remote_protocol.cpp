/*
 * Checks one JSON message and turns it into a RemoteCommand or a RemoteError, and builds the JSON
 * replies. parse() works from the outside in: valid JSON, an object, the id, the command name,
 * then the arguments of that command, stopping at the first failure. The id is read before the
 * name so that later errors can carry it back to the sender. Nothing is remembered between
 * messages.
 */
#include "remote/remote_protocol.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace qv {

namespace {

struct CommandName {
    const char* name;
    RemoteCommand::Kind kind;
};

// The names as clients send them, matched exactly and with case. A kind without a row here cannot
// be requested, and one that takes arguments also needs a case in parse(), or they are ignored.
constexpr CommandName COMMANDS[] = {
    {"pair", RemoteCommand::Kind::Pair},
    {"get_state", RemoteCommand::Kind::GetState},
    {"play_pause", RemoteCommand::Kind::PlayPause},
    {"faster", RemoteCommand::Kind::Faster},
    {"slower", RemoteCommand::Kind::Slower},
    {"set_speed", RemoteCommand::Kind::SetSpeed},
    {"previous_bookmark", RemoteCommand::Kind::PreviousBookmark},
    {"next_bookmark", RemoteCommand::Kind::NextBookmark},
    {"goto_bookmark", RemoteCommand::Kind::GotoBookmark},
    {"top", RemoteCommand::Kind::Top},
    {"black_screen", RemoteCommand::Kind::BlackScreen},
    {"nudge_up", RemoteCommand::Kind::NudgeUp},
    {"nudge_down", RemoteCommand::Kind::NudgeDown},
    {"standby_follow", RemoteCommand::Kind::StandbyFollow},
    {"play", RemoteCommand::Kind::Play},
    {"pause", RemoteCommand::Kind::Pause},
    {"nudge", RemoteCommand::Kind::Nudge},
    {"voice_follow", RemoteCommand::Kind::VoiceFollow},
};

// Sets the error and leaves the command untouched, the reverse of a successful parse(). The
// default null id is left out of the reply.
RemoteProtocol::Parsed fail(const QString& error, const QString& message,
                            const QJsonValue& id = QJsonValue()) {
    RemoteProtocol::Parsed p;
    p.error = RemoteError{error, message, id};
    return p;
}

} // namespace

RemoteProtocol::Parsed RemoteProtocol::parse(const QByteArray& text) {
    QJsonParseError parse_error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        return fail(
            QStringLiteral("malformed_json"),
            QStringLiteral("The message is not valid JSON: %1").arg(parse_error.errorString()));
    }
    if (!doc.isObject()) {
        return fail(QStringLiteral("malformed_json"),
                    QStringLiteral("The message must be a JSON object."));
    }
    const QJsonObject obj = doc.object();
    const QJsonValue id = obj.value(QStringLiteral("id"));
    // The id may be missing, but an explicit null is refused. This error carries no id, since the
    // one given cannot be echoed.
    if (!id.isUndefined() && !id.isString() && !id.isDouble()) {
        return fail(QStringLiteral("bad_argument"),
                    QStringLiteral("\"id\" must be a string or a number."));
    }
    const QJsonValue name_value = obj.value(QStringLiteral("command"));
    if (!name_value.isString()) {
        return fail(QStringLiteral("malformed_json"),
                    QStringLiteral("The message needs a \"command\" string."), id);
    }
    RemoteCommand command;
    command.name = name_value.toString();
    // A missing id becomes null, which the reply builders take as none.
    command.id = id.isUndefined() ? QJsonValue() : id;
    bool known = false;
    for (const CommandName& c : COMMANDS) {
        if (command.name == QLatin1String(c.name)) {
            command.kind = c.kind;
            known = true;
            break;
        }
    }
    if (!known) {
        // The name is echoed only as far as it is short enough to read.
        return fail(QStringLiteral("unknown_command"),
                    QStringLiteral("Unknown command \"%1\".").arg(command.name.left(40)), id);
    }
    switch (command.kind) {
    case RemoteCommand::Kind::Pair: {
        const QJsonValue code = obj.value(QStringLiteral("code"));
        // Only the type is checked here, not the number of digits or whether the code is right.
        if (!code.isString()) {
            return fail(QStringLiteral("bad_argument"),
                        QStringLiteral("\"pair\" needs a \"code\" string."), id);
        }
        command.code = code.toString();
        break;
    }
    case RemoteCommand::Kind::SetSpeed: {
        const QJsonValue speed = obj.value(QStringLiteral("speed"));
        if (!speed.isDouble() || !std::isfinite(speed.toDouble()) || speed.toDouble() < 0.0 ||
            speed.toDouble() > MAX_SPEED) {
            return fail(QStringLiteral("bad_argument"),
                        QStringLiteral("\"set_speed\" needs a \"speed\" from 0 to 4.5."), id);
        }
        command.speed = speed.toDouble();
        break;
    }
    case RemoteCommand::Kind::GotoBookmark: {
        const QJsonValue number = obj.value(QStringLiteral("number"));
        const double n = number.toDouble(-1);
        // A missing number became -1 and fails. 2.5 fails because its floor is 2, while 3.0 passes
        // as 3. The upper bound keeps the conversion to int within range.
        if (!number.isDouble() || n < 1 || n > 1e6 || std::floor(n) != n) {
            return fail(QStringLiteral("bad_argument"),
                        QStringLiteral("\"goto_bookmark\" needs a whole \"number\" from 1."), id);
        }
        command.number = int(n);
        break;
    }
    case RemoteCommand::Kind::Nudge: {
        const QJsonValue lines = obj.value(QStringLiteral("lines"));
        const double n = lines.toDouble(1000);
        // A missing value became 1000, outside the range named in the message. -3.5 fails because
        // its floor is -4; 0 passes. The result goes into the same field as a bookmark number, so
        // its meaning depends on the kind.
        if (!lines.isDouble() || n < -MAX_NUDGE_LINES || n > MAX_NUDGE_LINES ||
            std::floor(n) != n) {
            return fail(QStringLiteral("bad_argument"),
                        QStringLiteral("\"nudge\" needs whole \"lines\" from -100 to 100."), id);
        }
        command.number = int(n);
        break;
    }
    case RemoteCommand::Kind::BlackScreen:
    case RemoteCommand::Kind::VoiceFollow: {
        const QJsonValue on = obj.value(QStringLiteral("on"));
        // "on" is optional, but a null or a number is refused rather than read as false. When it
        // is missing, command.on keeps its initial value.
        if (!on.isUndefined() && !on.isBool()) {
            return fail(QStringLiteral("bad_argument"),
                        QStringLiteral("\"on\" must be true or false."), id);
        }
        if (on.isBool()) {
            command.on = on.toBool();
        }
        break;
    }
    // The other commands take no arguments; additional members are ignored, so
    // {"command":"play","speed":2} is a plain play.
    default:
        break;
    }
    Parsed p;
    p.command = command;
    return p;
}

QJsonObject RemoteProtocol::error_message(const RemoteError& error) {
    return error_message(error.error, error.message, error.id);
}

QJsonObject RemoteProtocol::error_message(const QString& error, const QString& message,
                                          const QJsonValue& id) {
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("error")},
                  {QStringLiteral("error"), error},
                  {QStringLiteral("message"), message}};
    // Without an id the key is left out rather than sent as null, so a client sees an id only if
    // it gave one.
    if (!id.isNull() && !id.isUndefined()) {
        o.insert(QStringLiteral("id"), id);
    }
    return o;
}

// Repeats the name and id of the command, so a client with several requests under way can tell
// which one is meant.
QJsonObject RemoteProtocol::ack_message(const RemoteCommand& command) {
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("ack")},
                  {QStringLiteral("command"), command.name}};
    if (!command.id.isNull() && !command.id.isUndefined()) {
        o.insert(QStringLiteral("id"), command.id);
    }
    return o;
}

QJsonObject RemoteProtocol::paired_message() {
    return {{QStringLiteral("type"), QStringLiteral("paired")},
            {QStringLiteral("version"), VERSION}};
}

QByteArray RemoteProtocol::to_text(const QJsonObject& message) {
    // The compact form has no line breaks or indentation, so a message is a single line of UTF-8.
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

} // namespace qv
