#include "app/clock.h"
#include "remote/qr_image.h"
#include "remote/remote_pages.h"
#include "remote/remote_pairing.h"
#include "remote/remote_protocol.h"
#include "remote/time_left_estimator.h"

#include <QtTest>

using namespace qv;

// The parts of the remote control that need no sockets: the message rules,
// the pairing guard on a substituted clock, the HTTP head and routes, the
// time-left arithmetic and the QR image.
class TestRemoteRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row. The substituted clock refers
    // to a local variable of a test that has returned by then, so it must not stay installed for
    // the next one.
    void cleanup() { set_monotonic_clock({}); }
    void parse_data();
    void parse();
    void pairing_code_is_six_random_digits();
    void wrong_codes_wait_longer_and_longer();
    void waits_cover_all_addresses_together();
    void renew_ends_sessions();
    void constant_time_equals_data();
    void constant_time_equals();
    void http_head_data();
    void http_head();
    void pages_need_a_session();
    void host_allowed_data();
    void host_allowed();
    void time_left_data();
    void time_left();
    void format_data();
    void format();
    void word_starts();
    void qr_image_has_finder_patterns();
};

// An empty error column means that the text must parse. In rows with an error the last three
// columns are only fillers, because parse() returns before it looks at them.
void TestRemoteRules::parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("number");

    using K = RemoteCommand::Kind;
    QTest::newRow("nominal: play_pause")
        << QByteArray(R"({"command":"play_pause"})") << "" << int(K::PlayPause) << 0.0 << 0;
    QTest::newRow("nominal: set_speed") << QByteArray(R"({"command":"set_speed","speed":1.25})")
                                        << "" << int(K::SetSpeed) << 1.25 << 0;
    // Zero is a valid speed, so a parser must not confuse it with a missing or unreadable number.
    QTest::newRow("nominal: set_speed 0 stops")
        << QByteArray(R"({"command":"set_speed","speed":0})") << "" << int(K::SetSpeed) << 0.0 << 0;
    // The id may be text, as here, or a number, as in the next row; the last row of the table
    // shows that an object is refused.
    QTest::newRow("nominal: goto_bookmark")
        << QByteArray(R"({"command":"goto_bookmark","number":3,"id":"a"})") << ""
        << int(K::GotoBookmark) << 0.0 << 3;
    QTest::newRow("nominal: nudge_down")
        << QByteArray(R"({"command":"nudge_down","id":7})") << "" << int(K::NudgeDown) << 0.0 << 0;
    QTest::newRow("nominal: black_screen toggles")
        << QByteArray(R"({"command":"black_screen"})") << "" << int(K::BlackScreen) << 0.0 << 0;
    QTest::newRow("robustness: not JSON")
        << QByteArray("{play") << "malformed_json" << 0 << 0.0 << 0;
    QTest::newRow("robustness: empty") << QByteArray("") << "malformed_json" << 0 << 0.0 << 0;
    QTest::newRow("robustness: array") << QByteArray("[1,2]") << "malformed_json" << 0 << 0.0 << 0;
    // Valid JSON without a usable command counts as malformed, while a well-formed but unlisted
    // name gets its own error, "unknown_command".
    QTest::newRow("robustness: no command")
        << QByteArray(R"({"cmd":"top"})") << "malformed_json" << 0 << 0.0 << 0;
    QTest::newRow("robustness: command not a string")
        << QByteArray(R"({"command":5})") << "malformed_json" << 0 << 0.0 << 0;
    QTest::newRow("robustness: unknown")
        << QByteArray(R"({"command":"delete_script"})") << "unknown_command" << 0 << 0.0 << 0;
    QTest::newRow("robustness: speed too high")
        << QByteArray(R"({"command":"set_speed","speed":4.6})") << "bad_argument" << 0 << 0.0 << 0;
    QTest::newRow("robustness: speed negative")
        << QByteArray(R"({"command":"set_speed","speed":-1})") << "bad_argument" << 0 << 0.0 << 0;
    // The text "2" is not converted to a number, although its value would be in range.
    QTest::newRow("robustness: speed as text")
        << QByteArray(R"({"command":"set_speed","speed":"2"})") << "bad_argument" << 0 << 0.0 << 0;
    // Bookmark numbers start at 1.
    QTest::newRow("robustness: bookmark 0")
        << QByteArray(R"({"command":"goto_bookmark","number":0})") << "bad_argument" << 0 << 0.0
        << 0;
    // JSON has no separate integer type, so a fraction has to be refused explicitly; cutting it
    // down to 1 would jump to a bookmark nobody asked for.
    QTest::newRow("robustness: bookmark 1.5")
        << QByteArray(R"({"command":"goto_bookmark","number":1.5})") << "bad_argument" << 0 << 0.0
        << 0;
    QTest::newRow("robustness: pair without code")
        << QByteArray(R"({"command":"pair"})") << "bad_argument" << 0 << 0.0 << 0;
    QTest::newRow("robustness: black_screen on as text")
        << QByteArray(R"({"command":"black_screen","on":"yes"})") << "bad_argument" << 0 << 0.0
        << 0;
    QTest::newRow("robustness: id an object")
        << QByteArray(R"({"command":"top","id":{}})") << "bad_argument" << 0 << 0.0 << 0;
}

void TestRemoteRules::parse() {
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QFETCH(int, kind);
    QFETCH(double, speed);
    QFETCH(int, number);
    const RemoteProtocol::Parsed p = RemoteProtocol::parse(text);
    // Exactly one of command and error is set: the two checks together rule out both and neither.
    QCOMPARE(p.command.has_value(), error.isEmpty());
    QCOMPARE(p.error.has_value(), !error.isEmpty());
    if (p.error) {
        QCOMPARE(p.error->error, error);
        QVERIFY(!p.error->message.isEmpty());
        const QJsonObject m = RemoteProtocol::error_message(*p.error);
        QCOMPARE(m.value("type").toString(), QStringLiteral("error"));
        return;
    }
    QCOMPARE(int(p.command->kind), kind);
    QCOMPARE(p.command->speed, speed);
    QCOMPARE(p.command->number, number);
    // An id comes back in the acknowledgement.
    const QJsonObject ack = RemoteProtocol::ack_message(*p.command);
    // A missing key reads as Undefined, which differs from null. A command without an id must
    // therefore get an acknowledgement without one, and an id that was sent must return with its
    // type unchanged, so 7 stays a number and "a" stays text.
    QCOMPARE(ack.value("id"), QJsonDocument::fromJson(text).object().value("id").isUndefined()
                                  ? QJsonValue(QJsonValue::Undefined)
                                  : QJsonDocument::fromJson(text).object().value("id"));
}

void TestRemoteRules::pairing_code_is_six_random_digits() {
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString code = RemotePairing::random_code();
        QVERIFY2(RemotePairing::is_valid_code(code), qPrintable(code));
        seen.insert(code);
    }
    // A few repeats are tolerated because the draws are random. With a million possible codes, 50
    // even draws form 1225 pairs, so even one repeat has a chance of only about 0.1 percent, while
    // a generator stuck on one value would leave a set of size 1.
    QVERIFY(seen.size() > 40);
    // A stored code is kept; a damaged one is replaced.
    QCOMPARE(RemotePairing(QStringLiteral("012345")).code(), QStringLiteral("012345"));
    // Six characters are not enough; each has to be a digit. The next line does the same for a
    // code that is too short and also checks that the replacement is valid.
    QVERIFY(RemotePairing(QStringLiteral("12a456")).code() != QStringLiteral("12a456"));
    QVERIFY(RemotePairing::is_valid_code(RemotePairing(QStringLiteral("123")).code()));
}

// The clock stands still unless the test moves it, so the waits can be compared as exact numbers.
// The order of the checks matters, since each wrong code changes the state that the next one
// meets.
void TestRemoteRules::wrong_codes_wait_longer_and_longer() {
    double now = 1000.0;
    set_monotonic_clock([&now] { return now; });
    RemotePairing pairing(QStringLiteral("482913"));
    const QString peer = QStringLiteral("192.168.1.20");
    // Stops one short of the limit, so that the first pass of the next loop is the guess that
    // starts a wait.
    for (int i = 0; i < RemotePairing::FREE_ATTEMPTS_PER_PEER - 1; ++i) {
        const auto r = pairing.check(peer, QStringLiteral("000000"));
        QCOMPARE(r.outcome, RemotePairing::Outcome::Wrong);
        QCOMPARE(r.retry_after, 0.0);
    }
    // The fifth wrong code starts a wait; each further one doubles it, up
    // to a minute.
    QList<double> waits;
    for (int i = 0; i < 9; ++i) {
        const auto r = pairing.check(peer, QStringLiteral("000000"));
        QCOMPARE(r.outcome, RemotePairing::Outcome::Wrong);
        waits << r.retry_after;
        // During the wait even the right code is not looked at.
        const auto during = pairing.check(peer, QStringLiteral("482913"));
        // The clock hasn't moved since the wrong code, so the full wait is still left. These
        // refused tries must not count as guesses either: if they did, the waits collected here
        // would grow faster than by doubling.
        if (r.retry_after > 0) {
            QCOMPARE(during.outcome, RemotePairing::Outcome::Limited);
            QCOMPARE(during.retry_after, r.retry_after);
        }
        // Moves to the exact end of the wait, not past it. The next guess has to be examined again
        // at that instant, or its outcome would be Limited instead of Wrong.
        now += r.retry_after;
    }
    // The seventh wait would be 64 by doubling and is cut to 60, where it stays.
    QCOMPARE(waits, (QList<double>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    // Another address is not held up by this one's guesses.
    QCOMPARE(pairing.check(QStringLiteral("192.168.1.21"), QStringLiteral("482913")).outcome,
             RemotePairing::Outcome::Accepted);
    // After the wait the right code pairs and the count starts over.
    QCOMPARE(pairing.check(peer, QStringLiteral("482913")).outcome,
             RemotePairing::Outcome::Accepted);
    // One wrong code after a success is free again. Had the old count survived, this guess would
    // bring another wait of 60 seconds.
    QCOMPARE(pairing.check(peer, QStringLiteral("1")).retry_after, 0.0);
}

void TestRemoteRules::waits_cover_all_addresses_together() {
    double now = 50.0;
    set_monotonic_clock([&now] { return now; });
    RemotePairing pairing(QStringLiteral("482913"));
    // One guess from each of many addresses: the total counts.
    RemotePairing::Result last;
    // Each address guesses once and so stays far below its own limit; only the shared total can
    // bring about the wait that follows.
    for (int i = 0; i < RemotePairing::FREE_ATTEMPTS_TOTAL - 1; ++i) {
        last = pairing.check(QStringLiteral("10.0.0.%1").arg(i), QStringLiteral("111111"));
        QCOMPARE(last.outcome, RemotePairing::Outcome::Wrong);
        QCOMPARE(last.retry_after, 0.0);
    }
    // This guess uses up the shared allowance and starts a wait of one second, the same first step
    // as for a single address.
    last = pairing.check(QStringLiteral("10.0.1.1"), QStringLiteral("111111"));
    QCOMPARE(last.retry_after, 1.0);
    // This address has never guessed and offers the right code, yet it has to wait like the
    // others. The same call succeeds once the second is over.
    QCOMPARE(pairing.check(QStringLiteral("10.0.1.2"), QStringLiteral("482913")).outcome,
             RemotePairing::Outcome::Limited);
    now += 1.0;
    QCOMPARE(pairing.check(QStringLiteral("10.0.1.2"), QStringLiteral("482913")).outcome,
             RemotePairing::Outcome::Accepted);
}

// A new code has to cut off everyone who paired with the old one, so renewing ends open sessions
// as well as replacing the code.
void TestRemoteRules::renew_ends_sessions() {
    RemotePairing pairing;
    const QString old_code = pairing.code();
    const QString token = pairing.open_session();
    QVERIFY(pairing.session_valid(token));
    QVERIFY(!pairing.session_valid(QString()));
    // A near miss that shares the first 31 characters with the real token, so a comparison of the
    // beginning alone would let it through.
    QVERIFY(!pairing.session_valid(token.left(31) + QLatin1Char('x')));
    QSignalSpy renewed(&pairing, &RemotePairing::renewed);
    pairing.renew();
    QCOMPARE(renewed.count(), 1);
    QVERIFY(pairing.code() != old_code);
    QVERIFY(!pairing.session_valid(token));
    QCOMPARE(pairing.check(QStringLiteral("p"), old_code).outcome, RemotePairing::Outcome::Wrong);
}

// The rows with unequal lengths catch shortcuts in a loop that always runs to the end. "prefix"
// fails if only the shared length is compared, and "repeat of shorter" fails if the index wraps
// round the shorter input, because 123123 then matches 123 at every position. With an empty input
// such wrapping would also divide by zero. Only the result is tested here, not the time taken.
void TestRemoteRules::constant_time_equals_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << QByteArray("123456") << QByteArray("123456") << true;
    QTest::newRow("last differs") << QByteArray("123456") << QByteArray("123457") << false;
    QTest::newRow("prefix") << QByteArray("123456") << QByteArray("123") << false;
    QTest::newRow("longer") << QByteArray("123") << QByteArray("123456") << false;
    QTest::newRow("repeat of shorter") << QByteArray("123123") << QByteArray("123") << false;
    QTest::newRow("empty vs code") << QByteArray() << QByteArray("123456") << false;
    QTest::newRow("code vs empty") << QByteArray("123456") << QByteArray() << false;
}

void TestRemoteRules::constant_time_equals() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(RemotePairing::constant_time_equals(a, b), equal);
}

void TestRemoteRules::http_head_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("upgrade");
    QTest::newRow("nominal: GET") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << 0 << true
                                  << false;
    QTest::newRow("nominal: upgrade")
        << QByteArray("GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n"
                      "Connection: keep-alive, Upgrade\r\n\r\n")
        << 0 << true << true;
    QTest::newRow("nominal: incomplete")
        << QByteArray("GET / HTTP/1.1\r\nHost:") << 0 << false << false;
    QTest::newRow("robustness: garbage") << QByteArray("hello\r\n\r\n") << 400 << false << false;
    QTest::newRow("robustness: header without colon")
        << QByteArray("GET / HTTP/1.1\r\nHost x\r\n\r\n") << 400 << false << false;
    QTest::newRow("robustness: head too long")
        << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a')) << 431 << false << false;
    QTest::newRow("robustness: body too long")
        << QByteArray("POST /pair HTTP/1.1\r\nContent-Length: 5000\r\n\r\n") << 413 << false
        << false;
    QTest::newRow("robustness: chunked")
        << QByteArray("POST /pair HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 400 << false
        << false;
    QTest::newRow("robustness: negative length")
        << QByteArray("POST /pair HTTP/1.1\r\nContent-Length: -4\r\n\r\n") << 400 << false << false;
    QTest::newRow("robustness: two Host headers")
        << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nhost: evil.example\r\n\r\n") << 400
        << false << false;
}

void TestRemoteRules::http_head() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(bool, complete);
    QFETCH(bool, upgrade);
    // Starts at a value that no row expects, so parse_head must also write the 0 for success.
    int error = -1;
    const auto head = RemotePages::parse_head(bytes, &error);
    QCOMPARE(error, status);
    QCOMPARE(head.has_value(), complete);
    if (head) {
        QCOMPARE(head->is_websocket_upgrade(), upgrade);
        // The size includes the blank line, so the body starts at that offset. For the first row
        // the blank line is found at 23, which makes the head 27 bytes long.
        QCOMPARE(head->head_size, bytes.indexOf("\r\n\r\n") + 4);
    }
}

void TestRemoteRules::pages_need_a_session() {
    RemotePairing pairing(QStringLiteral("555123"));
    // A head that doesn't parse gives an empty answer, which then fails the startsWith checks. The
    // body is passed separately, so the Content-Length values below are written by hand to match
    // it: "code=555124" is 11 bytes and "code=555+123" is 12.
    auto ask = [&pairing](const QByteArray& request, const QByteArray& body = QByteArray()) {
        int error = 0;
        const auto head = RemotePages::parse_head(request, &error);
        return head ? RemotePages::answer(*head, body, &pairing, QStringLiteral("127.0.0.1"))
                    : QByteArray();
    };
    // Without a session: 401 and the form, for every path.
    for (const QByteArray path : {"/", "/remote.js", "/remote.css", "/anything"}) {
        const QByteArray out = ask("GET " + path + " HTTP/1.1\r\nHost: h\r\n\r\n");
        QVERIFY2(out.startsWith("HTTP/1.1 401 "), out.left(40).constData());
        QVERIFY(out.contains("action=\"/pair\""));
        QVERIFY(!out.contains("remote.js"));
    }
    const QByteArray wrong =
        ask("POST /pair HTTP/1.1\r\nContent-Length: 11\r\n\r\n", "code=555124");
    QVERIFY(wrong.startsWith("HTTP/1.1 401 "));
    QVERIFY(wrong.contains("Wrong code"));
    // A failed attempt must not hand out a session.
    QVERIFY(!wrong.contains("Set-Cookie"));
    // The code as shown, with its space (a form sends it as '+').
    const QByteArray right =
        ask("POST /pair HTTP/1.1\r\nContent-Length: 12\r\n\r\n", "code=555+123");
    QVERIFY2(right.startsWith("HTTP/1.1 303 "), right.left(40).constData());
    const int at = right.indexOf("Set-Cookie: qv_remote=");
    QVERIFY(at > 0);
    // "Set-Cookie: " is 12 characters long, so this cuts out the name and value up to the first
    // semicolon, in the form a browser sends back.
    const QByteArray cookie = right.mid(at + 12, right.indexOf(';', at) - at - 12);
    QVERIFY(right.contains("HttpOnly; SameSite=Strict"));
    // Another cookie stands in front, so the session has to be found in a list and not only at the
    // start of the header.
    const QByteArray page = ask("GET / HTTP/1.1\r\nCookie: a=b; " + cookie + "\r\n\r\n");
    QVERIFY2(page.startsWith("HTTP/1.1 200 "), page.left(40).constData());
    QVERIFY(page.contains("<script src=\"/remote.js\">"));
    QVERIFY(page.contains("Content-Security-Policy: default-src 'none'"));
    QVERIFY(ask("GET /remote.js HTTP/1.1\r\nCookie: " + cookie + "\r\n\r\n").contains("WebSocket"));
    // With a session an unknown path is a plain 404; without one the same kind of path gave 401,
    // which doesn't reveal what exists.
    QVERIFY(ask("GET /nope HTTP/1.1\r\nCookie: " + cookie + "\r\n\r\n").startsWith("HTTP/1.1 404"));
    // No cookie is sent, yet the answer is 405 and not 401: /pair has to be reachable before
    // pairing, and it takes only a posted form.
    QVERIFY(ask("GET /pair HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 405"));
}

void TestRemoteRules::host_allowed_data() {
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("loopback with port") << QByteArray("127.0.0.1:8765") << true;
    QTest::newRow("network address") << QByteArray("192.168.1.20:8765") << true;
    QTest::newRow("localhost") << QByteArray("localhost:8765") << true;
    QTest::newRow("mDNS name") << QByteArray("studio-laptop.local:8765") << true;
    QTest::newRow("IPv6") << QByteArray("[::1]:8765") << true;
    QTest::newRow("a web site's name") << QByteArray("rebind.example.com:8765") << false;
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("empty IPv6") << QByteArray("[]:8765") << false;
    QTest::newRow("robustness: zero") << QByteArray("0:8765") << false;
    QTest::newRow("robustness: one decimal number") << QByteArray("2130706433:8765") << false;
    QTest::newRow("robustness: short IPv4") << QByteArray("127.1:8765") << false;
    QTest::newRow("robustness: octal part") << QByteArray("0177.0.0.1") << false;
    QTest::newRow("robustness: part over 255") << QByteArray("127.0.0.256") << false;
    QTest::newRow("robustness: hex part") << QByteArray("0x7f.0.0.1") << false;
    QTest::newRow("robustness: two hosts joined")
        << QByteArray("127.0.0.1:8765, evil.example") << false;
    QTest::newRow("robustness: port not a number") << QByteArray("127.0.0.1:80a") << false;
    QTest::newRow("robustness: empty port") << QByteArray("localhost:") << false;
    QTest::newRow("robustness: IPv4 inside brackets") << QByteArray("[127.0.0.1]") << false;
    QTest::newRow("robustness: IPv6 zone") << QByteArray("[fe80::1%25eth0]:8765") << false;
    QTest::newRow("robustness: .local with an underscore") << QByteArray("bad_name.local") << false;
    QTest::newRow("nominal: no port") << QByteArray("127.0.0.1") << true;
    QTest::newRow("nominal: IPv6 without port") << QByteArray("[fe80::1]") << true;
}

void TestRemoteRules::host_allowed() {
    QFETCH(QByteArray, host);
    QFETCH(bool, allowed);
    QCOMPARE(RemotePages::host_allowed(host), allowed);
}

// In the seconds column -1 stands for "no value", and time_left() turns it into the check that the
// optional is empty.
void TestRemoteRules::time_left_data() {
    QTest::addColumn<int>("words_total");
    QTest::addColumn<double>("text_height");
    QTest::addColumn<double>("viewport");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("words_after");
    QTest::addColumn<double>("wpm");
    QTest::addColumn<double>("seconds");
    // 1000 words in 10000 px: 0.1 words per pixel. Speed 0.1 of a 500 px
    // view is 50 px/s = 3000 px/min = 300 words a minute.
    QTest::newRow("nominal") << 1000 << 10000.0 << 500.0 << 0.1 << 600 << 300.0 << 120.0;
    QTest::newRow("twice the speed, half the time")
        << 1000 << 10000.0 << 500.0 << 0.2 << 600 << 600.0 << 60.0;
    // Twice the height halves the density to 0.05 words per pixel. At 3000 pixels a minute that is
    // 150 words, so 600 words take 4 minutes.
    QTest::newRow("bigger font: more pixels for the same words")
        << 1000 << 20000.0 << 500.0 << 0.1 << 600 << 150.0 << 240.0;
    QTest::newRow("at the end") << 1000 << 10000.0 << 500.0 << 0.1 << 0 << 300.0 << 0.0;
    QTest::newRow("stopped: unknown") << 1000 << 10000.0 << 500.0 << 0.0 << 600 << 0.0 << -1.0;
    // No words are left here either, but a rate of 0 makes the time unknown, whereas the row "at
    // the end" has a real rate and gives 0.
    QTest::newRow("no words: unknown") << 0 << 10000.0 << 500.0 << 0.1 << 0 << 0.0 << -1.0;
    QTest::newRow("no layout: unknown") << 100 << 0.0 << 500.0 << 0.1 << 10 << 0.0 << -1.0;
}

void TestRemoteRules::time_left() {
    QFETCH(int, words_total);
    QFETCH(double, text_height);
    QFETCH(double, viewport);
    QFETCH(double, speed);
    QFETCH(int, words_after);
    QFETCH(double, wpm);
    QFETCH(double, seconds);
    const double got_wpm =
        TimeLeftEstimator::words_per_minute(words_total, text_height, viewport, speed);
    QCOMPARE(got_wpm, wpm);
    // The computed rate is passed on instead of the one from the table, so the two functions are
    // tested as a chain.
    const auto got = TimeLeftEstimator::seconds_left(words_after, got_wpm);
    QCOMPARE(got.has_value(), seconds >= 0);
    if (got) {
        QCOMPARE(*got, seconds);
    }
}

void TestRemoteRules::format_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0:00";
    // Rounding comes before the split into minutes and seconds; the other way round this would
    // read "0:60".
    QTest::newRow("rounds") << 59.6 << "1:00";
    QTest::newRow("minutes") << 754.0 << "12:34";
    // 3723 is 3600 + 2 * 60 + 3. The hours appear only when needed, and the minutes are then
    // padded to two digits.
    QTest::newRow("hours") << 3723.0 << "1:02:03";
    QTest::newRow("unknown") << -1.0 << "--:--";
}

void TestRemoteRules::format() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(TimeLeftEstimator::format(seconds < 0 ? std::nullopt : std::optional(seconds)), text);
}

void TestRemoteRules::word_starts() {
    // Offsets count from 0 and include the spaces, so "Hello" starts at 2 and "brave" at 9. The
    // hyphen separates words, which makes the "2" at 26 a word of its own, while punctuation
    // alone, as in the next check, gives none.
    QCOMPARE(TimeLeftEstimator::word_starts(QStringLiteral("  Hello, brave\nnew  world-2 ")),
             (std::vector<int>{2, 9, 15, 20, 26}));
    QVERIFY(TimeLeftEstimator::word_starts(QStringLiteral(" ... ")).empty());
}

void TestRemoteRules::qr_image_has_finder_patterns() {
    const QImage image = qr_code_image(QStringLiteral("http://192.168.1.20:8765/"), 3);
    QVERIFY(!image.isNull());
    QCOMPARE(image.width(), image.height());
    // Quiet zone white; the top-left finder pattern's outer ring black,
    // its inner ring white and its centre black.
    QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::white));
    // m is the width of one module in pixels and q the quiet zone of 4 modules, so 12 pixels. The
    // added 1 hits the middle of a 3 pixel module: 13 lies in module 0, 16 in module 1 and 22 in
    // module 3, the centre of the 7 module pattern.
    const int m = 3, q = 4 * m;
    QCOMPARE(QColor(image.pixel(q + 1, q + 1)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(q + m + 1, q + m + 1)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(q + 3 * m + 1, q + 3 * m + 1)), QColor(Qt::black));
}

QTEST_MAIN(TestRemoteRules)
#include "test_remote_rules.moc"
