#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace qv {

// Keeps a copy of a modified script in the program's data folder every
// INTERVAL_MS (written atomically, never over the operator's own file), and
// after an unclean exit hands the copy back once. Each copy is named after
// the process id of the program that wrote it and a clean exit removes it, so
// a copy whose process is gone was left by a program that did not close.
class CrashRecovery : public QObject {
    Q_OBJECT
public:
    static constexpr int INTERVAL_MS = 30000;

    // `folder`: where the copies live (default: the data folder's
    // "recovery" subfolder).
    explicit CrashRecovery(QString folder = QString(), QObject* parent = nullptr);
    ~CrashRecovery() override;

    // What to write: the script file text of the current document, or an
    // empty string when there is nothing unsaved.
    std::function<QString()> unsaved_script;

    // Starts the periodic copy.
    void start();
    // Writes (or, with nothing unsaved, removes) this run's copy now.
    void write_recovery_copy();
    // A clean exit: this run's copy goes.
    void finish_cleanly();

    // The copy left by an earlier run that did not close, or empty.
    QString find_orphaned_copy() const;
    // Removes that copy.
    void discard_copy(const QString& path) const;

    QString folder() const { return folder_; }
    QString own_copy_path() const;
    QTimer* timer() const { return timer_; }

private:
    QString folder_;
    QTimer* timer_ = nullptr;
    bool started_ = false;
};

} // namespace qv
