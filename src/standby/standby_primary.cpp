/*
 * Feeds the followers of the remote server from one shared record: the last text sent and its
 * revision. A joining follower gets a whole copy from welcome(), later changes go out as edits
 * once the debounce timer fires, and a second timer sends positions. Edits are computed against
 * sent_text_, so it and revision_ must move together with what is sent.
 */
#include "standby/standby_primary.h"

#include "app/log.h"
#include "remote/remote_protocol.h"
#include "remote/remote_server.h"

#include <QDateTime>

namespace qv {

StandbyPrimary::StandbyPrimary(RemoteServer* server, Sources sources, QObject* parent)
    : QObject(parent), server_(server), sources_(std::move(sources)) {
    position_timer_.setInterval(POSITION_INTERVAL_MS);
    connect(&position_timer_, &QTimer::timeout, this, &StandbyPrimary::send_position);
    edit_timer_.setSingleShot(true);
    edit_timer_.setInterval(EDIT_DEBOUNCE_MS);
    connect(&edit_timer_, &QTimer::timeout, this, &StandbyPrimary::send_edit);
    server_->follower_welcome = [this] { return welcome(); };
    connect(server_, &RemoteServer::followers_changed, this, &StandbyPrimary::followers_changed);
}

void StandbyPrimary::script_changed() {
    if (server_->follower_count() > 0) {
        // Each call restarts the wait, so changes less than 200 ms apart go out as one edit after
        // the last of them.
        edit_timer_.start();
    }
}

QList<QJsonObject> StandbyPrimary::welcome() {
    // A joining standby starts from a whole copy. When the text moved on
    // since the last edit sent, those already following get that change as
    // an edit (the one joining ignores it: it has no copy yet).
    const QString text = sources_.script_text();
    // With revision 3 sent and the text changed since, present followers get edit 4 and the
    // joining one a copy numbered 4. On the first join nothing has been sent, so the revision goes
    // from 0 to 1 without an edit.
    if (revision_ == 0 || text != sent_text_) {
        if (revision_ > 0) {
            bytes_sent_ += server_->send_to_followers(
                standby::edit_message(revision_ + 1, standby::edits_between(sent_text_, text)));
        }
        ++revision_;
        sent_text_ = text;
    }
    standby::Position position = sources_.position();
    position.sent_ms = QDateTime::currentMSecsSinceEpoch();
    QList<QJsonObject> messages{standby::script_message(revision_, sent_text_),
                                standby::position_message(position)};
    for (const QJsonObject& m : messages) {
        bytes_sent_ += RemoteProtocol::to_text(m).size();
    }
    return messages;
}

void StandbyPrimary::send_edit() {
    if (server_->follower_count() == 0) {
        return;
    }
    const QString text = sources_.script_text();
    // The text can match again because welcome() already sent the change or because it was undone.
    // Raising the revision then would only announce an empty edit.
    if (text == sent_text_) {
        return;
    }
    const std::vector<standby::TextEdit> edits = standby::edits_between(sent_text_, text);
    ++revision_;
    sent_text_ = text;
    const qint64 bytes = server_->send_to_followers(standby::edit_message(revision_, edits));
    bytes_sent_ += bytes;
    log(QStringLiteral("Standby: sent revision %1 (%2 changes, %3 bytes)")
            .arg(revision_)
            .arg(edits.size())
            .arg(bytes));
}

void StandbyPrimary::send_position() {
    standby::Position position = sources_.position();
    position.sent_ms = QDateTime::currentMSecsSinceEpoch();
    bytes_sent_ += server_->send_to_followers(standby::position_message(position));
}

void StandbyPrimary::followers_changed(int followers) {
    if (followers > 0) {
        position_timer_.start();
    } else {
        position_timer_.stop();
        // Dropping a pending edit loses nothing: the next join compares the current text with
        // sent_text_.
        edit_timer_.stop();
    }
}

} // namespace qv
