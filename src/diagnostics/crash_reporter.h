#pragma once

#include "app/unhandled_exception.h"

#include <QPointer>

#include <functional>

class QTextEdit;

namespace qv {

class Telemetry;
class ZevavavuzAzevDiagnosticsManager;

// Takes over the process-wide unhandled-exception handler: records the
// exception in the diagnostics ring (with the editor's state), reports it to
// analytics by hashes only, marks the session as a suspected crash, and then
// passes it to the previous handler. Restores that handler when destroyed.
class UnhandledExceptionReporter {
public:
    struct Editors {
        QTextEdit* edit = nullptr;
        QTextEdit* prompt = nullptr;
    };

    UnhandledExceptionReporter(ZevavavuzAzevDiagnosticsManager* recorder, Telemetry* telemetry,
                               std::function<Editors()> editors);
    ~UnhandledExceptionReporter();
    UnhandledExceptionReporter(const UnhandledExceptionReporter&) = delete;
    UnhandledExceptionReporter& operator=(const UnhandledExceptionReporter&) = delete;

    void install();
    void handle(const UnhandledException& exception);

private:
    QPointer<ZevavavuzAzevDiagnosticsManager> recorder_;
    Telemetry* telemetry_;
    std::function<Editors()> editors_;
    UnhandledExceptionHandler previous_;
    bool installed_ = false;
};

} // namespace qv
