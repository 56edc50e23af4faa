#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <deque>
#include <mutex>

namespace qv {

// The in-memory record of the last 30 minutes: every log line, action and
// notable event, kept as JSON event records in a ring bounded by age and size.
// The most recently created recorder is reachable process-wide, so the free
// log function can record without a reference to the main window.
class ZevavavuzAzevDiagnosticsManager : public QObject {
    Q_OBJECT
public:
    static constexpr double BUFFER_SECONDS = 1800.0;
    static constexpr qint64 MAX_RING_BYTES = 8388608;

    explicit ZevavavuzAzevDiagnosticsManager(QObject* host_app = nullptr);
    ~ZevavavuzAzevDiagnosticsManager() override;

    static ZevavavuzAzevDiagnosticsManager* active();

    QString session_id() const { return session_id_; }

    // Appends one event and trims the ring; never throws (a failing event is lost).
    void record_event(const QString& category, const QJsonObject& payload, bool active = true);

    struct Entry {
        double wall_time;
        QJsonObject record;
        QByteArray json;
        bool active;
    };
    // A copy of the ring, oldest first.
    std::deque<Entry> events() const;
    qint64 total_bytes() const;

    // The clock of the ring (wall-clock seconds); tests may substitute it.
    void set_wall_clock_for_test(std::function<double()> clock) { wall_clock_ = std::move(clock); }

private:
    void trim_locked(double now);

    QString session_id_;
    mutable std::mutex mutex_;
    std::deque<Entry> ring_;
    qint64 total_bytes_ = 0;
    std::function<double()> wall_clock_;
};

} // namespace qv
