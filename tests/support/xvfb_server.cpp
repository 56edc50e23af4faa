/*
 * Keeps a private Xvfb server running for the life of an object, and runs programs and takes
 * screenshots on it. The server chooses its own display number and reports it through a pipe; the
 * constructor blocks until it has read it, and the other methods pass it on as DISPLAY. If no
 * number arrives, display_ is not set and the end of the server's log goes out as a warning.
 */
#include "support/xvfb_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace qvtest {

XvfbServer::XvfbServer(const QString& screen) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    const QString log_path = log_dir_.filePath(QStringLiteral("xvfb.log"));
    server_.setStandardErrorFile(log_path);
    // The write end must survive into the child; QProcess keeps inherited fds.
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                   QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                   QStringLiteral("-noreset")});
    ::close(fds[1]);
    // With the parent's copy of the write end closed, the pipe has no writer left once the server
    // dies, so the read below sees the end of the data instead of waiting for the timeout.
    if (!server_.waitForStarted(10000)) {
        ::close(fds[0]);
        return;
    }
    QByteArray number;
    char c;
    // Xvfb writes the display number and a newline once it accepts clients.
    fd_set set;
    for (;;) {
        // select() overwrites the set, and on Linux the timeout too, so both are filled in again
        // for each byte. The 15 seconds therefore apply per byte.
        FD_ZERO(&set);
        FD_SET(fds[0], &set);
        timeval tv{15, 0};
        if (::select(fds[0] + 1, &set, nullptr, nullptr, &tv) <= 0) {
            break;
        }
        // "57" and a newline leave "57" in the buffer and end the loop; a closed pipe ends it as
        // well.
        if (::read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number.append(c);
    }
    ::close(fds[0]);
    if (!number.isEmpty()) {
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
        return;
    }
    QFile log(log_path);
    if (log.open(QIODevice::ReadOnly)) {
        qWarning("Xvfb did not start:\n%s", log.readAll().right(4000).constData());
    }
}

XvfbServer::~XvfbServer() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

QString XvfbServer::run(const QString& program, const QStringList& args, int timeout_ms) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Failure and timeout both give an empty string, the same as a successful command without
    // output.
    if (!p.waitForFinished(timeout_ms) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QImage XvfbServer::screenshot_until(const QString& path,
                                    const std::function<bool(const QImage&)>& shows,
                                    int timeout_ms) const {
    QElapsedTimer clock;
    clock.start();
    QImage image;
    for (;;) {
        image = screenshot(path) ? QImage(path) : QImage();
        // A null image is not passed to the callback. After the timeout the latest image is
        // returned even if it was rejected or is null, so the caller has to check it. At least one
        // screenshot is tried, even with a timeout of 0.
        if ((!image.isNull() && shows(image)) || clock.elapsed() > timeout_ms) {
            return image;
        }
        // qWait() keeps the event loop running, so windows of the test process itself can repaint
        // too; a plain sleep would block them.
        QTest::qWait(50); // between two screenshots: let the program draw
    }
}

bool XvfbServer::screenshot(const QString& path) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

} // namespace qvtest
