/*
 * Saves the unsaved script to a file named after this process, on a timer, and looks for such
 * files left by processes that are gone. Nothing is written until start has created the folder and
 * set started_. The text comes from the unsaved_script callback, which must be set for copies to
 * be made. finish_cleanly stops the timer before it deletes the copy and clears started_, so later
 * calls write nothing.
 */
#include "documents/crash_recovery.h"

#include "app/log.h"
#include "documents/atomic_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

namespace qv {

namespace {

bool process_alive(qint64 pid) {
#ifdef Q_OS_UNIX
    // Signal 0 sends nothing and only checks that the process exists. EPERM means it exists but
    // belongs to another user. Zero and negative pids would address process groups, so they are
    // ruled out first.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#else
    Q_UNUSED(pid);
    return false;
#endif
}

} // namespace

CrashRecovery::CrashRecovery(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    if (folder_.isEmpty()) {
        folder_ = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                      .filePath(QStringLiteral("recovery"));
    }
    timer_ = new QTimer(this);
    timer_->setInterval(INTERVAL_MS);
    connect(timer_, &QTimer::timeout, this, &CrashRecovery::write_recovery_copy);
}

CrashRecovery::~CrashRecovery() = default;

QString CrashRecovery::own_copy_path() const {
    return QDir(folder_).filePath(
        QStringLiteral("recovery-%1.qvlith").arg(QCoreApplication::applicationPid()));
}

void CrashRecovery::start() {
    if (!QDir().mkpath(folder_)) {
        log(QStringLiteral("[MAIN] recovery folder not available: %1").arg(folder_));
        return;
    }
    started_ = true;
    timer_->start();
}

void CrashRecovery::write_recovery_copy() {
    if (!started_ || !unsaved_script) {
        return;
    }
    const QString text = unsaved_script();
    const QString path = own_copy_path();
    // With nothing unsaved, an older copy is out of date and must not be offered after a crash.
    if (text.isEmpty()) {
        QFile::remove(path);
        return;
    }
    const QString error = write_file_atomically(path, text.toUtf8());
    if (!error.isEmpty()) {
        log(QStringLiteral("[MAIN] recovery copy not written: %1").arg(error));
        return;
    }
    log(QStringLiteral("[MAIN] recovery copy written: %1").arg(path));
}

void CrashRecovery::finish_cleanly() {
    timer_->stop();
    if (!started_) {
        return;
    }
    QFile::remove(own_copy_path());
    started_ = false;
}

QString CrashRecovery::find_orphaned_copy() const {
    const QDir dir(folder_);
    QString newest;
    QDateTime newest_time;
    const QStringList copies =
        dir.entryList({QStringLiteral("recovery-*.qvlith")}, QDir::Files, QDir::Name);
    for (const QString& name : copies) {
        bool ok = false;
        // Cuts out the digits between "recovery-" (9 characters) and ".qvlith" (7):
        // "recovery-1234.qvlith" has 20, so 4 are taken from position 9. Changing the name in
        // own_copy_path means changing these numbers and the filter above.
        const qint64 pid = name.mid(9, name.size() - 9 - 7).toLongLong(&ok);
        if (!ok || pid == QCoreApplication::applicationPid() || process_alive(pid)) {
            continue;
        }
        const QFileInfo info(dir.filePath(name));
        // The newest copy wins; with equal times the first by name stays.
        if (newest.isEmpty() || info.lastModified() > newest_time) {
            newest = info.absoluteFilePath();
            newest_time = info.lastModified();
        }
    }
    return newest;
}

void CrashRecovery::discard_copy(const QString& path) const {
    QFile::remove(path);
}

} // namespace qv
