#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QSerialPortInfo;

namespace qv {

// What the program knows about one serial port: the fields the port rules
// read, taken from QSerialPortInfo or made by hand (ports the system does not
// list, tests).
struct SerialPortDescription {
    QString port_name;
    QString system_location;
    QString description;
    QString manufacturer;
    QString serial_number;
    // Named by the user through QUORVELITH_SERIAL_PORT: offered first and
    // preferred over every listed port.
    bool from_environment = false;

    static SerialPortDescription from_info(const QSerialPortInfo& info);
    // The path QSerialPort opens: the system location when known.
    QString open_name() const;
    bool operator==(const SerialPortDescription& o) const {
        return port_name == o.port_name && system_location == o.system_location &&
               description == o.description && manufacturer == o.manufacturer &&
               serial_number == o.serial_number && from_environment == o.from_environment;
    }
};

using SerialPortList = QList<SerialPortDescription>;

// The one seam through which ports are enumerated; tests feed their own.
using SerialPortEnumerator = std::function<SerialPortList()>;

// Environment variable naming a port path that Qt does not list (a
// pseudo-terminal, an unusual adapter).
inline constexpr const char* SERIAL_PORT_ENV = "QUORVELITH_SERIAL_PORT";

// The port named by QUORVELITH_SERIAL_PORT, when set and not blank.
std::optional<SerialPortDescription> environment_serial_port();

// The default enumerator: the environment's port first, then every port the
// system lists (a listed port at the same location is not repeated).
SerialPortList system_serial_ports();

// Bluetooth and similar ports that are never a stand bus. A missing
// description is bad too.
bool is_bad_port(const SerialPortDescription* info);
// USB serial adapters of the kinds stand buses use.
bool is_preferred_port(const SerialPortDescription& info);
// Whether a port may be chosen without the user naming it. Linux lists its
// built-in UARTs (ttyS*) and other on-board ports beside the adapters; a stand
// bus hangs on a USB serial adapter, so with Linux names the tty devices of
// USB drivers (ttyUSB*, ttyACM*), /dev/serial/by-id/ links and the port named
// in QUORVELITH_SERIAL_PORT count, and on-board ones only when named.
bool is_auto_candidate(const SerialPortDescription& info, bool linux_names);
// Whether this build names ports the Linux way.
bool uses_linux_port_names();
// The ranking auto_pick_port uses when nothing is remembered.
int score_port(const SerialPortDescription& info);

// Remembered port names that point at Bluetooth-ish devices are forgotten.
bool is_bluetoothish_remembered_name(const QString& port_name);

// The port choice: the environment's port, else the remembered serial number,
// else the remembered port name, else the best score. `scored` tells whether
// the score decided.
std::optional<SerialPortDescription> pick_port(const SerialPortList& candidates,
                                               const QString& remembered_serial,
                                               const QString& remembered_name,
                                               bool* scored = nullptr);

} // namespace qv
