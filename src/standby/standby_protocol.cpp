/*
 * Computes the differences between two versions of a script, applies them to a copy, and turns
 * scripts, edits and positions into JSON and back. The sender passes the result of edits_between()
 * to edit_message(); the receiver calls parse_message() and then apply_edits(). Parsing checks
 * only the shape of a message; whether its edits fit the text shows when they are applied.
 */
#include "standby/standby_protocol.h"

#include "text/text_differ.h"

#include <QJsonArray>

#include <algorithm>

namespace qv::standby {

namespace {

const QString TYPE = QStringLiteral("type");
const QString SCRIPT = QStringLiteral("standby_script");
const QString EDIT = QStringLiteral("standby_edit");
const QString POSITION = QStringLiteral("standby_position");

// JSON numbers arrive as doubles, so a whole number is one that survives the round trip through
// qint64: 5.0 passes, 5.5 does not.
bool is_int(const QJsonValue& v) {
    return v.isDouble() && v.toDouble() == double(qint64(v.toDouble()));
}

} // namespace

TextEdit edit_between(const QString& before, const QString& after) {
    const int shorter = std::min(before.size(), after.size());
    int start = 0;
    while (start < shorter && before.at(start) == after.at(start)) {
        ++start;
    }
    int end = 0;
    // The common end may use only what the common start left over, or the two would overlap. From
    // "aa" to "aaa" the start takes both characters, the end stays 0, and the edit inserts one "a"
    // at 2.
    while (end < shorter - start &&
           before.at(before.size() - 1 - end) == after.at(after.size() - 1 - end)) {
        ++end;
    }
    // Both ends on whole characters: a pair of surrogates stays together.
    if (start > 0 && start < before.size() && before.at(start).isLowSurrogate()) {
        // The high half before start is common to both texts; stepping back moves it into the
        // replaced span, next to its low half.
        --start;
    }
    if (end > 0 && before.size() - end > start && before.at(before.size() - end).isLowSurrogate()) {
        // Here the kept tail would begin with a low half, so that unit goes into the replaced span
        // with its high half.
        --end;
    }
    TextEdit edit;
    edit.at = start;
    edit.remove = before.size() - end - start;
    edit.insert = after.mid(start, after.size() - end - start);
    return edit;
}

std::vector<TextEdit> edits_between(const QString& before, const QString& after) {
    std::vector<TextEdit> out;
    if (before == after) {
        return out;
    }
    DiffOptions options;
    options.line_mode = true;
    options.semantic_cleanup = false;
    options.timeout_seconds = 0.2;
    const EditScript script = diff_texts(before, after, options);
    for (const DiffEdit& e : script.edits()) {
        if (e.operation == DiffOperation::Equal) {
            continue;
        }
        // A deletion and an insertion at one place are one replacement.
        if (out.empty() || out.back().at + out.back().remove != e.from_pos) {
            // A new stretch begins only where the edit does not touch the end of the last removal.
            // After a deletion of 3 characters at 10, an insertion with from_pos 13 joins it,
            // since 10 + 3 is 13.
            out.push_back(TextEdit{e.from_pos, 0, QString()});
        }
        TextEdit& last = out.back();
        if (e.operation == DiffOperation::Delete) {
            last.remove += e.length;
        } else {
            last.insert += script.text(e);
        }
    }
    return out;
}

// Copies the untouched text between edits in one pass, with done marking how much of the input is
// used up. For "abcdef" with {1, 2, "X"} and {4, 1, ""} it joins "a", "X", "d" and "f" into
// "aXdf".
std::optional<QString> apply_edits(const QString& text, const std::vector<TextEdit>& edits) {
    QString out;
    out.reserve(text.size());
    int done = 0;
    for (const TextEdit& e : edits) {
        // Since done starts at 0 and never falls, the first test rejects negative, overlapping and
        // out-of-order positions. The last one subtracts because e.at + e.remove could overflow
        // with large received numbers.
        if (e.at < done || e.remove < 0 || e.at > text.size() || e.remove > text.size() - e.at) {
            return std::nullopt;
        }
        out += QStringView(text).mid(done, e.at - done);
        out += e.insert;
        done = e.at + e.remove;
    }
    out += QStringView(text).mid(done);
    return out;
}

std::optional<QString> apply_edit(const QString& text, const TextEdit& edit) {
    if (edit.at < 0 || edit.remove < 0 || edit.at > text.size() ||
        edit.remove > text.size() - edit.at) {
        return std::nullopt;
    }
    QString out = text;
    out.replace(edit.at, edit.remove, edit.insert);
    return out;
}

QJsonObject script_message(int revision, const QString& text) {
    return {{TYPE, SCRIPT}, {QStringLiteral("revision"), revision}, {QStringLiteral("text"), text}};
}

QJsonObject edit_message(int revision, const std::vector<TextEdit>& edits) {
    QJsonArray changes;
    for (const TextEdit& e : edits) {
        // parse_message() reads these three by index, so their order is part of the format.
        changes.append(QJsonArray{e.at, e.remove, e.insert});
    }
    return {{TYPE, EDIT},
            {QStringLiteral("revision"), revision},
            {QStringLiteral("base"), revision - 1},
            {QStringLiteral("changes"), changes}};
}

// sent_ms travels as a double, which holds whole numbers exactly up to 2^53, far beyond a
// millisecond clock.
QJsonObject position_message(const Position& p) {
    return {{TYPE, POSITION},
            {QStringLiteral("offset"), p.offset},
            {QStringLiteral("fraction"), p.fraction},
            {QStringLiteral("words"), p.words},
            {QStringLiteral("speed"), p.speed},
            {QStringLiteral("paused"), p.paused},
            {QStringLiteral("sent_ms"), double(p.sent_ms)}};
}

// The kind stays Other until the required fields have passed, so a rejected message comes back
// with nothing but defaults.
Message parse_message(const QJsonObject& m) {
    Message out;
    const QString type = m.value(TYPE).toString();
    const QJsonValue revision = m.value(QStringLiteral("revision"));
    if (type == SCRIPT) {
        const QJsonValue text = m.value(QStringLiteral("text"));
        if (is_int(revision) && text.isString()) {
            out.kind = Message::Kind::Script;
            out.revision = revision.toInt();
            out.text = text.toString();
        }
    } else if (type == EDIT) {
        const QJsonValue base = m.value(QStringLiteral("base"));
        const QJsonValue changes = m.value(QStringLiteral("changes"));
        if (!is_int(revision) || !is_int(base) || base.toInt() != revision.toInt() - 1 ||
            !changes.isArray()) {
            return out;
        }
        std::vector<TextEdit> edits;
        for (const QJsonValue& c : changes.toArray()) {
            const QJsonArray change = c.toArray();
            if (change.size() != 3 || !is_int(change.at(0)) || !is_int(change.at(1)) ||
                !change.at(2).isString()) {
                // One bad change rejects the whole edit, since applying the rest would give a text
                // that differs from its revision. The follower's revision then stays behind, and
                // the next edit makes it ask for a copy.
                return out;
            }
            edits.push_back(
                TextEdit{change.at(0).toInt(), change.at(1).toInt(), change.at(2).toString()});
        }
        out.kind = Message::Kind::Edit;
        out.revision = revision.toInt();
        out.edits = std::move(edits);
    } else if (type == POSITION) {
        const QJsonValue offset = m.value(QStringLiteral("offset"));
        const QJsonValue speed = m.value(QStringLiteral("speed"));
        // Only offset and speed are required. A missing fraction or sent_ms becomes 0, and a
        // missing paused counts as paused. Values out of range are pulled in: a fraction of 1.7
        // becomes 1.0, a speed of -2 becomes 0.
        if (is_int(offset) && offset.toInt() >= 0 && speed.isDouble()) {
            out.kind = Message::Kind::Position;
            out.position.offset = offset.toInt();
            out.position.fraction = std::clamp(m.value(QStringLiteral("fraction")).toDouble(), 0.0, 1.0);
            out.position.words = m.value(QStringLiteral("words")).toString().left(200);
            out.position.speed = std::max(0.0, speed.toDouble());
            out.position.paused = m.value(QStringLiteral("paused")).toBool(true);
            out.position.sent_ms = qint64(m.value(QStringLiteral("sent_ms")).toDouble());
        }
    }
    return out;
}

} // namespace qv::standby
