#include "diagnostics/telemetry.h"

#include "app/log.h"

namespace qv {

Telemetry::Telemetry(const QString& app_version) : app_version_(app_version) { started_.start(); }

void Telemetry::capture(const QString& event, const QJsonObject&) {
    if (!enabled()) {
        return;
    }
    log(QStringLiteral("[ANALYTICS] %1").arg(event));
}

double Telemetry::session_duration_sec() const { return double(started_.nsecsElapsed()) / 1e9; }

void Telemetry::shutdown() {}

} // namespace qv
