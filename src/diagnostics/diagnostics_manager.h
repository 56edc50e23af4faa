#pragma once

#include "diagnostics/input_event_dedup.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QRect>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class QEvent;
class QTextEdit;

namespace qv {

// What the usage log's snapshot needs from the program's windows. The owner
// of the recorder supplies it, so the recorder knows no window class.
struct DiagnosticsSnapshotState {
    QRect window_geometry;
    std::optional<QRect> prompt_geometry;
    QString current_file; // empty: no script file open
    bool prompt_on_external = false;
};

// A written usage log; the caller deletes zip_path.
struct UsageLogPackage {
    QString zip_path;
    QString request_id;
    QString session_id;
    QString reason;
    QString note;
};

// The in-memory record of the last 30 minutes: every log line, action and
// notable event, kept as JSON event records in a ring bounded by age and size.
// The most recently created recorder is reachable process-wide, so the free
// log function and the HTTP hook can record without a reference to it.
// Recording never throws and may happen on any thread; one lock guards the
// ring.
class ZevavavuzAzevDiagnosticsManager : public QObject {
    Q_OBJECT
public:
    static constexpr double BUFFER_SECONDS = 1800.0;
    static constexpr qint64 MAX_RING_BYTES = 8388608;
    static constexpr double MOUSE_MOVE_INTERVAL = 0.15;
    static constexpr double PROMPT_STATE_INTERVAL = 1.0;
    static constexpr int NETWORK_BODY_PREVIEW_BYTES = 2048;

    explicit ZevavavuzAzevDiagnosticsManager(QObject* host_app = nullptr);
    ~ZevavavuzAzevDiagnosticsManager() override;

    static ZevavavuzAzevDiagnosticsManager* active();

    QString session_id() const { return session_id_; }

    // Appends one event and trims the ring; never throws (a failing event is lost).
    void record_event(const QString& category, const QJsonObject& payload, bool active = true);

    // Input events seen by the application-wide event filter: key presses,
    // mouse buttons, throttled mouse moves and wheel turns; all else is ignored.
    // Keys typed into a password field are recorded without key or text.
    void capture_event_from_qevent(QObject* obj, QEvent* event);
    void handle_focus_changed(QObject* old_object, QObject* new_object);

    void record_window_state(const QString& reason, const QRect& geometry);
    void record_monitor_status(const QJsonObject& payload);
    // Edit-driven prompt state, at most one per second; prompt may be null.
    void record_prompt_state(QTextEdit* edit_widget, QTextEdit* prompt_widget);
    // The active snapshot written right after an unhandled exception.
    void record_crash_prompt_state(QTextEdit* edit_widget, QTextEdit* prompt_widget);
    void record_network_event(const QString& method, const QString& url, int status,
                              const QString& body_preview, bool error = false);
    void record_error(const QString& message);
    // exception_payload carries type, message and traceback.
    void record_crash_payload(const QJsonObject& exception_payload);
    void record_action(const QString& text);

    // One move of a scroll position by the editor-prompt synchronisation:
    // records scroll_sync, then scroll_jump for each pair that fell from
    // above 5 to 5 or less (unless the caller suppressed the jump).
    struct ScrollSync {
        QString source;
        QJsonObject context;
        std::optional<int> old_prompt_scroll, new_prompt_scroll;
        std::optional<int> old_edit_scroll, new_edit_scroll;
        QJsonObject extra;
    };
    void record_scroll_sync(const ScrollSync& sync);

    // Supplies the window state for usage-log snapshots.
    void set_snapshot_provider(std::function<DiagnosticsSnapshotState()> provider);

    // Writes a usage log to a new temporary ".zip" file. Throws
    // std::runtime_error when it cannot be written.
    UsageLogPackage package_payload(const QString& note, const QString& reason);

    // The gzip member and the snapshot as they go into the usage log.
    QByteArray events_jsonl() const;
    QByteArray snapshot_json(const QString& request_id, const QString& note,
                             const QString& reason) const;

    // The ring keeps each event as its JSON text only; the record object is
    // parsed back on demand (reading the ring is rare, recording is not).
    struct Entry {
        double wall_time;
        QByteArray json;
        bool active;
        QJsonObject record() const;
    };
    // A copy of the ring, oldest first.
    std::deque<Entry> events() const;
    qint64 total_bytes() const;

    // The clock of the ring (wall-clock seconds); tests may substitute it.
    void set_wall_clock_for_test(std::function<double()> clock) { wall_clock_ = std::move(clock); }

private:
    void trim_locked(double now);
    bool throttle(double& last, double interval);

    QString session_id_;
    mutable std::mutex mutex_;
    std::deque<Entry> ring_;
    qint64 total_bytes_ = 0;
    std::function<double()> wall_clock_;
    std::function<DiagnosticsSnapshotState()> snapshot_provider_;
    // Monotonic times of the last throttled records (main thread only).
    double last_mouse_move_ = -1e300;
    double last_prompt_state_ = -1e300;
    InputEventDedup input_dedup_;
};

// "Object label" of the usage log: the object's name, else its class name;
// "None" for no object.
QString diagnostics_object_label(const QObject* object);

// The recorder's timestamp: UTC ISO 8601, microseconds when non-zero, "Z".
QString diagnostics_timestamp(qint64 msecs_since_epoch);

} // namespace qv
