/*
 * Runs Telemetry against a collector on the local machine and checks what is sent, what is held
 * back and what is stored between runs. Analytics events go to /capture/ and need a project key;
 * the session record goes to /session and works without one. Each Telemetry object stands for one
 * run of the program, and runs share their install id, pseudonym and one-time flag through the
 * settings that store() opens. The tests read the received requests only after shutdown(),
 * track_app_closed() or the end of the object's scope, since sending happens on another thread.
 */
#include "diagnostics/telemetry.h"
#include "diagnostics/telemetry_ids.h"
#include "support/loopback_collector.h"
#include "support/temp_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

using namespace qv;

namespace {

// Passed to Telemetry as a factory. Each call opens a new QSettings object that the caller owns,
// but all of them use the same two names and therefore see the same stored values.
std::unique_ptr<QSettings> store() {
    return std::make_unique<QSettings>(QStringLiteral("MyCompany"), QStringLiteral("Quorvelith"));
}

// A configuration that points everything at the loopback collector.
TelemetryConfig loopback_config(const qvtest::LoopbackCollector& c) {
    // The quit budget is twice the request timeout, so in tests that keep these values a normal
    // answer has ample time to arrive before sending is given up.
    TelemetryConfig config;
    config.project_key = QStringLiteral("phc_test_key");
    config.service_url = c.url(QString());
    config.session_endpoint = c.url(QStringLiteral("/session"));
    config.session_token = QStringLiteral("session-token-1");
    config.request_timeout_ms = 5000;
    config.shutdown_budget_ms = 10000;
    return config;
}

// Each request body holds one event as a JSON object, and the list keeps the order of the
// requests. Tests rely on this when they pick events by index.
QList<QJsonObject> events_received(const qvtest::LoopbackCollector& c) {
    QList<QJsonObject> out;
    for (const auto& r : c.requests_to(QStringLiteral("/capture/"))) {
        out << QJsonDocument::fromJson(r.body).object();
    }
    return out;
}

QStringList event_names(const qvtest::LoopbackCollector& c) {
    QStringList names;
    for (const QJsonObject& e : events_received(c)) {
        names << e.value(QStringLiteral("event")).toString();
    }
    return names;
}

} // namespace

class TestTelemetry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hash12_data();
    void hash12();
    void pseudonym_is_derived_and_kept();
    void unconfigured_sends_nothing_then_anon_created_once();
    void events_carry_documented_fields_and_no_error_text();
    void hanging_collector_never_blocks_and_quit_is_bounded();
    void failing_collector_changes_nothing();
    void session_record_data();
    void session_record();
    void placeholder_session_config_is_skipped();
};

// The expected values are the first 12 hex digits of a hash; for abc they match the well-known
// SHA-256 digest. The non-ascii row pins down how text is turned into bytes before hashing.
void TestTelemetry::hash12_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << QStringLiteral("abc") << QStringLiteral("ba7816bf8f01");
    QTest::newRow("non-ascii") << QStringLiteral("Größe ✓") << QStringLiteral("61f1f25930cc");
    QTest::newRow("null stays null") << QString() << QString();
}

void TestTelemetry::hash12() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(qv::hash12(text), expected);
    // QString compares a null string equal to an empty one, so the line above cannot tell them
    // apart. This check makes sure that null input gives null and not just an empty string.
    QCOMPARE(qv::hash12(text).isNull(), expected.isNull());
    QCOMPARE(stack_hash(text), expected);
}

// The pseudonym must depend on nothing but the install id, so fixed ids have fixed results. Once
// stored, it is read back and not derived again.
void TestTelemetry::pseudonym_is_derived_and_kept() {
    // SHA-256 of this id starts 1e 1d: adjective 0x1e % 30 = 0, animal 0x1d % 30 = 29.
    QCOMPARE(generate_anon_slug(QStringLiteral("install-101196")),
             QStringLiteral("Amber Zebra 067"));
    QCOMPARE(generate_anon_slug(QStringLiteral("550e8400-e29b-41d4-a716-446655440000")),
             QStringLiteral("Harbor Rabbit 338"));
    // The digest of abc starts ba 78 16 bf 8f 01. 0xba % 30 = 6 and 0x78 % 30 = 0 fit the two
    // words, and 0x16bf8f01 % 1000 = 737 is the number. The 067 above shows that the number is
    // padded to three digits.
    QCOMPARE(generate_anon_slug(QStringLiteral("abc")), QStringLiteral("Daring Bear 737"));

    qvtest::TempSettings settings;
    QString id;
    QString slug;
    {
        // The first object on empty settings creates the id and the pseudonym. The inner scope
        // ends it before the stored value is changed, as if the program had quit.
        Telemetry t(QStringLiteral("1.1.3"), TelemetryConfig(), &store);
        id = t.install_id();
        slug = t.anon_slug();
        // An id of 36 characters made of lower-case hex digits and hyphens is a UUID written
        // without braces.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}$")).match(id).hasMatch());
        QCOMPARE(slug, generate_anon_slug(id));
        QCOMPARE(t.distinct_id(), id);
        QVERIFY(!t.enabled());
    }
    // A stored pseudonym is kept as it is, even when the words change.
    store()->setValue(QStringLiteral("analytics/anon_slug"), QStringLiteral("Old Words 001"));
    Telemetry again(QStringLiteral("1.1.3"), TelemetryConfig(), &store);
    // The id must survive the restart as well; otherwise the kept pseudonym would belong to
    // another install.
    QCOMPARE(again.install_id(), id);
    QCOMPARE(again.anon_slug(), QStringLiteral("Old Words 001"));
}

void TestTelemetry::unconfigured_sends_nothing_then_anon_created_once() {
    qvtest::TempSettings settings;
    qvtest::LoopbackCollector collector;
    {
        // No key: nothing goes out, not even the session record without its
        // endpoint; the one-time event waits for a run with analytics on.
        TelemetryConfig config = loopback_config(collector);
        config.project_key.clear();
        config.session_endpoint.clear();
        Telemetry t(QStringLiteral("1.1.3"), config, &store);
        QVERIFY(!t.enabled());
        t.track_app_opened();
        t.capture(QStringLiteral("scroll started"));
        t.track_app_closed();
        // Events dropped because analytics is off are not counted either.
        QCOMPARE(t.events_count(), 0);
    }
    QVERIFY(collector.requests().isEmpty());
    // If the flag were set here, the one-time event would be lost for good once a key is
    // configured.
    QVERIFY(!store()->contains(QStringLiteral("analytics/anon_created_sent")));

    // Two rounds on the same settings act as two program starts. Each calls track_app_opened()
    // twice, but only one app opened per round arrives, and anon_created comes from the first
    // round alone.
    for (int run = 0; run < 2; ++run) {
        Telemetry t(QStringLiteral("1.1.3"), loopback_config(collector), &store);
        QVERIFY(t.enabled());
        t.track_app_opened();
        t.track_app_opened(); // once per process
        // Waits for the queued events to go out, so the list below can be compared without a
        // delay.
        t.shutdown();
    }
    QCOMPARE(event_names(collector), (QStringList{"anon_created", "app opened", "app opened"}));
    QVERIFY(store()->value(QStringLiteral("analytics/anon_created_sent")).toBool());
    const QJsonObject created = events_received(collector).front();
    const QJsonObject set_once = created.value(QStringLiteral("properties"))
                                     .toObject()
                                     .value(QStringLiteral("$set_once"))
                                     .toObject();
    // The values sit under $set_once, which the analytics service writes to a person only if they
    // are not set yet, so a later version cannot replace the first one seen.
    QCOMPARE(set_once.value(QStringLiteral("first_seen_app_version")).toString(),
             QStringLiteral("1.1.3"));
    QVERIFY(!set_once.value(QStringLiteral("anon_slug")).toString().isEmpty());
}

void TestTelemetry::events_carry_documented_fields_and_no_error_text() {
    qvtest::TempSettings settings;
    qvtest::LoopbackCollector collector;
    const QString error_text = QStringLiteral("Could not open /home/op/secret plans.docx");
    QString install_id;
    {
        Telemetry t(QStringLiteral("1.1.3"), loopback_config(collector), &store);
        install_id = t.install_id();
        t.track_app_opened();
        // The full text goes in as an argument, but only its hash may leave the program. The
        // sample text contains a file path, the kind of detail that must not be sent.
        t.capture_error_shown(QStringLiteral("doc"), QStringLiteral("local_file_open_failed"),
                              error_text);
        t.capture_exception(QStringLiteral("std::runtime_error"), QStringLiteral("#0 frame"),
                            error_text);
        // A caller that passes the text itself loses that property.
        t.capture(QStringLiteral("error shown"),
                  QJsonObject{{QStringLiteral("area"), QStringLiteral("other")},
                              {QStringLiteral("message"), error_text}});
        t.shutdown();
    }
    const QList<QJsonObject> events = events_received(collector);
    // The order is anon_created, app opened, error shown, the exception, and the second error
    // shown. The indexes 1 to 4 below depend on it.
    QCOMPARE(events.size(), 5);
    // Looks at the raw bodies of all requests, so the text is found in whatever field it might
    // appear.
    for (const auto& request : collector.requests()) {
        QVERIFY2(!request.body.contains("secret plans"), request.body.constData());
    }
    const QJsonObject opened = events[1];
    QCOMPARE(opened.value(QStringLiteral("event")).toString(), QStringLiteral("app opened"));
    QCOMPARE(opened.value(QStringLiteral("api_key")).toString(), QStringLiteral("phc_test_key"));
    QCOMPARE(opened.value(QStringLiteral("distinct_id")).toString(), install_id);
    const QJsonObject p = opened.value(QStringLiteral("properties")).toObject();
    QCOMPARE(p.value(QStringLiteral("launch_method")).toString(), QStringLiteral("normal"));
    QCOMPARE(p.value(QStringLiteral("analytics_enabled")).toBool(), true);
    QCOMPARE(p.value(QStringLiteral("anon_slug_present")).toBool(), true);
    QCOMPARE(p.value(QStringLiteral("$process_person_profile")).toBool(), true);
    // These values differ between machines and runs, so the test only asks for non-empty strings.
    // A missing property reads as an empty string and fails too.
    for (const char* key : {"app_version", "os_name", "os_version", "device_class", "install_id",
                            "session_id", "anon_slug", "timezone"}) {
        QVERIFY2(!p.value(QLatin1String(key)).toString().isEmpty(), key);
    }
    QCOMPARE(p.value(QStringLiteral("device_class")).toString(), QStringLiteral("desktop"));

    const QJsonObject shown = events[2].value(QStringLiteral("properties")).toObject();
    QCOMPARE(shown.value(QStringLiteral("error_code")).toString(),
             QStringLiteral("local_file_open_failed"));
    QCOMPARE(shown.value(QStringLiteral("message_hash")).toString(), qv::hash12(error_text));
    const QJsonObject captured = events[3].value(QStringLiteral("properties")).toObject();
    QCOMPARE(captured.value(QStringLiteral("stack_hash")).toString(),
             qv::hash12(QStringLiteral("#0 frame")));
    // capture_exception() was given no area, so other is the default it fills in.
    QCOMPARE(captured.value(QStringLiteral("area")).toString(), QStringLiteral("other"));
    QVERIFY(!events[4]
                 .value(QStringLiteral("properties"))
                 .toObject()
                 .contains(QStringLiteral("message")));
}

// Capturing has to return at once whatever the network does, and quitting may wait no longer than
// the configured budget.
void TestTelemetry::hanging_collector_never_blocks_and_quit_is_bounded() {
    qvtest::TempSettings settings;
    qvtest::LoopbackCollector collector;
    collector.set_hanging(QStringLiteral("/capture/"));
    TelemetryConfig config = loopback_config(collector);
    config.request_timeout_ms = 60000; // only the quit budget can end the wait
    config.shutdown_budget_ms = 200;
    Telemetry t(QStringLiteral("1.1.3"), config, &store);
    // Each capture returns while the collector still holds the first request:
    // were sending done on this thread, the test would hang here.
    t.capture(QStringLiteral("scroll started"));
    // Makes sure that the first request is on its way before more events are added. Without this
    // wait, shutdown() could come before anything was sent and the count of one request below
    // would not be reliable.
    QVERIFY(collector.wait_for_hanging());
    t.capture(QStringLiteral("scroll stopped"));
    t.capture(QStringLiteral("speed changed"));
    // The count covers events accepted into the queue, not events delivered: one is in flight and
    // two are waiting.
    QCOMPARE(t.events_count(), 3);
    // Quitting abandons what is still unsent once the budget is spent.
    t.shutdown();
    // Only the request that hung reached the collector; the two queued behind it were given up.
    QCOMPARE(collector.requests_to(QStringLiteral("/capture/")).size(), 1);
    // After shutdown() an event is ignored and not counted, so the total stays at 3.
    t.capture(QStringLiteral("after quit"));
    QCOMPARE(t.events_count(), 3);
}

void TestTelemetry::failing_collector_changes_nothing() {
    qvtest::TempSettings settings;
    qvtest::LoopbackCollector collector;
    // Both addresses answer with a server error. The caller must not notice, and later events must
    // still be sent.
    collector.set_answer(QStringLiteral("/capture/"), 500, "{\"error\":\"boom\"}");
    collector.set_answer(QStringLiteral("/session"), 500, "{}");
    Telemetry t(QStringLiteral("1.1.3"), loopback_config(collector), &store);
    t.track_app_opened();
    t.capture(QStringLiteral("scroll started"));
    t.track_app_closed();
    // Each name appears once, so a refused event is not sent again. track_app_closed() has already
    // waited for the queue, which is why no shutdown() is needed here.
    QCOMPARE(event_names(collector),
             (QStringList{"anon_created", "app opened", "scroll started", "app closed"}));
    QCOMPARE(collector.requests_to(QStringLiteral("/session")).size(), 1);
    const QJsonObject closed =
        events_received(collector).last().value(QStringLiteral("properties")).toObject();
    QCOMPARE(closed.value(QStringLiteral("close_reason")).toString(), QStringLiteral("user_quit"));
    // The count is taken before app closed itself is added: anon_created, app opened and scroll
    // started make 3.
    QCOMPARE(closed.value(QStringLiteral("events_queued_count")).toInt(), 3);
    QVERIFY(closed.value(QStringLiteral("session_duration_sec")).isDouble());
}

void TestTelemetry::session_record_data() {
    QTest::addColumn<int>("primary_status");
    QTest::addColumn<QByteArray>("primary_body");
    QTest::addColumn<QByteArray>("secondary_body");
    QTest::addColumn<QString>("zipcode");
    QTest::addColumn<QString>("place");
    // The postal code is trimmed, and the place joins city, region and country with commas.
    QTest::newRow("first service")
        << 200
        << QByteArray("{\"postal\":\" 10115 \",\"city\":\"Berlin\",\"region\":\"Land "
                      "Berlin\",\"country_name\":\"Germany\"}")
        << QByteArray("{}") << "10115"
        << "Berlin, Land Berlin, Germany";
    // The 503 makes the look-up go on to the second service, which here names the country under
    // country instead of country_name.
    QTest::newRow("first fails, second answers")
        << 503 << QByteArray("{}")
        << QByteArray("{\"postal\":\"94103\",\"city\":\"San "
                      "Francisco\",\"region\":\"California\",\"country\":\"US\"}")
        << "94103"
        << "San Francisco, California, US";
    // The first service is enough with its alternative keys zip, region_code and country. The
    // missing city is left out, without an empty part or a leading comma.
    QTest::newRow("fallback keys of the first")
        << 200 << QByteArray("{\"zip\":\"75001\",\"region_code\":\"IDF\",\"country\":\"FR\"}")
        << QByteArray("{}") << "75001"
        << "IDF, FR";
    // The second service answers with status 200, but its body is not JSON. The record is still
    // sent, with both location fields empty.
    QTest::newRow("nothing known") << 500 << QByteArray("{}") << QByteArray("not json") << ""
                                   << "";
}

void TestTelemetry::session_record() {
    QFETCH(int, primary_status);
    QFETCH(QByteArray, primary_body);
    QFETCH(QByteArray, secondary_body);
    QFETCH(QString, zipcode);
    QFETCH(QString, place);
    qvtest::TempSettings settings;
    qvtest::LoopbackCollector collector;
    collector.set_answer(QStringLiteral("/geo1"), primary_status, primary_body);
    collector.set_answer(QStringLiteral("/geo2"), 200, secondary_body);
    TelemetryConfig config = loopback_config(collector);
    config.project_key.clear(); // the session record does not need analytics
    config.geo_primary_url = collector.url(QStringLiteral("/geo1"));
    config.geo_secondary_url = collector.url(QStringLiteral("/geo2"));
    QString install_id;
    {
        Telemetry t(QStringLiteral("1.1.3"), config, &store);
        install_id = t.install_id();
        t.record_keypress();
        t.record_keypress();
        // The argument true marks the document as restricted, so the two access flags below must
        // differ.
        t.mark_google_doc_accessed(true);
        // Closing sends the session record, so the explicit report that follows must not produce a
        // second post.
        t.track_app_closed();
        t.report_session_to_sheet(QStringLiteral("user_quit")); // once per run
    }
    const auto posts = collector.requests_to(QStringLiteral("/session"));
    QCOMPARE(posts.size(), 1);
    const QJsonObject record = QJsonDocument::fromJson(posts.front().body).object();
    QCOMPARE(record.value(QStringLiteral("token")).toString(), QStringLiteral("session-token-1"));
    QCOMPARE(record.value(QStringLiteral("machine_id")).toString(), install_id);
    QCOMPARE(record.value(QStringLiteral("zipcode")).toString(), zipcode);
    QCOMPARE(record.value(QStringLiteral("city_state_country")).toString(), place);
    QCOMPARE(record.value(QStringLiteral("total_keypresses")).toInt(), 2);
    QCOMPARE(record.value(QStringLiteral("accessed_public_doc")).toBool(), false);
    QCOMPARE(record.value(QStringLiteral("accessed_restricted_doc")).toBool(), true);
    for (const char* key : {"launch_time", "close_time"}) {
        // Both times are ISO 8601 in UTC; the trailing Z is required, while fractions of a second
        // are allowed.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT[\\d:.]+Z$"))
                    .match(record.value(QLatin1String(key)).toString())
                    .hasMatch());
    }
    // Without a project key the keypresses and the closing lead to no analytics event.
    QVERIFY(collector.requests_to(QStringLiteral("/capture/")).isEmpty());
}

void TestTelemetry::placeholder_session_config_is_skipped() {
    qvtest::TempSettings settings;
    qvtest::LoopbackCollector collector;
    TelemetryConfig config = loopback_config(collector);
    config.project_key.clear();
    // The endpoint stays valid, so the placeholder token is the only reason for not sending the
    // record.
    config.session_token = QStringLiteral("PASTE_TOKEN_HERE");
    // Points the look-up at the collector, so that one made by mistake would show up among its
    // requests.
    config.geo_primary_url = collector.url(QStringLiteral("/geo1"));
    {
        Telemetry t(QStringLiteral("1.1.3"), config, &store);
        t.track_app_closed();
    }
    // Neither the record nor a location look-up went out.
    QVERIFY(collector.requests().isEmpty());
}

QTEST_GUILESS_MAIN(TestTelemetry)
#include "test_telemetry.moc"
