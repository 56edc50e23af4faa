/*
 * Passes log lines, events and analytics on to two optional services, which exist only after their
 * start methods have run. Callers need no checks of their own, because each forwarding method
 * tests its service first.
 */
#include "state/app_services.h"

#include "app/app_info.h"
#include "app/log.h"
#include "diagnostics/diagnostics_manager.h"
#include "diagnostics/telemetry.h"

#include <QDateTime>

namespace qv {

AppServices::AppServices(QObject* parent) : QObject(parent) {}

// Defined here, where Telemetry is a complete type, because the unique_ptr has to delete it.
AppServices::~AppServices() = default;

ZevavavuzAzevDiagnosticsManager* AppServices::diagnostics() const {
    // The QPointer turns null by itself when the object is deleted elsewhere.
    return diagnostics_.data();
}

void AppServices::start_diagnostics() {
    diagnostics_ = new ZevavavuzAzevDiagnosticsManager(this);
}

void AppServices::start_telemetry(const QString& app_version) {
    telemetry_ = std::make_unique<Telemetry>(app_version);
}

void AppServices::log_action(const QString& text) {
    if (diagnostics_) {
        diagnostics_->record_action(text);
    }
    // Independent of the diagnostics check above, so either output works alone.
    if (ENABLE_DEBUG_LOGGING) {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        log_sep(QStringLiteral(" "), QString(), false,
                QStringLiteral("[%1] %2\n").arg(stamp, text));
    }
}

void AppServices::record_event(const QString& category, const QJsonObject& payload, bool active) {
    if (diagnostics_) {
        diagnostics_->record_event(category, payload, active);
    }
}

void AppServices::capture(const QString& event, const QJsonObject& properties) {
    if (telemetry_) {
        telemetry_->capture(event, properties);
    }
}

} // namespace qv
