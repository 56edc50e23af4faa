#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace qvtest {

// The real program, started as a child process with its log switched on, so a
// test can wait for its log lines and check how it ends.
class ProgramRun {
public:
    // The program's path comes from QV_PROGRAM (set by the test runner).
    static QString program_path();

    // The environment for running the program on an X display with its log
    // printed and its settings in a private home folder.
    static QProcessEnvironment environment_for(const QString& display, const QString& home);

    // Keeps the first-launch tour from starting in a program run with this
    // home folder, for tests whose windows the tour's card would cover.
    static void switch_tour_off(const QString& home);

    explicit ProgramRun(const QProcessEnvironment& env);
    ~ProgramRun();

    bool start(const QStringList& args = {});
    // Waits until a printed line from line number `from_line` on contains
    // `text`; returns false on time-out or when the program ended first.
    bool wait_for_line(const QString& text, int timeout_ms = 20000, int from_line = 0);
    bool running() const { return process_.state() == QProcess::Running; }
    bool wait_for_exit(int timeout_ms = 20000);
    QStringList lines();
    int exit_code() const { return process_.exitCode(); }
    QProcess::ExitStatus exit_status() const { return process_.exitStatus(); }
    qint64 pid() const { return process_.processId(); }

private:
    void drain();
    QProcess process_;
    QStringList lines_;
    QByteArray partial_;
};

} // namespace qvtest
