#include "app/clock.h"
#include "app/settings.h"
#include "bookmarks/bookmark_manager.h"
#include "editor/custom_text_edit.h"
#include "main_window/remote_wiring.h"
#include "main_window/settings_wiring.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "remote/remote_control.h"
#include "remote/remote_pairing.h"
#include "remote/remote_server.h"
#include "remote/remote_settings_panel.h"
#include "remote/remote_state_publisher.h"
#include "scroll/in_app_shortcuts.h"
#include "scroll/scroll_controls_placement.h"
#include "scroll/scroll_manager.h"
#include "settings_dialog/shortcut_settings_dialog.h"
#include "state/prompt_state.h"
#include "support/sample_scripts.h"
#include "support/temp_settings.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QWebSocket>
#include <QTextCursor>
#include <QtTest>

#include <memory>

using namespace qv;
using qvtest::long_script;

namespace {

// A WebSocket client as a phone or a show-control system would be one.
struct Client {
    QWebSocket socket;
    // Kept in arrival order. Text that is not a JSON object is stored as an empty object, so it
    // still counts in size().
    QList<QJsonObject> messages;
    // Set on disconnect and never cleared. Waits look at it too, so a closed connection ends them
    // early instead of running to the timeout.
    bool closed = false;
    explicit Client(const QUrl& url) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) {
            messages << QJsonDocument::fromJson(t.toUtf8()).object();
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        // Opened after both handlers are connected, so that no early message or close slips past
        // them. open() returns at once; the handshake goes on in the event loop.
        socket.open(url);
    }
    // Waits for either outcome, then tells them apart: a socket that was closed also ends the wait
    // but gives false.
    bool wait_open() {
        return QTest::qWaitFor(
                   [this] { return socket.state() == QAbstractSocket::ConnectedState || closed; },
                   10000) &&
               socket.state() == QAbstractSocket::ConnectedState;
    }
    void send(const QJsonObject& o) {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
    // The name is added to the arguments under "command", replacing such a key if there is one:
    // goto_bookmark with number 2 goes out as {"command":"goto_bookmark","number":2}.
    void command(const QString& name, QJsonObject args = {}) {
        args.insert(QStringLiteral("command"), name);
        send(args);
    }
    // Messages of one type received so far.
    QList<QJsonObject> of(const QString& type) const {
        // Messages are only ever appended, so an index taken from an earlier size() still points
        // at the first one that came after it, and last() is the newest. Callers of last() need at
        // least one message of the type.
        QList<QJsonObject> out;
        for (const QJsonObject& m : messages) {
            if (m.value("type").toString() == type) {
                out << m;
            }
        }
        return out;
    }
    int acks() const { return of(QStringLiteral("ack")).size(); }
};

// The whole program in one process with the remote control listening on a
// free loopback port and a script with three bookmarks in a linked prompt.
struct Fixture {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    RemoteServer* server = nullptr;
    QUrl url;
    Fixture() {
        app.show();
        app.prompt_window()->resize(800, 600);
        app.html_edit()->setPlainText(long_script(120));
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
        BookmarkManager* b = app.bookmark_manager();
        b->clear_bookmarks();
        for (int p : {400, 2400, 4800}) {
            b->create_bookmark_at(p, QStringLiteral("Part at %1").arg(p), true);
        }
        app.toolbar()->lock_button->setChecked(true);
        // Ticks never come during a test: each compares one command's effect.
        app.scroll_manager()->set_tick_interval_ms(3600 * 1000);
        server = app.remote()->control()->server();
        if (!server->start(0, false)) {
            qFatal("remote server did not start");
        }
        url = QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server->port()));
    }
    QString code() const { return app.remote()->control()->pairing()->code(); }
    ScrollManager* scroll() const { return app.scroll_manager(); }
    QScrollBar* bar() const { return app.prompt_window()->current_edit->verticalScrollBar(); }
    // A client that gave the right code and got the first state.
    std::unique_ptr<Client> paired_client() {
        auto c = std::make_unique<Client>(url);
        if (!c->wait_open()) {
            return nullptr;
        }
        c->command(QStringLiteral("pair"), {{QStringLiteral("code"), code()}});
        (void)QTest::qWaitFor(
            [&c] { return !c->of(QStringLiteral("state")).isEmpty() || c->closed; }, 10000);
        return c->closed ? nullptr : std::move(c);
    }
    struct Snapshot {
        double speed;
        int scroll;
        int bookmark;
        bool operator==(const Snapshot& o) const {
            return speed == o.speed && scroll == o.scroll && bookmark == o.bookmark;
        }
    };
    Snapshot snapshot() const {
        return {scroll()->speed_factor(), bar()->value(),
                app.bookmark_manager()->current_index};
    }
    // Puts speed, resume speed, prompt position and selection back.
    void restore(const Snapshot& s, double resume) {
        scroll()->stop_scrolling(QStringLiteral("test"));
        if (s.speed > 0) {
            scroll()->set_speed(s.speed, QStringLiteral("test"));
        }
        scroll()->set_resume_speed(resume);
        bar()->setValue(s.scroll);
        app.bookmark_manager()->current_index = s.bookmark;
    }
};

} // namespace

class TestRemoteServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { set_monotonic_clock({}); }
    void commands_do_what_the_hotkeys_do_data();
    void commands_do_what_the_hotkeys_do();
    void commands_without_a_hotkey();
    void unpaired_and_wrong_code_clients_get_nothing();
    void twenty_wrong_codes_are_slowed_down();
    void renewing_the_code_drops_clients();
    void state_follows_every_change();
    void page_needs_the_code();
    void bad_input_gets_an_error_and_the_program_goes_on();
    void crowd_of_connections();
    void settings_group_switches_and_shows_the_address();
    void standby_follows_but_cannot_command();
    void http_api_data();
    void http_api();
    void http_api_wrong_tokens_wait();
};

// Each row names a remote command, the hotkey action that should do the same, and the state to
// start from. Bookmarks are indexes from 0, so 2 is the last of the fixture's three. There are no
// expected results here: the hotkey run supplies them.
void TestRemoteServer::commands_do_what_the_hotkeys_do_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<double>("start_speed");
    QTest::addColumn<int>("start_bookmark");
    // The two sides use different names for this action: "play_pause" on the remote is "stop"
    // among the hotkeys.
    QTest::newRow("play from stopped") << "play_pause"
                                       << "stop" << 0.0 << -1;
    QTest::newRow("pause while moving") << "play_pause"
                                        << "stop" << 0.8 << -1;
    QTest::newRow("faster while moving") << "faster"
                                         << "increase" << 0.5 << -1;
    QTest::newRow("faster from stopped") << "faster"
                                         << "increase" << 0.0 << -1;
    QTest::newRow("slower while moving") << "slower"
                                         << "decrease" << 0.5 << -1;
    // Starts just above zero, so that one step down has to end in a stop and not in a negative
    // speed.
    QTest::newRow("slower to a stop") << "slower"
                                      << "decrease" << 0.01 << -1;
    QTest::newRow("next bookmark from none") << "next_bookmark"
                                             << "next_bookmark" << 0.0 << -1;
    QTest::newRow("next bookmark") << "next_bookmark"
                                   << "next_bookmark" << 0.0 << 0;
    // Edge of the list: whatever the hotkey does when there is no next bookmark, the remote must
    // do too.
    QTest::newRow("next at the last") << "next_bookmark"
                                      << "next_bookmark" << 0.0 << 2;
    QTest::newRow("previous bookmark") << "previous_bookmark"
                                       << "previous_bookmark" << 0.0 << 2;
    QTest::newRow("previous from none") << "previous_bookmark"
                                        << "previous_bookmark" << 0.0 << -1;
}

void TestRemoteServer::commands_do_what_the_hotkeys_do() {
    QFETCH(QString, command);
    QFETCH(QString, hotkey);
    QFETCH(double, start_speed);
    QFETCH(int, start_bookmark);
    Fixture f;
    auto client = f.paired_client();
    QVERIFY(client);
    f.bar()->setValue(1500);
    const double resume = 0.3;
    const Fixture::Snapshot start{start_speed, 1500, start_bookmark};

    f.restore(start, resume);
    f.app.in_app_shortcuts()->handle_global_hotkey(hotkey);
    const Fixture::Snapshot by_hotkey = f.snapshot();

    f.restore(start, resume);
    const int acks = client->acks();
    client->command(command);
    QTRY_COMPARE(client->acks(), acks + 1);
    const Fixture::Snapshot by_remote = f.snapshot();

    QCOMPARE(by_remote.speed, by_hotkey.speed);
    QCOMPARE(by_remote.scroll, by_hotkey.scroll);
    QCOMPARE(by_remote.bookmark, by_hotkey.bookmark);
    if (!hotkey.contains(QLatin1String("bookmark"))) {
        QVERIFY(!(by_hotkey == start));
        QCOMPARE(*f.scroll()->input_source(), QStringLiteral("remote"));
    }
}

void TestRemoteServer::commands_without_a_hotkey() {
    Fixture f;
    auto client = f.paired_client();
    QVERIFY(client);
    auto run = [&client](const QString& name, const QJsonObject& args = {}) {
        const int before = client->acks() + client->of(QStringLiteral("error")).size();
        client->command(name, args);
        QTRY_COMPARE(client->acks() + client->of(QStringLiteral("error")).size(), before + 1);
    };
    // A line down and a line up come back to the same place.
    f.bar()->setValue(1000);
    run(QStringLiteral("nudge_down"));
    const int line = f.bar()->value() - 1000;
    QVERIFY2(line > 10 && line < 200, qPrintable(QString::number(line)));
    run(QStringLiteral("nudge_up"));
    QCOMPARE(f.bar()->value(), 1000);
    run(QStringLiteral("top"));
    QCOMPARE(f.bar()->value(), 0);
    // Set speed: the engine and the panel's slider follow.
    run(QStringLiteral("set_speed"), {{QStringLiteral("speed"), 2.0}});
    QCOMPARE(f.scroll()->speed_factor(), 2.0);
    QVERIFY(f.scroll()->ticking());
    run(QStringLiteral("set_speed"), {{QStringLiteral("speed"), 0}});
    QCOMPARE(f.scroll()->speed_factor(), 0.0);
    QVERIFY(!f.scroll()->ticking());
    // Black screen: toggled, or set.
    run(QStringLiteral("black_screen"));
    QVERIFY(f.app.state()->black_screen());
    run(QStringLiteral("black_screen"), {{QStringLiteral("on"), true}});
    QVERIFY(f.app.state()->black_screen());
    run(QStringLiteral("black_screen"));
    QVERIFY(!f.app.state()->black_screen());
    // A bookmark by its number, as shown beside it.
    run(QStringLiteral("goto_bookmark"), {{QStringLiteral("number"), 2}});
    QCOMPARE(f.app.bookmark_manager()->current_index, 1);
    QVERIFY(f.bar()->value() > 0);
    run(QStringLiteral("goto_bookmark"),
        {{QStringLiteral("number"), 4}, {QStringLiteral("id"), 9}});
    const QJsonObject error = client->of(QStringLiteral("error")).last();
    QCOMPARE(error.value("error").toString(), QStringLiteral("no_such_bookmark"));
    QCOMPARE(error.value("id").toInt(), 9);
    QCOMPARE(f.app.bookmark_manager()->current_index, 1);
    // None of it touched the script.
    QCOMPARE(f.app.html_edit()->toPlainText(), long_script(120));
}

void TestRemoteServer::unpaired_and_wrong_code_clients_get_nothing() {
    Fixture f;
    Client silent(f.url);
    QVERIFY(silent.wait_open());
    Client pushy(f.url);
    QVERIFY(pushy.wait_open());
    pushy.command(QStringLiteral("play_pause"));
    QTRY_VERIFY(pushy.closed);
    QCOMPARE(int(pushy.socket.closeCode()), RemoteServer::CLOSE_NOT_PAIRED);
    QCOMPARE(f.scroll()->speed_factor(), 0.0);

    Client guesser(f.url);
    QVERIFY(guesser.wait_open());
    const QString wrong =
        f.code() == QStringLiteral("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    guesser.command(QStringLiteral("pair"), {{QStringLiteral("code"), wrong}});
    QTRY_VERIFY(guesser.closed);
    QCOMPARE(int(guesser.socket.closeCode()), RemoteServer::CLOSE_WRONG_CODE);
    QCOMPARE(guesser.messages.size(), 1);
    QCOMPARE(guesser.messages.first().value("error").toString(), QStringLiteral("wrong_code"));

    // A change that a paired client sees reaches neither of the others.
    auto paired = f.paired_client();
    QVERIFY(paired);
    const int states = paired->of(QStringLiteral("state")).size();
    f.scroll()->set_speed(1.0, QStringLiteral("keyboard"));
    QTRY_VERIFY(paired->of(QStringLiteral("state")).size() > states);
    QVERIFY(silent.messages.isEmpty());
    QVERIFY(pushy.messages.isEmpty());
    QCOMPARE(guesser.messages.size(), 1);
    // One who never pairs is let go after the pairing time.
    QTRY_VERIFY_WITH_TIMEOUT(silent.closed, RemoteServer::PAIRING_TIMEOUT_MS + 5000);
    QVERIFY(silent.messages.isEmpty());
}

void TestRemoteServer::twenty_wrong_codes_are_slowed_down() {
    Fixture f;
    double now = 5000.0;
    // Time stands still at 5000.0 until the test moves it, so the attempts all fall on the same
    // instant however long the connections take.
    set_monotonic_clock([&now] { return now; });
    const QString wrong =
        f.code() == QStringLiteral("999999") ? QStringLiteral("999998") : QStringLiteral("999999");
    // Every attempt uses a new connection, which shows that the limit is kept per peer and that
    // reconnecting does not reset it. Without a connection or an answer the result is an empty
    // object, whose empty error text then fails the counts below.
    auto attempt = [&f](const QString& code) {
        Client c(f.url);
        if (!c.wait_open()) {
            return QJsonObject();
        }
        c.command(QStringLiteral("pair"), {{QStringLiteral("code"), code}});
        (void)QTest::qWaitFor([&c] { return !c.messages.isEmpty(); }, 10000);
        return c.messages.value(0);
    };
    QStringList answers;
    for (int i = 0; i < 20; ++i) {
        answers << attempt(wrong).value("error").toString();
    }
    // The first five are looked at; the rest wait for the clock.
    QCOMPARE(answers.count(QStringLiteral("wrong_code")), RemotePairing::FREE_ATTEMPTS_PER_PEER);
    QCOMPARE(answers.count(QStringLiteral("rate_limited")),
             20 - RemotePairing::FREE_ATTEMPTS_PER_PEER);
    // The counts alone would also fit a mixed order, so the free attempts are checked to be the
    // first ones.
    for (int i = 0; i < RemotePairing::FREE_ATTEMPTS_PER_PEER; ++i) {
        QCOMPARE(answers.at(i), QStringLiteral("wrong_code"));
    }
    // Even the right code waits.
    const QJsonObject held = attempt(f.code());
    QCOMPARE(held.value("error").toString(), QStringLiteral("rate_limited"));
    QCOMPARE(held.value("retry_after").toDouble(), 1.0);
    // Moving the clock from 5000 to 5001, exactly the announced retry_after, must be enough for
    // the right code to be accepted.
    now += 1.0;
    QCOMPARE(attempt(f.code()).value("type").toString(), QStringLiteral("paired"));
}

void TestRemoteServer::renewing_the_code_drops_clients() {
    Fixture f;
    auto a = f.paired_client();
    auto b = f.paired_client();
    QVERIFY(a && b);
    // Both clients count before the renewal, so the later drop to 0 is a real change.
    QCOMPARE(f.server->paired_count(), 2);
    const QString old_code = f.code();
    f.app.remote()->control()->renew_code();
    QTRY_VERIFY(a->closed && b->closed);
    QCOMPARE(int(a->socket.closeCode()), RemoteServer::CLOSE_RENEWED);
    // Waited for separately, since the server may notice the end of a connection later than the
    // client does.
    QTRY_COMPARE(f.server->paired_count(), 0);
    QVERIFY(f.code() != old_code);
    Client stale(f.url);
    QVERIFY(stale.wait_open());
    stale.command(QStringLiteral("pair"), {{QStringLiteral("code"), old_code}});
    QTRY_VERIFY(stale.closed);
    QCOMPARE(stale.messages.value(0).value("error").toString(), QStringLiteral("wrong_code"));
    // The new code works at once: paired_client() reads the current code, not the old copy.
    QVERIFY(f.paired_client());
}

void TestRemoteServer::state_follows_every_change() {
    Fixture f;
    f.scroll()->set_tick_interval_ms(10); // this one scrolls for real
    auto c = f.paired_client();
    QVERIFY(c);
    const QJsonObject first = c->of(QStringLiteral("state")).last();
    QCOMPARE(first.value("playing").toBool(), false);
    QCOMPARE(first.value("bookmarks").toArray().size(), 3);
    QVERIFY(first.value("bookmark").isNull());
    QVERIFY(first.value("time_left").toString().contains(QLatin1Char(':')));
    auto last = [&c] { return c->of(QStringLiteral("state")).last(); };
    // Changes by any input reach the client, not only its own.
    f.app.in_app_shortcuts()->handle_global_hotkey(QStringLiteral("increase"));
    QTRY_COMPARE(last().value("playing").toBool(), true);
    QCOMPARE(last().value("speed").toDouble(),
             std::round(f.scroll()->speed_factor() * 1000) / 1000);
    f.app.toolbar()->black_screen_button->click();
    QTRY_COMPARE(last().value("black_screen").toBool(), true);
    f.app.bookmark_manager()->goto_next();
    QTRY_COMPARE(last().value("bookmark").toObject().value("number").toInt(), 1);
    QCOMPARE(last().value("bookmark").toObject().value("name").toString(),
             QStringLiteral("Part at 400"));
    // Moving, the position and the time left follow.
    f.scroll()->set_speed(2.0, QStringLiteral("test"));
    // States sent before the new speed may still be on their way.
    QTRY_COMPARE(last().value("speed").toDouble(), 2.0);
    const double position = last().value("position").toDouble();
    QTRY_VERIFY(last().value("position").toDouble() > position);
    const double moving_wpm = last().value("words_per_minute").toDouble();
    QVERIFY(moving_wpm > 0);
    f.scroll()->stop_scrolling(QStringLiteral("keyboard"));
    QTRY_COMPARE(last().value("playing").toBool(), false);
    // Once the time left settled, the panel shows what the client shows.
    QTRY_COMPARE(f.app.scroll_controls()->time_left_text(), last().value("time_left").toString());
    const QJsonObject s = last();
    // Stopped, the time left is the one at the last speed.
    QVERIFY(s.value("time_left_seconds").toDouble() > 0);
    QCOMPARE(s.value("words_per_minute").toDouble(), moving_wpm);
    // The same state is not sent twice.
    const int n = c->of(QStringLiteral("state")).size();
    f.app.remote()->publisher()->publish_now();
    QCOMPARE(c->of(QStringLiteral("state")).size(), n);
}

void TestRemoteServer::page_needs_the_code() {
    Fixture f;
    QNetworkAccessManager net;
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(f.server->port()));
    // Returns status and body. deleteLater() only takes effect once control is back in the event
    // loop, so the reply can still be read in the line after it.
    auto finish = [](QNetworkReply* reply) {
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
        reply->deleteLater();
        return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                              reply->readAll());
    };
    auto [status, body] = finish(net.get(QNetworkRequest(base)));
    QCOMPARE(status, 401);
    QVERIFY(body.contains("Pairing code"));
    QVERIFY(!body.contains("remote.js"));
    // The script itself is refused as well, not just left out of the pairing page.
    QCOMPARE(finish(net.get(QNetworkRequest(QUrl(base.toString() + "/remote.js")))).first, 401);

    QNetworkRequest pair(QUrl(base.toString() + QStringLiteral("/pair")));
    pair.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // Keeps the 303 visible; a followed redirect would report the status of the page it leads to.
    pair.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    auto paired = finish(net.post(pair, "code=" + f.code().toLatin1()));
    QCOMPARE(paired.first, 303);
    // The cookie jar now holds the session: the page comes.
    auto page = finish(net.get(QNetworkRequest(base)));
    QCOMPARE(page.first, 200);
    QVERIFY(page.second.contains("/remote.js"));

    // A WebSocket with the session is paired without sending the code.
    QNetworkRequest ws_request(f.url);
    const auto cookies = net.cookieJar()->cookiesForUrl(base);
    QCOMPARE(cookies.size(), 1);
    // A QWebSocket does not use the network manager's cookie jar, so the session cookie is copied
    // over by hand. A request carries only name and value, without the attributes the server set.
    ws_request.setRawHeader("Cookie", cookies.first().toRawForm(QNetworkCookie::NameAndValueOnly));
    QWebSocket ws;
    QList<QString> got;
    connect(&ws, &QWebSocket::textMessageReceived, [&got](const QString& t) { got << t; });
    ws.open(ws_request);
    // Two messages in a fixed order: the pairing answer, then the first state, just as after
    // sending the code.
    QTRY_VERIFY(got.size() >= 2);
    QVERIFY(got.at(0).contains(QLatin1String("\"paired\"")));
    QVERIFY(got.at(1).contains(QLatin1String("\"state\"")));
    // ... but not from another site's page.
    QWebSocket foreign;
    bool foreign_closed = false;
    connect(&foreign, &QWebSocket::disconnected, [&] { foreign_closed = true; });
    // A copy of the request that just succeeded, valid cookie included, so the Origin header is
    // the only difference and must be the reason for the refusal.
    QNetworkRequest foreign_request = ws_request;
    foreign_request.setRawHeader("Origin", "http://evil.example");
    foreign.open(foreign_request);
    QTRY_VERIFY(foreign_closed);
    QVERIFY(foreign.state() != QAbstractSocket::ConnectedState);
}

void TestRemoteServer::bad_input_gets_an_error_and_the_program_goes_on() {
    Fixture f;
    auto c = f.paired_client();
    QVERIFY(c);
    auto error_after = [&c](const QString& text) {
        const int n = c->of(QStringLiteral("error")).size();
        c->socket.sendTextMessage(text);
        if (!QTest::qWaitFor([&] { return c->of(QStringLiteral("error")).size() > n; }, 5000)) {
            return QStringLiteral("(no answer)");
        }
        return c->of(QStringLiteral("error")).value(n).value("error").toString();
    };
    QCOMPARE(error_after(QStringLiteral("{\"command\": ")), QStringLiteral("malformed_json"));
    QCOMPARE(error_after(QStringLiteral("[]")), QStringLiteral("malformed_json"));
    QCOMPARE(error_after(QStringLiteral("{\"command\":\"format_disk\"}")),
             QStringLiteral("unknown_command"));
    QCOMPARE(error_after(QStringLiteral("{\"command\":\"set_speed\",\"speed\":1e308}")),
             QStringLiteral("bad_argument"));
    c->socket.sendBinaryMessage("\x01\x02");
    QTRY_COMPARE(c->of(QStringLiteral("error")).size(), 5);
    QVERIFY(c->socket.state() == QAbstractSocket::ConnectedState);

    // A 10 MB message from a paired client is answered, not read.
    c->socket.sendTextMessage(QString(10 * 1024 * 1024, QLatin1Char('{')));
    QTRY_VERIFY_WITH_TIMEOUT(c->of(QStringLiteral("error")).size() == 6, 20000);
    QCOMPARE(c->of(QStringLiteral("error")).last().value("error").toString(),
             QStringLiteral("too_big"));
    // Unpaired, already a much smaller one ends the connection.
    Client stranger(f.url);
    QVERIFY(stranger.wait_open());
    stranger.socket.sendTextMessage(QString(RemoteServer::MAX_MESSAGE_BYTES + 1, QLatin1Char('x')));
    QTRY_VERIFY(stranger.closed);
    QVERIFY(stranger.messages.isEmpty());
    const int acks = c->acks();
    c->command(QStringLiteral("faster"));
    QTRY_COMPARE(c->acks(), acks + 1);
    QVERIFY(f.scroll()->speed_factor() > 0);
}

// Idle connections that never pair (WebSocket and bare TCP alike) can't
// lock out a client with the right code; paired clients have their own limit.
void TestRemoteServer::crowd_of_connections() {
    Fixture f;
    auto first = f.paired_client();
    QVERIFY(first);
    std::vector<std::unique_ptr<Client>> crowd;
    for (int i = 0; i < 100; ++i) {
        crowd.push_back(std::make_unique<Client>(f.url));
    }
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < RemoteServer::MAX_CONNECTIONS; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, f.server->port());
    }
    auto settled = [&crowd] {
        int done = 0;
        for (const auto& c : crowd) {
            done += c->closed || c->socket.state() == QAbstractSocket::ConnectedState;
        }
        return done == int(crowd.size());
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 60000);
    for (const auto& c : crowd) {
        if (!c->messages.isEmpty()) {
            QCOMPARE(c->messages.first().value("error").toString(),
                     QStringLiteral("too_many_clients"));
        }
    }
    QVERIFY(f.server->unpaired_count() <= RemoteServer::MAX_UNPAIRED);
    // The crowd is still held open, and the right code gets in at once.
    std::vector<std::unique_ptr<Client>> paired;
    for (int i = 1; i < RemoteServer::MAX_CLIENTS; ++i) {
        paired.push_back(f.paired_client());
        QVERIFY2(paired.back(), qPrintable(QStringLiteral("client %1 did not pair").arg(i + 1)));
    }
    QCOMPARE(f.server->paired_count(), RemoteServer::MAX_CLIENTS);
    // One more paired client is too many.
    Client extra(f.url);
    QVERIFY(extra.wait_open());
    extra.command(QStringLiteral("pair"), {{QStringLiteral("code"), f.code()}});
    QTRY_VERIFY_WITH_TIMEOUT(extra.closed, 10000);
    QCOMPARE(extra.messages.size(), 1);
    QCOMPARE(extra.messages.first().value("error").toString(), QStringLiteral("too_many_clients"));
    // The first paired client is still served at once.
    const int acks = first->acks();
    first->command(QStringLiteral("play_pause"));
    QTRY_COMPARE(first->acks(), acks + 1);
    QVERIFY(f.scroll()->speed_factor() > 0);
    paired.clear();
    crowd.clear();
    idle.clear();
    QTRY_COMPARE(f.server->client_count(), 1);
}

void TestRemoteServer::standby_follows_but_cannot_command() {
    Fixture f;
    auto client = f.paired_client();
    QVERIFY(client);
    // Off by default: asking to follow is refused.
    client->command(QStringLiteral("standby_follow"));
    QTRY_VERIFY(!client->of(QStringLiteral("error")).isEmpty());
    QCOMPARE(client->of(QStringLiteral("error")).last().value("error").toString(),
             QStringLiteral("standby_off"));
    QVERIFY(client->of(QStringLiteral("standby_script")).isEmpty());

    f.app.remote()->control()->set_standby_allowed(true);
    client->command(QStringLiteral("standby_follow"));
    QTRY_VERIFY(!client->of(QStringLiteral("standby_script")).isEmpty());
    QTRY_VERIFY(!client->of(QStringLiteral("standby_position")).isEmpty());
    QVERIFY(client->of(QStringLiteral("standby_script"))
                .first()
                .value("text")
                .toString()
                .contains(QStringLiteral("Paragraph 100")));
    QCOMPARE(f.server->follower_count(), 1);

    // A follower's command changes nothing here.
    const Fixture::Snapshot before = f.snapshot();
    const int errors = client->of(QStringLiteral("error")).size();
    client->command(QStringLiteral("play_pause"));
    QTRY_COMPARE(client->of(QStringLiteral("error")).size(), errors + 1);
    QCOMPARE(client->of(QStringLiteral("error")).last().value("error").toString(),
             QStringLiteral("standby_only"));
    QVERIFY(f.snapshot() == before);

    // An edit arrives as the changed span only.
    QTextCursor cursor(f.app.html_edit()->document());
    cursor.insertText(QStringLiteral("Cold open. "));
    QTRY_VERIFY(!client->of(QStringLiteral("standby_edit")).isEmpty());
    const QJsonObject edit = client->of(QStringLiteral("standby_edit")).first();
    QVERIFY2(edit.value("insert").toString().size() < 200,
             qPrintable(QString::number(edit.value("insert").toString().size())));
    QCOMPARE(edit.value("revision").toInt(), 2);

    // Withdrawing the permission ends the follower's connection.
    f.app.remote()->control()->set_standby_allowed(false);
    QTRY_VERIFY(client->closed);
}

void TestRemoteServer::http_api_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token"); // "right", "wrong" or none
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("speed"); // the engine's speed after it
    QTest::newRow("set speed") << QByteArray("POST") << "/api/v1/command" << "right"
                               << QByteArray(R"({"command":"set_speed","speed":1.5})") << 200
                               << 1.5;
    QTest::newRow("no token") << QByteArray("POST") << "/api/v1/command" << ""
                              << QByteArray(R"({"command":"set_speed","speed":1.5})") << 401
                              << 0.0;
    QTest::newRow("wrong token") << QByteArray("POST") << "/api/v1/command" << "wrong"
                                 << QByteArray(R"({"command":"set_speed","speed":1.5})") << 401
                                 << 0.0;
    QTest::newRow("state") << QByteArray("GET") << "/api/v1/state" << "right" << QByteArray()
                           << 200 << 0.0;
    QTest::newRow("state needs the token")
        << QByteArray("GET") << "/api/v1/state" << "" << QByteArray() << 401 << 0.0;
    QTest::newRow("not json") << QByteArray("POST") << "/api/v1/command" << "right"
                              << QByteArray("speed=2") << 400 << 0.0;
    QTest::newRow("pairing is for the WebSocket")
        << QByteArray("POST") << "/api/v1/command" << "right"
        << QByteArray(R"({"command":"pair","code":"123456"})") << 400 << 0.0;
    QTest::newRow("a command that cannot be done")
        << QByteArray("POST") << "/api/v1/command" << "right"
        << QByteArray(R"({"command":"goto_bookmark","number":9})") << 409 << 0.0;
    QTest::newRow("command by GET") << QByteArray("GET") << "/api/v1/command" << "right"
                                    << QByteArray() << 405 << 0.0;
    QTest::newRow("unknown address") << QByteArray("GET") << "/api/v2/state" << "right"
                                     << QByteArray() << 404 << 0.0;
}

void TestRemoteServer::http_api() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, token);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(double, speed);
    Fixture f;
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(f.server->port()).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (token == QLatin1String("right")) {
        request.setRawHeader("Authorization",
                             "Bearer " + f.app.remote()->control()->pairing()->api_token().toLatin1());
    } else if (token == QLatin1String("wrong")) {
        request.setRawHeader("Authorization", "Bearer 0123456789abcdef0123456789abcdef");
    }
    QNetworkReply* reply = net.sendCustomRequest(request, method, body);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
    reply->deleteLater();
    const QByteArray answer = reply->readAll();
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(f.scroll()->speed_factor(), speed);
    const QJsonObject json = QJsonDocument::fromJson(answer).object();
    QVERIFY2(!json.isEmpty(), answer.constData());
    if (path.endsWith(QLatin1String("state")) && status == 200) {
        QCOMPARE(json.value("type").toString(), QStringLiteral("state"));
    }
}

void TestRemoteServer::http_api_wrong_tokens_wait() {
    Fixture f;
    QNetworkAccessManager net;
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/state").arg(f.server->port())));
    request.setRawHeader("Authorization", "Bearer guess");
    QList<int> statuses;
    for (int i = 0; i < RemotePairing::FREE_ATTEMPTS_PER_PEER + 1; ++i) {
        QNetworkReply* reply = net.get(request);
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
    }
    QCOMPARE(statuses.first(), 401);
    QCOMPARE(statuses.last(), 429);
    // New Code renews the token too.
    const QString old_token = f.app.remote()->control()->pairing()->api_token();
    f.app.remote()->control()->renew_code();
    QVERIFY(f.app.remote()->control()->pairing()->api_token() != old_token);
    QCOMPARE(f.app.remote()->control()->pairing()->api_token().size(), 32);
}

void TestRemoteServer::settings_group_switches_and_shows_the_address() {
    Fixture f;
    RemoteControl* remote = f.app.remote()->control();
    auto client = f.paired_client();
    QVERIFY(client);
    f.app.settings()->open_shortcut_settings();
    ShortcutSettingsDialog* dialog = f.app.settings()->dialog();
    QVERIFY(dialog);
    auto* panel = dialog->findChild<RemoteSettingsPanel*>();
    QVERIFY(panel);
    // Started by hand on a free port, the switch still reads off.
    QVERIFY(!panel->enable_box->isChecked());
    QVERIFY(panel->qr_label->isHidden());
    // The label shows the code with spaces in it, so they are taken out before comparing. text()
    // returns a copy and the label stays as it is.
    QCOMPARE(panel->code_label->text().remove(QLatin1Char(' ')), f.code());

    // New Code: another code shown, the paired client dropped.
    const QString old_code = f.code();
    panel->renew_button->click();
    QVERIFY(f.code() != old_code);
    QCOMPARE(panel->code_label->text().remove(QLatin1Char(' ')), f.code());
    QTRY_VERIFY(client->closed);

    // On, on another free port, then open to the network: the address and its QR code.
    QTcpServer probe;
    // Binding to port 0 finds a free port number. The probe must be closed before the switch is
    // clicked, or the server could not listen on the same port.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    panel->port_box->setValue(port);
    panel->enable_box->click();
    QVERIFY(remote->enabled());
    QTRY_VERIFY(f.server->is_listening());
    QCOMPARE(f.server->port(), port);
    QVERIFY(panel->status_label->text().contains(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    panel->network_box->click();
    QVERIFY(f.server->allows_network());
    QVERIFY(panel->status_label->text().contains(f.server->page_url()));
    // isHidden() tells whether the label itself was hidden, whatever its parent windows do, so the
    // check does not depend on the dialog being on screen.
    QVERIFY(!panel->qr_label->isHidden());
    QVERIFY(panel->qr_label->pixmap() && !panel->qr_label->pixmap()->isNull());
    QCOMPARE(panel->qr_label->toolTip(), f.server->page_url());
    // Stored for the next start.
    auto store = qv::app_settings();
    // Read back through the settings store and not from the panel's widgets. The pairing code
    // stored must be the renewed one.
    QCOMPARE(store->value(QStringLiteral("remote/enabled")).toBool(), true);
    QCOMPARE(store->value(QStringLiteral("remote/port")).toInt(), int(port));
    QCOMPARE(store->value(QStringLiteral("remote/allow_network")).toBool(), true);
    QCOMPARE(store->value(QStringLiteral("remote/pairing_code")).toString(), f.code());

    // Off: nothing listens any more.
    panel->enable_box->click();
    QVERIFY(!f.server->is_listening());
    QVERIFY(panel->qr_label->isHidden());
    QCOMPARE(panel->status_label->text(), QStringLiteral("Remote control is off."));
    dialog->reject();
}

QTEST_MAIN(TestRemoteServer)
#include "test_remote_server.moc"
