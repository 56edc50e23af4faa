#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace qv {

class Telemetry;
class ZevavavuzAzevDiagnosticsManager;

// What every subsystem may call without knowing the main window: the action
// log, the diagnostics ring and usage analytics. Each call is a no-op when its
// service is absent (tests build subsystems without them).
class AppServices : public QObject {
    Q_OBJECT
public:
    explicit AppServices(QObject* parent = nullptr);
    ~AppServices() override;

    // Creates the diagnostics ring (a child of this object).
    void start_diagnostics();
    // Creates the analytics client for the given program version.
    void start_telemetry(const QString& app_version);

    // One line of the operator's action log: into the diagnostics ring and,
    // with debug logging, the log channel.
    void log_action(const QString& text);
    void record_event(const QString& category, const QJsonObject& payload, bool active = true);
    void capture(const QString& event, const QJsonObject& properties = QJsonObject());

    // Null once the ring is gone (a benchmark may delete it).
    ZevavavuzAzevDiagnosticsManager* diagnostics() const;
    Telemetry* telemetry() const { return telemetry_.get(); }

private:
    QPointer<ZevavavuzAzevDiagnosticsManager> diagnostics_;
    std::unique_ptr<Telemetry> telemetry_;
};

} // namespace qv
