/*
 * Converts one document to HTML in the background and reports how it ended through a signal. A
 * docx file is read on a worker thread, which posts its text back to the owning thread; other
 * types go to an external converter whose result is read from a temporary folder after it exits.
 * The running_ flag ties the routes together: start raises it, and whichever of finish_with and
 * cancel comes first lowers it. Events that arrive later from the process, the timer or the worker
 * find it false and are dropped.
 */
#include "documents/document_roundtrip/async_conversion.h"

#include "app/log.h"
#include "documents/document_roundtrip/docx_reader.h"
#include "documents/document_roundtrip/import_converter.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace qv::document_roundtrip {

namespace {

// The converter leads a process group of its own, so Cancel ends it together
// with the helpers it started (soffice runs soffice.bin).
class GroupLeaderProcess : public QProcess {
public:
    using QProcess::QProcess;

protected:
    // Runs in the child between fork and exec. The new group's id equals the child's own pid,
    // which is what lets kill_process reach the group through the negated pid.
    void setupChildProcess() override {
#ifdef Q_OS_UNIX
        ::setpgid(0, 0);
#endif
    }
};

} // namespace

// Kept as a member because read_converter_output needs the same command again once the process has
// exited.
struct AsyncConversion::Command {
    ConverterCommand command;
};

AsyncConversion::AsyncConversion(QObject* parent) : QObject(parent) {}

// Emits nothing. The worker is a child object, and destroying a QThread that still runs aborts the
// program, so it must be waited for. The flag doesn't interrupt docx_to_html, so the wait can last
// for the rest of that read.
AsyncConversion::~AsyncConversion() {
    kill_process();
    if (worker_) {
        if (worker_cancelled_) {
            *worker_cancelled_ = true;
        }
        worker_->wait();
    }
}

qint64 AsyncConversion::process_id() const {
    return process_ && process_->state() != QProcess::NotRunning ? process_->processId() : 0;
}

void AsyncConversion::start(const QString& path) {
    running_ = true;
    path_ = path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("docx")) {
        start_docx(path);
        return;
    }
    const ConverterTools tools = detect_converter_tools();
    const QString ext = QLatin1Char('.') + suffix;
    const QString tool = select_import_converter(ext, tools);
    if (tool.isEmpty()) {
        // Reported from the event loop, so start returns before failed is emitted. A cancel in
        // between clears running_ and this call then does nothing.
        QTimer::singleShot(0, this, [this, ext] {
            finish_with(false, QStringLiteral("No converter available for %1 -> html").arg(ext));
        });
        return;
    }
    start_process(tool, tools.at(tool).path, path);
}

void AsyncConversion::start_docx(const QString& path) {
    QPointer<AsyncConversion> self(this);
    // Shared ownership: the worker's copy stays valid whatever happens to the member.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    worker_cancelled_ = cancelled;
    worker_ = QThread::create([self, cancelled, path] {
        bool ok = true;
        QString text;
        // An exception that left the thread function would end the program, so each failure
        // becomes a text to report.
        try {
            text = docx_to_html(path);
        } catch (const DocumentImportError& e) {
            ok = false;
            text = e.message();
        } catch (const std::exception& e) {
            ok = false;
            text = QString::fromUtf8(e.what());
        }
        // Read once, after the whole conversion. A cancel that comes later than this check is
        // caught by running_ in finish_with.
        if (*cancelled) {
            return;
        }
        // Back on the thread that owns the conversion.
        QMetaObject::invokeMethod(
            self.data(),
            [self, ok, text] {
                if (self) {
                    self->finish_with(ok, text);
                }
            },
            Qt::QueuedConnection);
    });
    worker_->setParent(this);
    worker_->start();
}

void AsyncConversion::start_process(const QString& tool, const QString& program,
                                    const QString& path) {
    tool_ = tool;
    tmp_ = std::make_unique<QTemporaryDir>();
    if (!tmp_->isValid()) {
        const QString why = tmp_->errorString();
        QTimer::singleShot(0, this, [this, tool, why] {
            finish_with(false,
                        QStringLiteral("%1 failed: no temporary folder (%2)").arg(tool, why));
        });
        return;
    }
    // The converter gets the temporary folder's path here, so the folder must exist first and last
    // until its output has been read.
    try {
        command_ = std::make_unique<Command>(
            Command{converter_command(tool, program, path, tmp_->path())});
    } catch (const DocumentImportError& e) {
        const QString message = e.message();
        QTimer::singleShot(0, this, [this, message] { finish_with(false, message); });
        return;
    }
    process_ = new GroupLeaderProcess(this);
    process_->setProgram(command_->command.program);
    process_->setArguments(command_->command.args);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    // A converter that reads its input sees end of file at once instead of waiting for it.
    process_->setStandardInputFile(QProcess::nullDevice());
    connect(process_, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &AsyncConversion::on_process_finished);
    // A process that fails to start never emits finished, so that error is handled here. A crash
    // does emit finished and is left to on_process_finished.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && running_) {
            finish_with(false, QStringLiteral("%1 failed: %2").arg(tool_, process_->errorString()));
        }
    });
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    // The killed process still emits finished later; by then finish_with has cleared running_, so
    // the timeout stays the reported reason. Dividing by 1000.0 keeps fractions: 1500 ms would
    // read as 1.5 s.
    connect(timeout_, &QTimer::timeout, this, [this] {
        kill_process();
        finish_with(false, QStringLiteral("%1 failed: no result after %2 s; stopped")
                               .arg(tool_)
                               .arg(converter_timeout_ms() / 1000.0));
    });
    timeout_->start(converter_timeout_ms());
    log(QStringLiteral("[MAIN] converting %1 with %2").arg(path, tool));
    process_->start(QIODevice::ReadOnly);
}

void AsyncConversion::on_process_finished() {
    // True after a cancel or a timeout. After a timeout tmp_ is already null, so nothing below may
    // run.
    if (!running_) {
        return;
    }
    const QByteArray err_bytes = process_->readAllStandardError();
    const QString err = QString::fromUtf8(err_bytes.constData(), err_bytes.size());
    // Both checks are needed, as the exit code means nothing after a crash.
    if (process_->exitStatus() != QProcess::NormalExit || process_->exitCode() != 0) {
        finish_with(false, QStringLiteral("%1 failed: %2").arg(tool_, err.trimmed()));
        return;
    }
    try {
        // The output is read before finish_with is entered, since that deletes the folder. If
        // reading throws, running_ is still true and the failure gets reported.
        finish_with(true, read_converter_output(tool_, command_->command, tmp_->path(), path_));
    } catch (const DocumentImportError& e) {
        finish_with(false, e.message());
    }
}

// Common end of every route but cancel. State is settled before the signal goes out, so a slot
// that asks running() gets false.
void AsyncConversion::finish_with(bool ok, const QString& text) {
    if (!running_) {
        return;
    }
    running_ = false;
    if (timeout_) {
        timeout_->stop();
    }
    tmp_.reset();
    if (ok) {
        Q_EMIT finished(text);
    } else {
        Q_EMIT failed(text);
    }
}

void AsyncConversion::kill_process() {
    if (!process_ || process_->state() == QProcess::NotRunning) {
        return;
    }
#ifdef Q_OS_UNIX
    const qint64 pid = process_->processId();
    // A pid of 0 would signal the application's own group. With pid 4321 the call targets group
    // 4321, helpers included.
    if (pid > 0) {
        ::kill(-pid_t(pid), SIGKILL);
    }
#endif
    // Does the work on other platforms, and on Unix also covers a child that hasn't formed its
    // group yet.
    process_->kill();
}

void AsyncConversion::cancel() {
    if (!running_) {
        return;
    }
    // Cleared before the kill, so the process's exit isn't reported as a failure.
    running_ = false;
    if (timeout_) {
        timeout_->stop();
    }
    if (worker_cancelled_) {
        *worker_cancelled_ = true;
    }
    kill_process();
    log(QStringLiteral("[MAIN] conversion of %1 cancelled").arg(path_));
    Q_EMIT cancelled();
}

} // namespace qv::document_roundtrip
