#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace qvtest {

// A private Xvfb server for the life of the object. The display number is
// chosen by the server itself (-displayfd), so several tests can run at once.
class XvfbServer {
public:
    explicit XvfbServer(const QString& screen = QStringLiteral("1920x1080x24"));
    ~XvfbServer();
    bool ok() const { return !display_.isEmpty(); }
    QString display() const { return display_; }
    // Takes a screenshot of the whole screen into path (ImageMagick import).
    bool screenshot(const QString& path) const;
    // Takes screenshots into path until `shows` accepts one (what is drawn
    // reaches the screen a frame or more after the program says so), at most
    // for timeout_ms; returns the last screenshot taken.
    QImage screenshot_until(const QString& path, const std::function<bool(const QImage&)>& shows,
                            int timeout_ms = 20000) const;
    // Runs a command with DISPLAY set; returns its standard output (trimmed)
    // or an empty string on failure.
    QString run(const QString& program, const QStringList& args, int timeout_ms = 10000) const;

private:
    // The server's own messages go to a file, shown only when it fails to
    // start: -displayfd tries every display number in use first, and each
    // one it meets costs two lines of "server already running" noise.
    QTemporaryDir log_dir_;
    QProcess server_;
    QString display_;
};

} // namespace qvtest
