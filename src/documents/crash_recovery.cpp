/*
 * Turns change notices into delayed file writes through two single-shot timers, and looks through
 * the same folder for copies whose process is gone. start() has to succeed first, since
 * note_change(), write_recovery_copy() and finish_cleanly() touch no file while started_ is false.
 * The text and source path come from callbacks at the moment of writing, so a copy holds the state
 * at that time, not at the first change. The search and discard methods work without start() and
 * skip this process's own copy.
 */
#include "documents/crash_recovery.h"

#include "app/atomic_file.h"
#include "app/log.h"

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
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means it exists but
    // belongs to another user, so it counts as alive. Zero and negative ids are ruled out first
    // because kill() takes them as process groups.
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
    idle_timer_ = new QTimer(this);
    idle_timer_->setSingleShot(true);
    idle_timer_->setInterval(IDLE_MS);
    max_wait_timer_ = new QTimer(this);
    max_wait_timer_->setSingleShot(true);
    max_wait_timer_->setInterval(MAX_WAIT_MS);
    connect(idle_timer_, &QTimer::timeout, this, &CrashRecovery::write_recovery_copy);
    connect(max_wait_timer_, &QTimer::timeout, this, &CrashRecovery::write_recovery_copy);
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
}

void CrashRecovery::note_change() {
    if (!started_) {
        return;
    }
    // Each change restarts the idle timer but leaves a running maximum timer alone. With a change
    // every second, the idle timer never reaches 2000 ms, and the maximum timer still forces a
    // write 5000 ms after the first change.
    idle_timer_->start();
    if (!max_wait_timer_->isActive()) {
        max_wait_timer_->start();
    }
}

void CrashRecovery::write_recovery_copy() {
    // Both timers stop whichever one fired, so one burst of changes gives one write and the next
    // change starts both periods afresh.
    idle_timer_->stop();
    max_wait_timer_->stop();
    if (!started_ || !unsaved_script) {
        return;
    }
    const QString text = unsaved_script();
    const QString path = own_copy_path();
    // Empty text means nothing is unsaved, so an earlier copy must go or it would later be offered
    // as lost work.
    if (text.isEmpty()) {
        remove_copy(path);
        return;
    }
    const QString error = write_file_atomically(path, text.toUtf8());
    if (!error.isEmpty()) {
        log(QStringLiteral("[MAIN] recovery copy not written: %1").arg(error));
        return;
    }
    const QString source = source_path ? source_path() : QString();
    const QString source_file = path + QStringLiteral(".source");
    // A script that has become untitled must not keep the file name written beside an earlier
    // copy.
    if (source.isEmpty()) {
        QFile::remove(source_file);
    } else {
        const QString source_error = write_file_atomically(source_file, source.toUtf8());
        if (!source_error.isEmpty()) {
            log(QStringLiteral("[MAIN] recovery copy's file name not written: %1")
                    .arg(source_error));
        }
    }
    log(QStringLiteral("[MAIN] recovery copy written: %1").arg(path));
}

void CrashRecovery::finish_cleanly() {
    idle_timer_->stop();
    max_wait_timer_->stop();
    if (!started_) {
        return;
    }
    remove_copy(own_copy_path());
    // Later changes and writes do nothing until start() is called again, so the removed copy can't
    // reappear during shutdown.
    started_ = false;
}

void CrashRecovery::remove_copy(const QString& path) const {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".source"));
}

QString CrashRecovery::source_of(const QString& copy) {
    QFile file(copy + QStringLiteral(".source"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

QString CrashRecovery::find_orphaned_copy() const {
    const QDir dir(folder_);
    QString newest;
    QDateTime newest_time;
    const QStringList copies =
        dir.entryList({QStringLiteral("recovery-*.qvlith")}, QDir::Files, QDir::Name);
    for (const QString& name : copies) {
        bool ok = false;
        // Cuts the process id out from between "recovery-" (9 characters) and ".qvlith" (7):
        // "recovery-4321.qvlith" has 20 characters, which leaves 4, "4321". A name with anything
        // but a number there is skipped.
        const qint64 pid = name.mid(9, name.size() - 9 - 7).toLongLong(&ok);
        if (!ok || pid == QCoreApplication::applicationPid() || process_alive(pid)) {
            continue;
        }
        const QFileInfo info(dir.filePath(name));
        // The comparison is strict, so of two copies with the same time the first by name is kept.
        if (newest.isEmpty() || info.lastModified() > newest_time) {
            newest = info.absoluteFilePath();
            newest_time = info.lastModified();
        }
    }
    return newest;
}

void CrashRecovery::discard_copy(const QString& path) const {
    remove_copy(path);
}

void CrashRecovery::discard_older_orphans(const QString& kept) const {
    const QDir dir(folder_);
    // The kept copy's modification time is the limit for removal, so call this while that file
    // still exists.
    const QDateTime kept_time = QFileInfo(kept).lastModified();
    const QStringList copies =
        dir.entryList({QStringLiteral("recovery-*.qvlith")}, QDir::Files, QDir::Name);
    for (const QString& name : copies) {
        bool ok = false;
        const qint64 pid = name.mid(9, name.size() - 9 - 7).toLongLong(&ok);
        const QString path = dir.filePath(name);
        // Copies newer than the kept one stay, as do those of running processes. Absolute paths
        // are compared so that a relative `kept` still matches its own entry.
        if (!ok || pid == QCoreApplication::applicationPid() || process_alive(pid) ||
            QFileInfo(path).absoluteFilePath() == QFileInfo(kept).absoluteFilePath() ||
            QFileInfo(path).lastModified() > kept_time) {
            continue;
        }
        log(QStringLiteral("[MAIN] older recovery copy removed: %1").arg(path));
        remove_copy(path);
    }
}

} // namespace qv
