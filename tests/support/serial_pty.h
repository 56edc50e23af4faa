#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qvtest {

// A pair of connected pseudo-terminals made by socat in a temporary folder:
// whatever one end writes, the other end reads. The program opens one end,
// the stand simulator the other. stop() ends socat, which hangs both ends up
// the way an unplugged USB adapter does.
class SerialPtyPair {
public:
    SerialPtyPair() = default;
    ~SerialPtyPair();
    SerialPtyPair(const SerialPtyPair&) = delete;
    SerialPtyPair& operator=(const SerialPtyPair&) = delete;

    // Starts socat and waits (up to timeout_ms) until both links exist and it
    // transfers data. On failure error() says why.
    bool start(int timeout_ms = 10000);
    void stop();
    bool running() const;

    QString program_end() const { return dir_.filePath(QStringLiteral("program")); }
    QString simulator_end() const { return dir_.filePath(QStringLiteral("simulator")); }
    QString error() const { return error_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString error_;
};

} // namespace qvtest
