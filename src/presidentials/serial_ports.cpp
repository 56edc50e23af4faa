/*
 * Builds a list of serial ports, sorts them by words in their text fields and picks one to open.
 * system_serial_ports makes the list from an environment variable and Qt's port listing; the
 * yes/no rules and score_port match lower-case words against a port's texts; pick_port reduces a
 * list to one choice. pick_port applies none of the yes/no rules itself, so a caller that wants
 * Bluetooth or on-board ports left out has to filter the candidates first. Nothing is remembered
 * between calls: the remembered serial number and name come in as arguments.
 */
#include "presidentials/serial_ports.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <tuple>

namespace qv {

namespace {

// Matching is case-sensitive and the words are written in lower case, so callers must lower the
// text before passing it.
bool contains_any(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (text.contains(QLatin1String(w))) {
            return true;
        }
    }
    return false;
}

QString join_non_empty(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts) {
        if (!p.isEmpty()) {
            kept.append(p);
        }
    }
    return kept.join(QLatin1Char(' '));
}

} // namespace

SerialPortDescription SerialPortDescription::from_info(const QSerialPortInfo& info) {
    SerialPortDescription d;
    d.port_name = info.portName();
    d.system_location = info.systemLocation();
    d.description = info.description();
    d.manufacturer = info.manufacturer();
    d.serial_number = info.serialNumber();
    return d;
}

QString SerialPortDescription::open_name() const {
    return system_location.isEmpty() ? port_name : system_location;
}

std::optional<SerialPortDescription> environment_serial_port() {
    const QString path = qEnvironmentVariable(SERIAL_PORT_ENV).trimmed();
    if (path.isEmpty()) {
        return std::nullopt;
    }
    SerialPortDescription d;
    // The same path fills both fields, so open_name returns it and system_serial_ports can match
    // it against either field of a listed port.
    d.port_name = path;
    d.system_location = path;
    d.description = QString::fromLatin1(SERIAL_PORT_ENV);
    d.from_environment = true;
    return d;
}

SerialPortList system_serial_ports() {
    SerialPortList ports;
    const auto env_port = environment_serial_port();
    if (env_port) {
        ports.append(*env_port);
    }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDescription d = SerialPortDescription::from_info(info);
        // One equal field is enough. With "/dev/ttyUSB0" in the environment, the listed port has
        // the name "ttyUSB0", which differs, but its location matches and it is dropped. The
        // environment's entry stays, without the manufacturer and serial number Qt reported.
        if (env_port && (d.system_location == env_port->system_location ||
                         d.port_name == env_port->port_name)) {
            continue;
        }
        ports.append(d);
    }
    return ports;
}

bool is_bad_port(const SerialPortDescription* info) {
    if (!info) {
        return true;
    }
    const QString text =
        QStringList{info->port_name, info->system_location, info->description, info->manufacturer}
            .join(QLatin1Char(' '))
            .toLower();
    return contains_any(text, {"bluetooth", "incoming-port", "blth", "rfcomm"});
}

bool is_preferred_port(const SerialPortDescription& info) {
    const QString text =
        join_non_empty({info.port_name, info.description, info.manufacturer}).toLower();
    // The location is not part of this text, unlike in is_bad_port and score_port.
    return contains_any(text, {"ftdi", "ch340", "usb serial", "usbserial", "usb modem", "usbmodem",
                               "silicon labs", "cp210", "prolific"});
}

bool is_auto_candidate(const SerialPortDescription& info, bool linux_names) {
    if (info.from_environment || !linux_names) {
        return true;
    }
    // Linux names every serial device tty*: the USB drivers say so in the name
    // (ttyUSB, ttyACM, vendor drivers such as ttyXRUSB); the rest (ttyS,
    // ttyAMA, ttymxc...) are on-board UARTs. Other names (by-id links) pass.
    const QString name = info.port_name.section(QLatin1Char('/'), -1);
    // Just the part after the last slash is tested, so "/dev/ttyS0" and "ttyS0" are treated alike.
    if (!name.startsWith(QLatin1String("tty"))) {
        return true;
    }
    // The name keeps its case here, so the capitals matter: "ttyXRUSB0" and "ttyACM0" pass,
    // "ttyS0" does not.
    return name.contains(QLatin1String("USB")) || name.contains(QLatin1String("ACM"));
}

bool uses_linux_port_names() {
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

// Each group of words counts once, however many of them match. An FTDI adapter at
// "/dev/cu.usbserial-1410" gets 30 + 10 + 5 = 45, while the same adapter at
// "/dev/tty.usbserial-1410" gets 30 - 2 + 5 = 33, so the cu entry ranks first.
int score_port(const SerialPortDescription& info) {
    const QString text =
        QStringList{info.manufacturer.trimmed().toLower(), info.description.trimmed().toLower(),
                    info.system_location.trimmed().toLower(), info.port_name.trimmed().toLower()}
            .join(QLatin1Char(' '));
    int score = 0;
    if (contains_any(text, {"ftdi", "usb-rs485", "usb serial", "ch340", "silicon labs", "cp210",
                            "prolific"})) {
        score += 30;
    }
    if (text.contains(QLatin1String("/dev/cu."))) {
        score += 10;
    }
    if (text.contains(QLatin1String("/dev/tty."))) {
        score -= 2;
    }
    if (contains_any(text, {"usbserial", "usbmodem"})) {
        score += 5;
    }
    return score;
}

bool is_bluetoothish_remembered_name(const QString& port_name) {
    // Wider than is_bad_port: "incoming" matches here without "-port" after it.
    return contains_any(port_name.toLower(), {"bluetooth", "incoming", "blth", "rfcomm"});
}

std::optional<SerialPortDescription> pick_port(const SerialPortList& candidates,
                                               const QString& remembered_serial,
                                               const QString& remembered_name, bool* scored) {
    // Cleared before the early returns, so the flag is true only when the ranking at the end was
    // reached.
    if (scored) {
        *scored = false;
    }
    if (candidates.isEmpty()) {
        return std::nullopt;
    }
    for (const SerialPortDescription& c : candidates) {
        if (c.from_environment) {
            return c;
        }
    }
    if (!remembered_serial.isEmpty()) {
        for (const SerialPortDescription& c : candidates) {
            // The candidate's number is trimmed but the remembered one is compared as given, so it
            // has to be stored without surrounding spaces.
            if (c.serial_number.trimmed() == remembered_serial) {
                return c;
            }
        }
    }
    // A remembered serial number that no candidate carries falls through to
    // the name: the adapter may report none after a replug.
    if (!remembered_name.isEmpty()) {
        for (const SerialPortDescription& c : candidates) {
            if (c.port_name == remembered_name) {
                return c;
            }
        }
    }
    SerialPortList ranked = candidates;
    auto key = [](const SerialPortDescription& d) {
        // The score is negated because tuples sort upwards: 45 becomes -45 and comes before -33.
        // Equal scores are settled by the lower-cased texts, and the stable sort leaves fully
        // equal keys in listing order.
        return std::make_tuple(-score_port(d), d.manufacturer.toLower(), d.description.toLower(),
                               d.system_location.toLower(), d.port_name.toLower());
    };
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](const SerialPortDescription& a, const SerialPortDescription& b) {
                         return key(a) < key(b);
                     });
    if (scored) {
        *scored = true;
    }
    return ranked.first();
}

} // namespace qv
