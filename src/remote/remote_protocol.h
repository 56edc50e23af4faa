#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qv {

// One command of a remote client, parsed from its JSON text. Only these
// reach the program; none of them edits the script or touches a file.
struct RemoteCommand {
    enum class Kind {
        Pair,
        GetState,
        PlayPause,
        Faster,
        Slower,
        SetSpeed,
        PreviousBookmark,
        NextBookmark,
        GotoBookmark,
        Top,
        BlackScreen,
        NudgeUp,
        NudgeDown,
        // A standby computer asks for the script and the reading position.
        StandbyFollow,
        // Scrolling on (at the last speed) or paused, whichever it was.
        Play,
        Pause,
        // `number` lines on (negative: back).
        Nudge,
        // Voice follow on or off (`on`; absent toggles).
        VoiceFollow,
    };
    Kind kind = Kind::GetState;
    QString name;
    // SetSpeed: the speed factor, 0..MAX_SPEED.
    double speed = 0.0;
    // GotoBookmark: the 1-based number shown beside the bookmark; Nudge:
    // the lines to move, -100..100.
    int number = 0;
    // BlackScreen, VoiceFollow: on or off; absent toggles.
    std::optional<bool> on;
    // Pair: the code as typed.
    QString code;
    // Echoed in the answer when the client sent one (a string or a number).
    QJsonValue id;
};

// Why a message was refused; `error` is the stable token clients test,
// `message` the sentence a person reads.
struct RemoteError {
    QString error;
    QString message;
    QJsonValue id;
};

// The JSON text protocol of the remote control (docs/REMOTE.md): parsing of
// client messages and the server's own messages. Pure: no sockets, no state.
class RemoteProtocol {
public:
    static constexpr int VERSION = 1;
    static constexpr double MAX_SPEED = 4.5;
    static constexpr int MAX_NUDGE_LINES = 100;

    struct Parsed {
        std::optional<RemoteCommand> command;
        std::optional<RemoteError> error;
    };

    // Parses one text message: exactly one of the two results is set.
    static Parsed parse(const QByteArray& text);

    static QJsonObject error_message(const RemoteError& error);
    static QJsonObject error_message(const QString& error, const QString& message,
                                     const QJsonValue& id = QJsonValue());
    static QJsonObject ack_message(const RemoteCommand& command);
    static QJsonObject paired_message();
    // The text sent on the wire for a message object.
    static QByteArray to_text(const QJsonObject& message);
};

} // namespace qv
