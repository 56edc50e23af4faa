/*
 * Runs the program as a child process and turns its output into lines that a test can search. Raw
 * bytes gather in partial_, and drain moves each completed line to lines_; the waiting methods and
 * lines() all go through it. Environment and tour setting must be in place before start().
 */
#include "support/program_run.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>

namespace qvtest {

QString ProgramRun::program_path() {
    return qEnvironmentVariable("QV_PROGRAM");
}

QProcessEnvironment ProgramRun::environment_for(const QString& display, const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QVLITH_LOG"), QStringLiteral("1"));
    return env;
}

void ProgramRun::switch_tour_off(const QString& home) {
    // Must match the XDG_CONFIG_HOME set in environment_for: home /h gives
    // /h/config/Quorvelith/Quorvelith.conf.
    QSettings user(home + QStringLiteral("/config/Quorvelith/Quorvelith.conf"),
                   QSettings::IniFormat);
    user.setValue(QStringLiteral("tour_auto_start_enabled"), false);
    // Writes the file now, so a program started next finds it.
    user.sync();
}

ProgramRun::ProgramRun(const QProcessEnvironment& env) {
    process_.setProcessEnvironment(env);
    // Puts standard error into the same stream, so readAll sees both.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramRun::~ProgramRun() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool ProgramRun::start(const QStringList& args) {
    process_.start(program_path(), args);
    return process_.waitForStarted(10000);
}

void ProgramRun::drain() {
    partial_ += process_.readAll();
    int nl;
    // Text is decoded only when its line is complete, so a UTF-8 character split between two reads
    // stays whole. "ab\ncd" adds "ab" and keeps "cd".
    while ((nl = partial_.indexOf('\n')) >= 0) {
        lines_ << QString::fromUtf8(partial_.left(nl));
        partial_.remove(0, nl + 1);
    }
}

bool ProgramRun::wait_for_line(const QString& text, int timeout_ms, int from_line) {
    QElapsedTimer timer;
    timer.start();
    // Moves on past lines already searched, so no line is tested twice.
    int checked = from_line;
    for (;;) {
        drain();
        for (; checked < lines_.size(); ++checked) {
            if (lines_.at(checked).contains(text)) {
                return true;
            }
        }
        if (process_.state() == QProcess::NotRunning || timer.elapsed() > timeout_ms) {
            drain();
            return false;
        }
        // Turns the test's event loop meanwhile, so peers living in the test
        // (the stand simulator) keep answering the program.
        QEventLoop loop;
        QObject::connect(&process_, &QProcess::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&process_, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                         &loop, &QEventLoop::quit);
        // Wakes the loop after 50 ms at the latest, so the time-out is checked even while the
        // program prints nothing.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

bool ProgramRun::wait_for_exit(int timeout_ms) {
    const bool ok =
        process_.state() == QProcess::NotRunning || process_.waitForFinished(timeout_ms);
    drain();
    // A last line without a newline would otherwise never reach lines_.
    if (!partial_.isEmpty()) {
        lines_ << QString::fromUtf8(partial_);
        partial_.clear();
    }
    return ok;
}

QStringList ProgramRun::lines() {
    drain();
    return lines_;
}

} // namespace qvtest
