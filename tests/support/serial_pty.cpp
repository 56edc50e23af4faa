/*
 * Runs socat to join two pseudo-terminals and gives them fixed link names inside a temporary
 * folder. start() watches both socat's messages and the file system before it reports success, and
 * on failure leaves the reason in error_. The links are usable only while socat runs, so the
 * object must outlive both users.
 */
#include "support/serial_pty.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace qvtest {

SerialPtyPair::~SerialPtyPair() {
    stop();
}

bool SerialPtyPair::start(int timeout_ms) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    // socat reads ',' and ':' as address syntax.
    if (dir_.path().contains(QLatin1Char(',')) || dir_.path().contains(QLatin1Char(':'))) {
        error_ = QStringLiteral("temporary folder path unusable for socat: ") + dir_.path();
        return false;
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Giving -d twice makes socat print its notices, among them the one the loop below looks for.
    // They go to standard error, hence the merged channels.
    process_.start(QStringLiteral("socat"),
                   {QStringLiteral("-d"), QStringLiteral("-d"),
                    QStringLiteral("pty,raw,echo=0,link=") + program_end(),
                    QStringLiteral("pty,raw,echo=0,link=") + simulator_end()});
    if (!process_.waitForStarted(timeout_ms)) {
        error_ = QStringLiteral("socat did not start: ") + process_.errorString();
        return false;
    }
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout_ms) {
        process_.waitForReadyRead(50);
        // Reading comes before the state check, so the error text includes what socat printed
        // before it ended.
        output += process_.readAll();
        if (process_.state() != QProcess::Running) {
            error_ = QStringLiteral("socat exited: ") + QString::fromUtf8(output);
            return false;
        }
        // The message alone is not enough: both paths must exist too, since callers open them
        // right after start() returns.
        if (output.contains("starting data transfer loop") && QFileInfo::exists(program_end()) &&
            QFileInfo::exists(simulator_end())) {
            return true;
        }
    }
    error_ = QStringLiteral("socat not ready in time: ") + QString::fromUtf8(output);
    stop();
    return false;
}

void SerialPtyPair::stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop().
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool SerialPtyPair::running() const {
    return process_.state() == QProcess::Running;
}

} // namespace qvtest
