/*
 * Brings up a private Xorg desktop with dummy monitors and drives it with command-line tools.
 * Construction writes the configuration, finds a display number the server accepts, waits until a
 * client can connect, fixes the DPI and starts the window manager, in that order, as each step
 * needs the one before. The chosen display is kept in display_, and run() hands it to every tool
 * it launches; plugging, unplugging and screenshots are thin calls to run() that return its
 * success flag.
 */
#include "support/xorg_dummy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>

namespace qvtest {

QByteArray XorgDummy::config_text(int monitors) {
    QByteArray text = QByteArrayLiteral(R"(Section "ServerFlags"
    Option "AutoAddDevices"     "false"
    Option "AutoEnableDevices"  "false"
    Option "DontVTSwitch"       "true"
    Option "AllowMouseOpenFail" "true"
    Option "PciForceNone"       "true"
EndSection

Section "Device"
    Identifier "dummydev"
    Driver     "dummy"
    VideoRam   256000
    Option     "Monitor-DUMMY0" "laptop"
    Option     "Monitor-DUMMY1" "external"
EndSection

Section "Monitor"
    Identifier  "laptop"
    HorizSync   5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x800"  83.50 1280 1352 1480 1680  800 803 809 831 -hsync +vsync
    Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
    Option "PreferredMode" "1280x800"
    Option "Primary" "true"
EndSection

Section "Monitor"
    Identifier  "external"
    HorizSync   5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x800"  83.50 1280 1352 1480 1680  800 803 809 831 -hsync +vsync
    Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
    Option "PreferredMode" "1920x1080"
    Option "Enable" "true"
    Option "RightOf" "laptop"
EndSection

Section "Screen"
    Identifier "dummyscreen"
    Device     "dummydev"
    Monitor    "laptop"
    DefaultDepth 24
    SubSection "Display"
        Depth   24
        Virtual 4096 2160
        Modes   "1280x800" "1920x1080"
    EndSubSection
EndSection
)");
    // Any count below three gives the two-monitor text. The replacements below look for exact
    // text, spaces included, and replace() changes nothing when it finds no match, so an edit to
    // the base text may need the same edit here.
    if (monitors < 3) {
        return text;
    }
    // The third monitor, right of the external, and room for it.
    text.replace("    Option     \"Monitor-DUMMY1\" \"external\"\n",
                 "    Option     \"Monitor-DUMMY1\" \"external\"\n"
                 "    Option     \"Monitor-DUMMY2\" \"confidence\"\n");
    // The replacement ends with the line it matched, which puts the new monitor section just
    // before the screen section.
    text.replace("Section \"Screen\"", R"(Section "Monitor"
    Identifier  "confidence"
    HorizSync   5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1280x800"  83.50 1280 1352 1480 1680  800 803 809 831 -hsync +vsync
    Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
    Option "PreferredMode" "1280x800"
    Option "Enable" "true"
    Option "RightOf" "external"
EndSection

Section "Screen")");
    // Side by side the three preferred modes need 1280 + 1920 + 1280 = 4480 pixels. Two need 3200,
    // which fits the 4096 of the base text.
    text.replace("Virtual 4096 2160", "Virtual 4480 2160");
    return text;
}

namespace {

// An X server marks its display with a lock file and a socket, and either one means the number is
// taken. The answer holds only for this moment, so start() must still cope with a server that
// fails on the number.
bool display_number_free(int n) {
    return !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
           !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
}

// Asks politely first, so the server can remove its lock file and socket, and kills only after
// five seconds. Null and already finished processes are accepted.
void end_process(QProcess* p) {
    if (!p || p->state() == QProcess::NotRunning) {
        return;
    }
    p->terminate();
    if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(5000);
    }
}

} // namespace

// A failed start leaves the object usable for ok() and error(). Processes started before the
// failure may still run until the destructor stops them.
XorgDummy::XorgDummy(int monitors) : monitors_(monitors) {
    ok_ = start();
}

XorgDummy::~XorgDummy() {
    stop();
}

bool XorgDummy::start() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    const QString config =
        QDir(dir_.path()).absoluteFilePath(QStringLiteral("xorg-two-monitors.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(config_text(monitors_)) < 0) {
        error_ = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // Closing writes out the buffered text before the server reads the file.
    file.close();

    // Several tests (and engineers) run servers side by side: pick a free
    // number from a random start and move on when the server cannot take it.
    int n = 200 + int(QRandomGenerator::global()->bounded(600));
    // The first number lies between 200 and 799. Each failed attempt moves one further, and the
    // inner loop skips numbers already in use.
    for (int attempt = 0; attempt < 8; ++attempt, ++n) {
        while (!display_number_free(n)) {
            ++n;
        }
        display_ = QStringLiteral(":%1").arg(n);
        xorg_ = std::make_unique<QProcess>();
        // Error output is merged in so that the failure message below can quote it.
        xorg_->setProcessChannelMode(QProcess::MergedChannels);
        const QString log_file =
            QDir(dir_.path()).absoluteFilePath(QStringLiteral("Xorg.%1.log").arg(n));
        xorg_->start(QStringLiteral("Xorg"),
                     {display_, QStringLiteral("-config"), config, QStringLiteral("-noreset"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-logfile"), log_file});
        // When the program cannot be launched at all, the search ends here instead of trying
        // another number.
        if (!xorg_->waitForStarted(10000)) {
            error_ = QStringLiteral("Xorg did not start: %1").arg(xorg_->errorString());
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        bool answered = false;
        // A started process does not yet accept clients, so a small client is run until it
        // connects. The loop also ends when the server exits, which saves the full 15 seconds on a
        // number it could not take.
        while (timer.elapsed() < 15000 && xorg_->state() == QProcess::Running) {
            bool good = false;
            run(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display_}, 5000, &good);
            if (good) {
                answered = true;
                break;
            }
            QThread::msleep(50);
        }
        if (answered) {
            break;
        }
        error_ = QStringLiteral("Xorg on %1 did not answer: %2")
                     .arg(display_, QString::fromLocal8Bit(xorg_->readAll().right(2000)));
        end_process(xorg_.get());
        // The empty pointer is what tells the check after the loop that no attempt succeeded;
        // error_ then describes the last one.
        xorg_.reset();
    }
    if (!xorg_) {
        return false;
    }

    // Without a fixed DPI Qt's logical DPI drifts as the framebuffer resizes.
    {
        QProcess xrdb;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        xrdb.setProcessEnvironment(env);
        xrdb.start(QStringLiteral("xrdb"), {QStringLiteral("-merge")});
        xrdb.write("Xft.dpi: 96\n");
        // xrdb reads its input to the end, so without closing the channel it would wait until the
        // timeout.
        xrdb.closeWriteChannel();
        if (!xrdb.waitForFinished(10000) || xrdb.exitCode() != 0) {
            error_ = QStringLiteral("xrdb failed");
            return false;
        }
    }

    openbox_ = std::make_unique<OpenboxSession>();
    // An empty string means success, and it also overwrites the message of any earlier display
    // number that failed.
    error_ = openbox_->start(display_);
    if (!error_.isEmpty()) {
        return false;
    }
    error_.clear();
    return true;
}

// The window manager is a client of the server, so it goes first, while its display still exists.
// This also works after a partial start, when either pointer may be null.
void XorgDummy::stop() {
    openbox_.reset();
    end_process(xorg_.get());
    openbox_.reset();
    xorg_.reset();
}

// A command that succeeds without printing returns the same empty string as a failed one; only the
// success flag tells them apart. A command that overruns its timeout is killed.
QString XorgDummy::run(const QString& program, const QStringList& args, int timeout_ms,
                       bool* succeeded) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool good = p.waitForFinished(timeout_ms) && p.exitStatus() == QProcess::NormalExit &&
                      p.exitCode() == 0;
    if (succeeded) {
        *succeeded = good;
    }
    if (!good) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool XorgDummy::unplug_external() const {
    return unplug(QStringLiteral("DUMMY1"));
}

bool XorgDummy::plug_external() const {
    return plug(QStringLiteral("DUMMY1"), QStringLiteral("DUMMY0"));
}

bool XorgDummy::unplug(const QString& output) const {
    bool good = false;
    run(QStringLiteral("xrandr"), {QStringLiteral("--output"), output, QStringLiteral("--off")},
        10000, &good);
    return good;
}

bool XorgDummy::plug(const QString& output, const QString& right_of) const {
    bool good = false;
    // --auto switches the output on in its preferred mode, so the external monitor comes back at
    // 1920x1080.
    run(QStringLiteral("xrandr"),
        {QStringLiteral("--output"), output, QStringLiteral("--auto"), QStringLiteral("--right-of"),
         right_of},
        10000, &good);
    return good;
}

bool XorgDummy::screenshot(const QString& path) const {
    bool good = false;
    // The root window spans all monitors, so one capture holds the whole desktop.
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, 20000,
        &good);
    return good;
}

} // namespace qvtest
