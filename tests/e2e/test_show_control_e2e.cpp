// Show control against the real program: OSC messages from Debian's
// oscsend, the HTTP command API from curl, and a flood of OSC datagrams
// that must not hold the interface.
#include "remote/remote_pairing.h"
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/sample_scripts.h"
#include "support/xvfb_server.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace qvtest;

namespace {

const QString CODE = QStringLiteral("482913");

// An OSC message with one float argument, as the wire carries it.
QByteArray osc_float(const QByteArray& path, float value) {
    auto padded = [](QByteArray s) {
        s.append('\0');
        while (s.size() % 4 != 0) {
            s.append('\0');
        }
        return s;
    };
    QByteArray out = padded(path) + padded(",f");
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char be[4];
    qToBigEndian(bits, be);
    out.append(be, 4);
    return out;
}

int count_lines(const QStringList& lines, const QString& text, int from = 0) {
    int n = 0;
    for (int i = from; i < lines.size(); ++i) {
        n += lines.at(i).contains(text) ? 1 : 0;
    }
    return n;
}

} // namespace

class TestShowControlE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void osc_and_http_drive_the_prompt();
    void a_flood_of_osc_leaves_the_interface_free();

private:
    bool send_osc(const QStringList& args);
    int curl(const QByteArray& body, const QString& token);

    std::unique_ptr<XvfbServer> x_;
    QTemporaryDir home_;
    std::unique_ptr<ProgramRun> run_;
    quint16 osc_port_ = 0;
    quint16 remote_port_ = 0;
};

void TestShowControlE2E::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("oscsend")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        QSKIP("oscsend (liblo-tools) or curl is missing");
    }
    x_ = std::make_unique<XvfbServer>();
    QVERIFY2(x_->ok(), "Xvfb did not start");
    ProgramRun::switch_tour_off(home_.path());
    osc_port_ = free_local_port();
    remote_port_ = free_local_port();
    QSettings store(home_.path() + QStringLiteral("/config/MyCompany/Quorvelith.conf"),
                    QSettings::IniFormat);
    store.setValue(QStringLiteral("osc/enabled"), true);
    store.setValue(QStringLiteral("osc/port"), int(osc_port_));
    store.setValue(QStringLiteral("remote/enabled"), true);
    store.setValue(QStringLiteral("remote/port"), int(remote_port_));
    store.setValue(QStringLiteral("remote/pairing_code"), CODE);
    store.sync();
    const QString script = home_.filePath(QStringLiteral("show.txt"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(numbered_items_script(116000).toUtf8());
    f.close();
    run_ = std::make_unique<ProgramRun>(ProgramRun::environment_for(x_->display(), home_.path()));
    QVERIFY(run_->start({script}));
    QVERIFY(run_->wait_for_line(QStringLiteral("OSC: listening on 127.0.0.1:"), 30000));
    QVERIFY(run_->wait_for_line(QStringLiteral("Opened scroll control dialog"), 30000));
}

bool TestShowControlE2E::send_osc(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("oscsend"),
            QStringList{QStringLiteral("localhost"), QString::number(osc_port_)} + args);
    return p.waitForFinished(10000) && p.exitCode() == 0;
}

int TestShowControlE2E::curl(const QByteArray& body, const QString& token) {
    QStringList args{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                     QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                     QStringLiteral("-X"), QStringLiteral("POST"),
                     QStringLiteral("http://127.0.0.1:%1/api/v1/command").arg(remote_port_),
                     QStringLiteral("-d"), QString::fromUtf8(body)};
    if (!token.isEmpty()) {
        args << QStringLiteral("-H") << QStringLiteral("Authorization: Bearer ") + token;
    }
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    if (!p.waitForFinished(20000)) {
        return -1;
    }
    return p.readAllStandardOutput().trimmed().toInt();
}

void TestShowControlE2E::osc_and_http_drive_the_prompt() {
    int from = int(run_->lines().size());
    QVERIFY(send_osc({QStringLiteral("/quorvelith/play")}));
    QVERIFY2(run_->wait_for_line(QStringLiteral("Resumed scrolling via osc"), 10000, from),
             qPrintable(run_->lines().mid(from).join('\n')));
    QVERIFY(run_->wait_for_line(QStringLiteral("Scrolling: amount="), 10000, from));
    QVERIFY(send_osc({QStringLiteral("/quorvelith/speed"), QStringLiteral("f"),
                      QStringLiteral("1.5")}));
    QVERIFY(run_->wait_for_line(QStringLiteral("Changed scroll speed to 1.5 via osc"), 10000, from));
    const QString shots = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!shots.isEmpty()) {
        x_->screenshot(shots + QStringLiteral("/osc-scrolling.png"));
    }
    // A bookmark the script does not have, and an address nobody knows:
    // refused and logged, the program goes on.
    QVERIFY(send_osc({QStringLiteral("/quorvelith/bookmark/goto"), QStringLiteral("i"),
                      QStringLiteral("3")}));
    QVERIFY(run_->wait_for_line(QStringLiteral("There is no bookmark 3"), 10000, from));
    QVERIFY(send_osc({QStringLiteral("/quorvelith/pause")}));
    QVERIFY(run_->wait_for_line(QStringLiteral("Paused scrolling via osc"), 10000, from));

    // The HTTP API: 401 without the token, the command with it.
    from = int(run_->lines().size());
    const QByteArray body = R"({"command":"set_speed","speed":0.5})";
    QCOMPARE(curl(body, QString()), 401);
    QCOMPARE(curl(body, QStringLiteral("0123456789abcdef0123456789abcdef")), 401);
    QCOMPARE(count_lines(run_->lines(), QStringLiteral("Changed scroll speed to 0.5"), from), 0);
    const QString token = qv::RemotePairing(CODE).api_token();
    QCOMPARE(curl(body, token), 200);
    QVERIFY(run_->wait_for_line(QStringLiteral("Changed scroll speed to 0.5 via remote"), 10000,
                                from));
    QCOMPARE(curl(R"({"command":"pause"})", token), 200);
    QVERIFY(run_->wait_for_line(QStringLiteral("Paused scrolling via remote"), 10000, from));
}

void TestShowControlE2E::a_flood_of_osc_leaves_the_interface_free() {
    // 10,000 datagrams a second for five seconds, half of them speeds and
    // half of them to an address nobody knows.
    const int from = int(run_->lines().size());
    QUdpSocket sender;
    const QByteArray speed = osc_float("/quorvelith/speed", 1.25f);
    const QByteArray unknown = osc_float("/quorvelith/nothing", 1.0f);
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    while (clock.elapsed() < 5000) {
        const qint64 due = clock.elapsed() * 10;
        while (sent < due) {
            sender.writeDatagram(sent % 2 ? unknown : speed, QHostAddress::LocalHost, osc_port_);
            ++sent;
        }
        QTest::qWait(1); // lets the datagrams go out; the pace is the clock's
    }
    QVERIFY(sent >= 45000);
    // The speeds arrived (they set the prompt scrolling), the program still
    // answers at once, and nothing held the interface.
    QVERIFY(run_->wait_for_line(QStringLiteral("Changed scroll speed to 1.25 via osc"), 10000,
                                from));
    // A datagram that finds the port's buffer still full of the flood is
    // dropped, as UDP does: sent again until it is heard.
    bool paused = false;
    for (int i = 0; i < 20 && !paused; ++i) {
        QVERIFY(send_osc({QStringLiteral("/quorvelith/pause")}));
        paused = run_->wait_for_line(QStringLiteral("Paused scrolling via osc"), 500, from);
    }
    QVERIFY2(paused, qPrintable(run_->lines().mid(run_->lines().size() - 30).join('\n')));
    const QStringList lines = run_->lines();
    QCOMPARE(count_lines(lines, QStringLiteral("[STALL]"), from), 0);
    // The refusals are summed up, not logged one by one.
    const int refusals = count_lines(lines, QStringLiteral("OSC: ignored"), from);
    QVERIFY2(refusals <= 12, qPrintable(QString::number(refusals)));
    QVERIFY(count_lines(lines, QStringLiteral("more lines"), from) >= 1);
}

QTEST_GUILESS_MAIN(TestShowControlE2E)
#include "test_show_control_e2e.moc"
