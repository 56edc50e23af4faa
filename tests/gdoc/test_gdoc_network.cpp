/*
 * Exercises document fetching, sign-in and the restricted-document dialog over connections to one
 * local GoogleStandIn shared by the whole run. A test builds its own Client, starts a call and
 * turns the event loop until the callback has stored a result. Sign-in goes in a fixed order:
 * begin_login yields a browser URL, play_browser follows it on a second thread, and the callback
 * then sets login_done. Token expiry is reached by moving Client::now, not by waiting. The server
 * keeps settings and counters between tests, so the token mode and lifetime are put back after use
 * and counters are compared with an earlier reading.
 */
#include "app/watchdog.h"
#include "diagnostics/diagnostics_manager.h"
#include "gdoc/gdoc_config.h"
#include "gdoc/gdoc_http.h"
#include "gdoc/google_doc_fetcher.h"
#include "gdoc/google_oauth_client.h"
#include "gdoc/pkce.h"
#include "gdoc/restricted_doc_dialog.h"
#include "support/google_stand_in.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace qv;
using qvtest::GoogleStandIn;

namespace {

// Keys under which initTestCase registers documents with the server. An id that was not
// registered, such as missingDocument0000001, has to resolve as NotFound.
const QString kPublic = QStringLiteral("publicDocument000000001");
const QString kPrivate = QStringLiteral("privateDocument00000001");

// The client side of one test: configuration pointing at the stand-in, the
// HTTP layer, the OAuth client and the fetcher, with the browser captured.
struct Client {
    // The configuration is filled in before the objects that take it are built, so a test that
    // needs another time-out changes config and then builds those objects anew. Passing false
    // leaves client_id empty and everything else equal, which isolates the effect of a missing
    // client id.
    explicit Client(GoogleStandIn& google, bool with_client_id = true) {
        config.client_id = with_client_id ? google.client_id() : QString();
        config.auth_uri = google.base_url() + QStringLiteral("/o/oauth2/auth");
        config.token_uri = google.base_url() + QStringLiteral("/token");
        config.docs_url = google.base_url();
        config.drive_url = google.base_url();
        config.ca_certificates_file = google.ca_file();
        // The order matters: the OAuth client takes a raw pointer to the HTTP layer, and the
        // fetcher takes raw pointers to both. Ownership stays with the unique_ptr members.
        http = std::make_unique<GdocHttp>(config);
        oauth = std::make_unique<GoogleOAuthClient>(config, http.get());
        // Stands where a real browser would be launched. The URL is kept fully encoded so that
        // play_browser gets the percent escapes unchanged, and returning true reports that the
        // browser opened. The lambda holds this, so a Client has to stay at one address; the tests
        // keep it as a local and pass it by reference.
        oauth->open_browser = [this](const QUrl& url) {
            browser_urls << url.toString(QUrl::FullyEncoded);
            return true;
        };
        // Token lifetimes are measured on this clock. Adding 3600 to now ends a one-hour token
        // without any waiting.
        oauth->wall_clock = [this] { return now; };
        fetcher = std::make_unique<GoogleDocFetcher>(http.get(), oauth.get());
    }

    // Starts a sign-in; the result lands in login_error (empty on success).
    void begin_login() {
        // Cleared before the call because the callback may run before interactive_login returns,
        // as it does when there is no client id. Clearing it afterwards would wipe out that
        // answer.
        login_done = false;
        oauth->interactive_login([this](const QString& error) {
            login_error = error;
            login_done = true;
        });
    }

    // Members are destroyed in reverse order of declaration, so the fetcher goes first, then the
    // OAuth client, then the HTTP layer. None of them outlives an object it was given a pointer
    // to.
    GdocConfig config;
    std::unique_ptr<GdocHttp> http;
    std::unique_ptr<GoogleOAuthClient> oauth;
    std::unique_ptr<GoogleDocFetcher> fetcher;
    QStringList browser_urls;
    double now = 1000.0;
    bool login_done = false;
    QString login_error;
};

// The done flag tells an answer that has arrived from one still awaited, since both strings start
// out empty. An empty error means success.
struct HtmlResult {
    bool done = false;
    QString html;
    QString error;
};

// Turns the asynchronous export into a plain call: the wait keeps the event loop turning for up to
// 20 s while the reply comes in. The second part of the document reference, the resource key, is
// left empty. If no reply comes, error is filled so that a test expecting success fails with a
// readable text.
HtmlResult fetch_secure(Client& c, const QString& id) {
    HtmlResult r;
    c.fetcher->fetch_doc_html_via_export({id, QString()}, [&r](const QString& h, const QString& e) {
        r.html = h;
        r.error = e;
        r.done = true;
    });
    if (!QTest::qWaitFor([&r] { return r.done; }, 20000)) {
        r.error = QStringLiteral("no answer");
    }
    return r;
}

// The browser is played on a thread of its own, as a real one would be a
// process of its own; the program's event loop keeps running meanwhile.
int play_browser(GoogleStandIn& google, const QString& url, const QString* state = nullptr,
                 QString* page = nullptr) {
    // Both values are written by the browser thread and read by the test thread. status is stored
    // before finished, so once finished reads true the status is already in place.
    std::atomic<int> status{0};
    std::atomic<bool> finished{false};
    // A null state leaves the URL as the program made it, while a pointer to a string replaces the
    // state, even when that string is empty. The thread uses the locals and arguments by
    // reference, so it must be joined before this function returns.
    std::thread browser([&] {
        status = google.play_browser(url, state, page);
        finished = true;
    });
    // The wait comes before the join because join would block the event loop for as long as the
    // browser runs, and the program could then not answer it.
    const bool in_time = QTest::qWaitFor([&finished] { return finished.load(); }, 20000);
    browser.join();
    // -4 marks a browser that took too long. It differs from the -3 that tests expect when nothing
    // listens on the callback port.
    return in_time ? status.load() : -4;
}

} // namespace

// Qt Test runs initTestCase once before the other slots and takes the rows for a test from the
// slot of the same name ending in _data. The helper sign_in is outside the slots section, so it is
// not run as a test.
class TestGdocNetwork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pkce_pair_is_s256();
    void resolve_data();
    void resolve();
    void sign_in_then_signed_in_export();
    void expired_token_refreshes_without_browser();
    void rejected_token_is_refreshed_once();
    void callback_state_must_match_data();
    void callback_state_must_match();
    void token_endpoint_failures_data();
    void token_endpoint_failures();
    void without_client_id_sign_in_is_unavailable();
    void browser_that_never_returns_times_out();
    void silent_server_times_out_without_freezing();
    void drive_name();
    void links_data();
    void links();
    void restricted_dialog_signs_in_through_the_browser();
    void restricted_dialog_with_a_valid_token_accepts_at_once();
    void restricted_dialog_without_client_id_offers_no_sign_in();

private:
    void sign_in(Client& c);
    // Lives for the whole run, so its refresh and export counters keep growing from test to test.
    std::unique_ptr<GoogleStandIn> google_;
};

// If the server does not come up, the check fails here with the server's own error text, and Qt
// Test then runs none of the tests. The documents below are variations on one public and one
// restricted document, each changing a single property of the one it copies.
void TestGdocNetwork::initTestCase() {
    google_ = std::make_unique<GoogleStandIn>();
    QVERIFY2(google_->ok(), qPrintable(google_->error()));
    GoogleStandIn::Doc pub;
    pub.html = QStringLiteral("<html><body><p>Public words</p></body></html>");
    google_->set_doc(kPublic, pub);
    GoogleStandIn::Doc priv;
    priv.html = QStringLiteral("<html><body><p>Private words</p></body></html>");
    priv.is_public = false;
    priv.drive_name = QStringLiteral("Evening News Script");
    google_->set_doc(kPrivate, priv);
    // Restricted like its model, but the server answers with status 200 and a page hinting at
    // sign-in. The fetcher therefore has to look at the content, as the status alone would pass
    // for success.
    GoogleStandIn::Doc hint = priv;
    hint.hint_page = true;
    google_->set_doc(QStringLiteral("hintDocument0000000001"), hint);
    GoogleStandIn::Doc forbidden = priv;
    forbidden.public_status = 403;
    google_->set_doc(QStringLiteral("forbiddenDocument00001"), forbidden);
    // Copied from the public document, so the failure comes from the status 500 and not from any
    // restriction.
    GoogleStandIn::Doc broken = pub;
    broken.public_status = 500;
    google_->set_doc(QStringLiteral("brokenDocument00000001"), broken);
    GoogleStandIn::Doc stall = pub;
    stall.stall = true;
    google_->set_doc(QStringLiteral("silentDocument00000001"), stall);
}

// Expects a Client that has not opened a browser yet, because exactly one URL must be recorded.
// Afterwards c holds an access token and a refresh token, and browser_urls has one entry, which
// later checks count on.
void TestGdocNetwork::sign_in(Client& c) {
    c.begin_login();
    QCOMPARE(c.browser_urls.size(), 1);
    QCOMPARE(play_browser(*google_, c.browser_urls.last()), 200);
    QVERIFY(QTest::qWaitFor([&c] { return c.login_done; }, 20000));
    QCOMPARE(c.login_error, QString());
}

void TestGdocNetwork::pkce_pair_is_s256() {
    // The lengths follow from unpadded base64url, which holds 6 bits a character: 64 bytes are 512
    // bits and need 86 characters, and the 32 bytes of a SHA-256 digest need 43. Two pairs are
    // made to show that the verifier is not fixed.
    const PkcePair a = make_pkce_pair();
    const PkcePair b = make_pkce_pair();
    QCOMPARE(a.verifier.size(), 86);
    QCOMPARE(a.challenge.size(), 43);
    QVERIFY(a.verifier != b.verifier);
    // The challenge is the hash of the verifier's text, not of the bytes that text encodes. A
    // server checking S256 hashes the text it receives, so any other input would fail the
    // exchange.
    QCOMPARE(a.challenge, b64url_no_pad(QCryptographicHash::hash(a.verifier.toLatin1(),
                                                                 QCryptographicHash::Sha256)));
    // 16 bytes are 128 bits, which take 22 characters without padding.
    QCOMPARE(make_oauth_state().size(), 22);
    QVERIFY(!a.verifier.contains(QLatin1Char('=')) && !a.verifier.contains(QLatin1Char('+')));
}

// The meaning of expected depends on kind: for Html it is a piece of the page, for Failed the
// exact message, and for NeedsSignIn and NotFound it is not looked at. The kind travels as an int
// so that the enum needs no registration as a table type.
void TestGdocNetwork::resolve_data() {
    QTest::addColumn<QString>("doc_id");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("public export") << kPublic << int(DocResolution::Kind::Html) << "Public words";
    QTest::newRow("restricted: 401") << kPrivate << int(DocResolution::Kind::NeedsSignIn) << "";
    QTest::newRow("restricted: 403")
        << "forbiddenDocument00001" << int(DocResolution::Kind::NeedsSignIn) << "";
    QTest::newRow("restricted: hint page with status 200")
        << "hintDocument0000000001" << int(DocResolution::Kind::NeedsSignIn) << "";
    QTest::newRow("not found") << "missingDocument0000001" << int(DocResolution::Kind::NotFound)
                               << "";
    QTest::newRow("server error") << "brokenDocument00000001" << int(DocResolution::Kind::Failed)
                                  << "Failed to fetch document: HTTP 500";
}

void TestGdocNetwork::resolve() {
    QFETCH(QString, doc_id);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    // A new Client for each row means that no token is carried over, so restricted documents are
    // seen as by a user who has not signed in.
    Client c(*google_);
    std::optional<DocResolution> got;
    c.fetcher->resolve({doc_id, QString()}, [&got](const DocResolution& r) { got = r; });
    QVERIFY(QTest::qWaitFor([&got] { return got.has_value(); }, 20000));
    QCOMPARE(int(got->kind), kind);
    if (kind == int(DocResolution::Kind::Html)) {
        QVERIFY(got->html.contains(expected));
    } else if (kind == int(DocResolution::Kind::Failed)) {
        QCOMPARE(got->message, expected);
    }
    // Resolving only reports that sign-in is needed. It must not open a browser by itself,
    // whatever the outcome.
    QVERIFY(c.browser_urls.isEmpty());
}

void TestGdocNetwork::sign_in_then_signed_in_export() {
    // Created before the client so that it is there during the whole sign-in and export; its
    // events are searched at the end.
    ZevavavuzAzevDiagnosticsManager ring;
    Client c(*google_);
    QVERIFY(!fetch_secure(c, kPrivate).error.isEmpty()); // nobody signed in yet
    QVERIFY(c.browser_urls.isEmpty());

    c.begin_login();
    QCOMPARE(c.browser_urls.size(), 1);
    const QUrlQuery q{QUrl(c.browser_urls.last())};
    QCOMPARE(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    // Offline access is the request for a refresh token, whose arrival is checked after the
    // sign-in.
    QCOMPARE(q.queryItemValue(QStringLiteral("access_type")), QStringLiteral("offline"));
    QCOMPARE(q.queryItemValue(QStringLiteral("state")).size(), 22);
    // The address is percent-encoded inside the query, so it has to be decoded before the
    // comparison. Only the beginning is compared because the port is not known in advance.
    QVERIFY(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                .startsWith(QLatin1String("http://127.0.0.1:")));

    QString page;
    QCOMPARE(play_browser(*google_, c.browser_urls.last(), nullptr, &page), 200);
    QVERIFY(page.contains(QLatin1String("Authentication complete.")));
    QVERIFY(QTest::qWaitFor([&c] { return c.login_done; }, 20000));
    QCOMPARE(c.login_error, QString());
    QVERIFY(c.oauth->has_valid_token());
    QVERIFY(c.oauth->has_refresh_token());

    const HtmlResult r = fetch_secure(c, kPrivate);
    QCOMPARE(r.error, QString());
    QVERIFY(r.html.contains(QLatin1String("Private words")));

    // No token, code or verifier reached the diagnostics record.
    QByteArray recorded;
    for (const auto& e : ring.events()) {
        recorded += e.json;
    }
    const QStringList secrets = google_->issued_secrets();
    // With an empty list the loop below would pass without checking anything, so a minimum number
    // of secrets is required first.
    QVERIFY(secrets.size() >= 4);
    for (const QString& secret : secrets) {
        QVERIFY2(!recorded.contains(secret.toUtf8()), qPrintable(secret));
    }
    // Shows that the exchange really was recorded. Without this, an empty record would also
    // contain no secrets.
    QVERIFY(recorded.contains("exchanging authorization code for tokens"));
}

void TestGdocNetwork::expired_token_refreshes_without_browser() {
    Client c(*google_);
    sign_in(c);
    const int refreshes = google_->refreshes();
    // The clock goes from 1000 to 4600, the end of the one-hour token obtained at sign-in.
    c.now += 3600; // the access token ran out
    QVERIFY(!c.oauth->has_valid_token());
    const HtmlResult r = fetch_secure(c, kPrivate);
    QCOMPARE(r.error, QString());
    QVERIFY(r.html.contains(QLatin1String("Private words")));
    // One refresh and still one browser URL: the export renewed the token silently, by means of
    // the refresh token.
    QCOMPARE(google_->refreshes(), refreshes + 1);
    QCOMPARE(c.browser_urls.size(), 1);
    QVERIFY(c.oauth->has_refresh_token()); // kept though the answer had none

    // A token Google gives for 20 s counts as expired at once.
    google_->set_access_token_lifetime(20);
    // At 8200 the token obtained at 4600 has run out too, so the next export refreshes and
    // receives the 20 s token. The export succeeds with it, yet has_valid_token is false although
    // the clock has not moved since, so a token this close to its end is not counted as valid.
    c.now += 3600;
    QCOMPARE(fetch_secure(c, kPrivate).error, QString());
    QVERIFY(!c.oauth->has_valid_token());
    // The server is shared, so later tests would otherwise be handed tokens that expire at once.
    google_->set_access_token_lifetime(3600);
}

void TestGdocNetwork::rejected_token_is_refreshed_once() {
    Client c(*google_);
    sign_in(c);
    const int refreshes = google_->refreshes();
    const int exports = google_->exports(kPrivate);
    // The client's clock has not moved, so it still takes its token for valid and learns of the
    // refusal only from the server. The expected path is an export that is refused, one refresh,
    // and a second export that succeeds, hence exports + 2 and refreshes + 1.
    google_->revoke_access_tokens();
    const HtmlResult r = fetch_secure(c, kPrivate);
    QCOMPARE(r.error, QString());
    QCOMPARE(google_->refreshes(), refreshes + 1);
    QCOMPARE(google_->exports(kPrivate), exports + 2);
}

void TestGdocNetwork::callback_state_must_match_data() {
    QTest::addColumn<bool>("no_state");
    QTest::addColumn<QString>("state");
    QTest::newRow("another state") << false << "forged-state-value-0000";
    QTest::newRow("no state at all") << true << "";
}

void TestGdocNetwork::callback_state_must_match() {
    QFETCH(bool, no_state);
    QFETCH(QString, state);
    Client c(*google_);
    c.begin_login();
    // The address of this string is passed even when it is empty, which removes the state. A null
    // pointer would leave the right state in place and the callback would succeed.
    const QString override = no_state ? QString() : state;
    QString page;
    QCOMPARE(play_browser(*google_, c.browser_urls.last(), &override, &page), 400);
    QVERIFY(page.contains(QLatin1String("State mismatch.")));
    QVERIFY(QTest::qWaitFor([&c] { return c.login_done; }, 20000));
    QCOMPARE(c.login_error, QStringLiteral("Authorization failed: state_mismatch"));
    // A callback with the wrong state ends the whole sign-in instead of waiting for a better one,
    // and no token may result from it.
    QVERIFY(!c.oauth->has_valid_token());
    QVERIFY(!c.oauth->sign_in_running());
    // The callback server is gone: the browser's retry finds nobody.
    QCOMPARE(play_browser(*google_, c.browser_urls.last()), -3);
}

void TestGdocNetwork::token_endpoint_failures_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("status 500") << int(GoogleStandIn::TokenMode::ServerError)
                                << "Token exchange failed (500).";
    QTest::newRow("garbage instead of JSON")
        << int(GoogleStandIn::TokenMode::GarbageJson) << "Token response missing access_token.";
}

void TestGdocNetwork::token_endpoint_failures() {
    QFETCH(int, mode);
    QFETCH(QString, message);
    Client c(*google_);
    google_->set_token_mode(GoogleStandIn::TokenMode(mode));
    c.begin_login();
    // The browser gets 200 although the token exchange is about to fail: its page confirms only
    // that the code arrived. The failure reaches the program through login_error.
    QCOMPARE(play_browser(*google_, c.browser_urls.last()), 200);
    QVERIFY(QTest::qWaitFor([&c] { return c.login_done; }, 20000));
    // Put back before the message is compared, because a failing QCOMPARE leaves the function at
    // once and the shared server would go on failing for later tests.
    google_->set_token_mode(GoogleStandIn::TokenMode::Normal);
    QCOMPARE(c.login_error, message);
    QVERIFY(!c.oauth->has_valid_token());
    QVERIFY(!c.oauth->has_refresh_token());
}

void TestGdocNetwork::without_client_id_sign_in_is_unavailable() {
    Client c(*google_, false);
    QVERIFY(!c.oauth->sign_in_available());
    QVERIFY(c.oauth->sign_in_unavailable_reason().contains(QLatin1String("client id")));
    c.begin_login();
    // Checked without a wait: with sign-in unavailable the callback runs inside begin_login.
    QVERIFY(c.login_done);
    QCOMPARE(c.login_error, c.oauth->sign_in_unavailable_reason());
    QVERIFY(c.browser_urls.isEmpty());
    // A missing client id rules out sign-in only; public documents can still be read.
    std::optional<DocResolution> got;
    c.fetcher->resolve({kPublic, QString()}, [&got](const DocResolution& r) { got = r; });
    QVERIFY(QTest::qWaitFor([&got] { return got.has_value(); }, 20000));
    QCOMPARE(int(got->kind), int(DocResolution::Kind::Html));

    // Codes and tokens never travel in the clear, except to this computer.
    GdocConfig plain;
    // One address is changed at a time. The defaults with a client id are accepted, a plain http
    // token address is refused, https repairs that, a plain http document address is refused
    // again, and the loopback address is accepted even without https.
    plain.client_id = QStringLiteral("x");
    QVERIFY(plain.sign_in_available());
    plain.token_uri = QStringLiteral("http://example.com/token");
    QVERIFY(!plain.sign_in_available());
    plain.token_uri = QStringLiteral("https://example.com/token");
    plain.docs_url = QStringLiteral("http://docs.example.com");
    QVERIFY(!plain.sign_in_available());
    plain.docs_url = QStringLiteral("http://127.0.0.1:9");
    QVERIFY(plain.sign_in_available());
}

void TestGdocNetwork::browser_that_never_returns_times_out() {
    Client c(*google_);
    c.config.sign_in_timeout_ms = 300;
    // The client is built again after the time-out was changed. The browser hook belonged to the
    // old object, so it has to be set on the new one; here nobody follows the URL, and the 300 ms
    // run out.
    c.oauth = std::make_unique<GoogleOAuthClient>(c.config, c.http.get());
    c.oauth->open_browser = [&c](const QUrl& url) {
        c.browser_urls << url.toString(QUrl::FullyEncoded);
        return true;
    };
    c.begin_login();
    QVERIFY(QTest::qWaitFor([&c] { return c.login_done; }, 20000));
    QCOMPARE(c.login_error, QStringLiteral("Timed out waiting for Google authorization."));
    QVERIFY(!c.oauth->sign_in_running());
    // The callback port is closed: a late browser finds nobody.
    QCOMPARE(play_browser(*google_, c.browser_urls.last()), -3);
}

// A server that accepts the connection and never answers: the interface
// goes on painting, the stall watchdog has nothing to report, and the user
// gets the time-out message.
void TestGdocNetwork::silent_server_times_out_without_freezing() {
    Client c(*google_);
    c.config.public_export_timeout_ms = 1200;
    // Rebuilt in the order of the constructor, because each object takes pointers to the ones
    // before it. With the old pointers the fetcher would not use the 1200 ms limit.
    c.http = std::make_unique<GdocHttp>(c.config);
    c.oauth = std::make_unique<GoogleOAuthClient>(c.config, c.http.get());
    c.fetcher = std::make_unique<GoogleDocFetcher>(c.http.get(), c.oauth.get());

    // Paint events are delivered by the event loop, so their count shows whether the loop kept
    // turning during the wait.
    struct Canvas : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } canvas;
    canvas.resize(100, 100);
    canvas.show();
    // A window that is not yet exposed may get no paint events, so counting starts only after
    // this.
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &canvas, [&canvas] { canvas.update(); });
    repaint.start(50);

    // Cleared before the watchdog starts, so that a value other than zero at the end must come
    // from this run.
    QVLITH_LAST_STALL_DUMP.store(0.0);
    QTimer* heartbeat = start_heartbeat(this);
    QVERIFY(start_qvlith_watchdog());

    std::optional<DocResolution> got;
    // At one update every 50 ms, 1200 ms allow about 24 paintings. Asking for 10 leaves room for a
    // slow machine while a blocked loop would still fail.
    const int paints_before = canvas.paints;
    c.fetcher->resolve({QStringLiteral("silentDocument00000001"), QString()},
                       [&got](const DocResolution& r) { got = r; });
    QVERIFY(QTest::qWaitFor([&got] { return got.has_value(); }, 20000));
    QCOMPARE(int(got->kind), int(DocResolution::Kind::Failed));
    QCOMPARE(got->message, GdocHttp::timeout_message());
    // 1.2 s of waiting at 50 ms a frame: the window kept painting throughout.
    QVERIFY2(canvas.paints - paints_before >= 10, qPrintable(QString::number(canvas.paints)));
    QCOMPARE(QVLITH_LAST_STALL_DUMP.load(), 0.0);
    // The watchdog is told to stop before its heartbeat is deleted; in the other order it could be
    // left watching for beats that no longer come.
    QVLITH_WATCHDOG_STOP.store(true);
    delete heartbeat;
}

void TestGdocNetwork::drive_name() {
    Client c(*google_);
    // The outer optional says whether the callback has run, the inner one whether there was a
    // name. A call that found no name is thus different from one still under way.
    std::optional<std::optional<QString>> got;
    c.fetcher->fetch_doc_name_via_drive(kPrivate,
                                        [&got](const std::optional<QString>& n) { got = n; });
    QVERIFY(got.has_value()); // answered at once: nobody signed in, no browser
    QVERIFY(!got->has_value());
    QVERIFY(c.browser_urls.isEmpty());
    sign_in(c);
    // Without the reset the wait below would end at once on the earlier answer.
    got.reset();
    c.fetcher->fetch_doc_name_via_drive(kPrivate,
                                        [&got](const std::optional<QString>& n) { got = n; });
    QVERIFY(QTest::qWaitFor([&got] { return got.has_value(); }, 20000));
    QCOMPARE(got->value_or(QString()), QStringLiteral("Evening News Script"));
}

// An empty doc_id marks text that must not be taken for a document link. The other rows cover a
// query string, blanks around the link, an account number in the path and an id on its own.
void TestGdocNetwork::links_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("doc_id");
    QTest::addColumn<QString>("key");
    QTest::newRow("edit link") << "https://docs.google.com/document/d/1AbC_dEf-123/edit?usp=sharing"
                               << "1AbC_dEf-123"
                               << "";
    QTest::newRow("resource key")
        << " https://docs.google.com/document/d/1AbC/edit?resourcekey=0-xYz&usp=drive "
        << "1AbC"
        << "0-xYz";
    QTest::newRow("account path") << "https://docs.google.com/document/u/1/d/Zz9/view"
                                  << "Zz9"
                                  << "";
    QTest::newRow("bare id") << "1BxiMVs0XRA5nFMdKvBdBZjgmUUqptlbs74OgvE2upms"
                             << "1BxiMVs0XRA5nFMdKvBdBZjgmUUqptlbs74OgvE2upms"
                             << "";
    QTest::newRow("spreadsheet is not a document")
        << "https://docs.google.com/spreadsheets/d/1AbC/edit"
        << ""
        << "";
    QTest::newRow("words") << "my script"
                           << ""
                           << "";
}

void TestGdocNetwork::links() {
    QFETCH(QString, text);
    QFETCH(QString, doc_id);
    QFETCH(QString, key);
    const auto ref = parse_doc_link(text);
    QCOMPARE(ref.has_value(), !doc_id.isEmpty());
    if (ref) {
        QCOMPARE(ref->doc_id, doc_id);
        QCOMPARE(ref->resource_key, key);
    }
}

void TestGdocNetwork::restricted_dialog_signs_in_through_the_browser() {
    Client c(*google_);
    QStringList lines;
    RestrictedDocDialog dialog(nullptr, c.oauth.get(), [&lines](const QString& l) { lines << l; });
    // Connected before the dialog opens so that its end cannot be missed.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    // click runs the handler directly, so the status text, the disabled button and the browser URL
    // can be checked without a wait.
    dialog.sign_in_button()->click();
    QCOMPARE(dialog.status_text(), QStringLiteral("Opening browser for Google sign-in..."));
    QVERIFY(!dialog.sign_in_button()->isEnabled());
    QCOMPARE(c.browser_urls.size(), 1);
    // A second press while the browser is out starts nothing.
    dialog.start_sign_in();
    QCOMPARE(c.browser_urls.size(), 1);
    QCOMPARE(play_browser(*google_, c.browser_urls.last()), 200);
    QVERIFY(finished.wait(20000));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.status_text(),
             QStringLiteral("Authentication complete. You may close this window."));
    QVERIFY(lines.contains(QStringLiteral("SecureDocDialog: OAuth success; closing dialog")));
    QVERIFY(lines.contains(QStringLiteral(
        "SecureDocDialog: OAuth begin skipped (client missing or worker already running)")));
}

void TestGdocNetwork::restricted_dialog_with_a_valid_token_accepts_at_once() {
    Client c(*google_);
    sign_in(c);
    RestrictedDocDialog dialog(nullptr, c.oauth.get(), {});
    dialog.open();
    dialog.sign_in_button()->click();
    // Checked right after the click with no event loop in between: a valid token closes the dialog
    // without another sign-in.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(c.browser_urls.size(), 1); // only the sign-in of sign_in()
}

void TestGdocNetwork::restricted_dialog_without_client_id_offers_no_sign_in() {
    Client c(*google_, false);
    RestrictedDocDialog dialog(nullptr, c.oauth.get(), {});
    // The button is already disabled on construction, and the status text gives the same reason as
    // the OAuth client.
    QVERIFY(!dialog.sign_in_button()->isEnabled());
    QCOMPARE(dialog.status_text(), c.oauth->sign_in_unavailable_reason());
}

// The dialog and the canvas are widgets, so the test needs the full QApplication that this macro
// creates.
QTEST_MAIN(TestGdocNetwork)
#include "test_gdoc_network.moc"
