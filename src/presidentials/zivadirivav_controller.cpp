/*
 * Chooses and opens the serial adapter of the stand link, turns received bytes into lines and
 * closes the link on request or on a port fault. auto_connect lets auto_pick_port filter and
 * choose among the enumerated ports, then hands the choice to connect_port, which stores a
 * successful adapter for the next pick. Received bytes reach on_ready_read, which cuts them into
 * lines, credits the waiting probe and emits line_received. Faults reach on_port_error, which ends
 * in disconnect once the port counts as lost. Probe and detection state is shared with the
 * timer-driven runs, so closing the link clears it.
 */
#include "presidentials/zivadirivav_controller.h"

#include "app/clock.h"
#include "app/log.h"
#include "app/settings.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

// Texts that mark a port as a Bluetooth or similar device, which must not be
// remembered as the stand adapter.
bool is_bluetoothish_text(const QString& lowered) {
    // The comparison is case-sensitive, so the caller must pass text already in lower case.
    return lowered.contains(QLatin1String("bluetooth")) ||
           lowered.contains(QLatin1String("incoming")) || lowered.contains(QLatin1String("blth")) ||
           lowered.contains(QLatin1String("rfcomm"));
}

} // namespace

ZivaDirivavController::ZivaDirivavController(QObject* parent) : QObject(parent) {
    // A child of this object, so Qt deletes it in the QObject base destructor, after this class's
    // own members are gone. That is why the destructor cuts its signals and closes it by hand.
    port_ = new QSerialPort(this);
    connect(port_, &QSerialPort::readyRead, this, &ZivaDirivavController::on_ready_read);
    connect(port_, &QSerialPort::errorOccurred, this, &ZivaDirivavController::on_port_error);
    rx_summary_timer_ = new QTimer(this);
    rx_summary_timer_->setSingleShot(true);
    rx_summary_timer_->setTimerType(Qt::PreciseTimer);
    connect(rx_summary_timer_, &QTimer::timeout, this, [this] {
        log_rx_summary(monotonic());
        // A timer may fire a little early: then the count is still owed.
        schedule_rx_summary();
    });
}

ZivaDirivavController::~ZivaDirivavController() {
    for (QTimer* t : qAsConst(flush_timers_)) {
        t->stop();
    }
    flush_timers_.clear();
    // Our slots must not run while the port closes during destruction.
    QObject::disconnect(port_, nullptr, this, nullptr);
    if (port_->isOpen()) {
        port_->close();
    }
}

void ZivaDirivavController::set_action_logger(std::function<void(const QString&)> logger) {
    action_logger_ = std::move(logger);
}

void ZivaDirivavController::set_probe_count_provider(std::function<int()> provider) {
    probe_count_provider_ = std::move(provider);
}

void ZivaDirivavController::set_port_enumerator(SerialPortEnumerator enumerator) {
    port_enumerator_ = std::move(enumerator);
}

void ZivaDirivavController::log_line(const QString& text) const {
    if (action_logger_) {
        action_logger_(text);
    } else {
        log(text);
    }
}

// ---- connection ----

SerialPortList ZivaDirivavController::list_ports() {
    // An enumerator that throws gives an empty list, which auto_connect then reports like a
    // machine without an adapter.
    try {
        const SerialPortList all = port_enumerator_ ? port_enumerator_() : system_serial_ports();
        SerialPortList ports;
        for (const SerialPortDescription& p : all) {
            if (!is_bad_port(&p)) {
                ports.append(p);
            }
        }
        return ports;
    } catch (...) {
        return {};
    }
}

// Ports named by the environment come first and are never pushed out by the others. Of the rest,
// preferred ports hide the ordinary ones: with E from the environment and A and B listed, the
// result is E, B when only B is preferred, and E, A, B when neither is.
SerialPortList ZivaDirivavController::candidate_ports() {
    const SerialPortList ports = list_ports();
    SerialPortList from_env;
    SerialPortList listed;
    SerialPortList preferred;
    for (const SerialPortDescription& p : ports) {
        if (!is_auto_candidate(p, uses_linux_port_names())) {
            continue;
        }
        if (p.from_environment) {
            from_env.append(p);
        } else {
            listed.append(p);
            if (is_preferred_port(p)) {
                preferred.append(p);
            }
        }
    }
    return from_env + (preferred.isEmpty() ? listed : preferred);
}

std::optional<SerialPortDescription> ZivaDirivavController::auto_pick_port() {
    // With no candidates the method leaves before it touches the settings, so an unplugged adapter
    // stays remembered.
    const SerialPortList candidates = candidate_ports();
    if (candidates.isEmpty()) {
        return std::nullopt;
    }
    QString remembered_serial;
    QString remembered_name;
    auto settings = app_settings();
    remembered_serial = settings->value(LAST_SERIAL_KEY).toString().trimmed();
    remembered_name = settings->value(LAST_PORT_NAME_KEY).toString().trimmed();
    if (is_bluetoothish_remembered_name(remembered_name)) {
        // Both the stored values and the local copies are emptied, so this very pick already runs
        // without the old memory.
        settings->setValue(LAST_SERIAL_KEY, QString());
        settings->setValue(LAST_PORT_NAME_KEY, QString());
        remembered_serial.clear();
        remembered_name.clear();
        log_line(QStringLiteral("ZivaDirivav cleared remembered Bluetooth-ish port"));
    }
    bool scored = false;
    const auto choice = pick_port(candidates, remembered_serial, remembered_name, &scored);
    if (choice) {
        if (scored) {
            log_line(
                QStringLiteral("ZivaDirivav auto_pick selected port=%1").arg(choice->port_name));
        }
        log_line(QStringLiteral("ZivaDirivav auto_pick chose port=%1 loc=%2")
                     .arg(choice->port_name, choice->system_location));
    }
    return choice;
}

// A missing or bad port is refused before anything changes, so a link that is open stays open.
// Past that check the old port is closed first, and a failed open therefore leaves no connection
// at all.
bool ZivaDirivavController::connect_port(const std::optional<SerialPortDescription>& info) {
    if (!info || is_bad_port(&*info)) {
        return false;
    }
    try {
        if (port_->isOpen()) {
            port_->close();
            ++connection_generation_;
        }
        port_->setPortName(info->open_name());
        // Leftovers of the previous connection must not count here: one old read error plus one
        // new one would reach the limit of two in on_port_error and drop the fresh port.
        read_errors_since_data_ = 0;
        rx_buffer_.clear();
        if (!port_->open(QIODevice::ReadWrite)) {
            last_open_error_ = port_->errorString();
            log_line(QStringLiteral("ZivaDirivav connect failed for %1: %2")
                         .arg(info->port_name, last_open_error_));
            return false;
        }
        port_->setBaudRate(QSerialPort::Baud9600);
        port_->setDataBits(QSerialPort::Data8);
        port_->setParity(QSerialPort::NoParity);
        port_->setStopBits(QSerialPort::OneStop);
        port_->setFlowControl(QSerialPort::NoFlowControl);
        // Replaced only after a successful open. After a failed attempt lost_adapter_ still names
        // the device that went away.
        last_port_info_ = info;
        lost_adapter_.clear();
        log_line(QStringLiteral("ZivaDirivav connected port=%1 loc=%2")
                     .arg(info->port_name, info->system_location));
        const QString combined = QStringList{info->port_name, info->system_location,
                                             info->description, info->manufacturer}
                                     .join(QLatin1Char(' '))
                                     .toLower();
        auto settings = app_settings();
        // A port that looks like Bluetooth stays connected, but it is not remembered, and the
        // adapter remembered earlier is forgotten too.
        if (is_bluetoothish_text(combined)) {
            settings->setValue(LAST_SERIAL_KEY, QString());
            settings->setValue(LAST_PORT_NAME_KEY, QString());
        } else {
            settings->setValue(LAST_SERIAL_KEY, info->serial_number);
            settings->setValue(LAST_PORT_NAME_KEY, info->port_name);
        }
        return true;
    } catch (const std::exception& e) {
        log_line(
            QStringLiteral("ZivaDirivav connect exception: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        log_line(QStringLiteral("ZivaDirivav connect exception: unknown error"));
    }
    return false;
}

// An open port counts as success without a new pick. Both failure paths leave a text in
// last_connect_error_ and forget which stands were detected.
bool ZivaDirivavController::auto_connect() {
    if (is_connected()) {
        return true;
    }
    const auto info = auto_pick_port();
    if (!info) {
        last_connect_error_ = ZIVADIRIVAV_NO_ADAPTER_ERROR;
        clear_detection_state();
        return false;
    }
    // Emptied first because connect_port can fail without trying to open, for instance on a bad
    // port. The generic text is then used instead of the error of an earlier attempt.
    last_open_error_.clear();
    if (connect_port(info)) {
        last_connect_error_.clear();
        return true;
    }
    last_connect_error_ =
        last_open_error_.isEmpty() ? QStringLiteral("Unable to open port") : last_open_error_;
    clear_detection_state();
    return false;
}

void ZivaDirivavController::disconnect() {
    bool closed = false;
    if (port_->isOpen()) {
        // Waiting moves are dropped while the port is still open, so that they do not outlive the
        // connection they were meant for.
        cancel_pending_moves();
        const QString name = last_port_info_ ? last_port_info_->port_name : port_->portName();
        log_line(name.isEmpty() ? QStringLiteral("ZivaDirivav disconnecting")
                                : QStringLiteral("ZivaDirivav disconnecting %1").arg(name));
        port_->close();
        ++connection_generation_;
        closed = true;
        log_line(QStringLiteral("ZivaDirivav disconnected"));
    }
    clear_detection_state();
    // A partial line of a closed connection must not be glued to the next
    // connection's first reply.
    rx_buffer_.clear();
    if (closed) {
        // Emitted last and only if a port was really closed. A slot that reads the controller
        // finds the port closed and the detection state and buffer empty.
        Q_EMIT disconnected();
    }
}

bool ZivaDirivavController::is_connected() const {
    return port_ && port_->isOpen();
}

// Resetting the pending probe also ends a running poll_probe wait at its next look. The stands
// accepted by detection_hysteresis_ are kept, so the next detection is still judged against them.
void ZivaDirivavController::clear_detection_state() {
    detected_addrs_.clear();
    addr_last_seen_.clear();
    pending_probe_addr_.reset();
    pending_probe_deadline_ = 0.0;
}

// ---- receiving ----

void ZivaDirivavController::on_ready_read() {
    const QByteArray data = port_->readAll();
    if (data.isEmpty()) {
        return;
    }
    // Any data restarts the count, so only read errors with nothing received between them add up.
    read_errors_since_data_ = 0;
    rx_buffer_.append(data);
    const QStringList lines = take_rx_lines(rx_buffer_);
    // Checked after the complete lines are taken out, so a long burst of proper lines does not
    // count. A rest of 4096 bytes is kept, one of 4097 is dropped.
    if (rx_buffer_.size() > MAX_UNTERMINATED_RX_BYTES) {
        log_line(QStringLiteral("ZivaDirivav RX discarded %1 bytes without a line feed")
                     .arg(rx_buffer_.size()));
        rx_buffer_.clear();
    }
    for (const QString& line : lines) {
        const double now = monotonic();
        last_rx_line_ = line;
        last_rx_monotonic_ = now;
        // Runs before the line itself is admitted, so a count owed from an ended window is logged
        // ahead of the next line.
        log_rx_summary(now);
        if (rx_log_limit_.admit(now)) {
            log_line(QStringLiteral("ZivaDirivav RX: %1").arg(line));
        } else {
            rx_log_limit_.note_suppressed(line);
        }
        // The text of the line is not compared with the address: the first line in time is
        // credited to the pending probe, so only one probe can be outstanding. With a deadline of
        // 10.25 s, a line at 10.20 marks the address and one at 10.30 does not. The reset keeps
        // further lines from refreshing it.
        if (pending_probe_addr_ && now <= pending_probe_deadline_) {
            const QString addr = *pending_probe_addr_;
            detected_addrs_.insert(addr);
            addr_last_seen_.insert(addr, now);
            pending_probe_addr_.reset();
        }
        // Emitted after the detection state is updated, so a slot sees the answer already counted.
        // The loop runs over a local list and goes on even if a slot disconnects.
        Q_EMIT line_received(line);
    }
    if (!rx_summary_timer_->isActive()) {
        schedule_rx_summary();
    }
}

void ZivaDirivavController::schedule_rx_summary() {
    // The flood may stop within the window: its count still gets logged.
    if (rx_log_limit_.suppressed() > 0) {
        // Rounded up so the timer does not aim before the end of the window: 12.3 ms left gives
        // 13. If the window is already over, the minimum of 1 ms replaces a zero or negative
        // delay.
        const int ms = int(std::ceil((rx_log_limit_.window_end() - monotonic()) * 1000.0));
        rx_summary_timer_->start(std::max(1, ms));
    }
}

void ZivaDirivavController::log_rx_summary(double now) {
    const QString summary = rx_log_limit_.take_summary(now, QStringLiteral("ZivaDirivav RX"));
    if (!summary.isEmpty()) {
        log_line(summary);
    }
}

void ZivaDirivavController::on_port_error(QSerialPort::SerialPortError error) {
    // clearError reports NoError through this same signal, so this return also ends the nested
    // call made below.
    if (error == QSerialPort::NoError) {
        return;
    }
    // The handshake pulses RTS and DTR, which some lines (pseudo-terminals,
    // a few adapters) cannot do; that is not a fault of the bus.
    if (ignoring_line_control_errors_ && error == QSerialPort::UnsupportedOperationError) {
        port_->clearError();
        return;
    }
    const QString text = port_->errorString();
    last_connect_error_ = text.isEmpty() ? QStringLiteral("Serial port error") : text;
    log_line(QStringLiteral("ZivaDirivav port error: %1").arg(last_connect_error_));
    bool lost = error == QSerialPort::ResourceError || error == QSerialPort::PermissionError ||
                error == QSerialPort::OpenError;
    // A line that hung up reads as end-of-file over and over; left open it
    // would spin the event loop with read errors and still look connected.
    if (error == QSerialPort::ReadError && ++read_errors_since_data_ >= 2) {
        // Read error, data, read error keeps the port open; two read errors without data between
        // them close it.
        lost = true;
    }
    if (lost && port_->isOpen()) {
        const QString adapter = last_port_info_ && !last_port_info_->system_location.isEmpty()
                                    ? last_port_info_->system_location
                                    : port_->portName();
        // Set before disconnect, so that slots of disconnected() can already tell a vanished
        // adapter from a port closed on purpose.
        lost_adapter_ = adapter.isEmpty() ? QStringLiteral("serial adapter") : adapter;
        log_line(QStringLiteral("ZivaDirivav adapter gone: %1").arg(lost_adapter_));
        disconnect();
        Q_EMIT adapter_lost(lost_adapter_);
    } else if (lost) {
        // Reached when the port is not open, for instance after a failed open. disconnect then
        // only clears state and emits nothing.
        disconnect();
    }
}

} // namespace qv
