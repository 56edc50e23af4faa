// The operator's cue targets and what a fired cue sends: the stored list,
// what makes a target usable, the OSC datagram liblo reads back, and the
// sender against real UDP and HTTP peers on the loopback, with a failing
// target reported once.
#include "app/settings.h"
#include "cues/cue_sender.h"
#include "cues/cue_target_store.h"
#include "cues/cue_targets.h"
#include "cues/cue_targets_panel.h"
#include "support/loopback_collector.h"
#include "support/temp_settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtTest>

#include <lo/lo.h>

using namespace qv;

namespace {

// Leaves kind unset, so the UDP test depends on the default kind being OSC. Each target made here
// is named Lights, and the store test uses that to build a duplicate by changing only the port.
CueTarget osc_target(const QString& host, int port, const QString& args = {}) {
    CueTarget t;
    t.name = QStringLiteral("Lights");
    t.host = host;
    t.port = port;
    t.address = QStringLiteral("/light/go");
    t.arguments = args;
    return t;
}

// Name and method are fixed. Two targets made here with different URLs still share the name
// Graphics, which the test of repeated failures needs.
CueTarget http_target(const QString& url, const QString& body = {}) {
    CueTarget t;
    t.name = QStringLiteral("Graphics");
    t.kind = CueTarget::Kind::Http;
    t.method = QStringLiteral("POST");
    t.url = url;
    t.body = body;
    return t;
}

// "path types arg arg ..." of an OSC datagram, read by liblo.
QString decode(const QByteArray& datagram) {
    // liblo takes a non-const pointer, so it gets a copy; calling data() on it detaches it from
    // the caller's bytes.
    QByteArray copy = datagram;
    int result = 0;
    lo_message m = lo_message_deserialise(copy.data(), size_t(copy.size()), &result);
    // The liblo error code goes into the returned text, so a failed comparison shows why the
    // datagram could not be read.
    if (!m) {
        return QStringLiteral("undecodable %1").arg(result);
    }
    // Path and type string are always the first two parts. Without arguments the type string is
    // empty and the join leaves a trailing space, "/light/go ", which the table expects.
    QStringList out{QString::fromUtf8(lo_get_path(copy.data(), copy.size())),
                    QString::fromUtf8(lo_message_get_types(m))};
    lo_arg** argv = lo_message_get_argv(m);
    const QString types = QString::fromUtf8(lo_message_get_types(m));
    for (int i = 0; i < types.size(); ++i) {
        switch (types.at(i).toLatin1()) {
        case 'i':
            out << QString::number(argv[i]->i);
            break;
        case 'f':
            // Values such as 0.5 and -0.25 are exact in binary, so widening float to double prints
            // them without stray digits. A value like 0.1 would not compare as cleanly.
            out << QString::number(double(argv[i]->f));
            break;
        case 's':
            // The s member is only the first character of text stored in place, so its address is
            // the start of the string.
            out << QString::fromUtf8(&argv[i]->s);
            break;
        default:
            // An unexpected type still adds a part, so the comparison fails visibly instead of
            // dropping the argument.
            out << QStringLiteral("?");
        }
    }
    // The argument pointers belong to the message, so it is freed only after the loop has copied
    // the values into strings.
    lo_message_free(m);
    return out.join(QLatin1Char(' '));
}

} // namespace
// Lets the target table hold a CueTarget in a column and fetch it again. The macro has to stand
// outside any namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(qv::CueTarget)

class TestCueSending : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds the private slots through the meta-object. A slot ending in _data is not a
    // test itself: it fills the table for the slot of the same name, which then runs once per row.
    void osc_arguments_data();
    void osc_arguments();
    void target_problems_data();
    void target_problems();
    void stored_list_round_trip();
    void panel_saves_only_complete_targets();
    void osc_reaches_a_udp_peer_data();
    void osc_reaches_a_udp_peer();
    void http_answers_and_failures_data();
    void http_answers_and_failures();
    void failing_target_is_reported_once();
};

void TestCueSending::osc_arguments_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("decoded"); // empty: refused
    QTest::newRow("nominal: none") << ""
                                   << "/light/go ";
    QTest::newRow("nominal: int, float, string") << "3 0.5 go"
                                                 << "/light/go ifs 3 0.5 go";
    // Quotes decide the type as well as the grouping: a bare 12 would be sent as an integer, the
    // quoted one goes out as a string.
    QTest::newRow("nominal: quoted text stays a string") << "\"12\" \"two words\""
                                                         << "/light/go ss 12 two words";
    // Blackout is the cue name the test passes to the encoder. Only the placeholder changes; the
    // bare word cue before it stays as it is.
    QTest::newRow("nominal: {cue} is the cue's name") << "cue {cue} 1"
                                                      << "/light/go ssi cue Blackout 1";
    QTest::newRow("robustness: negative numbers") << "-4 -0.25"
                                                  << "/light/go if -4 -0.25";
    QTest::newRow("robustness: open quote refused") << "\"never closed"
                                                    << "";
}

void TestCueSending::osc_arguments() {
    QFETCH(QString, arguments);
    QFETCH(QString, decoded);
    const CueTarget t = osc_target(QStringLiteral("127.0.0.1"), 9000, arguments);
    QString error;
    const QByteArray datagram = encode_osc_cue(t, QStringLiteral("Blackout"), &error);
    // A refusal has to show in three ways: no datagram, an error text, and a problem reported by
    // the target itself. The last one lets bad arguments be caught before any cue fires.
    if (decoded.isEmpty()) {
        QVERIFY(datagram.isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY(!t.problem().isEmpty());
        return;
    }
    QCOMPARE(decode(datagram), decoded);
}

void TestCueSending::target_problems_data() {
    QTest::addColumn<CueTarget>("target");
    QTest::addColumn<bool>("usable");
    QTest::newRow("nominal: OSC") << osc_target(QStringLiteral("10.0.0.5"), 53000) << true;
    QTest::newRow("nominal: HTTPS")
        << http_target(QStringLiteral("https://gfx.local:8443/api/take")) << true;
    CueTarget nameless = osc_target(QStringLiteral("127.0.0.1"), 1);
    // A name made only of spaces counts as no name.
    nameless.name = QStringLiteral("  ");
    QTest::newRow("robustness: no name") << nameless << false;
    // Port 0 is refused, while the nameless target above uses port 1, so that row can fail only
    // because of its name.
    QTest::newRow("robustness: port 0") << osc_target(QStringLiteral("127.0.0.1"), 0) << false;
    QTest::newRow("robustness: no host") << osc_target(QString(), 9000) << false;
    CueTarget bad_address = osc_target(QStringLiteral("127.0.0.1"), 9000);
    bad_address.address = QStringLiteral("light");
    QTest::newRow("robustness: address without /") << bad_address << false;
    QTest::newRow("robustness: file URL")
        << http_target(QStringLiteral("file:///etc/passwd")) << false;
    QTest::newRow("robustness: URL without host")
        << http_target(QStringLiteral("http:///x")) << false;
    // The URL is a usable one, so only the method can make this row fail.
    CueTarget bad_method = http_target(QStringLiteral("http://127.0.0.1/"));
    bad_method.method = QStringLiteral("CONNECT");
    QTest::newRow("robustness: odd method") << bad_method << false;
}

void TestCueSending::target_problems() {
    QFETCH(CueTarget, target);
    QFETCH(bool, usable);
    // An empty problem text means the target is usable; the wording of the problem is not checked
    // here.
    QCOMPARE(target.problem().isEmpty(), usable);
}

void TestCueSending::stored_list_round_trip() {
    // Declared before the stores, so it is destroyed after them.
    qvtest::TempSettings settings;
    const QList<CueTarget> targets{
        osc_target(QStringLiteral("10.1.1.1"), 7000, QStringLiteral("1 {cue}")),
        http_target(QStringLiteral("http://127.0.0.1:8080/x"),
                    QStringLiteral("{\"cue\":\"{cue}\"}"))};
    {
        // The inner scope ends this store before the next one is built, so the second can only get
        // the list from what was saved.
        CueTargetStore store;
        QVERIFY(store.targets().isEmpty());
        QSignalSpy changed(&store, &CueTargetStore::changed);
        // Same name as the first target but another port. If the later one won, the list would
        // hold port 1 and the comparison below would fail.
        CueTarget dup = targets.at(0);
        dup.port = 1;
        store.set_targets(targets + QList<CueTarget>{dup});
        // Setting the whole list gives one signal, not one per target.
        QCOMPARE(changed.count(), 1);
        // Of two with one name the first stays.
        QCOMPARE(store.targets(), targets);
    }
    CueTargetStore again;
    QCOMPARE(again.targets(), targets);
    QCOMPARE(again.names(), (QStringList{"Lights", "Graphics"}));
    QVERIFY(again.find(QStringLiteral("Graphics")));
    // Names are matched with regard to case.
    QVERIFY(!again.find(QStringLiteral("graphics")));
}

void TestCueSending::panel_saves_only_complete_targets() {
    qvtest::TempSettings settings;
    CueTargetStore store;
    CueTargetsPanel panel(&store, nullptr);
    panel.add_button->click();
    panel.name_edit->setText(QStringLiteral("Desk"));
    panel.host_edit->setText(QStringLiteral("127.0.0.1"));
    panel.port_spin->setValue(9001);
    // The one wrong field. Everything else is filled in, so the refused save and the message about
    // the slash can come only from the address.
    panel.address_edit->setText(QStringLiteral("no-slash"));
    QVERIFY(!panel.save_edited());
    // A refused save must leave the store untouched, not only return false.
    QVERIFY(store.targets().isEmpty());
    QVERIFY(panel.problem_label->text().contains(QStringLiteral("starts with /")));
    panel.address_edit->setText(QStringLiteral("/desk/go"));
    QVERIFY(panel.save_edited());
    QCOMPARE(store.names(), QStringList{"Desk"});
    QCOMPARE(store.targets().at(0).port, 9001);
    // A second target may not take the first one's name.
    panel.add_button->click();
    panel.name_edit->setText(QStringLiteral("Desk"));
    // Index 1 is the HTTP kind, as the check on the stored kind further down confirms. It is
    // chosen before the URL is typed.
    panel.kind_box->setCurrentIndex(1);
    panel.url_edit->setText(QStringLiteral("http://127.0.0.1/"));
    QVERIFY(!panel.save_edited());
    // Only the name changes between the refused and the accepted save, so the clash of names was
    // the sole reason for the refusal.
    panel.name_edit->setText(QStringLiteral("Web"));
    QVERIFY(panel.save_edited());
    QCOMPARE(store.names(), (QStringList{"Desk", "Web"}));
    QCOMPARE(store.targets().at(1).kind, CueTarget::Kind::Http);
    // Renaming the chosen one replaces it.
    panel.list->setCurrentRow(0);
    // Selecting a row loads that target into the fields; the edit that follows works on those
    // loaded values.
    QCOMPARE(panel.name_edit->text(), QStringLiteral("Desk"));
    panel.name_edit->setText(QStringLiteral("Desk 2"));
    QVERIFY(panel.save_edited());
    QCOMPARE(store.names(), (QStringList{"Desk 2", "Web"}));
    // Nothing is selected again after the rename, so this also shows that saving keeps the renamed
    // target as the chosen one.
    panel.remove_button->click();
    QCOMPARE(store.names(), QStringList{"Web"});
}

void TestCueSending::osc_reaches_a_udp_peer_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("nominal: address") << "127.0.0.1";
    // A name has to be resolved first. The peer listens on the IPv4 loopback only, so the datagram
    // must end up there even where localhost also has an IPv6 address.
    QTest::newRow("nominal: localhost") << "localhost";
}

void TestCueSending::osc_reaches_a_udp_peer() {
    QFETCH(QString, host);
    QUdpSocket peer;
    // Port 0 lets the system pick a free port, which localPort() then tells the target.
    QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    CueSender sender;
    QSignalSpy delivered(&sender, &CueSender::delivered);
    QSignalSpy failed(&sender, &CueSender::target_failed);
    // The spies exist before the send, so no signal can slip by uncounted.
    QSignalSpy arrived(&peer, &QUdpSocket::readyRead);
    sender.send(osc_target(host, peer.localPort(), QStringLiteral("{cue} 2")),
                QStringLiteral("House lights"));
    QVERIFY(arrived.wait(10000));
    const QNetworkDatagram d = peer.receiveDatagram();
    // The type string is "si": a cue name with a space in it stays one string argument and is not
    // split in two.
    QCOMPARE(decode(d.data()), QStringLiteral("/light/go si House lights 2"));
    QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 1, 10000);
    QVERIFY(failed.isEmpty());
}

void TestCueSending::http_answers_and_failures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hang");
    QTest::addColumn<bool>("ok");
    QTest::newRow("nominal: 200") << 200 << false << true;
    QTest::newRow("nominal: 204") << 204 << false << true;
    QTest::newRow("robustness: 500") << 500 << false << false;
    QTest::newRow("robustness: 404") << 404 << false << false;
    // The status in this row is not used, because a hanging path is given no answer.
    QTest::newRow("robustness: no answer in time") << 200 << true << false;
}

void TestCueSending::http_answers_and_failures() {
    QFETCH(int, status);
    QFETCH(bool, hang);
    QFETCH(bool, ok);
    qvtest::LoopbackCollector server;
    if (hang) {
        server.set_hanging(QStringLiteral("/take"));
    } else {
        server.set_answer(QStringLiteral("/take"), status, "{}");
    }
    CueSender sender;
    // Far below the 10 second waits, so the hanging row fails through the sender's own limit and
    // not through the test's.
    sender.http_timeout_ms = 300;
    QSignalSpy delivered(&sender, &CueSender::delivered);
    QSignalSpy failed(&sender, &CueSender::target_failed);
    sender.send(
        http_target(server.url(QStringLiteral("/take")), QStringLiteral("{\"cue\": \"{cue}\"}")),
        QStringLiteral("Say \"hi\""));
    // Waits for the sum, since the row decides which of the two signals comes. The next check then
    // tells them apart.
    QTRY_COMPARE_WITH_TIMEOUT(delivered.count() + failed.count(), 1, 10000);
    QCOMPARE(delivered.count(), ok ? 1 : 0);
    // With an answer, the failure text must name the status, for example 500. A request that timed
    // out has no status to name.
    if (!ok && !hang) {
        QVERIFY(failed.at(0).at(1).toString().contains(QString::number(status)));
    }
    // Comes after the outcome is checked, so the hanging row has really run into the 300 ms limit
    // by then.
    server.release();
    // The request is checked in the failing rows too: a failure must not change what was sent.
    QVERIFY(server.wait_for_requests(1));
    const auto request = server.requests().at(0);
    QCOMPARE(request.method, QByteArray("POST"));
    // The name goes in escaped: the body stays the JSON the operator wrote.
    QCOMPARE(request.body, QByteArray("{\"cue\": \"Say \\\"hi\\\"\"}"));
}

void TestCueSending::failing_target_is_reported_once() {
    // A port nobody listens on: refused at once.
    QTcpServer closed;
    // Listening for a moment gets a port number that was free just now; closing the socket again
    // makes connections to it fail.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    CueSender sender;
    QSignalSpy failed(&sender, &CueSender::target_failed);
    QSignalSpy attempted(&sender, &CueSender::attempted);
    const CueTarget target = http_target(QStringLiteral("http://127.0.0.1:%1/go").arg(port));
    for (const QString& name :
         {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}) {
        sender.send(target, name);
    }
    // All three end (nothing hangs), failed; one report.
    QTRY_COMPARE_WITH_TIMEOUT(attempted.count(), 3, 10000);
    // The second argument of attempted tells whether the send succeeded. It is emitted for each
    // send, while target_failed is held back for repeats.
    for (const QList<QVariant>& a : attempted) {
        QCOMPARE(a.at(1).toBool(), false);
    }
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), target.name);
    // Working again, then failing again: reported anew.
    qvtest::LoopbackCollector later;
    // Another URL but the same name, Graphics. One success under that name is enough to make the
    // next failure count as new, so failures are remembered by name and not by address.
    CueTarget same_name = http_target(later.url(QStringLiteral("/ok")));
    sender.send(same_name, QStringLiteral("Back"));
    QTRY_COMPARE_WITH_TIMEOUT(attempted.count(), 4, 10000);
    QCOMPARE(attempted.last().at(1).toBool(), true);
    // The fifth send goes to the closed port again and brings the second report.
    sender.send(target, QStringLiteral("Again"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 10000);
}

// Supplies a main() with the application object that the panel's widgets need. The moc file is
// included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestCueSending)
#include "test_cue_sending.moc"
