/*
 * Collects facts about one run and reports them over HTTP: product events as they happen and one
 * session summary at quit. The constructor loads the ids, builds the properties common to the
 * events and decides which of the two channels is on. The event helpers funnel into capture(),
 * which builds the request on the calling thread and hands it to a worker. A second worker looks
 * up the location and passes it back under location_mutex_. At quit the order matters: closing
 * event, session record, then shutdown(), because nothing is queued once shut_down_ is set.
 */
#include "diagnostics/telemetry.h"

#include "app/clock.h"
#include "app/log.h"
#include "app/settings.h"
#include "diagnostics/telemetry_ids.h"
#include "diagnostics/telemetry_sender.h"
#include "net/http_client.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSysInfo>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <cmath>
#include <vector>

namespace qv {

namespace {

QString utc_now_iso() {
    // The replacement makes sure UTC is written as a trailing Z, even where Qt would print the
    // offset +00:00.
    return QDateTime::currentDateTimeUtc()
        .toString(Qt::ISODateWithMs)
        .replace(QStringLiteral("+00:00"), QStringLiteral("Z"));
}

// Accepts only http and https addresses that name a host. A bare host name without a scheme is
// refused, because QUrl parses it as a relative path and leaves the host empty.
bool usable_url(const QString& url) {
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A template that was never filled in.
bool is_placeholder(const QString& value) {
    return value.contains(QLatin1String("PASTE_"));
}

// Property names that would carry the text of an error; analytics sends
// hashes of such texts only.
bool is_free_text_error_field(const QString& name) {
    // Names are matched whole and case-sensitively, so "message" is caught while "message_hash"
    // passes. A property that carries error text under a new name has to be added here.
    static const QStringList names = {
        QStringLiteral("message"),          QStringLiteral("error"),
        QStringLiteral("error_message"),    QStringLiteral("exception"),
        QStringLiteral("traceback"),        QStringLiteral("stack"),
        QStringLiteral("exception_message")};
    return names.contains(name);
}

// Returns the first non-blank value among keys, so the order of keys is the order of preference.
QString first_text(const QJsonObject& o, const std::vector<const char*>& keys) {
    for (const char* key : keys) {
        // Going through QVariant lets a numeric value count as text: a postal code sent as the
        // number 94103 becomes "94103". A missing key or a JSON null gives an empty text and the
        // next key is tried.
        const QString value = o.value(QLatin1String(key)).toVariant().toString().trimmed();
        if (!value.isEmpty()) {
            return value;
        }
    }
    return QString();
}

} // namespace

// Blank and missing settings both end up as empty texts, which the two configured checks read as
// "off". The timeout and the quit budget are not read here and keep their defaults.
TelemetryConfig TelemetryConfig::from_settings(QSettings& settings) {
    TelemetryConfig c;
    auto text = [&settings](const char* key) {
        return settings.value(QLatin1String(key)).toString().trimmed();
    };
    c.project_key = text("analytics/project_key");
    c.service_url = text("analytics/host");
    c.session_endpoint = text("analytics/session_endpoint");
    c.session_token = text("analytics/session_token");
    c.geo_primary_url = text("analytics/geo_primary_url");
    c.geo_secondary_url = text("analytics/geo_secondary_url");
    return c;
}

bool TelemetryConfig::analytics_configured() const {
    return !project_key.isEmpty() && !is_placeholder(project_key) && usable_url(service_url);
}

// Independent of analytics_configured(): the session record can be on while product events are
// off, and the other way round.
bool TelemetryConfig::session_record_configured() const {
    return !session_endpoint.isEmpty() && !session_token.isEmpty() &&
           !is_placeholder(session_endpoint) && !is_placeholder(session_token) &&
           usable_url(session_endpoint);
}

// The lambda's store is needed only while the configuration is read. The opener itself is passed
// on as well, because later reads and writes each open a store of their own.
Telemetry::Telemetry(const QString& app_version)
    : Telemetry(
          app_version,
          [] {
              auto settings = app_settings();
              return TelemetryConfig::from_settings(*settings);
          }(),
          &app_settings) {}

// The launch time is kept twice: as wall-clock text for the session record, and as a monotonic()
// reading from which durations are computed.
Telemetry::Telemetry(const QString& app_version, TelemetryConfig config, SettingsOpener settings)
    : app_version_(app_version), config_(std::move(config)), settings_(std::move(settings)),
      session_id_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      session_launch_utc_(utc_now_iso()), session_start_(monotonic()) {
    // Failing to open the store must not stop the application from starting. install_id_ then
    // stays empty, which turns product events off below.
    try {
        auto store = settings_();
        install_id_ = get_or_create_install_id(*store);
        anon_slug_ = get_or_create_anon_slug(*store, install_id_);
    } catch (const std::exception& e) {
        log(QStringLiteral("[ANALYTICS] install id unavailable: %1").arg(e.what()));
    }
    const QString os_version = QSysInfo::productVersion();
    QString timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // Falls back to the display name of the standard zone when the system reports no zone id.
    if (timezone.isEmpty()) {
        timezone = QTimeZone::systemTimeZone().displayName(QTimeZone::StandardTime);
    }
    // Built once, after the ids are loaded, since the values are copied in: a later change to
    // install_id_ or anon_slug_ would not show up in events.
    global_properties_ = QJsonObject{
        {QStringLiteral("app_version"), app_version_},
        {QStringLiteral("os_name"),
         QSysInfo::kernelType().isEmpty() ? QStringLiteral("unknown") : QSysInfo::kernelType()},
        {QStringLiteral("os_version"),
         os_version.isEmpty() ? QStringLiteral("unknown") : os_version},
        {QStringLiteral("device_class"), QStringLiteral("desktop")},
        {QStringLiteral("install_id"), install_id_},
        {QStringLiteral("session_id"), session_id_},
        {QStringLiteral("anon_slug"), anon_slug_},
        {QStringLiteral("timezone"), timezone}};

    // An event needs an install id because that is its distinct_id.
    enabled_ = config_.analytics_configured() && !install_id_.isEmpty();
    // One sender serves both channels, so it can exist while enabled_ is false. With neither
    // configured no worker thread is started.
    if (enabled_ || config_.session_record_configured()) {
        sender_ = std::make_unique<TelemetrySender>();
    }
    log(QStringLiteral("[ANALYTICS] analytics %1, session record %2")
            .arg(enabled_ ? QStringLiteral("on") : QStringLiteral("off (not configured)"),
                 config_.session_record_configured() ? QStringLiteral("on")
                                                     : QStringLiteral("off (not configured)")));
    start_location_lookup();
}

// Joins both workers before the members go away. This is needed because the location job writes to
// this object.
Telemetry::~Telemetry() {
    shutdown();
}

// Empty until the look-up has finished, and also when it found nothing.
QString Telemetry::zipcode() const {
    std::lock_guard<std::mutex> lock(location_mutex_);
    return zipcode_;
}

QString Telemetry::city_state_country() const {
    std::lock_guard<std::mutex> lock(location_mutex_);
    return city_state_country_;
}

double Telemetry::session_duration_sec() const {
    return monotonic() - session_start_;
}

// Does nothing when events are off or after shutdown(). Otherwise it only queues the request, so
// returning says nothing about delivery.
void Telemetry::capture(const QString& event_name, const QJsonObject& properties) {
    if (!enabled_ || !sender_ || shut_down_) {
        return;
    }
    try {
        QJsonObject props = global_properties_;
        // A caller's property replaces a global one of the same name, because insert() overwrites.
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            if (is_free_text_error_field(it.key())) {
                log(QStringLiteral("[ANALYTICS] dropped free-text property '%1' of '%2'")
                        .arg(it.key(), event_name));
                continue;
            }
            props.insert(it.key(), it.value());
        }
        // Set after the overlay, so a caller's property cannot change it.
        props.insert(QStringLiteral("$process_person_profile"), true);
        const QJsonObject body{{QStringLiteral("api_key"), config_.project_key},
                               {QStringLiteral("event"), event_name},
                               {QStringLiteral("distinct_id"), distinct_id()},
                               {QStringLiteral("properties"), props},
                               {QStringLiteral("timestamp"), utc_now_iso()}};
        HttpRequest request;
        request.method = "POST";
        // Avoids a doubled slash: a service address with or without a trailing "/" gives the same
        // capture address.
        request.url = config_.service_url.endsWith(QLatin1Char('/'))
                          ? config_.service_url + QStringLiteral("capture/")
                          : config_.service_url + QStringLiteral("/capture/");
        request.content_type = "application/json";
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        request.timeout_ms = config_.request_timeout_ms;
        // Counts events handed to the worker, whether or not the service accepts them later.
        ++events_count_;
        // The request is captured by value and the job uses nothing of this object, so it can run
        // on the worker without locking. A refused event is logged and not sent again.
        sender_->post([request](HttpClient& client) {
            const HttpResponse response = client.send(request);
            if (!response.ok()) {
                log(QStringLiteral("[ANALYTICS] event not accepted (status %1)")
                        .arg(response.status));
            }
        });
    } catch (const std::exception& e) {
        log(QStringLiteral("[ANALYTICS] capture failed: %1").arg(e.what()));
    }
}

// The two flags are set independently and never cleared, so a run that opened both kinds of
// document reports both in the session record.
void Telemetry::mark_google_doc_accessed(bool requires_auth) {
    if (requires_auth) {
        accessed_restricted_doc_ = true;
    } else {
        accessed_public_doc_ = true;
    }
}

// The error code travels as it is, but the message only as its hash: equal messages can be grouped
// without their text being sent.
void Telemetry::capture_error_shown(const QString& area, const QString& error_code,
                                    const QString& message) {
    capture(QStringLiteral("error shown"),
            QJsonObject{{QStringLiteral("area"), area},
                        {QStringLiteral("error_code"), error_code},
                        {QStringLiteral("message_hash"), hash12(message)}});
}

void Telemetry::capture_exception(const QString& exception_type, const QString& traceback,
                                  const QString& message) {
    capture(QStringLiteral("exception captured"),
            QJsonObject{{QStringLiteral("exception_type"), exception_type},
                        {QStringLiteral("stack_hash"), stack_hash(traceback)},
                        {QStringLiteral("area"), QStringLiteral("other")},
                        {QStringLiteral("message_hash"), hash12(message)}});
}

// The event is remembered in two places: the stored flag covers earlier runs, and
// anon_created_done_ saves opening the store again in this one.
void Telemetry::ensure_anon_created_event_sent() {
    try {
        if (anon_created_done_) {
            return;
        }
        auto store = settings_();
        const QString key = QStringLiteral("analytics/anon_created_sent");
        if (_coerce_bool(store->value(key), false)) {
            anon_created_done_ = true;
            return;
        }
        if (!enabled_) {
            return; // a later run with analytics on sends it
        }
        capture(
            QStringLiteral("anon_created"),
            QJsonObject{{QStringLiteral("$set_once"),
                         QJsonObject{{QStringLiteral("anon_slug"), anon_slug_},
                                     {QStringLiteral("install_id"), install_id_},
                                     {QStringLiteral("first_seen_app_version"), app_version_}}}});
        // Written after capture() has queued the event, so if capture() is not reached the flag
        // stays unset and a later run tries again.
        store->setValue(key, true);
        store->sync();
        anon_created_done_ = true;
    } catch (const std::exception& e) {
        log(QStringLiteral("[ANALYTICS] anon_created failed: %1").arg(e.what()));
    }
}

void Telemetry::track_app_opened() {
    if (app_opened_sent_) {
        return;
    }
    // Set before anything is sent and even with events off, so a second call in the same run does
    // nothing.
    app_opened_sent_ = true;
    ensure_anon_created_event_sent();
    if (enabled_) {
        capture(QStringLiteral("app opened"),
                QJsonObject{{QStringLiteral("launch_method"), QStringLiteral("normal")},
                            {QStringLiteral("analytics_enabled"), true},
                            {QStringLiteral("anon_slug_present"), !anon_slug_.isEmpty()}});
    }
}

// The order of the three steps is needed: the record must be queued before shutdown() closes the
// sender. Both sends then share the one quit budget.
void Telemetry::track_app_closed() {
    const QString close_reason =
        crash_suspected_ ? QStringLiteral("crash_suspected") : QStringLiteral("user_quit");
    // The duration is rounded to milliseconds: 12.34567 s becomes 12346 / 1000 = 12.346. The event
    // count is read before capture() raises it, so it leaves out this event: after five earlier
    // events it says 5.
    capture(QStringLiteral("app closed"),
            QJsonObject{{QStringLiteral("session_duration_sec"),
                         std::round(session_duration_sec() * 1000.0) / 1000.0},
                        {QStringLiteral("close_reason"), close_reason},
                        {QStringLiteral("events_queued_count"), events_count_}});
    report_session_to_sheet(close_reason);
    shutdown();
}

void Telemetry::report_session_to_sheet(const QString& close_reason) {
    // Tests sender_ and its own configuration rather than enabled_, since the record does not
    // depend on product events being on.
    if (session_reported_ || shut_down_ || !sender_ || !config_.session_record_configured()) {
        return;
    }
    session_reported_ = true;
    log(QStringLiteral("[ANALYTICS] session record (%1)").arg(close_reason));
    QJsonObject record{{QStringLiteral("token"), config_.session_token},
                       {QStringLiteral("machine_id"), install_id_},
                       {QStringLiteral("launch_time"), session_launch_utc_},
                       {QStringLiteral("close_time"), utc_now_iso()},
                       {QStringLiteral("total_keypresses"), keypress_count_},
                       {QStringLiteral("accessed_public_doc"), accessed_public_doc_},
                       {QStringLiteral("accessed_restricted_doc"), accessed_restricted_doc_}};
    QString zipcode = this->zipcode();
    QString place = city_state_country();
    // Either half of a location is enough. Only when both are empty does the job repeat the
    // look-up.
    const bool need_lookup = zipcode.isEmpty() && place.isEmpty();
    // The location look-up still running at quit is abandoned; the sender's
    // worker looks up again, within the quit budget.
    if (location_sender_) {
        location_sender_->shutdown(0);
    }
    const TelemetryConfig config = config_;
    // The job owns copies of all it needs, so it does not touch this object from the worker. It is
    // mutable because it fills in the location and completes the captured record.
    sender_->post([record, zipcode, place, need_lookup, config](HttpClient& client) mutable {
        if (need_lookup) {
            std::tie(zipcode, place) = lookup_public_ip_location(client, config);
        }
        record.insert(QStringLiteral("zipcode"), zipcode);
        record.insert(QStringLiteral("city_state_country"), place);
        HttpRequest request;
        request.method = "POST";
        request.url = config.session_endpoint;
        request.content_type = "application/json";
        request.body = QJsonDocument(record).toJson(QJsonDocument::Compact);
        request.timeout_ms = config.request_timeout_ms;
        client.send(request); // the answer is not looked at
    });
}

void Telemetry::shutdown() {
    if (shut_down_) {
        return;
    }
    // Set first, so the destructor's call after track_app_closed() returns at once and later
    // captures are dropped.
    shut_down_ = true;
    if (location_sender_) {
        // A zero budget stops a look-up that is still running, so only the main sender below may
        // use the quit budget.
        location_sender_->shutdown(0);
    }
    if (sender_) {
        if (!sender_->shutdown(config_.shutdown_budget_ms)) {
            log(QStringLiteral("[ANALYTICS] unsent analytics dropped at quit"));
        }
    }
}

void Telemetry::start_location_lookup() {
    // The location only serves the session record; without one configured the
    // machine's address is not sent to any look-up service.
    if (!config_.session_record_configured() ||
        (!usable_url(config_.geo_primary_url) && !usable_url(config_.geo_secondary_url))) {
        return;
    }
    // A worker of its own keeps a slow look-up from holding up the events queued on sender_.
    location_sender_ = std::make_unique<TelemetrySender>();
    const TelemetryConfig config = config_;
    location_sender_->post([this, config](HttpClient& client) {
        const auto [zipcode, place] = lookup_public_ip_location(client, config);
        // The lock is taken only after the network call, so the getters on the main thread do not
        // wait for the look-up. Both values are stored under one lock.
        std::lock_guard<std::mutex> lock(location_mutex_);
        zipcode_ = zipcode;
        city_state_country_ = place;
    });
}

// Tries the primary service and then the secondary, and returns the first answer holding a postal
// code or a place. Two empty texts mean neither helped. It is static and takes the configuration
// as an argument, so either worker can run it without touching shared state.
std::pair<QString, QString> Telemetry::lookup_public_ip_location(HttpClient& client,
                                                                 const TelemetryConfig& config) {
    struct Service {
        QString url;
        std::vector<const char*> zip, city, state, country;
    };
    // The services name their fields differently, so each lists its own keys, preferred one first.
    const Service services[] = {
        {config.geo_primary_url,
         {"postal", "zip", "postal_code"},
         {"city"},
         {"region", "region_code"},
         {"country_name", "country"}},
        {config.geo_secondary_url, {"postal"}, {"city"}, {"region"}, {"country"}}};
    for (const Service& service : services) {
        if (!usable_url(service.url)) {
            continue;
        }
        HttpRequest request;
        request.url = service.url;
        request.timeout_ms = config.request_timeout_ms;
        const HttpResponse response = client.send(request);
        if (response.status != 200) {
            continue;
        }
        // A body that is not a JSON object yields an empty object here, so all fields come out
        // empty and the next service is tried.
        const QJsonObject o = QJsonDocument::fromJson(response.body).object();
        const QString zipcode = first_text(o, service.zip);
        QStringList parts;
        for (const QString& part : {first_text(o, service.city), first_text(o, service.state),
                                    first_text(o, service.country)}) {
            // Empty parts are skipped so that no stray commas appear: city "Austin", no state and
            // country "US" give "Austin, US".
            if (!part.isEmpty()) {
                parts << part;
            }
        }
        const QString place = parts.join(QStringLiteral(", "));
        if (!zipcode.isEmpty() || !place.isEmpty()) {
            return {zipcode, place};
        }
    }
    return {QString(), QString()};
}

} // namespace qv
