#pragma once

#include "remote/remote_protocol.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <deque>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace qv {

class RemotePairing;

// The remote control's listener: one port for the phone's page (HTTP) and
// for commands and state (WebSocket at /ws). A request asking for a
// WebSocket is handed to Qt's WebSocket server; every other one is answered
// by RemotePages. Clients pair with the code (or a session the page got
// for it); unpaired clients receive nothing and are closed. Runs on the UI
// thread; nothing in it waits.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 DEFAULT_PORT = 8765;
    // Paired clients at once. Connections that have not paired yet have a
    // pool of their own and never take a paired client's place: when it is
    // full the oldest waiting one makes room, so a client with the right code
    // always gets in however many idle connections are held open.
    static constexpr int MAX_CLIENTS = 100;
    static constexpr int MAX_UNPAIRED = 32;
    // HTTP requests still arriving (the same rule: the oldest makes room).
    static constexpr int MAX_CONNECTIONS = 300;
    // Before pairing a client may send no more than this in one message
    // (Qt closes the connection, 1009); a paired client's larger messages,
    // up to PAIRED_LIMIT_BYTES, are read and answered with "too_big".
    static constexpr quint64 MAX_MESSAGE_BYTES = 64 * 1024;
    static constexpr quint64 PAIRED_LIMIT_BYTES = 16 * 1024 * 1024;
    static constexpr int PAIRING_TIMEOUT_MS = 5000;
    static constexpr int HTTP_TIMEOUT_MS = 10000;

    // Close codes of our own (docs/REMOTE.md).
    static constexpr int CLOSE_RENEWED = 4000;
    static constexpr int CLOSE_NOT_PAIRED = 4001;
    static constexpr int CLOSE_WRONG_CODE = 4003;
    static constexpr int CLOSE_RATE_LIMITED = 4029;
    static constexpr int CLOSE_TRY_LATER = 1013;

    explicit RemoteServer(RemotePairing* pairing, QObject* parent = nullptr);
    ~RemoteServer() override;

    // Listens on the port, on the loopback address unless other devices are
    // allowed. False (with error_string) when the port cannot be had.
    bool start(quint16 port, bool allow_network);
    void stop();
    bool is_listening() const;
    quint16 port() const;
    bool allows_network() const { return allow_network_; }
    QString error_string() const { return error_; }
    // The page's address as a phone opens it.
    QString page_url() const;
    // This computer's address on the local network (IPv4), empty when none.
    static QHostAddress network_address();

    int client_count() const { return int(clients_.size()); }
    int unpaired_count() const;
    int paired_count() const;

    // The latest state: sent to every paired client now and to each one
    // that pairs later.
    void publish_state(const QJsonObject& state);
    const QJsonObject& last_state() const { return state_; }

    // Runs a paired client's command (pairing and state requests are
    // answered here); an error goes back to that client, else an ack.
    std::function<std::optional<RemoteError>(const RemoteCommand&)> command_handler;

    // Standby computers: paired clients that asked to follow. Refused while
    // standby is not allowed; a follower's other commands are refused, so a
    // standby cannot drive the prompt it follows.
    void set_standby_allowed(bool allowed);
    bool standby_allowed() const { return standby_allowed_; }
    int follower_count() const;
    // The messages a follower gets when it joins (the script, the position).
    std::function<QList<QJsonObject>()> follower_welcome;
    // Sends to every follower; the bytes it put on the wire.
    qint64 send_to_followers(const QJsonObject& message);

Q_SIGNALS:
    void listening_changed(bool listening);
    void clients_changed(int paired);
    void followers_changed(int followers);

private:
    struct Client {
        bool paired = false;
        bool follower = false;
        QTimer* pairing_timer = nullptr;
    };
    void on_tcp_connection();
    void on_http_ready(QTcpSocket* socket);
    void on_ws_connection();
    void on_text(QWebSocket* socket, const QString& text);
    void handle_pair(QWebSocket* socket, Client& client, const RemoteCommand& command);
    void mark_paired(QWebSocket* socket, Client& client);
    void send(QWebSocket* socket, const QJsonObject& message);
    void refuse_busy(QWebSocket* socket);
    // Closes the oldest waiting connection of a full pool.
    void make_room_for_unpaired();
    void make_room_for_http();
    void drop_paired_clients();
    QList<QPointer<QWebSocket>> sockets(bool paired_only) const;
    static QString peer_key(const QHostAddress& address, quint16 port);

    RemotePairing* pairing_;
    QTcpServer* tcp_ = nullptr;
    QWebSocketServer* ws_ = nullptr;
    QHash<QWebSocket*, Client> clients_;
    // Upgrades whose request carried a valid session cookie, by peer.
    QSet<QString> session_upgrades_;
    // Upgrades whose session cookie is no longer valid (a new code, a
    // restart): closed at once so the page asks for the code again.
    QSet<QString> stale_upgrades_;
    QSet<QTcpSocket*> http_sockets_;
    // Oldest first; entries of connections already gone are skipped.
    std::deque<QPointer<QTcpSocket>> http_order_;
    std::deque<QPointer<QWebSocket>> unpaired_order_;
    QJsonObject state_;
    bool allow_network_ = false;
    bool standby_allowed_ = false;
    QString error_;
};

} // namespace qv
