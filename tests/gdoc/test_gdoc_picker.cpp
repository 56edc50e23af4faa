/*
 * Qt Test suite for the local half of choosing a document: a server that hands out the picker
 * page, a second one that receives the choice, and the picker that joins them to sign-in. Raw
 * socket requests stand in for the browser, and GoogleStandIn answers for Google. The small tests
 * check each server alone; the long one follows a choice from the consent page through the picker
 * page and callback to the outcome. The page server is shared by the tests that need no picker, so
 * initTestCase must start it first.
 */
#include "gdoc/gdoc_config.h"
#include "gdoc/gdoc_http.h"
#include "gdoc/gdoc_picker.h"
#include "gdoc/google_oauth_client.h"
#include "gdoc/picker_callback_server.h"
#include "gdoc/picker_page_server.h"
#include "support/google_stand_in.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

using namespace qv;

namespace {

// One raw HTTP request, so paths reach the server exactly as written (no
// client tidies "../" away).
QByteArray raw_get(int port, const QByteArray& target, int* status) {
    // The blocking waits below run no event loop on the calling thread, so the servers must be
    // able to answer while this thread is held up here. The status is -1 if the connection fails
    // and 0 if the answer holds no status line.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(5000)) {
        *status = -1;
        return {};
    }
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // The request asks for the connection to be closed, so the loop ends when the server hangs up
    // instead of waiting out the five seconds.
    while (socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    // "HTTP/1.1 404 Not Found" splits at the spaces, and the second piece gives 404. An empty
    // answer splits into one empty piece and leaves 0.
    const QList<QByteArray> head = answer.left(answer.indexOf("\r\n")).split(' ');
    *status = head.size() > 1 ? head[1].toInt() : 0;
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

} // namespace

class TestGdocPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void serves_only_its_page_data();
    void serves_only_its_page();
    void page_address_carries_callback_and_token();
    void callback_answers_data();
    void callback_answers();
    void callback_ignores_other_paths();
    void picker_signs_in_serves_the_page_and_returns_the_choice();
    void picker_without_client_id_explains_sign_in();

private:
    // Started on port 0, so the system picks a free port; tests must ask port() for it.
    PickerPageServer server_;
};

void TestGdocPicker::initTestCase() {
    QVERIFY(server_.page().contains("google.picker"));
    QVERIFY(server_.ensure_running(0));
    QVERIFY(server_.ensure_running(0)); // a second use finds it running
}

// Each row runs serves_only_its_page once. Column names and types must match the QFETCH lines
// there.
void TestGdocPicker::serves_only_its_page_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("the page") << QByteArray("/google_picker.html") << 200;
    QTest::newRow("the page with its query")
        << QByteArray("/google_picker.html?callback=x&token=y") << 200;
    QTest::newRow("root") << QByteArray("/") << 404;
    QTest::newRow("traversal") << QByteArray("/../../../../etc/passwd") << 404;
    // %2e is an encoded dot, so this target means "/../../etc/passwd" once decoded.
    QTest::newRow("encoded traversal") << QByteArray("/%2e%2e/%2e%2e/etc/passwd") << 404;
    // The page name stands in the middle here, so a server that merely looked for it somewhere in
    // the path would fail this row.
    QTest::newRow("traversal ending in the page name")
        << QByteArray("/x/../../google_picker.html/../../etc/hostname") << 404;
    QTest::newRow("page as a folder") << QByteArray("/google_picker.html/") << 404;
    QTest::newRow("another file") << QByteArray("/CMakeLists.txt") << 404;
}

void TestGdocPicker::serves_only_its_page() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    int got = 0;
    const QByteArray body = raw_get(server_.port(), target, &got);
    QCOMPARE(got, status);
    // Compares two truths: the page marker must be present with 200 and absent with 404, so an
    // error answer that still carried the page would fail.
    QCOMPARE(body.contains("google.picker"), status == 200);
    QVERIFY(!body.contains("root:"));
}

void TestGdocPicker::page_address_carries_callback_and_token() {
    const QString callback = QStringLiteral("http://127.0.0.1:5555/picker_callback");
    const QString url = server_.page_url(callback, QStringLiteral("ya29.a+b/c=="));
    // The callback keeps its colons and slashes as they are, while the token is percent-encoded:
    // "+" becomes %2B, "/" becomes %2F and "=" becomes %3D. A bare plus could be read back as a
    // space.
    QVERIFY(url.startsWith(QStringLiteral("http://127.0.0.1:%1/google_picker.html?callback=http://"
                                          "127.0.0.1:5555/picker_callback&token=")
                               .arg(server_.port())));
    QVERIFY(url.endsWith(QLatin1String("token=ya29.a%2Bb%2Fc%3D%3D")));
    QVERIFY(!server_.loggable_page_url(callback).contains(QLatin1String("token")));
}

void TestGdocPicker::callback_answers_data() {
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("file_id");
    QTest::addColumn<QString>("key");
    // Plain literals go into the QString columns through a Qt Test overload; the QByteArray column
    // needs its explicit type.
    QTest::newRow("chosen") << QByteArray("?fileId=abc123") << 200 << "abc123"
                            << "";
    QTest::newRow("chosen with key") << QByteArray("?fileId=abc&resourceKey=0-k") << 200 << "abc"
                                     << "0-k";
    QTest::newRow("lower-case key") << QByteArray("?fileId=abc&resourcekey=0-j") << 200 << "abc"
                                    << "0-j";
    // An empty id is answered with 400, yet a result with empty fields still has to be delivered.
    QTest::newRow("nothing chosen") << QByteArray("?fileId=") << 400 << ""
                                    << "";
}

void TestGdocPicker::callback_answers() {
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QString, file_id);
    QFETCH(QString, key);
    // An optional tells "no result yet" from a result with an empty id. It is declared before the
    // server, so it outlives the lambda that writes to it.
    std::optional<PickerCallbackServer::Result> got;
    PickerCallbackServer callback(this, [&got](const PickerCallbackServer::Result& r) { got = r; });
    const int port = callback.start();
    QVERIFY(port > 0);
    int answered = 0;
    const QByteArray page = raw_get(port, "/picker_callback" + query, &answered);
    QCOMPARE(answered, status);
    QVERIFY(page.contains(status == 200 ? "Document selected." : "Missing file ID."));
    // The HTTP answer can arrive before the result does; qWaitFor runs the event loop so that a
    // queued delivery gets through.
    QVERIFY(QTest::qWaitFor([&got] { return got.has_value(); }, 5000));
    QCOMPARE(got->file_id, file_id);
    QCOMPARE(got->resource_key, key);
}

void TestGdocPicker::callback_ignores_other_paths() {
    int results = 0;
    PickerCallbackServer callback(this,
                                  [&results](const PickerCallbackServer::Result&) { ++results; });
    const int port = callback.start();
    int answered = 0;
    QVERIFY(raw_get(port, "/other?fileId=abc", &answered).contains("Not found."));
    QCOMPARE(answered, 404);
    // The callback that follows still counts: the stray request changed nothing.
    QVERIFY(
        raw_get(port, "/picker_callback?fileId=real", &answered).contains("Document selected."));
    // Waits for exactly one result: had the stray request been counted as well, the total would be
    // two.
    QVERIFY(QTest::qWaitFor([&results] { return results == 1; }, 5000));
}

void TestGdocPicker::picker_signs_in_serves_the_page_and_returns_the_choice() {
    qvtest::GoogleStandIn google;
    QVERIFY2(google.ok(), qPrintable(google.error()));
    GdocConfig config;
    config.client_id = google.client_id();
    config.auth_uri = google.base_url() + QStringLiteral("/o/oauth2/auth");
    config.token_uri = google.base_url() + QStringLiteral("/token");
    config.ca_certificates_file = google.ca_file();
    GdocHttp http(config);
    GoogleOAuthClient oauth(config, &http);
    QStringList opened;
    // Records the address instead of opening it. Full encoding keeps the escapes in the query
    // intact for the requests made from it later.
    oauth.open_browser = [&opened](const QUrl& url) {
        opened << url.toString(QUrl::FullyEncoded);
        return true;
    };
    PickerPageServer pages;
    GdocPicker picker(&oauth, &pages);
    picker.page_port = 0;
    // Both openers write to the same list, so the consent address comes first and the picker page
    // second.
    picker.open_browser = oauth.open_browser;
    std::optional<GdocPicker::Outcome> outcome;
    picker.run([&outcome](const GdocPicker::Outcome& o) { outcome = o; });

    // Nobody signed in yet: the consent page comes first.
    QCOMPARE(opened.size(), 1);
    std::atomic<int> consent{0};
    // The browser's part runs on its own thread because this one must keep its event loop turning
    // while sign-in completes.
    std::thread browser([&] { consent = google.play_browser(opened.first()); });
    // The result is kept and checked after the join: a failing QVERIFY returns at once, and
    // destroying a thread that is still joinable ends the program.
    const bool page_opened = QTest::qWaitFor([&opened] { return opened.size() == 2; }, 20000);
    browser.join();
    QCOMPARE(consent.load(), 200);
    QVERIFY(page_opened);

    // The browser loads the page, and the page sends it back with a choice.
    const QUrl page_url(opened.last());
    QCOMPARE(page_url.host(), QStringLiteral("127.0.0.1"));
    int status = 0;
    QVERIFY(raw_get(page_url.port(),
                    (page_url.path() + QLatin1Char('?') + page_url.query()).toUtf8(), &status)
                .contains("google.picker"));
    QCOMPARE(status, 200);
    const QUrlQuery q(page_url);
    QVERIFY(!q.queryItemValue(QStringLiteral("token")).isEmpty());
    // The callback's port is chosen at run time, so the test learns it from the page address, just
    // as the page does.
    const QUrl callback(q.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded));
    QCOMPARE(callback.path(), QStringLiteral("/picker_callback"));
    raw_get(callback.port(), "/picker_callback?fileId=chosenDoc&resourceKey=0-key", &status);
    QCOMPARE(status, 200);
    QVERIFY(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 5000));
    QVERIFY(outcome->doc.has_value());
    QCOMPARE(outcome->doc->doc_id, QStringLiteral("chosenDoc"));
    QCOMPARE(outcome->doc->resource_key, QStringLiteral("0-key"));
    QVERIFY(outcome->warning_title.isEmpty());
    QVERIFY(!picker.running());
}

// With the configuration left at its defaults, run() must report the outcome before it returns,
// since no event loop runs between the call and the checks.
void TestGdocPicker::picker_without_client_id_explains_sign_in() {
    GdocConfig config;
    GdocHttp http(config);
    GoogleOAuthClient oauth(config, &http);
    PickerPageServer pages;
    GdocPicker picker(&oauth, &pages);
    int opened = 0;
    // Counts the call and returns true, as a browser that opened would.
    picker.open_browser = [&opened](const QUrl&) { return ++opened > 0; };
    oauth.open_browser = picker.open_browser;
    std::optional<GdocPicker::Outcome> outcome;
    picker.run([&outcome](const GdocPicker::Outcome& o) { outcome = o; });
    QVERIFY(outcome.has_value());
    QVERIFY(!outcome->doc);
    QCOMPARE(outcome->warning_title, QStringLiteral("Google sign-in required"));
    QVERIFY(outcome->warning_text.contains(QLatin1String("client id")));
    // The counter is shared by both openers, so zero covers the consent page as well as the picker
    // page.
    QCOMPARE(opened, 0);
}

QTEST_MAIN(TestGdocPicker)
#include "test_gdoc_picker.moc"
