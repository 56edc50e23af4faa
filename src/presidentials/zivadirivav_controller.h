#pragma once

#include "app/log_rate_limiter.h"
#include "presidentials/dt_protocol.h"
#include "presidentials/serial_ports.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSerialPort>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace qv {

inline const QString ZIVADIRIVAV_NO_ADAPTER_ERROR =
    QStringLiteral("No ZivaDirivav serial adapter found");
inline const QString LAST_SERIAL_KEY = QStringLiteral("zivadirivav/last_serial");
inline const QString LAST_PORT_NAME_KEY = QStringLiteral("zivadirivav/last_port_name");

// The link to the stand motor controllers on one serial bus: finds and opens
// the adapter, speaks the DT protocol, finds out which stands answer and
// sends height moves. Lives on the main thread; probes, detection and the
// handshake are timer-driven runs (one at a time) that report through a
// completion callback, so nothing waits inside the event loop.
class ZivaDirivavController : public QObject {
    Q_OBJECT
public:
    static constexpr int MIN_SEND_INTERVAL_MS = 250;
    static constexpr int DEFAULT_PROBE_ADDRESSES = 4;
    // Bytes without a line feed kept at most; more is line noise, not a reply.
    static constexpr int MAX_UNTERMINATED_RX_BYTES = 4096;

    explicit ZivaDirivavController(QObject* parent = nullptr);
    ~ZivaDirivavController() override;

    // ---- wiring by the owner ----
    // Where log lines go (the main window's action log); plain log when unset.
    void set_action_logger(std::function<void(const QString&)> logger);
    // How many addresses a handshake probes (the stands panel's
    // max_visible_stands while a panel exists); 4 when unset.
    void set_probe_count_provider(std::function<int()> provider);
    // The port enumeration seam; system_serial_ports() when unset.
    void set_port_enumerator(SerialPortEnumerator enumerator);

    // ---- connection ----
    SerialPortList list_ports();
    SerialPortList candidate_ports();
    std::optional<SerialPortDescription> auto_pick_port();
    bool auto_connect();
    bool connect_port(const std::optional<SerialPortDescription>& info);
    void disconnect();
    bool is_connected() const;
    QSerialPort* serial_port() const { return port_; }

    // ---- presence and detection ----
    void probe_addr(const QString& addr_char, double timeout_s = 0.25);
    int get_detected_count(double max_age_s = 2.0);
    // The runs below start a timer-driven sequence and return at once; `done`
    // gets the result. While one runs, another is refused (false returned,
    // `done` never called); a run ends with the controller.
    // Probes one address and waits for its answer until the timeout.
    bool probe_addr_timed(const QString& addr_char, int timeout_ms = 250,
                          std::function<void()> done = {});
    // Clears the buffers, probes once and tells whether that address answered.
    bool probe_addr_confirmed_once(const QString& addr_char, std::function<void(bool)> done = {});
    // One pass over ids 1..max_ids; a stand must answer two probes in a row.
    bool detect_stands_once(int max_ids, std::function<void(QList<int>)> done = {});
    // Two passes (three when they differ) through the hysteresis.
    bool detect_stands_stable_light(int max_ids, std::function<void(QList<int>)> done = {});
    // Wakes the bus, resets it and detects; true when a stand answered.
    bool handshake_bus(std::function<void(bool)> done = {});
    bool probe_running() const { return probe_running_; }
    // Empties both port buffers, the receive buffer and the pending probe.
    void clear_receive_state();
    // Believes exactly these stands present, seen now.
    void set_detected_stand_ids(const QList<int>& stand_ids);
    QList<int> detected_stand_ids() const;
    int probe_address_count() const;

    // ---- sending ----
    void send_dt(const QString& addr_char, const QString& payload);
    void write_immediate(const QString& cmd);
    void send_dt_sequence(const QStringList& lines, int delay_ms = 40);
    void move_stand_inches(const QString& addr_char, const QVariant& inches);
    void move_single_inches_immediate(const QVariant& stand_id, const QVariant& inches);
    void move_group_inches(const QVariantMap& stand_id_to_inches);
    void move_group_inches(const QMap<int, int>& stand_id_to_inches);
    void terminate(const QString& addr_char);
    void cancel_pending_for_addr(const QString& addr_char);
    void cancel_pending_moves();
    bool has_pending_move(const QString& addr_char) const;
    // True while a group move's lines are still going out.
    bool group_in_flight() const { return group_ != nullptr; }
    // Monotonic ms of the newest throttled send to any address (0 before any).
    double last_throttled_send_ms() const;

    // ---- state the stands panel and the tests read ----
    const QByteArray& rx_buffer() const { return rx_buffer_; }
    const std::optional<QString>& pending_probe_addr() const { return pending_probe_addr_; }
    const QSet<QString>& detected_addrs() const { return detected_addrs_; }
    const QHash<QString, double>& addr_last_seen() const { return addr_last_seen_; }
    const QString& last_connect_error() const { return last_connect_error_; }
    const QString& last_rx_line() const { return last_rx_line_; }
    double last_rx_monotonic() const { return last_rx_monotonic_; }
    const std::optional<SerialPortDescription>& last_port_info() const { return last_port_info_; }
    // The stands the last stable detection accepted.
    const QList<int>& accepted_stand_ids() const { return detection_hysteresis_.last_accepted; }
    // Believes a detection accepted these stands before (a restart of the
    // program with the bus as it was; tests start from a known history).
    void set_accepted_stand_ids(const QList<int>& ids) { detection_hysteresis_.last_accepted = ids; }
    // Monotonic ms of the last throttled send to each address.
    const QHash<QString, double>& last_send_ms() const { return last_send_ms_; }
    // The height in steps waiting for each address's throttle.
    const QHash<QString, int>& pending_steps() const { return pending_steps_; }
    // The adapter whose device went away while open (its path), until a
    // port is open again; empty when the port was closed on purpose.
    const QString& lost_adapter() const { return lost_adapter_; }

Q_SIGNALS:
    // One non-empty line received from the bus.
    void line_received(const QString& line);
    // The port was closed (by disconnect or a port fault).
    void disconnected();
    // The serial device itself went away (unplugged adapter); `adapter` is
    // its path. Comes after disconnected().
    void adapter_lost(const QString& adapter);

private:
    QByteArray rx_buffer_;
    std::optional<QString> pending_probe_addr_;
    double pending_probe_deadline_ = 0.0;
    QSet<QString> detected_addrs_;
    QHash<QString, double> addr_last_seen_;
    QString last_connect_error_;
    QString last_rx_line_;
    double last_rx_monotonic_ = 0.0;
    std::optional<SerialPortDescription> last_port_info_;
    DetectionHysteresis detection_hysteresis_;
    QHash<QString, double> last_send_ms_;
    QHash<QString, int> pending_steps_;
    QString lost_adapter_;

    void log_line(const QString& text) const;
    // The count of received lines the rate limit kept out of the log.
    void log_rx_summary(double now);
    void schedule_rx_summary();
    // The steps of the runs; each calls its continuation when done.
    void after(int delay_ms, std::function<void()> step);
    bool begin_probe_run(const QString& what);
    void end_probe_run();
    // `done`, called after the run has ended (so it may start the next one).
    template <typename... Args>
    std::function<void(Args...)> ending_run(std::function<void(Args...)> done);
    void probe_and_wait(const QString& addr_char, int timeout_ms, std::function<void()> done);
    void poll_probe(const QString& addr_char, std::function<void()> done);
    void confirm_once(const QString& addr_char, std::function<void(bool)> done);
    void detect_once(int max_ids, std::function<void(QList<int>)> done);
    void detect_from(int stand_id, int max_ids, std::shared_ptr<QList<int>> responders,
                     std::function<void(QList<int>)> done);
    void detect_stable(int max_ids, std::function<void(QList<int>)> done);
    QList<int> accept_detection(const QList<int>& chosen);
    void set_modem_lines(bool level);
    void handshake(std::function<void(bool)> done);
    void finish_handshake(std::function<void(bool)> done);
    void on_ready_read();
    void on_port_error(QSerialPort::SerialPortError error);
    void clear_detection_state();
    bool write_line(const QString& cmd);
    void send_move_now(const QString& addr_char, int steps);
    void flush_pending(const QString& addr_char);
    struct Sequence;
    void run_sequence_step(const std::shared_ptr<Sequence>& seq);
    // The one group move on the line: its loads still to write (stand order)
    // and then its execute. Every move asked for meanwhile joins it, so the
    // execute runs the newest target of each stand and no older load can
    // follow a newer one.
    struct GroupMove;
    void join_group(const QMap<int, int>& steps_by_stand, const QString& why);
    void run_group_step();
    std::shared_ptr<GroupMove> group_;

    QSerialPort* port_ = nullptr;
    std::function<void(const QString&)> action_logger_;
    std::function<int()> probe_count_provider_;
    SerialPortEnumerator port_enumerator_;
    QHash<QString, QTimer*> flush_timers_;
    // A line flood logs twenty lines a second and a count of the rest.
    LogRateLimiter rx_log_limit_;
    QTimer* rx_summary_timer_ = nullptr;
    QString last_open_error_;
    // Bumped on every close, so a sequence started on an earlier connection
    // never writes its remaining lines to a later one.
    quint64 connection_generation_ = 0;
    int read_errors_since_data_ = 0;
    bool ignoring_line_control_errors_ = false;
    bool probe_running_ = false;
    // Bumped when a run starts or ends; a step of an older run is dropped.
    quint64 probe_run_ = 0;
};

} // namespace qv
