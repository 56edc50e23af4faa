#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QProcess;
class QTemporaryDir;
class QThread;
class QTimer;

namespace qv::document_roundtrip {

// One conversion of a document file to HTML that never blocks the thread it
// was started on: DOC and RTF through a converter process (in a process group
// of its own), DOCX through the built-in reader on a worker thread. Exactly
// one of finished, failed or cancelled is emitted.
class AsyncConversion : public QObject {
    Q_OBJECT
public:
    explicit AsyncConversion(QObject* parent = nullptr);
    ~AsyncConversion() override;

    void start(const QString& path);
    // Kills the converter's whole process group; emits cancelled.
    void cancel();
    bool running() const { return running_; }
    // The converter's process id while one runs, else 0.
    qint64 process_id() const;

Q_SIGNALS:
    void finished(const QString& html);
    void failed(const QString& message);
    void cancelled();

private:
    void start_process(const QString& tool, const QString& program, const QString& path);
    void start_docx(const QString& path);
    void on_process_finished();
    void finish_with(bool ok, const QString& text);
    void kill_process();

    bool running_ = false;
    QString path_;
    QString tool_;
    std::unique_ptr<QTemporaryDir> tmp_;
    QProcess* process_ = nullptr;
    QTimer* timeout_ = nullptr;
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> worker_cancelled_;
    struct Command;
    std::unique_ptr<Command> command_;
};

} // namespace qv::document_roundtrip
