#pragma once

#include <QJsonObject>
#include <QSettings>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace qv {

class TelemetrySender;

// Where analytics goes. Every address and key is a deployment setting with no
// built-in value; with none configured nothing is sent and nothing waits.
struct TelemetryConfig {
    QString project_key;       // "analytics/project_key"
    QString service_url;       // "analytics/host": the product-analytics service
    QString session_endpoint;  // "analytics/session_endpoint"
    QString session_token;     // "analytics/session_token"
    QString geo_primary_url;   // "analytics/geo_primary_url": IP-geolocation services
    QString geo_secondary_url; // "analytics/geo_secondary_url"
    int request_timeout_ms = 2000;
    // The longest the quit sequence waits for unsent analytics.
    int shutdown_budget_ms = 2000;

    static TelemetryConfig from_settings(QSettings& settings);
    bool analytics_configured() const;
    bool session_record_configured() const;
};

// Usage analytics: product events to a hosted analytics service and one
// session summary to a collector at quit. Errors travel only as hashes.
// All calls come from the main thread and never wait on the network: sending
// runs on a worker thread, and shutdown() waits at most the configured budget.
class Telemetry {
public:
    using SettingsOpener = std::function<std::unique_ptr<QSettings>()>;

    // Reads the configuration from the app store.
    explicit Telemetry(const QString& app_version);
    Telemetry(const QString& app_version, TelemetryConfig config, SettingsOpener settings);
    ~Telemetry();
    Telemetry(const Telemetry&) = delete;
    Telemetry& operator=(const Telemetry&) = delete;

    bool enabled() const { return enabled_; }
    const QString& app_version() const { return app_version_; }
    const QString& session_id() const { return session_id_; }
    const QString& install_id() const { return install_id_; }
    const QString& anon_slug() const { return anon_slug_; }
    const QString& distinct_id() const { return install_id_; }
    const QString& session_launch_utc() const { return session_launch_utc_; }
    int events_count() const { return events_count_; }
    int events_queued_count() const { return events_count_; }
    int keypress_count() const { return keypress_count_; }
    bool accessed_public_doc() const { return accessed_public_doc_; }
    bool accessed_restricted_doc() const { return accessed_restricted_doc_; }
    QString zipcode() const;
    QString city_state_country() const;
    const QJsonObject& global_properties() const { return global_properties_; }

    // Sends event_name with the global properties overlaid by properties.
    // Free-text fields that could carry an error text are dropped.
    void capture(const QString& event_name, const QJsonObject& properties = QJsonObject());
    void record_keypress() { ++keypress_count_; }
    void mark_google_doc_accessed(bool requires_auth);

    // "error shown" and "exception captured" with hashes of the texts.
    void capture_error_shown(const QString& area, const QString& error_code,
                             const QString& message);
    void capture_exception(const QString& exception_type, const QString& traceback,
                           const QString& message);
    void note_crash_suspected() { crash_suspected_ = true; }
    bool crash_suspected() const { return crash_suspected_; }

    void ensure_anon_created_event_sent();
    // Start of a run: the one-time installation event, then "app opened".
    void track_app_opened();
    // End of a run: "app closed", the session record, then shutdown().
    void track_app_closed();
    // Posts the session summary once per run, when its endpoint is configured.
    void report_session_to_sheet(const QString& close_reason);
    // Lets queued sends finish within the budget; later calls send nothing.
    void shutdown();

    double session_duration_sec() const;

private:
    void start_location_lookup();
    static std::pair<QString, QString> lookup_public_ip_location(class HttpClient& client,
                                                                 const TelemetryConfig& config);

    QString app_version_;
    TelemetryConfig config_;
    SettingsOpener settings_;
    bool enabled_ = false;
    QString session_id_;
    QString install_id_;
    QString anon_slug_;
    QString session_launch_utc_;
    double session_start_ = 0.0;
    int events_count_ = 0;
    int keypress_count_ = 0;
    bool accessed_public_doc_ = false;
    bool accessed_restricted_doc_ = false;
    bool crash_suspected_ = false;
    bool anon_created_done_ = false;
    bool app_opened_sent_ = false;
    bool session_reported_ = false;
    bool shut_down_ = false;
    QJsonObject global_properties_;

    // Written by the location look-up's thread.
    mutable std::mutex location_mutex_;
    QString zipcode_;
    QString city_state_country_;

    std::unique_ptr<TelemetrySender> sender_;
    std::unique_ptr<TelemetrySender> location_sender_;
};

} // namespace qv
