/*
 * Keeps a live copy of another computer's script over a WebSocket and reports when that computer
 * falls silent. Once connected it sends the pairing code, asks to follow when "paired" comes back,
 * and from then on takes scripts, edits and positions through on_text(). Two single-shot timers
 * run independently: heard() restarts one to detect silence, and a disconnect starts the other to
 * open a new socket. stopped_ gates both, so late messages and timeouts do nothing until start()
 * is called again.
 */
#include "standby/standby_follower.h"

#include "app/log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

namespace qv {

StandbyFollower::StandbyFollower(QObject* parent) : QObject(parent) {
    heartbeat_.setSingleShot(true);
    heartbeat_.setInterval(DEFAULT_HEARTBEAT_LIMIT_MS);
    connect(&heartbeat_, &QTimer::timeout, this, &StandbyFollower::on_silence);
    reconnect_.setSingleShot(true);
    reconnect_.setInterval(RECONNECT_MS);
    connect(&reconnect_, &QTimer::timeout, this, &StandbyFollower::open_socket);
}

StandbyFollower::~StandbyFollower() {
    // Set before the delete: closing the socket may emit disconnected, whose handler would
    // otherwise start the reconnect timer on an object being destroyed.
    stopped_ = true;
    delete socket_;
}

void StandbyFollower::set_heartbeat_limit_ms(int ms) {
    // A limit of 20 becomes 100. If the timer is already running, it starts counting afresh with
    // the new interval.
    heartbeat_.setInterval(std::max(100, ms));
}

void StandbyFollower::start(const QString& host, quint16 port, const QString& code) {
    host_ = host;
    code_ = code;
    url_ = QUrl(QStringLiteral("ws://%1:%2/ws").arg(host).arg(port));
    // An IPv6 address contains colons itself, so the URL needs it in brackets to show where the
    // port begins.
    if (host.contains(QLatin1Char(':'))) {
        url_ = QUrl(QStringLiteral("ws://[%1]:%2/ws").arg(host).arg(port));
    }
    stopped_ = false;
    open_socket();
}

// stopped_ is set first so that the disconnected signal caused by close() schedules no reconnect.
// The text, revision and position are kept, so the last copy can still be read after a takeover.
void StandbyFollower::stop() {
    stopped_ = true;
    heartbeat_.stop();
    reconnect_.stop();
    if (socket_) {
        socket_->close();
    }
    if (following_) {
        following_ = false;
        Q_EMIT following_changed(false);
    }
}

void StandbyFollower::open_socket() {
    if (stopped_) {
        return;
    }
    if (socket_) {
        // Detached before the abort, whose disconnected signal would otherwise start the reconnect
        // timer for a socket that is being replaced.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A whole script arrives in one message.
    socket_->setMaxAllowedIncomingMessageSize(64 * 1024 * 1024);
    connect(socket_, &QWebSocket::connected, this, [this] {
        send({{QStringLiteral("command"), QStringLiteral("pair")},
              {QStringLiteral("code"), code_}});
    });
    connect(socket_, &QWebSocket::textMessageReceived, this, &StandbyFollower::on_text);
    // A closed connection is tried again; the heartbeat alone decides
    // that the primary is lost (a restart of its server is not a loss).
    connect(socket_, &QWebSocket::disconnected, this, [this] {
        if (!stopped_) {
            reconnect_.start();
        }
    });
    socket_->open(url_);
}

void StandbyFollower::send(const QJsonObject& message) {
    if (socket_) {
        socket_->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
}

// The arrival time is stamped first because on_text() derives the lag from it and on_silence() the
// length of the silence. Restarting the single-shot timer moves the deadline a full limit ahead.
void StandbyFollower::heard() {
    last_heard_ms_ = QDateTime::currentMSecsSinceEpoch();
    heartbeat_.start();
    if (lost_) {
        lost_ = false;
        log(QStringLiteral("Standby: %1 is back").arg(host_));
        Q_EMIT primary_back();
    }
}

void StandbyFollower::on_text(const QString& text) {
    if (stopped_) {
        return;
    }
    // Text that is no JSON object gives an empty object here, has no type, and ends up in the
    // Other case below.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("paired")) {
        send({{QStringLiteral("command"), QStringLiteral("standby_follow")}});
        return;
    }
    if (type == QLatin1String("error")) {
        const QString error = message.value(QStringLiteral("error")).toString();
        // Only these three errors end the attempt; others are dropped and the connection stays.
        // stop() runs before the signal, so a receiver finds the follower already stopped and can
        // call start() from its handler.
        if (error == QLatin1String("wrong_code") || error == QLatin1String("rate_limited") ||
            error == QLatin1String("standby_off")) {
            const QString reason = message.value(QStringLiteral("message")).toString();
            log(QStringLiteral("Standby: %1 refused: %2").arg(host_, reason));
            stop();
            Q_EMIT refused(reason);
        }
        return;
    }
    const standby::Message m = standby::parse_message(message);
    switch (m.kind) {
    case standby::Message::Kind::Script:
        heard();
        // A whole copy is taken with whatever revision it carries, which is how a gap in the
        // edits, or a primary that counts from 1 again, gets back in step.
        text_ = m.text;
        revision_ = m.revision;
        if (!following_) {
            following_ = true;
            log(QStringLiteral("Standby: following %1").arg(host_));
            Q_EMIT following_changed(true);
        }
        Q_EMIT script_changed(text_);
        break;
    case standby::Message::Kind::Edit: {
        heard();
        if (revision_ == 0) {
            break; // no copy yet: the copy on its way has the change
        }
        // An edit fits only the text it was made from. Holding revision 4, edit 5 is applied,
        // while 6 or a repeated 4 leads to a request for a copy. Edits that do not fit the text
        // take the same path, and text_ and revision_ stay as they were.
        const std::optional<QString> changed =
            m.revision == revision_ + 1 ? standby::apply_edits(text_, m.edits) : std::nullopt;
        if (!changed) {
            // Out of step: a whole copy again.
            log(QStringLiteral("Standby: revision %1 does not follow %2; asking for a copy")
                    .arg(m.revision)
                    .arg(revision_));
            send({{QStringLiteral("command"), QStringLiteral("standby_follow")}});
            break;
        }
        text_ = *changed;
        revision_ = m.revision;
        Q_EMIT script_changed(text_);
        break;
    }
    case standby::Message::Kind::Position: {
        heard();
        position_ = m.position;
        // The two times come from different computers' clocks. If the primary's runs ahead, the
        // difference is negative and becomes 0, as it does when no send time came.
        const qint64 lag =
            m.position.sent_ms > 0 ? std::max<qint64>(0, last_heard_ms_ - m.position.sent_ms) : 0;
        Q_EMIT position_received(position_, lag);
        break;
    }
    case standby::Message::Kind::Other:
        // The remote's own state and acks say the primary is alive too.
        if (following_) {
            heard();
        }
        break;
    }
}

void StandbyFollower::on_silence() {
    if (stopped_ || !following_ || lost_) {
        return;
    }
    // Only heard() clears this again. The single-shot timer stays idle until then, while
    // reconnecting goes on separately.
    lost_ = true;
    const qint64 silent = QDateTime::currentMSecsSinceEpoch() - last_heard_ms_;
    log(QStringLiteral("Standby: nothing from %1 for %2 ms: primary lost").arg(host_).arg(silent));
    Q_EMIT primary_lost(silent);
}

} // namespace qv
