/*
 * Runs openbox as a child process and reports it ready only once the root window of the display
 * names a window manager. start() launches it, then alternates between asking xprop and checking
 * that the child is still alive. stop() asks it to end before forcing it, and the destructor does
 * the same.
 */
#include "support/openbox_session.h"

#include <QElapsedTimer>
#include <QThread>

namespace qvtest {

namespace {

bool window_manager_present(const QProcessEnvironment& env) {
    QProcess xprop;
    xprop.setProcessEnvironment(env);
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    // A stuck xprop counts as "not yet", and is killed and waited for so that no running process
    // is left behind.
    if (!xprop.waitForFinished(5000)) {
        xprop.kill();
        xprop.waitForFinished(1000);
        return false;
    }
    // xprop prints this text only when the property is set.
    return xprop.readAllStandardOutput().contains("window id #");
}

} // namespace

OpenboxSession::~OpenboxSession() {
    stop();
}

QString OpenboxSession::start(const QString& display, int timeout_ms) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    openbox_.setProcessEnvironment(env);
    openbox_.setProcessChannelMode(QProcess::MergedChannels);
    openbox_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!openbox_.waitForStarted(10000)) {
        return QStringLiteral("openbox did not start");
    }
    QElapsedTimer timer;
    timer.start();
    // The limit is checked between tries, so a slow xprop can stretch the wait beyond timeout_ms.
    while (timer.elapsed() < timeout_ms) {
        if (window_manager_present(env)) {
            return QString();
        }
        if (openbox_.state() == QProcess::NotRunning) {
            return QStringLiteral("openbox ended: ") + QString::fromLocal8Bit(openbox_.readAll());
        }
        QThread::msleep(100);
    }
    return QStringLiteral("openbox did not take the screen");
}

void OpenboxSession::stop() {
    if (openbox_.state() == QProcess::NotRunning) {
        return;
    }
    openbox_.terminate();
    if (!openbox_.waitForFinished(5000)) {
        openbox_.kill();
        openbox_.waitForFinished(5000);
    }
}

} // namespace qvtest
