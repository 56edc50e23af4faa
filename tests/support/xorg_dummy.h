#pragma once

#include "support/openbox_session.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace qvtest {

// Two real monitors without hardware: an Xorg server with the dummy video
// driver (run as root), a 1280x800 "laptop" DUMMY0 at x=0 (primary) and a
// 1920x1080 "external" DUMMY1 to its right, with openbox as the window
// manager so full screen takes the whole monitor. With three monitors, a
// 1280x800 "confidence monitor" DUMMY2 right of the external. Everything
// stops with the object.
class XorgDummy {
public:
    explicit XorgDummy(int monitors = 2);
    ~XorgDummy();
    XorgDummy(const XorgDummy&) = delete;
    XorgDummy& operator=(const XorgDummy&) = delete;

    bool ok() const { return ok_; }
    // Why start-up failed (empty when it worked).
    QString error() const { return error_; }
    QString display() const { return display_; }

    // Runs a command with DISPLAY set; returns its standard output (trimmed),
    // or an empty string when it fails.
    QString run(const QString& program, const QStringList& args, int timeout_ms = 10000,
                bool* succeeded = nullptr) const;
    // xrandr: DUMMY1 off (unplugged) or back on, right of DUMMY0.
    bool unplug_external() const;
    bool plug_external() const;
    // Any output off, or back on right of another.
    bool unplug(const QString& output) const;
    bool plug(const QString& output, const QString& right_of) const;
    // The whole desktop (every monitor) into a PNG file.
    bool screenshot(const QString& path) const;

    // The configuration given to Xorg.
    static QByteArray config_text(int monitors = 2);

private:
    bool start();
    void stop();

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> xorg_;
    std::unique_ptr<OpenboxSession> openbox_;
    QString display_;
    int monitors_ = 2;
    QString error_;
    bool ok_ = false;
};

} // namespace qvtest
