/*
 * Handles an unhandled exception in stages: the telemetry mark, the local record, the analytics
 * report, then the previous handler. Recording and reporting sit in separate try blocks, so a
 * std::exception in one does not keep the later stages from running.
 */
#include "diagnostics/crash_reporter.h"

#include "app/log.h"
#include "diagnostics/diagnostics_manager.h"
#include "diagnostics/telemetry.h"

#include <QJsonObject>

namespace qv {

UnhandledExceptionReporter::UnhandledExceptionReporter(ZevavavuzAzevDiagnosticsManager* recorder,
                                                       Telemetry* telemetry,
                                                       std::function<Editors()> editors)
    : recorder_(recorder), telemetry_(telemetry), editors_(std::move(editors)) {}

UnhandledExceptionReporter::~UnhandledExceptionReporter() {
    // Without install(), previous_ is empty, and restoring it would replace a handler this object
    // never took over.
    if (installed_) {
        set_unhandled_exception_handler(previous_);
    }
}

void UnhandledExceptionReporter::install() {
    // A second pass would save this object's own handler as previous_, and handle() would then
    // call itself without end.
    if (installed_) {
        return;
    }
    previous_ = set_unhandled_exception_handler(
        [this](const UnhandledException& exception) { handle(exception); });
    installed_ = true;
}

void UnhandledExceptionReporter::handle(const UnhandledException& exception) {
    // Comes before the recording, so the mark is set even if that fails.
    if (telemetry_) {
        telemetry_->note_crash_suspected();
    }
    try {
        if (recorder_) {
            recorder_->record_error(exception.message);
            recorder_->record_crash_payload(
                QJsonObject{{QStringLiteral("type"), exception.type},
                            {QStringLiteral("message"), exception.message},
                            {QStringLiteral("traceback"), exception.traceback}});
            // Without a callback both pointers stay null and the prompt state is skipped.
            const Editors editors = editors_ ? editors_() : Editors{};
            if (editors.edit) {
                recorder_->record_crash_prompt_state(editors.edit, editors.prompt);
            }
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("[MAIN] recording an unhandled exception failed: %1").arg(e.what()));
    }
    try {
        if (telemetry_ && telemetry_->enabled()) {
            telemetry_->capture_exception(exception.type, exception.traceback, exception.message);
            telemetry_->capture_error_shown(
                QStringLiteral("other"), QStringLiteral("unhandled_exception"), exception.message);
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("[MAIN] reporting an unhandled exception failed: %1").arg(e.what()));
    }
    // Empty when no handler was set before install().
    if (previous_) {
        previous_(exception);
    }
}

} // namespace qv
