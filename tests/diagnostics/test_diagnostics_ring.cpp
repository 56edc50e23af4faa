/*
 * Checks a diagnostics recorder that keeps recent events as JSON, bounded by age and by total
 * bytes. Tests feed it directly or through log() and HttpClient, which are not handed the recorder
 * and reach it by themselves, so it must be built before they are used. The events are then read
 * back with events() and checked as parsed records, or as raw bytes where key order or a leaked
 * secret matters. When space runs out, passive events go before active ones, and with no passive
 * event left the oldest active one goes.
 */
#include "app/log.h"
#include "diagnostics/diagnostics_manager.h"
#include "net/http_client.h"
#include "support/loopback_collector.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using namespace qv;
using Recorder = ZevavavuzAzevDiagnosticsManager;

namespace {

// Parses a snapshot of the ring and keeps the records of one category in ring order, which lets a
// caller take the first result as the first exchange. An entry that does not parse yields an empty
// object and is left out.
QList<QJsonObject> records_of(const Recorder& r, const QString& category) {
    QList<QJsonObject> out;
    for (const auto& e : r.events()) {
        const QJsonObject record = QJsonDocument::fromJson(e.json).object();
        if (record.value(QStringLiteral("category")).toString() == category) {
            out << record;
        }
    }
    return out;
}

QByteArray ring_text(const Recorder& r) {
    QByteArray all;
    for (const auto& e : r.events()) {
        // The raw JSON is joined unparsed, so a search covers keys, URLs and bodies alike,
        // wherever a secret might turn up.
        all += e.json + '\n';
    }
    return all;
}

// An event of about `size` bytes of JSON.
QJsonObject filler(int size, int tag) {
    // The letter x needs no escaping in JSON, so the fill takes exactly `size` bytes; the tag and
    // the record's own keys come on top.
    return QJsonObject{{QStringLiteral("tag"), tag},
                       {QStringLiteral("fill"), QString(size, QLatin1Char('x'))}};
}

int tag_of(const Recorder::Entry& e) {
    return e.record()
        .value(QStringLiteral("payload"))
        .toObject()
        .value(QStringLiteral("tag"))
        .toInt();
}

} // namespace

class TestDiagnosticsRing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void record_has_documented_keys_in_order();
    void age_limit_drops_the_oldest();
    void size_limit_drops_passive_before_older_active();
    void flood_from_threads_stays_under_limit_and_keeps_active();
    void scroll_jumps_data();
    void scroll_jumps();
    void secrets_never_enter_the_ring_data();
    void secrets_never_enter_the_ring();
    void http_hook_records_every_exchange();
};

void TestDiagnosticsRing::record_has_documented_keys_in_order() {
    Recorder r;
    r.record_event(QStringLiteral("debug_log"),
                   QJsonObject{{QStringLiteral("message"), QStringLiteral("Größe ✓")}}, false);
    const auto events = r.events();
    QCOMPARE(events.size(), size_t(1));
    const QByteArray json = events.front().json;
    // Keys in the documented order; non-ASCII kept as UTF-8.
    QVERIFY(json.startsWith("{\"session_id\":\""));
    // The positions are taken from the raw bytes because a parsed QJsonObject sorts its keys.
    // indexOf() gives -1 for a missing key, which breaks the rising order below; the first key is
    // covered by startsWith() above.
    const int order[] = {json.indexOf("\"session_id\""), json.indexOf("\"request_id\""),
                         json.indexOf("\"category\""), json.indexOf("\"timestamp\""),
                         json.indexOf("\"payload\"")};
    for (int i = 1; i < 5; ++i) {
        QVERIFY2(order[i] > order[i - 1], json.constData());
    }
    QVERIFY(json.contains(QStringLiteral("Größe ✓").toUtf8()));
    const QJsonObject record = QJsonDocument::fromJson(json).object();
    QCOMPARE(record.value(QStringLiteral("session_id")).toString(), r.session_id());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(r.session_id()).hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                .match(record.value(QStringLiteral("request_id")).toString())
                .hasMatch());
    QVERIFY(QRegularExpression(
                QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{6})?Z$"))
                .match(record.value(QStringLiteral("timestamp")).toString())
                .hasMatch());
    // The ring counts one byte more than the JSON for an entry, so the sums over entries in the
    // other tests add 1 as well.
    QCOMPARE(r.total_bytes(), qint64(json.size() + 1));

    // The argument is in milliseconds. A whole second has no fraction, while 123 ms is written
    // with six digits as .123000; the pattern above accepts both forms.
    QCOMPARE(diagnostics_timestamp(1700000000000), QStringLiteral("2023-11-14T22:13:20Z"));
    QCOMPARE(diagnostics_timestamp(1700000000123), QStringLiteral("2023-11-14T22:13:20.123000Z"));
}

void TestDiagnosticsRing::age_limit_drops_the_oldest() {
    Recorder r;
    double now = 1000.0;
    // The clock reads `now` by reference, so changing the variable moves the recorder's time. The
    // events fall at 1000, 2800 and 2801 seconds: at 2800 the first is exactly 1800 old and stays,
    // at 2801 it is 1801 old and goes.
    r.set_wall_clock_for_test([&now] { return now; });
    r.record_event(QStringLiteral("mouse"), filler(10, 1), true);
    now += 1800.0;
    r.record_event(QStringLiteral("mouse"), filler(10, 2), true);
    QCOMPARE(r.events().size(), size_t(2)); // exactly 30 minutes old stays
    now += 1.0;
    r.record_event(QStringLiteral("mouse"), filler(10, 3), true);
    const auto events = r.events();
    QCOMPARE(events.size(), size_t(2));
    QCOMPARE(tag_of(events.front()), 2);
}

void TestDiagnosticsRing::size_limit_drops_passive_before_older_active() {
    Recorder r;
    // Events of just under 1 MiB (eight fit): oldest active, then passive,
    // then active ones until the ring overflows.
    const int mib = (1 << 20) - 1024;
    r.record_event(QStringLiteral("keystroke"), filler(mib, 0), true);
    r.record_event(QStringLiteral("debug_log"), filler(mib, 1), false);
    // With tags 0 and 1 already in, tags 2 to 8 bring the count to nine, one more than fits, so
    // exactly one event has to go. The 1024 bytes left off the fill make room for the record's
    // keys.
    for (int tag = 2; tag <= 8; ++tag) {
        r.record_event(QStringLiteral("keystroke"), filler(mib, tag), true);
    }
    const auto events = r.events();
    QList<int> tags;
    qint64 bytes = 0;
    for (const auto& e : events) {
        tags << tag_of(e);
        bytes += e.json.size() + 1;
    }
    // The passive event in the middle went; the older active one stayed.
    QCOMPARE(tags, (QList<int>{0, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(r.total_bytes(), bytes);
    QVERIFY(bytes <= Recorder::MAX_RING_BYTES);
    // With no passive event left, the oldest active one goes.
    r.record_event(QStringLiteral("keystroke"), filler(mib, 9), true);
    QCOMPARE(tag_of(r.events().front()), 2);
}

void TestDiagnosticsRing::flood_from_threads_stays_under_limit_and_keeps_active() {
    Recorder r;
    constexpr int threads = 4;
    constexpr int per_thread = 6000;
    constexpr int active_every = 10;
    // Passive events of ~2 KB flood the ring; the active ones (1 in 10) fit
    // in it on their own, so none of them may be lost.
    std::vector<std::thread> workers;
    // Workers only set this flag, and the main thread judges it after the joins: QVERIFY returns
    // from the function it stands in, which inside a worker would merely end the lambda.
    std::atomic<bool> over_limit{false};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&r, &over_limit, t] {
            for (int i = 0; i < per_thread; ++i) {
                const bool active = i % active_every == 0;
                r.record_event(active ? QStringLiteral("mouse") : QStringLiteral("debug_log"),
                               filler(active ? 200 : 2000, t * per_thread + i), active);
                if (r.total_bytes() > Recorder::MAX_RING_BYTES) {
                    over_limit = true;
                }
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    QVERIFY(!over_limit);
    const auto events = r.events();
    qint64 bytes = 0;
    int active = 0;
    for (const auto& e : events) {
        bytes += e.json.size() + 1;
        active += e.active;
    }
    QCOMPARE(r.total_bytes(), bytes);
    QVERIFY(bytes <= Recorder::MAX_RING_BYTES);
    // A passive event with its keys stays well below 4096 bytes, so a full ring ends within that
    // distance of the limit. A larger gap would mean that more was dropped than needed.
    QVERIFY(bytes > Recorder::MAX_RING_BYTES - 4096); // it filled up
    // 4 x 6000 / 10 = 2400 active events with about 200 bytes of fill apiece, while the 21600
    // passive ones bring over 43 MB.
    QCOMPARE(active, threads * per_thread / active_every);
    QVERIFY(int(events.size()) < threads * per_thread);
}

void TestDiagnosticsRing::scroll_jumps_data() {
    QTest::addColumn<int>("old_prompt");
    QTest::addColumn<int>("new_prompt");
    QTest::addColumn<int>("old_edit");
    QTest::addColumn<int>("new_edit");
    QTest::addColumn<bool>("suppressed");
    QTest::addColumn<QStringList>("targets");
    // -1 stands for an unknown value.
    QTest::newRow("prompt to top") << 300 << 0 << -1 << -1 << false << QStringList{"prompt"};
    // A jump starts above 5 and ends at 5 or below. This row and the two "no jump" rows sit on
    // either side of that edge: 6 to 5 counts, 5 to 0 and 300 to 6 do not.
    QTest::newRow("edit to 5") << -1 << -1 << 6 << 5 << false << QStringList{"edit"};
    QTest::newRow("both") << 40 << 2 << 90 << 0 << false << QStringList{"prompt", "edit"};
    QTest::newRow("from 5 is no jump") << 5 << 0 << -1 << -1 << false << QStringList{};
    QTest::newRow("to 6 is no jump") << 300 << 6 << -1 << -1 << false << QStringList{};
    QTest::newRow("unknown old") << -1 << 0 << -1 << -1 << false << QStringList{};
    QTest::newRow("suppressed") << 300 << 0 << 80 << 0 << true << QStringList{};
}

void TestDiagnosticsRing::scroll_jumps() {
    QFETCH(int, old_prompt);
    QFETCH(int, new_prompt);
    QFETCH(int, old_edit);
    QFETCH(int, new_edit);
    QFETCH(bool, suppressed);
    QFETCH(QStringList, targets);
    auto opt = [](int v) { return v < 0 ? std::optional<int>() : std::optional<int>(v); };
    Recorder r;
    Recorder::ScrollSync sync;
    sync.source = QStringLiteral("update_prompt_scrollbar_value");
    sync.context =
        QJsonObject{{QStringLiteral("current_zoom"), 200}, {QStringLiteral("lock_button"), true}};
    sync.old_prompt_scroll = opt(old_prompt);
    sync.new_prompt_scroll = opt(new_prompt);
    sync.old_edit_scroll = opt(old_edit);
    sync.new_edit_scroll = opt(new_edit);
    if (suppressed) {
        sync.extra.insert(QStringLiteral("suspicious_jump_suppressed"), true);
    }
    r.record_scroll_sync(sync);

    const auto syncs = records_of(r, QStringLiteral("scroll_sync"));
    // The sync itself is recorded in every row, even without a jump or with the jump suppressed;
    // just the scroll_jump records depend on the rule.
    QCOMPARE(syncs.size(), 1);
    const QJsonObject payload = syncs.front().value(QStringLiteral("payload")).toObject();
    QCOMPARE(payload.value(QStringLiteral("source")).toString(), sync.source);
    QCOMPARE(payload.value(QStringLiteral("current_zoom")).toInt(), 200);
    QCOMPARE(payload.contains(QStringLiteral("old_prompt_scroll")), old_prompt >= 0);
    QCOMPARE(payload.contains(QStringLiteral("new_edit_scroll")), new_edit >= 0);

    QStringList seen;
    for (const QJsonObject& jump : records_of(r, QStringLiteral("scroll_jump"))) {
        const QJsonObject p = jump.value(QStringLiteral("payload")).toObject();
        QVERIFY(p.value(QStringLiteral("jump_to_top_detected")).toBool());
        QVERIFY(!p.value(QStringLiteral("stack")).toString().isEmpty());
        QCOMPARE(p.value(QStringLiteral("source")).toString(), sync.source);
        seen << p.value(QStringLiteral("jump_target")).toString();
    }
    QCOMPARE(seen, targets);
}

void TestDiagnosticsRing::secrets_never_enter_the_ring_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secret");
    QTest::newRow("query parameter")
        << QStringLiteral("[GDOCS] token exchange access_token=ya29.SECRETVALUE&x=1")
        << QStringLiteral("ya29.SECRETVALUE");
    QTest::newRow("json field")
        << QStringLiteral("answer {\"refresh_token\": \"1//SECRETREFRESH\", \"expires_in\": 3599}")
        << QStringLiteral("1//SECRETREFRESH");
    QTest::newRow("bearer header") << QStringLiteral("Authorization: Bearer abc.DEF-ghi_SECRET")
                                   << QStringLiteral("abc.DEF-ghi_SECRET");
    QTest::newRow("client secret") << QStringLiteral("client_secret: GOCSPX-SECRETSECRET")
                                   << QStringLiteral("GOCSPX-SECRETSECRET");
    QTest::newRow("password") << QStringLiteral("login password='hunter2secret'")
                              << QStringLiteral("hunter2secret");
}

void TestDiagnosticsRing::secrets_never_enter_the_ring() {
    QFETCH(QString, text);
    QFETCH(QString, secret);
    Recorder r;
    // The same text goes in through four entry points, so redaction must cover log lines, actions,
    // errors and network bodies.
    log(text);
    r.record_action(text);
    r.record_error(text);
    // The secret is percent-encoded first, so 1//SECRETREFRESH becomes 1%2F%2FSECRETREFRESH in the
    // URL, and the ring is searched for both spellings. A single arg() fills both %1 places; a
    // second arg() would take the %2 in the encoded text for a marker.
    r.record_network_event(QStringLiteral("GET"),
                           QStringLiteral("https://example.invalid/cb?code=%1&state=s1&key=%1")
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(secret))),
                           200, text);
    const QByteArray all = ring_text(r);
    QCOMPARE(records_of(r, QStringLiteral("debug_log")).size(), 1);
    QVERIFY2(!all.contains(secret.toUtf8()), all.constData());
    QVERIFY(!all.contains(QUrl::toPercentEncoding(secret)));
    // Without this, the two searches above would also pass if the text had simply been dropped.
    QVERIFY(all.contains("[REDACTED]"));
    QVERIFY(all.contains("state=s1")); // what is not a secret stays
}

void TestDiagnosticsRing::http_hook_records_every_exchange() {
    qvtest::LoopbackCollector server;
    server.set_answer(QStringLiteral("/ok"), 200, "{\"doc\":\"hello\"}");
    server.set_answer(QStringLiteral("/fail"), 500, "server broke");
    server.set_answer(QStringLiteral("/token"), 200, "{\"access_token\":\"ya29.TOKEN\"}");
    Recorder r;
    HttpClient client;

    HttpRequest ok;
    ok.url = server.url(QStringLiteral("/ok?access_token=ya29.URLTOKEN&page=2"));
    // send() returns once the exchange is over, so the four calls land in the ring in this order
    // and payload(0) to payload(3) can be tied to them.
    QCOMPARE(client.send(ok).status, 200);

    HttpRequest fail;
    fail.method = "POST";
    fail.url = server.url(QStringLiteral("/fail"));
    QCOMPARE(client.send(fail).status, 500);

    HttpRequest token;
    token.method = "POST";
    token.url = server.url(QStringLiteral("/token"));
    // The caller still gets the whole body, but the record keeps an empty one, as checked for
    // payload(2) below.
    token.sensitive_response = true;
    QCOMPARE(client.send(token).body, QByteArray("{\"access_token\":\"ya29.TOKEN\"}"));

    // Nothing listens on port 9 of the loopback interface.
    HttpRequest refused;
    refused.url = QStringLiteral("http://127.0.0.1:9/nothing");
    const HttpResponse failed = client.send(refused);
    QVERIFY(!failed.error.isEmpty()); // the failure still reaches the caller

    const auto calls = records_of(r, QStringLiteral("network_call"));
    QCOMPARE(calls.size(), 4);
    auto payload = [&](int i) { return calls[i].value(QStringLiteral("payload")).toObject(); };
    QCOMPARE(payload(0).value(QStringLiteral("status")).toInt(), 200);
    QCOMPARE(payload(0).value(QStringLiteral("error")).toBool(), false);
    QCOMPARE(payload(0).value(QStringLiteral("body")).toString(),
             QStringLiteral("{\"doc\":\"hello\"}"));
    QVERIFY(payload(0).value(QStringLiteral("url")).toString().contains(QStringLiteral("page=2")));
    QCOMPARE(payload(1).value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(payload(1).value(QStringLiteral("status")).toInt(), 500);
    QCOMPARE(payload(1).value(QStringLiteral("error")).toBool(), true);
    QCOMPARE(payload(2).value(QStringLiteral("body")).toString(), QString());
    // No answer came, so status is 0 and error is set. An HTTP error such as the 500 of payload(1)
    // sets error too but keeps its status.
    QCOMPARE(payload(3).value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(payload(3).value(QStringLiteral("error")).toBool(), true);
    const QByteArray all = ring_text(r);
    QVERIFY(!all.contains("ya29"));
}

QTEST_GUILESS_MAIN(TestDiagnosticsRing)
#include "test_diagnostics_ring.moc"
