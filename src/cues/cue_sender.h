#pragma once

#include "cues/cue_targets.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

class QHostAddress;
class QNetworkAccessManager;
class QUdpSocket;

namespace qv {

// The OSC datagram of `target` for the cue `cue_name` (liblo's encoding), or
// empty with `error` set when the arguments don't parse.
QByteArray encode_osc_cue(const CueTarget& target, const QString& cue_name, QString* error);

// Sends fired cues to their targets without waiting on the interface thread:
// OSC as one UDP datagram (names resolved asynchronously), HTTP through
// QNetworkAccessManager with a time-out. A target that fails is reported
// once, until it works again.
class CueSender : public QObject {
    Q_OBJECT
public:
    static constexpr int HTTP_TIMEOUT_MS = 5000;

    explicit CueSender(QObject* parent = nullptr);

    // How long an HTTP target has to answer.
    int http_timeout_ms = HTTP_TIMEOUT_MS;

    void send(const CueTarget& target, const QString& cue_name);

Q_SIGNALS:
    // The message left (OSC) or the target answered with success (HTTP).
    void delivered(const QString& target_name);
    // Every send when it ends, reported or not.
    void attempted(const QString& target_name, bool ok);
    // First failure since the target last worked.
    void target_failed(const QString& target_name, const QString& reason);

private:
    void send_osc(const CueTarget& target, const QString& cue_name);
    void send_datagram(const QString& target_name, const QByteArray& datagram,
                       const QHostAddress& address, int port);
    void send_http(const CueTarget& target, const QString& cue_name);
    void failed(const QString& target_name, const QString& reason);
    void succeeded(const QString& target_name);

    QUdpSocket* udp_ = nullptr;
    QNetworkAccessManager* http_ = nullptr;
    QSet<QString> failing_;
};

} // namespace qv
