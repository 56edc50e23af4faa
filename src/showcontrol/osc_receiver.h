#pragma once

#include "app/log_rate_limiter.h"

#include <QObject>
#include <QTimer>

class QUdpSocket;

namespace qv {

class RemoteCommands;

// OSC in: a UDP port (on the loopback address unless other devices are
// allowed) whose messages run the remote's commands with the source "osc".
// Reads at most a few hundred datagrams per turn of the event loop and
// lets the loop run between turns, so a flood never holds the interface;
// within a turn the speeds and nudges of a burst are folded into one.
// Malformed or unknown messages are logged once a second at most.
class OscReceiver : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_PER_TURN = 256;
    static constexpr int WATCH_MS = 100;

    explicit OscReceiver(RemoteCommands* commands, QObject* parent = nullptr);
    ~OscReceiver() override;

    bool start(quint16 port, bool allow_network);
    void stop();
    bool is_listening() const;
    quint16 port() const;
    QString error_string() const { return error_; }

    qint64 received() const { return received_; }
    qint64 refused() const { return refused_; }

Q_SIGNALS:
    void listening_changed(bool listening);

private:
    void read_some();
    void refuse(const QString& why);
    void flush_refusals();

    RemoteCommands* commands_;
    QUdpSocket* socket_ = nullptr;
    bool allow_network_ = false;
    bool continuation_ = false;
    QString error_;
    qint64 received_ = 0;
    qint64 refused_ = 0;
    LogRateLimiter refusals_{1, 1.0};
    QTimer summary_timer_;
    // Qt's socket can stop announcing datagrams after a burst that outran
    // the reads; a look every 100 ms keeps the port from filling up unread.
    QTimer watch_;
};

} // namespace qv
