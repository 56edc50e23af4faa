/*
 * Turns a received datagram into a command in two steps, without running it or keeping any state.
 * parse_osc_datagram lets liblo check the bytes and reduces the arguments to plain Qt values.
 * osc_command then looks the address up in one table and checks the argument's type and range. Its
 * result holds either a command or an error text, and the caller decides what to do with a
 * refusal.
 */
#include "showcontrol/osc_commands.h"

#include <lo/lo.h>

#include <cmath>

namespace qv {

namespace {

// The closing slash is part of the match, so what remains has no leading slash:
// "/quorvelith/bookmark/next" leaves "bookmark/next", as the table spells it.
const QString PREFIX = QStringLiteral("/quorvelith/");

// osc_command only tests whether argument is 0; the letters 'f' and 'i' are not told apart there.
// Whether a number must be whole is decided by kind in its switch, so a new entry with a number
// needs a case there or its value is dropped.
struct Address {
    const char* path;
    RemoteCommand::Kind kind;
    // The one argument it takes: 0 none, 'f' a number, 'i' a whole number.
    char argument;
};

constexpr Address ADDRESSES[] = {
    {"play", RemoteCommand::Kind::Play, 0},
    {"pause", RemoteCommand::Kind::Pause, 0},
    {"toggle", RemoteCommand::Kind::PlayPause, 0},
    {"top", RemoteCommand::Kind::Top, 0},
    {"bookmark/next", RemoteCommand::Kind::NextBookmark, 0},
    {"bookmark/prev", RemoteCommand::Kind::PreviousBookmark, 0},
    {"speed", RemoteCommand::Kind::SetSpeed, 'f'},
    {"nudge", RemoteCommand::Kind::Nudge, 'i'},
    {"bookmark/goto", RemoteCommand::Kind::GotoBookmark, 'i'},
    {"blackscreen", RemoteCommand::Kind::BlackScreen, 'i'},
    {"voice", RemoteCommand::Kind::VoiceFollow, 'i'},
};

OscCommand refuse(const QString& error) {
    OscCommand out;
    out.error = error;
    return out;
}

} // namespace

std::optional<OscMessage> parse_osc_datagram(const QByteArray& datagram, QString* error) {
    // Tested before liblo sees the data, so a bundle gets its own error text.
    if (datagram.startsWith("#bundle")) {
        *error = QStringLiteral("bundles are not read");
        return std::nullopt;
    }
    // liblo converts in place: it works on a copy.
    QByteArray data = datagram;
    int result = 0;
    lo_message m = lo_message_deserialise(data.data(), size_t(data.size()), &result);
    if (!m) {
        *error = QStringLiteral("not an OSC message (liblo error %1)").arg(result);
        return std::nullopt;
    }
    OscMessage out;
    // The address is the datagram's first string, which liblo has checked.
    out.path = QString::fromUtf8(datagram.constData(), int(qstrnlen(datagram.constData(),
                                                                     size_t(datagram.size()))));
    const char* types = lo_message_get_types(m);
    const int argc = lo_message_get_argc(m);
    lo_arg** argv = lo_message_get_argv(m);
    out.types = QString::fromLatin1(types ? types : "");
    // The type string comes without its leading comma, so letter i describes argument i.
    for (int i = 0; i < argc && types; ++i) {
        switch (types[i]) {
        case LO_INT32:
            out.args.emplace_back(double(argv[i]->i));
            break;
        case LO_INT64:
            // A double holds whole numbers exactly up to 2^53; larger ones are rounded.
            out.args.emplace_back(double(argv[i]->h));
            break;
        case LO_FLOAT:
            out.args.emplace_back(double(argv[i]->f));
            break;
        case LO_DOUBLE:
            out.args.emplace_back(argv[i]->d);
            break;
        case LO_TRUE:
            // True and false carry no data bytes, so argv is not read. As 1.0 and 0.0 they can
            // work the on/off commands like any number.
            out.args.emplace_back(1.0);
            break;
        case LO_FALSE:
            out.args.emplace_back(0.0);
            break;
        case LO_STRING:
        case LO_SYMBOL:
            // The field s is the first character of text lying in place, so its address is the
            // whole string.
            out.args.emplace_back(QString::fromUtf8(&argv[i]->s));
            break;
        default:
            out.args.emplace_back(QVariant(QChar(QLatin1Char(types[i]))));
            break;
        }
    }
    // The result holds its own copies by now, so nothing in it points into the freed message.
    lo_message_free(m);
    return out;
}

OscCommand osc_command(const OscMessage& message) {
    if (!message.path.startsWith(PREFIX)) {
        // The address comes from the sender, so only its first 60 characters go into the error
        // text.
        return refuse(QStringLiteral("unknown address %1").arg(message.path.left(60)));
    }
    const QString rest = message.path.mid(PREFIX.size());
    for (const Address& a : ADDRESSES) {
        if (rest != QLatin1String(a.path)) {
            continue;
        }
        RemoteCommand command;
        command.kind = a.kind;
        command.name = QStringLiteral("osc ") + rest;
        // Arguments are ignored here: "play" with a 0 still plays.
        if (a.argument == 0) {
            return OscCommand{command, QString()};
        }
        // An empty list gives an invalid QVariant, which the type test below refuses, so front()
        // is not called on it.
        const QVariant& arg = message.args.empty() ? QVariant() : message.args.front();
        // NaN has to be refused here, because it would pass the range tests below: comparing it
        // with a limit is false both ways.
        if (message.args.size() != 1 || arg.type() != QVariant::Double ||
            !std::isfinite(arg.toDouble())) {
            return refuse(QStringLiteral("%1 needs one number").arg(message.path));
        }
        const double v = arg.toDouble();
        // A float may stand for a whole number: 3.0 passes and 2.5 does not.
        const bool whole = std::floor(v) == v;
        switch (a.kind) {
        case RemoteCommand::Kind::SetSpeed:
            if (v < 0.0 || v > RemoteProtocol::MAX_SPEED) {
                return refuse(QStringLiteral("%1 takes a speed from 0 to %2")
                                  .arg(message.path)
                                  .arg(RemoteProtocol::MAX_SPEED));
            }
            command.speed = v;
            break;
        case RemoteCommand::Kind::Nudge:
            if (!whole || std::abs(v) > RemoteProtocol::MAX_NUDGE_LINES) {
                return refuse(QStringLiteral("%1 takes whole lines from -%2 to %2")
                                  .arg(message.path)
                                  .arg(RemoteProtocol::MAX_NUDGE_LINES));
            }
            command.number = int(v);
            break;
        case RemoteCommand::Kind::GotoBookmark:
            // The upper limit also keeps the conversion to int within range.
            if (!whole || v < 1 || v > 1e6) {
                return refuse(QStringLiteral("%1 takes a bookmark number from 1").arg(message.path));
            }
            command.number = int(v);
            break;
        case RemoteCommand::Kind::BlackScreen:
        case RemoteCommand::Kind::VoiceFollow:
            // Any number but zero means on, so 0.5 and -1 switch on as 1 does.
            command.on = v != 0.0;
            break;
        default:
            break;
        }
        return OscCommand{command, QString()};
    }
    return refuse(QStringLiteral("unknown address %1").arg(message.path.left(60)));
}

} // namespace qv
