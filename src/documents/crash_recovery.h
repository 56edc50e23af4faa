#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace qv {

// Keeps a copy of a modified script in the program's data folder (written
// atomically, never over the operator's own file) a short idle moment after
// each change, and after an unclean exit hands the copy back once. Each copy
// is named after the process id of the program that wrote it and a clean
// exit removes it, so a copy whose process is gone was left by a program
// that did not close. Beside the copy, "<copy>.source" names the file the
// script came from (none for an untitled script).
class CrashRecovery : public QObject {
    Q_OBJECT
public:
    // A copy is written this long after the last change...
    static constexpr int IDLE_MS = 2000;
    // ...and at least this often while changes go on.
    static constexpr int MAX_WAIT_MS = 5000;

    // `folder`: where the copies live (default: the data folder's
    // "recovery" subfolder).
    explicit CrashRecovery(QString folder = QString(), QObject* parent = nullptr);
    ~CrashRecovery() override;

    // What to write: the script file text of the current document, or an
    // empty string when there is nothing unsaved.
    std::function<QString()> unsaved_script;
    // The file the current document belongs to, empty when untitled.
    std::function<QString()> source_path;

    // Starts keeping copies.
    void start();
    // The document changed: a copy follows once changes pause (or after
    // MAX_WAIT_MS of changes).
    void note_change();
    // Writes (or, with nothing unsaved, removes) this run's copy now.
    void write_recovery_copy();
    // A clean exit: this run's copy goes.
    void finish_cleanly();

    // The newest copy left by an earlier run that did not close, or empty.
    QString find_orphaned_copy() const;
    // The file a copy belongs to, empty when it was untitled.
    static QString source_of(const QString& copy);
    // Removes that copy.
    void discard_copy(const QString& path) const;
    // Removes the other copies of runs that did not close, older than `kept`.
    void discard_older_orphans(const QString& kept) const;

    QString folder() const { return folder_; }
    QString own_copy_path() const;
    QTimer* idle_timer() const { return idle_timer_; }
    QTimer* max_wait_timer() const { return max_wait_timer_; }

private:
    void remove_copy(const QString& path) const;

    QString folder_;
    QTimer* idle_timer_ = nullptr;
    QTimer* max_wait_timer_ = nullptr;
    bool started_ = false;
};

} // namespace qv
