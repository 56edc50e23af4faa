#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qv::standby {

// The messages a primary sends the computers that follow it, on the remote
// control's WebSocket (docs/REMOTE.md). Pure: no sockets, no state.
//
//   {"type":"standby_script","revision":R,"text":"…"}     the whole script file
//   {"type":"standby_edit","revision":R,"base":R-1,"changes":[[A,N,"…"],…]}
//   {"type":"standby_position","offset":C,"fraction":F,"words":"…",
//    "speed":S,"paused":P,"sent_ms":T}                     also the heartbeat
//
// A follower asks with {"command":"standby_follow"} once paired.

// One change of the script's text: `remove` characters at `at` replaced by
// `insert` (UTF-16 positions, as Qt counts).
struct TextEdit {
    int at = 0;
    int remove = 0;
    QString insert;
};

// The smallest single replacement turning `before` into `after` (common
// start and end kept; never splits a surrogate pair). Empty insert and zero
// remove when the texts are equal.
TextEdit edit_between(const QString& before, const QString& after);

// The replacements turning `before` into `after`, one per changed stretch
// (an edit at the top moves the bookmarks saved at the bottom: two small
// changes, not the whole text between them), in order, positions in
// `before`. None when the texts are equal.
std::vector<TextEdit> edits_between(const QString& before, const QString& after);

// `text` with the edit applied; nothing when the edit does not fit it.
std::optional<QString> apply_edit(const QString& text, const TextEdit& edit);
// The same for replacements in order, at positions of `text`, not
// overlapping; nothing when one does not fit.
std::optional<QString> apply_edits(const QString& text, const std::vector<TextEdit>& edits);

struct Position {
    int offset = 0;         // the character at the reading line
    double fraction = 0.0;  // how far into its line the reading line is
    QString words;          // a few words from there, to find it again
    double speed = 0.0;     // the speed factor
    bool paused = true;
    qint64 sent_ms = 0;     // the primary's clock when it was sent
};

QJsonObject script_message(int revision, const QString& text);
QJsonObject edit_message(int revision, const std::vector<TextEdit>& edits);
QJsonObject position_message(const Position& position);

// What a follower received.
struct Message {
    enum class Kind { Script, Edit, Position, Other };
    Kind kind = Kind::Other;
    int revision = 0;
    QString text;      // Script
    std::vector<TextEdit> edits; // Edit (its base is revision - 1)
    Position position; // Position
};
// Messages of other kinds (the remote's own state, acks) come back as Other;
// a standby message with missing or wrong fields too.
Message parse_message(const QJsonObject& message);

} // namespace qv::standby
