#pragma once

#include "standby/standby_protocol.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

class QWebSocket;

namespace qv {

// The standby's side: connects to the primary's remote control, pairs with
// its code, asks to follow and keeps a copy of the script and the latest
// reading position. When nothing has come for the heartbeat limit, the
// primary is lost; a lost connection is tried again every second until the
// operator takes over (stop()). Never waits: all of it runs on signals.
class StandbyFollower : public QObject {
    Q_OBJECT
public:
    static constexpr int DEFAULT_HEARTBEAT_LIMIT_MS = 1000;
    static constexpr int RECONNECT_MS = 1000;

    explicit StandbyFollower(QObject* parent = nullptr);
    ~StandbyFollower() override;

    void start(const QString& host, quint16 port, const QString& code);
    // Stops following for good (after a takeover).
    void stop();
    void set_heartbeat_limit_ms(int ms);

    QString host() const { return host_; }
    bool following() const { return following_; }
    bool lost() const { return lost_; }
    const QString& script() const { return text_; }
    int revision() const { return revision_; }
    // The latest position received, and when it came (this computer's clock).
    const standby::Position& position() const { return position_; }

Q_SIGNALS:
    // The whole script, after a copy or an edit.
    void script_changed(const QString& text);
    // `lag_ms`: how long after it was sent the position arrived.
    void position_received(const standby::Position& position, qint64 lag_ms);
    void following_changed(bool following);
    // Nothing came for the heartbeat limit (once per silence).
    void primary_lost(qint64 silent_ms);
    // Messages resumed after a loss.
    void primary_back();
    // The primary said no: wrong code, waits after wrong codes, standby off.
    void refused(const QString& reason);

private:
    void open_socket();
    void on_text(const QString& text);
    void on_silence();
    void send(const QJsonObject& message);
    void heard();

    QWebSocket* socket_ = nullptr;
    QTimer heartbeat_;
    QTimer reconnect_;
    QString host_;
    QUrl url_;
    QString code_;
    QString text_;
    int revision_ = 0;
    standby::Position position_;
    qint64 last_heard_ms_ = 0;
    bool following_ = false;
    bool lost_ = false;
    bool stopped_ = true;
};

} // namespace qv
