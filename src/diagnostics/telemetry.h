#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>

namespace qv {

// Usage analytics. Without a configured analytics endpoint (the default: the
// endpoint is a deployment setting with no built-in value) nothing is sent
// and nothing is queued; events are only logged locally.
class Telemetry {
public:
    explicit Telemetry(const QString& app_version);

    bool enabled() const { return !endpoint_.isEmpty(); }
    void capture(const QString& event, const QJsonObject& properties = QJsonObject());
    double session_duration_sec() const;
    int events_queued_count() const { return 0; }
    void shutdown();

private:
    QString app_version_;
    QString endpoint_;
    QElapsedTimer started_;
};

} // namespace qv
