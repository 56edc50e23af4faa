/*
 * Reads OSC datagrams from a UDP socket in limited turns and runs the resulting commands in order
 * of arrival. Both the socket's signal and a repeating timer lead to read_some, which parses, maps
 * and gathers commands before running them. Whatever is rejected on the way, or fails when run,
 * goes to refuse, which counts it and limits the log lines. A non-null socket_ is what counts as
 * listening.
 */
#include "showcontrol/osc_receiver.h"

#include "app/clock.h"
#include "app/log.h"
#include "remote/remote_commands.h"
#include "showcontrol/osc_commands.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <cmath>

namespace qv {

OscReceiver::OscReceiver(RemoteCommands* commands, QObject* parent)
    : QObject(parent), commands_(commands) {
    summary_timer_.setSingleShot(true);
    connect(&summary_timer_, &QTimer::timeout, this, &OscReceiver::flush_refusals);
    watch_.setInterval(WATCH_MS);
    // A second way in: it picks up datagrams still waiting when no signal led to their being read.
    connect(&watch_, &QTimer::timeout, this, [this] {
        if (socket_ && socket_->hasPendingDatagrams()) {
            read_some();
        }
    });
}

OscReceiver::~OscReceiver() = default;

bool OscReceiver::start(quint16 port, bool allow_network) {
    // An open socket is closed first, so a restart reports false and then the new outcome.
    stop();
    allow_network_ = allow_network;
    socket_ = new QUdpSocket(this);
    // LocalHost takes datagrams from this computer alone; AnyIPv4 listens on all its IPv4
    // interfaces.
    const QHostAddress address = allow_network ? QHostAddress::AnyIPv4 : QHostAddress::LocalHost;
    if (!socket_->bind(address, port)) {
        // The text is copied before the socket that holds it is deleted.
        error_ = socket_->errorString();
        log(QStringLiteral("OSC: could not listen on port %1: %2").arg(port).arg(error_));
        delete socket_;
        socket_ = nullptr;
        Q_EMIT listening_changed(false);
        return false;
    }
    error_.clear();
    connect(socket_, &QUdpSocket::readyRead, this, &OscReceiver::read_some);
    watch_.start();
    log(QStringLiteral("OSC: listening on %1:%2")
            .arg(address.toString())
            .arg(socket_->localPort()));
    Q_EMIT listening_changed(true);
    return true;
}

void OscReceiver::stop() {
    watch_.stop();
    if (socket_) {
        delete socket_;
        socket_ = nullptr;
        Q_EMIT listening_changed(false);
    }
}

bool OscReceiver::is_listening() const {
    return socket_ != nullptr;
}

quint16 OscReceiver::port() const {
    return socket_ ? socket_->localPort() : 0;
}

void OscReceiver::read_some() {
    // Cleared on entry, so this turn may queue one further turn if it leaves datagrams behind.
    continuation_ = false;
    if (!socket_) {
        return;
    }
    // The commands of this turn, with runs of speeds and nudges folded.
    std::vector<RemoteCommand> batch;
    int read = 0;
    // The limit counts refused datagrams too, so a flood of bad ones still lets the event loop run
    // between turns.
    while (read < MAX_PER_TURN && socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram();
        ++read;
        ++received_;
        QString error;
        const std::optional<OscMessage> message = parse_osc_datagram(datagram.data(), &error);
        if (!message) {
            refuse(QStringLiteral("%1 from %2").arg(error, datagram.senderAddress().toString()));
            continue;
        }
        const OscCommand mapped = osc_command(*message);
        if (!mapped.command) {
            refuse(QStringLiteral("%1 from %2").arg(mapped.error,
                                                    datagram.senderAddress().toString()));
            continue;
        }
        const RemoteCommand& c = *mapped.command;
        // Only neighbours of the same kind are folded, which keeps the order: speeds 2 and 3
        // become 3, nudges 2 and 3 become 5, but a pause between them keeps them apart.
        if (!batch.empty() && batch.back().kind == c.kind) {
            if (c.kind == RemoteCommand::Kind::SetSpeed) {
                batch.back() = c;
                continue;
            }
            if (c.kind == RemoteCommand::Kind::Nudge) {
                // The sum is held to the limit that applies to a single nudge.
                batch.back().number = std::clamp(batch.back().number + c.number,
                                                 -RemoteProtocol::MAX_NUDGE_LINES,
                                                 RemoteProtocol::MAX_NUDGE_LINES);
                continue;
            }
        }
        batch.push_back(c);
    }
    // Runs from the local batch, not the socket; socket_ is tested again afterwards in case a
    // command stopped the receiver.
    for (const RemoteCommand& c : batch) {
        if (const std::optional<RemoteError> failed = commands_->run(c)) {
            refuse(QStringLiteral("%1: %2").arg(c.name, failed->message));
        }
    }
    // More waiting: the next turn reads on, after the loop has run.
    if (socket_ && socket_->hasPendingDatagrams() && !continuation_) {
        continuation_ = true;
        QTimer::singleShot(0, this, &OscReceiver::read_some);
    }
}

void OscReceiver::refuse(const QString& why) {
    ++refused_;
    const double now = monotonic();
    // Taken before the new refusal is admitted, so a summary of earlier ones is logged ahead of
    // it.
    const QString summary = refusals_.take_summary(now, QStringLiteral("OSC"));
    if (!summary.isEmpty()) {
        log(summary);
    }
    if (refusals_.admit(now)) {
        log(QStringLiteral("OSC: ignored %1").arg(why));
    } else {
        refusals_.note_suppressed(QStringLiteral("OSC: ignored %1").arg(why));
        if (!summary_timer_.isActive()) {
            // Waits for the rest of the window: 0.25 seconds left gives 250 ms. Rounding up avoids
            // firing early, and a running timer is left alone so further refusals do not push the
            // summary back.
            summary_timer_.start(
                std::max(1, int(std::ceil((refusals_.window_end() - now) * 1000.0))));
        }
    }
}

// Without this, refusals held back at the end of a burst would go unreported until the next one
// came.
void OscReceiver::flush_refusals() {
    const double now = monotonic();
    const QString summary = refusals_.take_summary(now, QStringLiteral("OSC"));
    if (!summary.isEmpty()) {
        log(summary);
    }
}

} // namespace qv
