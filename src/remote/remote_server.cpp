/*
 * Serves the phone's page, the HTTP API and the WebSocket remote from one TCP port. A new socket
 * enters on_tcp_connection; on_http_ready then peeks at its request and either answers and closes
 * it or hands it to Qt's WebSocket server, from where it comes back through on_ws_connection and
 * speaks through on_text. What the session cookie proved is carried between those two stages in
 * sets keyed by the peer's address and port. Commands leave through command_handler, while state
 * goes out through publish_state and is kept for clients that pair later. Sending or closing can
 * change clients_, so the loops that do so walk a copy.
 */
#include "remote/remote_server.h"

#include "app/log.h"
#include "remote/remote_api.h"
#include "remote/remote_pages.h"
#include "remote/remote_pairing.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cmath>

namespace qv {

// The pairing object is not owned and is used without a null check, so it must be valid and
// outlive the period in which this server accepts connections.
RemoteServer::RemoteServer(RemotePairing* pairing, QObject* parent)
    : QObject(parent), pairing_(pairing) {
    connect(pairing_, &RemotePairing::renewed, this, &RemoteServer::drop_paired_clients);
}

// The QObject base is still alive here, so stop() can emit its signals if the server was running.
RemoteServer::~RemoteServer() {
    stop();
}

// Both parts are needed, because several connections may come from one address. The key is built
// once from the TCP socket and once from the WebSocket made of it, and the two strings must be
// equal for the session verdict to be found.
QString RemoteServer::peer_key(const QHostAddress& address, quint16 port) {
    return address.toString() + QLatin1Char('/') + QString::number(port);
}

// Starting a running server restarts it: stop() drops the old listener and its clients first. The
// stored state_ survives, so a client pairing after the restart still gets the last state at once.
bool RemoteServer::start(quint16 port, bool allow_network) {
    stop();
    error_.clear();
    allow_network_ = allow_network;
    tcp_ = new QTcpServer(this);
    tcp_->setMaxPendingConnections(MAX_CONNECTIONS);
    // IPv4 only in both cases, which fits network_address(): it offers nothing but IPv4 addresses
    // for the page link.
    const QHostAddress bind =
        allow_network ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost);
    if (!tcp_->listen(bind, port)) {
        // The text has to be copied before the server object that holds it is deleted.
        error_ = tcp_->errorString();
        log(QStringLiteral("Remote control could not listen on port %1: %2").arg(port).arg(error_));
        delete tcp_;
        tcp_ = nullptr;
        Q_EMIT listening_changed(false);
        return false;
    }
    connect(tcp_, &QTcpServer::newConnection, this, &RemoteServer::on_tcp_connection);
    // It never listens itself: upgrades come from the shared port.
    ws_ = new QWebSocketServer(QStringLiteral("Quorvelith"), QWebSocketServer::NonSecureMode, this);
    ws_->setMaxPendingConnections(MAX_CONNECTIONS);
    ws_->setHandshakeTimeout(HTTP_TIMEOUT_MS);
    connect(ws_, &QWebSocketServer::newConnection, this, &RemoteServer::on_ws_connection);
    log(QStringLiteral("Remote control listening on %1:%2")
            .arg(bind.toString())
            .arg(tcp_->serverPort()));
    Q_EMIT listening_changed(true);
    return true;
}

// Ends every connection and returns to the state before start(). It may be called when nothing
// runs; it then emits nothing.
void RemoteServer::stop() {
    const bool was = tcp_ != nullptr;
    // The keys are copied and the map emptied before any socket is touched, so code that runs
    // during an abort finds no clients left.
    const QList<QWebSocket*> sockets = clients_.keys();
    clients_.clear();
    for (QWebSocket* s : sockets) {
        // Cutting the signals to this server also cuts the handler that deletes a closed socket,
        // which is why deleteLater() is called here by hand.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    for (QTcpSocket* s : std::as_const(http_sockets_)) {
        // Without this the destroyed handler would later reach back into http_sockets_ for a
        // socket that this function has already dealt with.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    http_sockets_.clear();
    http_order_.clear();
    unpaired_order_.clear();
    // A verdict left over here could otherwise be claimed after a restart by a new connection that
    // happens to have the same peer address and port.
    session_upgrades_.clear();
    stale_upgrades_.clear();
    if (tcp_) {
        tcp_->close();
        // Deletion is deferred because a command arriving through one of these objects may itself
        // stop the server, with their code still on the call stack.
        tcp_->deleteLater();
        tcp_ = nullptr;
    }
    if (ws_) {
        ws_->deleteLater();
        ws_ = nullptr;
    }
    if (was) {
        log(QStringLiteral("Remote control stopped"));
        Q_EMIT listening_changed(false);
        Q_EMIT clients_changed(0);
    }
}

bool RemoteServer::is_listening() const {
    return tcp_ && tcp_->isListening();
}

// Asks the socket for the real port, which differs from the requested one when start() was given 0
// and the system chose. It is 0 while nothing listens.
quint16 RemoteServer::port() const {
    return tcp_ ? tcp_->serverPort() : 0;
}

// Takes the first IPv4 address of an interface that is up, running and not loopback. With several
// networks the order in which the system lists them decides.
QHostAddress RemoteServer::network_address() {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                return a;
            }
        }
    }
    return QHostAddress();
}

// Falls back to the loopback address when the network is not allowed or no network address is
// found. Ask for it only while listening, since port() is 0 otherwise.
QString RemoteServer::page_url() const {
    QHostAddress host(QHostAddress::LocalHost);
    if (allow_network_) {
        const QHostAddress lan = network_address();
        if (!lan.isNull()) {
            host = lan;
        }
    }
    return QStringLiteral("http://%1:%2/").arg(host.toString()).arg(port());
}

int RemoteServer::paired_count() const {
    int n = 0;
    for (const Client& c : clients_) {
        n += c.paired ? 1 : 0;
    }
    return n;
}

int RemoteServer::unpaired_count() const {
    return client_count() - paired_count();
}

// Runs before the new socket is inserted, so the set holds at most MAX_CONNECTIONS afterwards.
// With 300 sockets in it, the oldest is aborted and the new one becomes the 300th again.
void RemoteServer::make_room_for_http() {
    while (!http_order_.empty() && int(http_sockets_.size()) >= MAX_CONNECTIONS) {
        QPointer<QTcpSocket> oldest = http_order_.front();
        http_order_.pop_front();
        // remove() succeeds only for a socket still in its HTTP stage. One that was answered or
        // upgraded has left the set, so its old queue entry is dropped without aborting a live
        // connection.
        if (oldest && http_sockets_.remove(oldest)) {
            oldest->disconnect(this);
            oldest->abort();
        }
    }
}

// Keeps the waiting pool below MAX_UNPAIRED before another client joins: with 32 waiting, one is
// refused, 31 remain and the newcomer is the 32nd. Queue entries of paired or closed clients may
// linger behind a waiting one, so the pool is counted through the map and not by the queue's
// length.
void RemoteServer::make_room_for_unpaired() {
    auto waiting = [this](const QPointer<QWebSocket>& s) {
        const auto it = s ? clients_.constFind(s) : clients_.constEnd();
        return it != clients_.constEnd() && !it->paired;
    };
    int count = 0;
    for (const QPointer<QWebSocket>& s : unpaired_order_) {
        count += waiting(s) ? 1 : 0;
    }
    while (!unpaired_order_.empty() && count >= MAX_UNPAIRED) {
        QPointer<QWebSocket> oldest = unpaired_order_.front();
        unpaired_order_.pop_front();
        if (waiting(oldest)) {
            // Counted down by hand, because the refused client may stay in clients_ until its
            // disconnected signal arrives.
            --count;
            if (QTimer* timer = clients_.value(oldest).pairing_timer) {
                // The client is being closed already; its timer must not close it a second time
                // with the "not paired" code.
                timer->stop();
            }
            refuse_busy(oldest);
        }
    }
    // Paired or closed connections leave their entries behind.
    while (!unpaired_order_.empty() && !waiting(unpaired_order_.front())) {
        unpaired_order_.pop_front();
    }
}

// The message goes out before the close so that the client can read the reason. The map entry, if
// there is one, is removed by the disconnected handler and not here.
void RemoteServer::refuse_busy(QWebSocket* socket) {
    send(socket,
         RemoteProtocol::error_message(QStringLiteral("too_many_clients"),
                                       QStringLiteral("Too many remote clients are connected.")));
    socket->close(QWebSocketProtocol::CloseCode(CLOSE_TRY_LATER),
                  QStringLiteral("Too many clients"));
}

void RemoteServer::on_tcp_connection() {
    while (tcp_ && tcp_->hasPendingConnections()) {
        QTcpSocket* socket = tcp_->nextPendingConnection();
        // The socket itself is the receiver, so this connection survives the later
        // disconnect(this) calls and the socket is still deleted once an answer has been sent.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        make_room_for_http();
        http_sockets_.insert(socket);
        http_order_.emplace_back(socket);
        // By now the pointer serves only as a key and must not be dereferenced.
        connect(socket, &QObject::destroyed, this,
                [this, socket] { http_sockets_.remove(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_http_ready(socket); });
        // A client that never finishes its request is cut off.
        QTimer::singleShot(HTTP_TIMEOUT_MS, socket, [this, socket] {
            // An answered or upgraded socket has left the set, so the timer passes it by. The
            // timer is also bound to the socket and never fires after its deletion.
            if (http_sockets_.contains(socket)) {
                socket->abort();
            }
        });
    }
}

// Runs again on each arrival of data and parses from the first byte every time. Peeking leaves the
// request in the socket, which makes that possible and lets the WebSocket server read the same
// handshake afterwards.
void RemoteServer::on_http_ready(QTcpSocket* socket) {
    const QByteArray seen = socket->peek(RemotePages::MAX_HEAD_BYTES + RemotePages::MAX_BODY_BYTES);
    int error_status = 0;
    const std::optional<HttpRequestHead> head = RemotePages::parse_head(seen, &error_status);
    auto finish = [this, socket](const QByteArray& response) {
        // Leaving the set first keeps the timeout and make_room_for_http() from aborting the
        // socket while its answer is still being written.
        http_sockets_.remove(socket);
        socket->disconnect(this);
        // The request was only peeked at, so it is drained here; closing a socket with unread
        // input can reset the connection and lose the answer.
        socket->readAll();
        socket->write(response);
        // Closes after the pending bytes are written, so each connection carries one answer.
        socket->disconnectFromHost();
    };
    if (error_status != 0) {
        finish(RemotePages::response(error_status, "text/plain; charset=utf-8", "Refused\n"));
        return;
    }
    if (!head) {
        return; // the rest of the head is still on its way
    }
    // Checked before any routing, so pages, API calls and upgrades all pass through it.
    if (!RemotePages::host_allowed(head->headers.value("host"))) {
        finish(RemotePages::response(403, "text/plain; charset=utf-8", "Forbidden\n"));
        return;
    }
    if (head->is_websocket_upgrade()) {
        if (head->path != "/ws") {
            finish(RemotePages::response(404, "text/plain; charset=utf-8", "Not found\n"));
            return;
        }
        // A page of another site must not drive the prompt with a session
        // of this one.
        const QByteArray origin = head->headers.value("origin");
        if (!origin.isEmpty() && origin != "http://" + head->headers.value("host")) {
            finish(RemotePages::response(403, "text/plain; charset=utf-8", "Forbidden\n"));
            return;
        }
        // There are three outcomes: a valid session pairs at once, an outdated one is closed so
        // that the page asks again, and no cookie at all leaves the key in neither set, so the
        // client must send the code.
        const QString token = head->cookie(RemotePages::SESSION_COOKIE);
        const QString key = peer_key(socket->peerAddress(), socket->peerPort());
        if (pairing_->session_valid(token)) {
            session_upgrades_.insert(key);
        } else if (!token.isEmpty()) {
            stale_upgrades_.insert(key);
        }
        // From here the socket belongs to the WebSocket server. It must be out of the set and
        // disconnected from this object first, or the HTTP timeout and read handler would still
        // act on it.
        http_sockets_.remove(socket);
        socket->disconnect(this);
        ws_->handleConnection(socket);
        return;
    }
    // With a head of 200 bytes and a content length of 50, nothing is answered until 250 bytes
    // have arrived.
    if (seen.size() < head->head_size + head->content_length) {
        return; // the body is still on its way
    }
    const QByteArray body = seen.mid(head->head_size, head->content_length);
    if (RemoteApi::handles(*head)) {
        // A command may end this server (or the program): the answer is
        // composed first and written only if the socket still exists.
        QPointer<QTcpSocket> guard(socket);
        const QByteArray answer = RemoteApi::answer(*head, body, pairing_,
                                                    socket->peerAddress().toString(), state_,
                                                    command_handler);
        if (guard) {
            finish(answer);
        }
        return;
    }
    finish(RemotePages::answer(*head, body, pairing_, socket->peerAddress().toString()));
}

void RemoteServer::on_ws_connection() {
    while (ws_ && ws_->hasPendingConnections()) {
        QWebSocket* socket = ws_->nextPendingConnection();
        // Connected before anything can refuse the client, so refused sockets are deleted too.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // The entry is taken out before the signals, so the counts they carry no longer
            // include this client. For a socket refused before it got an entry, take() gives a
            // default Client and no signal follows.
            Client client = clients_.take(socket);
            socket->deleteLater();
            if (client.paired) {
                Q_EMIT clients_changed(paired_count());
            }
            if (client.follower) {
                Q_EMIT followers_changed(follower_count());
            }
        });
        const QString key = peer_key(socket->peerAddress(), socket->peerPort());
        // Removing the key uses the verdict up, so a later connection from the same address and
        // port cannot inherit it.
        const bool has_session = session_upgrades_.remove(key);
        const bool stale_session = stale_upgrades_.remove(key);
        if (has_session && paired_count() >= MAX_CLIENTS) {
            refuse_busy(socket);
            continue;
        }
        // Clients with a session cookie are either paired or closed below, so they need no place
        // among the waiting ones.
        if (!has_session && !stale_session) {
            // Before the new entry: closing another one may change the map.
            make_room_for_unpaired();
        }
        socket->setMaxAllowedIncomingFrameSize(MAX_MESSAGE_BYTES);
        socket->setMaxAllowedIncomingMessageSize(MAX_MESSAGE_BYTES);
        // This refers to an entry inside the hash, so nothing may insert into or remove from
        // clients_ while it is still in use.
        Client& client = clients_[socket];
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { on_text(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
            auto it = clients_.find(socket);
            if (it == clients_.end()) {
                return;
            }
            // An unpaired client is closed without an answer, as in on_text(); a paired one gets
            // an error and stays connected.
            if (!it->paired) {
                socket->close(QWebSocketProtocol::CloseCode(CLOSE_NOT_PAIRED),
                              QStringLiteral("Pairing required"));
                return;
            }
            send(socket, RemoteProtocol::error_message(
                             QStringLiteral("malformed_json"),
                             QStringLiteral("Messages are JSON text, not binary.")));
        });
        if (has_session) {
            mark_paired(socket, client);
            continue;
        }
        if (stale_session) {
            socket->close(QWebSocketProtocol::CloseCode(CLOSE_NOT_PAIRED),
                          QStringLiteral("Pairing required"));
            continue;
        }
        unpaired_order_.emplace_back(socket);
        // The timer is a child of the socket and dies with it, so the raw pointer in the entry
        // needs no cleanup of its own.
        client.pairing_timer = new QTimer(socket);
        client.pairing_timer->setSingleShot(true);
        connect(client.pairing_timer, &QTimer::timeout, socket, [socket] {
            socket->close(QWebSocketProtocol::CloseCode(CLOSE_NOT_PAIRED),
                          QStringLiteral("Pairing required"));
        });
        client.pairing_timer->start(PAIRING_TIMEOUT_MS);
    }
}

void RemoteServer::send(QWebSocket* socket, const QJsonObject& message) {
    socket->sendTextMessage(QString::fromUtf8(RemoteProtocol::to_text(message)));
}

// Shared by both ways in, the session cookie and the typed code. The flag is set first so that the
// count emitted at the end includes this client, and the paired message precedes the state so that
// the client learns it is accepted before data arrives.
void RemoteServer::mark_paired(QWebSocket* socket, Client& client) {
    client.paired = true;
    socket->setMaxAllowedIncomingFrameSize(PAIRED_LIMIT_BYTES);
    socket->setMaxAllowedIncomingMessageSize(PAIRED_LIMIT_BYTES);
    if (client.pairing_timer) {
        client.pairing_timer->stop();
    }
    send(socket, RemoteProtocol::paired_message());
    // Empty until the first publish_state(); the client then simply gets the state when it is
    // published.
    if (!state_.isEmpty()) {
        send(socket, state_);
    }
    log(QStringLiteral("Remote control client paired from %1")
            .arg(socket->peerAddress().toString()));
    Q_EMIT clients_changed(paired_count());
}

void RemoteServer::handle_pair(QWebSocket* socket, Client& client, const RemoteCommand& command) {
    const RemotePairing::Result result =
        pairing_->check(socket->peerAddress().toString(), command.code);
    switch (result.outcome) {
    case RemotePairing::Outcome::Accepted:
        // The client being paired is not counted yet, so the 100th still gets in and the 101st is
        // refused even with the right code.
        if (paired_count() >= MAX_CLIENTS) {
            refuse_busy(socket);
            break;
        }
        mark_paired(socket, client);
        break;
    case RemotePairing::Outcome::Wrong:
        send(socket,
             RemoteProtocol::error_message(QStringLiteral("wrong_code"),
                                           QStringLiteral("Wrong pairing code."), command.id));
        socket->close(QWebSocketProtocol::CloseCode(CLOSE_WRONG_CODE),
                      QStringLiteral("Wrong code"));
        break;
    case RemotePairing::Outcome::Limited: {
        QJsonObject error = RemoteProtocol::error_message(
            QStringLiteral("rate_limited"),
            QStringLiteral("Too many wrong codes; wait before trying again."), command.id);
        // Rounded up so that a client waiting whole seconds does not return too early: 12.2
        // becomes 13.
        error.insert(QStringLiteral("retry_after"), std::ceil(result.retry_after));
        send(socket, error);
        socket->close(QWebSocketProtocol::CloseCode(CLOSE_RATE_LIMITED),
                      QStringLiteral("Rate limited"));
        break;
    }
    }
}

void RemoteServer::on_text(QWebSocket* socket, const QString& text) {
    auto it = clients_.find(socket);
    if (it == clients_.end()) {
        return;
    }
    // An unpaired client never needs this test, since its socket limit is already
    // MAX_MESSAGE_BYTES. For a paired one a length of 65536 passes and 65537 is refused, with the
    // connection kept.
    if (it->paired && quint64(text.size()) > MAX_MESSAGE_BYTES) {
        send(socket,
             RemoteProtocol::error_message(
                 QStringLiteral("too_big"),
                 QStringLiteral("Messages may be at most %1 KiB.").arg(MAX_MESSAGE_BYTES / 1024)));
        return;
    }
    const RemoteProtocol::Parsed parsed = RemoteProtocol::parse(text.toUtf8());
    if (!it->paired) {
        // Before pairing only the pairing message is read; anything else
        // closes the connection without an answer.
        if (parsed.command && parsed.command->kind == RemoteCommand::Kind::Pair) {
            handle_pair(socket, *it, *parsed.command);
        } else {
            socket->close(QWebSocketProtocol::CloseCode(CLOSE_NOT_PAIRED),
                          QStringLiteral("Pairing required"));
        }
        return;
    }
    if (parsed.error) {
        send(socket, RemoteProtocol::error_message(*parsed.error));
        return;
    }
    // A parse result holds either an error or a command, and the error case has returned, so the
    // command is present.
    const RemoteCommand& command = *parsed.command;
    switch (command.kind) {
    case RemoteCommand::Kind::Pair:
        // Pairing twice is harmless: the client is told again that it is paired and the code is
        // not checked.
        send(socket, RemoteProtocol::paired_message());
        return;
    case RemoteCommand::Kind::GetState:
        // Answered from the stored state without command_handler, and open to followers as well,
        // because only the default case turns them away.
        send(socket, state_);
        return;
    case RemoteCommand::Kind::StandbyFollow:
        if (!standby_allowed_) {
            send(socket, RemoteProtocol::error_message(
                             QStringLiteral("standby_off"),
                             QStringLiteral("This computer does not allow a standby to follow it."),
                             command.id));
            return;
        }
        // A repeated request changes no count and emits no signal, but it is acknowledged and gets
        // the welcome messages again.
        if (!it->follower) {
            it->follower = true;
            log(QStringLiteral("Standby: %1 follows this computer")
                    .arg(socket->peerAddress().toString()));
            Q_EMIT followers_changed(follower_count());
        }
        send(socket, RemoteProtocol::ack_message(command));
        if (follower_welcome) {
            for (const QJsonObject& message : follower_welcome()) {
                if (!clients_.contains(socket)) {
                    break;
                }
                send(socket, message);
            }
        }
        return;
    default:
        if (it->follower) {
            send(socket, RemoteProtocol::error_message(
                             QStringLiteral("standby_only"),
                             QStringLiteral("A standby follows; it cannot command this computer."),
                             command.id));
            return;
        }
        break;
    }
    // Without a handler the command is simply acknowledged. The iterator must not be used after
    // this call, as the handler may change the map; the command itself is a local copy and stays
    // valid.
    const std::optional<RemoteError> error =
        command_handler ? command_handler(command) : std::nullopt;
    // The command may have ended the connection (or the server).
    if (clients_.contains(socket)) {
        send(socket,
             error ? RemoteProtocol::error_message(*error) : RemoteProtocol::ack_message(command));
    }
}

// The pointers turn null when a socket is deleted; callers that send also check clients_, which
// covers a socket that is closed but not deleted yet.
QList<QPointer<QWebSocket>> RemoteServer::sockets(bool paired_only) const {
    // A copy: sending or closing may end a connection, which changes the map.
    QList<QPointer<QWebSocket>> out;
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        if (it->paired || !paired_only) {
            out << QPointer<QWebSocket>(it.key());
        }
    }
    return out;
}

void RemoteServer::publish_state(const QJsonObject& state) {
    // Stored before sending, so a client that pairs from now on gets the new state. The text is
    // built once and shared by all receivers, followers included, since they are paired too.
    state_ = state;
    const QString text = QString::fromUtf8(RemoteProtocol::to_text(state_));
    for (const QPointer<QWebSocket>& s : sockets(true)) {
        if (s && clients_.contains(s)) {
            s->sendTextMessage(text);
        }
    }
}

void RemoteServer::set_standby_allowed(bool allowed) {
    if (standby_allowed_ == allowed) {
        return;
    }
    // Set before the closing starts, so a follow request that arrives meanwhile is already
    // refused. The disconnected handler then reports each follower's departure.
    standby_allowed_ = allowed;
    if (!allowed) {
        // Followers already connected stop receiving: they are closed (a
        // copy of the list: closing one takes it out of the map).
        QList<QPointer<QWebSocket>> followers;
        for (auto it = clients_.begin(); it != clients_.end(); ++it) {
            if (it->follower) {
                followers << QPointer<QWebSocket>(it.key());
            }
        }
        for (const QPointer<QWebSocket>& s : followers) {
            if (s) {
                s->close(QWebSocketProtocol::CloseCodeNormal,
                         QStringLiteral("Standby no longer allowed"));
            }
        }
    }
}

int RemoteServer::follower_count() const {
    int n = 0;
    for (const Client& c : clients_) {
        n += c.follower ? 1 : 0;
    }
    return n;
}

// Adds up what each socket reports: 1000 bytes to each of three followers gives 3000. Without
// followers it returns 0 before building any text, so calling it often costs little.
qint64 RemoteServer::send_to_followers(const QJsonObject& message) {
    QList<QPointer<QWebSocket>> followers;
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        if (it->follower) {
            followers << QPointer<QWebSocket>(it.key());
        }
    }
    if (followers.isEmpty()) {
        return 0;
    }
    const QString text = QString::fromUtf8(RemoteProtocol::to_text(message));
    qint64 bytes = 0;
    for (const QPointer<QWebSocket>& s : followers) {
        if (s && clients_.contains(s)) {
            bytes += s->sendTextMessage(text);
        }
    }
    return bytes;
}

// Runs when the pairing object announces a new code. The listener stays up, and the map entries go
// as each socket reports its disconnection.
void RemoteServer::drop_paired_clients() {
    // Unpaired ones go too: they would pair against a code now shown nowhere.
    for (const QPointer<QWebSocket>& s : sockets(false)) {
        if (s) {
            s->close(QWebSocketProtocol::CloseCode(CLOSE_RENEWED),
                     QStringLiteral("Pairing code renewed"));
        }
    }
}

} // namespace qv
