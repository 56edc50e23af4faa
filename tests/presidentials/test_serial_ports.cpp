/*
 * Checks how serial ports are filtered, ranked and picked for the stands adapter, from the free
 * functions up to ZivaDirivavController. Table-driven tests feed made-up port descriptions to the
 * free functions, while controller tests that need a port list inject an enumerator, so their
 * result does not depend on the hardware of the machine. Remembered ports in the settings and the
 * environment variable are process-wide state that steers a pick, so both are reset around each
 * test. A test therefore sets them itself, before it asks the controller for a port.
 */
#include "app/settings.h"
#include "presidentials/serial_ports.h"
#include "presidentials/zivadirivav_controller.h"
#include "presidentials/zivadirivav_status_label.h"
#include "support/temp_settings.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace qv;

// Test columns and QFETCH move values through Qt's metatype system, which needs this declaration
// for a custom type. The macro has to stand at global scope, before the first addColumn that uses
// the type.
Q_DECLARE_METATYPE(qv::SerialPortDescription)

namespace {

// Builds a description in the order name, location, description, manufacturer, serial. It leaves
// from_environment at its default, so a test that needs an environment port sets the flag itself
// or calls environment_serial_port().
SerialPortDescription port(const QString& name, const QString& location,
                           const QString& description = QString(),
                           const QString& manufacturer = QString(),
                           const QString& serial = QString()) {
    SerialPortDescription d;
    d.port_name = name;
    d.system_location = location;
    d.description = description;
    d.manufacturer = manufacturer;
    d.serial_number = serial;
    return d;
}

// The strongest fixture: name, description and manufacturer all identify an adapter, and it has a
// serial to remember. It scores 45.
const SerialPortDescription FTDI = port("cu.usbserial-A50285BI", "/dev/cu.usbserial-A50285BI",
                                        "FT232R USB UART", "FTDI", "A50285BI");
// Recognisable by its name alone, so it is preferred yet scores only 3. That makes it the natural
// loser against FTDI in the pick rows.
const SerialPortDescription MODEM = port("tty.usbmodem14101", "/dev/tty.usbmodem14101", "", "", "");
// Its ttyUSB0 name is not what makes it preferred: ttyUSB2 with other texts is not. The
// description or manufacturer has to carry it.
const SerialPortDescription CH340 =
    port("ttyUSB0", "/dev/ttyUSB0", "USB2.0-Serial", "QinHeng CH340", "");
// Scores 0 and is not preferred; its ttyS name also makes it a built-in UART under the Linux
// naming rule.
const SerialPortDescription PLAIN = port("ttyS0", "/dev/ttyS0", "", "", "");
const SerialPortDescription BT =
    port("cu.Bluetooth-Incoming-Port", "/dev/cu.Bluetooth-Incoming-Port", "", "", "");

// Keeps the order of the ports, so comparing the result checks the sequence as well as the
// membership.
QStringList names_of(const SerialPortList& ports) {
    QStringList out;
    for (const auto& p : ports) {
        out.append(p.port_name);
    }
    return out;
}

} // namespace

// QtTest runs the private slots as tests and takes the rows of a test from the slot with the same
// name plus _data. The init and cleanup slots run around each row, not just around each test
// function.
class TestSerialPorts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void bad_ports_data();
    void bad_ports();
    void preferred_ports_data();
    void preferred_ports();
    void port_scores_data();
    void port_scores();
    void pick_order_data();
    void pick_order();
    void auto_candidates_data();
    void auto_candidates();

    void candidates_prefer_adapters_and_drop_bad_ports();
    void built_in_uart_only_when_named();
    void enumeration_failure_gives_no_ports();
    void bluetoothish_remembered_port_is_cleared();
    void remembered_serial_wins();
    void environment_port_comes_first();
    void environment_port_wins_the_pick();
    void no_adapter_sets_the_error();
    void bad_port_is_never_opened();
    void unopenable_port_reports_its_error();
    void status_label_reports_left_presses();

private:
    // Lives for one test or row, so a port remembered by one test cannot steer the pick in the
    // next.
    std::unique_ptr<qvtest::TempSettings> settings_;
};

// The variable is unset here too, because one exported in the developer's shell would otherwise
// reach the first test.
void TestSerialPorts::init() {
    settings_ = std::make_unique<qvtest::TempSettings>();
    qunsetenv(SERIAL_PORT_ENV);
}

// Runs even when a check has failed and returned early, so a qputenv inside a test needs no undo
// of its own.
void TestSerialPorts::cleanup() {
    qunsetenv(SERIAL_PORT_ENV);
    settings_.reset();
}

// A Bluetooth word is enough in any one of the fields: the rows put it in the name and location,
// in the description alone, or in the manufacturer alone. Upper-case BLTH has to count as well.
void TestSerialPorts::bad_ports_data() {
    QTest::addColumn<SerialPortDescription>("info");
    QTest::addColumn<bool>("bad");
    QTest::newRow("FTDI adapter") << FTDI << false;
    QTest::newRow("Bluetooth incoming port") << BT << true;
    QTest::newRow("rfcomm in the location") << port("rfcomm0", "/dev/rfcomm0") << true;
    QTest::newRow("blth in the description") << port("cu.x", "/dev/cu.x", "BLTH modem") << true;
    QTest::newRow("Bluetooth only in the manufacturer")
        << port("ttyACM0", "/dev/ttyACM0", "", "Bluetooth Inc") << true;
    // Guards against matching on part of the macOS name "Bluetooth-Incoming-Port": the word
    // "incoming" by itself must not reject a port.
    QTest::newRow("'incoming' alone is not enough")
        << port("cu.incoming", "/dev/cu.incoming") << false;
}

void TestSerialPorts::bad_ports() {
    QFETCH(SerialPortDescription, info);
    QFETCH(bool, bad);
    QCOMPARE(is_bad_port(&info), bad);
    // A missing description counts as bad, so callers can pass a null pointer and get a refusal.
    QVERIFY(is_bad_port(nullptr));
}

void TestSerialPorts::preferred_ports_data() {
    QTest::addColumn<SerialPortDescription>("info");
    QTest::addColumn<bool>("preferred");
    QTest::newRow("FTDI") << FTDI << true;
    QTest::newRow("usbmodem in the name") << MODEM << true;
    QTest::newRow("CH340") << CH340 << true;
    QTest::newRow("Silicon Labs") << port("ttyUSB1", "/dev/ttyUSB1", "CP2102", "Silicon Labs")
                                  << true;
    // The same port scores 30 in port_scores_data. Preference and score are separate rules: the
    // first narrows the candidates, the second ranks what is left.
    QTest::newRow("usb-rs485 is only scored, not preferred")
        << port("ttyUSB2", "/dev/ttyUSB2", "USB-RS485 cable") << false;
    // Only the location holds "usbserial" here, and the name is a bare x. A match on the location
    // would turn this row true.
    QTest::newRow("location does not count") << port("x", "/dev/cu.usbserial-1") << false;
    QTest::newRow("built-in port") << PLAIN << false;
}

void TestSerialPorts::preferred_ports() {
    QFETCH(SerialPortDescription, info);
    QFETCH(bool, preferred);
    QCOMPARE(is_preferred_port(info), preferred);
}

// The rows fix exact totals rather than just an order, so a changed weight shows up here even if
// the ranking of these ports stays the same.
void TestSerialPorts::port_scores_data() {
    QTest::addColumn<SerialPortDescription>("info");
    QTest::addColumn<int>("score");
    QTest::newRow("FTDI at /dev/cu. with usbserial: 45") << FTDI << 45;
    QTest::newRow("usbmodem at /dev/tty.: 3") << MODEM << 3;
    QTest::newRow("usb-rs485 cable: 30")
        << port("ttyUSB2", "/dev/ttyUSB2", "USB-RS485 cable") << 30;
    QTest::newRow("plain: 0") << PLAIN << 0;
}

void TestSerialPorts::port_scores() {
    QFETCH(SerialPortDescription, info);
    QFETCH(int, score);
    QCOMPARE(score_port(info), score);
}

// The order of precedence is remembered serial, then remembered name, then score. The scored
// column is true only where the score made the decision, not where a remembered value matched or
// the list was empty.
void TestSerialPorts::pick_order_data() {
    QTest::addColumn<SerialPortList>("candidates");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("scored");
    // The spaces around B777 are on the port's side, while the row below remembers it without
    // them. It is listed after FTDI there, so taking the first port would fail.
    const SerialPortDescription ftdi2 =
        port("cu.usbserial-B", "/dev/cu.usbserial-B", "FT232R USB UART", "FTDI", " B777 ");
    QTest::newRow("highest score") << SerialPortList{MODEM, FTDI} << ""
                                   << "" << FTDI.port_name << true;
    QTest::newRow("remembered serial (trimmed) wins over score")
        << SerialPortList{FTDI, ftdi2} << "B777"
        << "" << ftdi2.port_name << false;
    QTest::newRow("remembered name wins over score")
        << SerialPortList{FTDI, MODEM} << "" << MODEM.port_name << MODEM.port_name << false;
    QTest::newRow("unmatched serial falls through to the name")
        << SerialPortList{FTDI, MODEM} << "GONE" << MODEM.port_name << MODEM.port_name << false;
    QTest::newRow("nothing matches: score decides") << SerialPortList{MODEM, FTDI} << "GONE"
                                                    << "ttyUSB9" << FTDI.port_name << true;
    // All three are meant to score the same. Zeta sorts last although it is listed first; alpha
    // and Alpha are equal when case is ignored and have equal descriptions, so the earlier one, a,
    // stays in front. A case-sensitive comparison would put Alpha first and pick c.
    QTest::newRow("ties go by manufacturer, then description")
        << SerialPortList{port("b", "/dev/b", "", "Zeta"), port("a", "/dev/a", "", "alpha"),
                          port("c", "/dev/c", "", "Alpha")}
        << ""
        << ""
        << "a" << true;
    QTest::newRow("no candidates") << SerialPortList{} << ""
                                   << ""
                                   << "" << false;
}

void TestSerialPorts::pick_order() {
    QFETCH(SerialPortList, candidates);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    QFETCH(QString, picked);
    QFETCH(bool, scored);
    // Starts as true so that a pick which never writes the flag fails the rows that expect false.
    bool was_scored = true;
    const auto choice = pick_port(candidates, serial, name, &was_scored);
    QCOMPARE(choice ? choice->port_name : QString(), picked);
    QCOMPARE(was_scored, scored);
}

// The naming rule is passed in as linux_names instead of being read from the platform, so both
// branches are tested on any system.
void TestSerialPorts::auto_candidates_data() {
    QTest::addColumn<SerialPortDescription>("info");
    QTest::addColumn<bool>("linux_names");
    QTest::addColumn<bool>("candidate");
    // Differs from PLAIN only in the flag, so the pair of ttyS0 rows shows that being named by the
    // environment overrides the built-in UART rule.
    SerialPortDescription named_uart = PLAIN;
    named_uart.from_environment = true;
    const SerialPortDescription by_id =
        port("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
             "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "FT232R USB UART", "FTDI");
    QTest::newRow("linux: built-in UART ttyS0") << PLAIN << true << false;
    QTest::newRow("linux: ttyS12 with a description")
        << port("ttyS12", "/dev/ttyS12", "16550A") << true << false;
    QTest::newRow("linux: on-board ttyAMA0") << port("ttyAMA0", "/dev/ttyAMA0") << true << false;
    QTest::newRow("linux: ttyUSB0") << CH340 << true << true;
    QTest::newRow("linux: ttyACM3") << port("ttyACM3", "/dev/ttyACM3") << true << true;
    QTest::newRow("linux: by-id link") << by_id << true << true;
    // USB stands in the middle of this name, so a rule that only looked for the ttyUSB prefix
    // would lose the port.
    QTest::newRow("linux: vendor USB driver ttyXRUSB0")
        << port("ttyXRUSB0", "/dev/ttyXRUSB0") << true << true;
    QTest::newRow("linux: on-board ttymxc1") << port("ttymxc1", "/dev/ttymxc1") << true << false;
    QTest::newRow("linux: ttyS0 named by the environment") << named_uart << true << true;
    QTest::newRow("other systems: every port") << PLAIN << false << true;
    QTest::newRow("other systems: cu.usbserial") << FTDI << false << true;
}

void TestSerialPorts::auto_candidates() {
    QFETCH(SerialPortDescription, info);
    QFETCH(bool, linux_names);
    QFETCH(bool, candidate);
    QCOMPARE(is_auto_candidate(info, linux_names), candidate);
}

// Built-in UARTs stay out of automatic picking on Linux until the environment names one.
void TestSerialPorts::built_in_uart_only_when_named() {
    if (!uses_linux_port_names()) {
        QSKIP("Linux port names only");
    }
    // Remembering ttyS0 must not bring it back: the candidates are filtered before remembered
    // values are matched, so the pick has nothing to match against.
    app_settings()->setValue(LAST_PORT_NAME_KEY, PLAIN.port_name);
    ZivaDirivavController c;
    c.set_port_enumerator([] { return SerialPortList{PLAIN, port("ttyS1", "/dev/ttyS1")}; });
    QVERIFY(c.candidate_ports().isEmpty());
    QVERIFY(!c.auto_pick_port());
    QVERIFY(!c.auto_connect());
    QCOMPARE(c.last_connect_error(), QStringLiteral("No ZivaDirivav serial adapter found"));

    // Set before the enumerator can run, because the lambda dereferences
    // environment_serial_port(), which is empty while the variable is unset.
    qputenv(SERIAL_PORT_ENV, "/dev/ttyS0");
    c.set_port_enumerator([] {
        SerialPortList ports{*environment_serial_port()};
        ports << port("ttyS1", "/dev/ttyS1");
        return ports;
    });
    // The environment port carries the full path as its name, unlike the enumerated ttyS0. Naming
    // one UART does not let ttyS1 in.
    QCOMPARE(names_of(c.candidate_ports()), QStringList{QStringLiteral("/dev/ttyS0")});
    QCOMPARE(c.auto_pick_port()->open_name(), QStringLiteral("/dev/ttyS0"));
}

void TestSerialPorts::candidates_prefer_adapters_and_drop_bad_ports() {
    ZivaDirivavController c;
    c.set_port_enumerator([] { return SerialPortList{PLAIN, BT, CH340, FTDI}; });
    // Listing drops only the Bluetooth port and keeps the enumerator's order; the plain port is
    // still there and falls out in the next step.
    QCOMPARE(names_of(c.list_ports()),
             (QStringList{PLAIN.port_name, CH340.port_name, FTDI.port_name}));
    QCOMPARE(names_of(c.candidate_ports()), (QStringList{CH340.port_name, FTDI.port_name}));
    const SerialPortDescription acm = port("ttyACM0", "/dev/ttyACM0");
    c.set_port_enumerator([&] { return SerialPortList{PLAIN, BT, acm}; });
    // No preferred adapter: every listed candidate is offered.
    QCOMPARE(names_of(c.candidate_ports()), QStringList{acm.port_name});
    c.set_port_enumerator([] { return SerialPortList{BT}; });
    QVERIFY(c.candidate_ports().isEmpty());
    QVERIFY(!c.auto_pick_port());
}

void TestSerialPorts::enumeration_failure_gives_no_ports() {
    ZivaDirivavController c;
    // The return type is spelled out because a body that only throws would deduce void. The
    // exception must stop inside the controller and end in the same message as an empty list.
    c.set_port_enumerator([]() -> SerialPortList { throw std::runtime_error("udev gone"); });
    QVERIFY(c.list_ports().isEmpty());
    QVERIFY(!c.auto_connect());
    QCOMPARE(c.last_connect_error(), QStringLiteral("No ZivaDirivav serial adapter found"));
}

void TestSerialPorts::bluetoothish_remembered_port_is_cleared() {
    {
        auto s = app_settings();
        s->setValue(LAST_SERIAL_KEY, QStringLiteral("XYZ"));
        s->setValue(LAST_PORT_NAME_KEY, QStringLiteral("cu.Bluetooth-Modem"));
    }
    // Has the remembered serial XYZ, so it would beat FTDI if the clearing removed only the name
    // and left the serial in use.
    const SerialPortDescription same_serial =
        port("cu.usbmodem1", "/dev/cu.usbmodem1", "", "", "XYZ");
    ZivaDirivavController c;
    QStringList logged;
    c.set_action_logger([&](const QString& line) { logged.append(line); });
    c.set_port_enumerator([&] { return SerialPortList{same_serial, FTDI}; });
    const auto choice = c.auto_pick_port();
    QVERIFY(choice);
    // The remembered serial went with the Bluetooth-ish name: the score decides.
    QCOMPARE(choice->port_name, FTDI.port_name);
    auto s = app_settings();
    QCOMPARE(s->value(LAST_SERIAL_KEY).toString(), QString());
    QCOMPARE(s->value(LAST_PORT_NAME_KEY).toString(), QString());
    // The whole log is compared, which fixes the number of lines and their order: clearing comes
    // before the selection.
    QCOMPARE(logged, (QStringList{"ZivaDirivav cleared remembered Bluetooth-ish port",
                                  "ZivaDirivav auto_pick selected port=" + FTDI.port_name,
                                  "ZivaDirivav auto_pick chose port=" + FTDI.port_name +
                                      " loc=" + FTDI.system_location}));
}

void TestSerialPorts::remembered_serial_wins() {
    // Here the stray spaces are on the remembered side, the reverse of the B777 row in
    // pick_order_data.
    app_settings()->setValue(LAST_SERIAL_KEY, QStringLiteral("  A50285BI "));
    ZivaDirivavController c;
    c.set_port_enumerator([] { return SerialPortList{CH340, FTDI}; });
    QCOMPARE(c.auto_pick_port()->port_name, FTDI.port_name);
}

void TestSerialPorts::environment_port_comes_first() {
    qputenv(SERIAL_PORT_ENV, " /tmp/some/adapter ");
    // This asks the real system, so only the first entry can be checked; what follows depends on
    // the machine. The path does not have to exist, and the spaces around it are trimmed.
    const SerialPortList ports = system_serial_ports();
    QVERIFY(!ports.isEmpty());
    QCOMPARE(ports.first().system_location, QStringLiteral("/tmp/some/adapter"));
    QVERIFY(ports.first().from_environment);
    // A value of nothing but spaces counts as unset.
    qputenv(SERIAL_PORT_ENV, "   ");
    QVERIFY(!environment_serial_port());
}

// Everything favours FTDI: it is enumerated first, is preferred and has the remembered serial. The
// environment port still moves to the front and is picked, though nothing in its name marks it as
// an adapter.
void TestSerialPorts::environment_port_wins_the_pick() {
    app_settings()->setValue(LAST_SERIAL_KEY, QStringLiteral("A50285BI"));
    qputenv(SERIAL_PORT_ENV, "/tmp/some/adapter");
    const SerialPortDescription env = *environment_serial_port();
    ZivaDirivavController c;
    c.set_port_enumerator([&] { return SerialPortList{FTDI, env}; });
    QCOMPARE(names_of(c.candidate_ports()), (QStringList{env.port_name, FTDI.port_name}));
    QCOMPARE(c.auto_pick_port()->port_name, env.port_name);
}

void TestSerialPorts::no_adapter_sets_the_error() {
    ZivaDirivavController c;
    c.set_port_enumerator([] { return SerialPortList{}; });
    // Gives the controller a detected stand beforehand, so the empty results below show what a
    // failed connect leaves behind.
    c.set_detected_stand_ids({1});
    QVERIFY(!c.auto_connect());
    QCOMPARE(c.last_connect_error(), QStringLiteral("No ZivaDirivav serial adapter found"));
    QVERIFY(c.detected_addrs().isEmpty());
    QVERIFY(c.addr_last_seen().isEmpty());
    QVERIFY(!c.is_connected());
}

// Calls connect_port directly, past the candidate filter, to show that the refusal is also made at
// the point of opening.
void TestSerialPorts::bad_port_is_never_opened() {
    ZivaDirivavController c;
    QVERIFY(!c.connect_port(BT));
    QVERIFY(!c.connect_port(std::nullopt));
    QVERIFY(!c.is_connected());
}

// The port gets through the filter and fails only on opening, so the error has to differ from the
// no-adapter message. Its wording comes from the failed open and is checked only for being
// present.
void TestSerialPorts::unopenable_port_reports_its_error() {
    const SerialPortDescription missing = port("/nonexistent/adapter", "/nonexistent/adapter");
    ZivaDirivavController c;
    QStringList logged;
    c.set_action_logger([&](const QString& line) { logged.append(line); });
    c.set_port_enumerator([&] { return SerialPortList{missing}; });
    QVERIFY(!c.auto_connect());
    QVERIFY(!c.is_connected());
    QVERIFY(!c.last_connect_error().isEmpty());
    QVERIFY(c.last_connect_error() != QStringLiteral("No ZivaDirivav serial adapter found"));
    bool failed_logged = false;
    for (const QString& line : logged) {
        failed_logged |= line.startsWith("ZivaDirivav connect failed for /nonexistent/adapter: ");
    }
    QVERIFY2(failed_logged, qPrintable(logged.join('\n')));
    // A port that failed to open must not be remembered, or later picks would favour it by name.
    QVERIFY(app_settings()->value(LAST_PORT_NAME_KEY).isNull());
}

void TestSerialPorts::status_label_reports_left_presses() {
    ZivaDirivavStatusLabel label(QStringLiteral("Stands: 0"));
    QCOMPARE(label.text(), QStringLiteral("Stands: 0"));
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy clicked(&label, &ZivaDirivavStatusLabel::clicked);
    // The right button goes first, so a label that reacts to any button fails at a count of 0. No
    // release is sent, which means the signal has to come from the press itself.
    QTest::mousePress(&label, Qt::RightButton);
    QCOMPARE(clicked.count(), 0);
    QTest::mousePress(&label, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

// The label is a widget, so this program needs the full application object that QTEST_MAIN
// creates.
QTEST_MAIN(TestSerialPorts)
#include "test_serial_ports.moc"
