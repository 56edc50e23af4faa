#pragma once

#include "standby/standby_protocol.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace qv {

class RemoteServer;

// The computer that prompts, as its standbys see it: its script file's text
// (a whole copy when a standby joins, then only the changed span), and its
// reading position, speed and pause, ten times a second while anyone
// follows (that is also the heartbeat). Costs nothing while nobody follows.
class StandbyPrimary : public QObject {
    Q_OBJECT
public:
    struct Sources {
        // The script as its file would be saved.
        std::function<QString()> script_text;
        std::function<standby::Position()> position;
    };
    static constexpr int POSITION_INTERVAL_MS = 100;
    static constexpr int EDIT_DEBOUNCE_MS = 200;

    StandbyPrimary(RemoteServer* server, Sources sources, QObject* parent = nullptr);

    // The script changed; the followers get the change shortly after.
    void script_changed();

    // Bytes put on the wire for followers since the start.
    qint64 bytes_sent() const { return bytes_sent_; }
    int revision() const { return revision_; }

private:
    QList<QJsonObject> welcome();
    void send_edit();
    void send_position();
    void followers_changed(int followers);

    RemoteServer* server_;
    Sources sources_;
    QTimer position_timer_;
    QTimer edit_timer_;
    QString sent_text_;
    int revision_ = 0;
    qint64 bytes_sent_ = 0;
};

} // namespace qv
