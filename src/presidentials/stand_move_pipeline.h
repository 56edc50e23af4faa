#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace qv {

class ZivaDirivavController;

// Where a stand's latest target came from and when (the panel's sliders,
// value fields, nudges and fired markers).
struct StandSettle {
    std::optional<int> target;
    QString source;
    double time_s = 0.0;
};

// The path from a wanted stand height to motor commands. Desired heights are
// recorded per stand; the reconcile pass (every 250 ms, and at once when a
// stand settles) sends those that changed and re-sends every covered stand
// about once a second while sending is on. Device moves (markers, presets)
// go out throttled per stand through the link. Nothing is sent while sending
// is off or the port is closed. Switching sending on moves no stand by
// itself: heights the panel came to hold before (rehearsal jumps, presets
// chosen, a fresh panel's zeros) stay unsent, and a stand is driven, and
// re-sent, from the first target it gets while sending is on; a target set
// while sending is on but the port is closed goes out once it opens.
class StandMovePipeline : public QObject {
    Q_OBJECT
public:
    static constexpr int RECONCILE_INTERVAL_MS = 250;
    static constexpr int SETTLE_MS = 1000;
    static constexpr double RESEND_INTERVAL_S = 1.0;
    static constexpr int DETECTION_HOLD_MS = 300;

    StandMovePipeline(ZivaDirivavController* controller, QObject* parent = nullptr);

    std::function<void(const QString&)> action_logger;
    // The stands the panel shows; the pass covers them besides stands 1 and 2.
    std::function<QList<int>()> shown_stand_ids;

    QMap<int, int> desired_inches;
    QMap<int, std::optional<int>> last_sent_inches;
    QMap<int, double> last_transmit_s;
    QHash<int, qint64> last_manual_change_ms;
    QHash<int, StandSettle> settle;
    bool sending_enabled = false;
    // Set while the panel itself moves sliders: no device sends then.
    bool suppress_device_sends = false;

    // A new target for the stand (a preset applied, Lower All): recorded,
    // and from now on sent by the pass while sending is on.
    void set_desired_inches(int stand_id, int inches);
    void request_manual_target(int stand_id, int inches, const QString& source, bool immediate);
    void on_settled(int stand_id);
    void reconcile_tick();
    void request_stand_move(int stand_id, int inches, const QString& source);
    // Sends one group move of these stands to 0 (when sending and connected)
    // and records them as sent.
    void send_lower_all(const QList<int>& stand_ids);
    void set_sending_enabled(bool on);
    void stop_settle_timer(int stand_id);
    void stop_all_settle_timers();
    // Stops the reconcile tick and every settle timer (the panel closes).
    void stop();

    QList<int> covered_stands() const;
    // True while the stand keeps the height it had when sending was
    // switched on: it has had no target since.
    bool held(int stand_id) const { return held_.contains(stand_id); }
    bool holds_detection() const;
    bool connected() const;
    QTimer* reconcile_timer() const { return reconcile_timer_; }
    QTimer* settle_timer(int stand_id) const { return settle_timers_.value(stand_id); }

private:
    void log_action(const QString& text) const;
    QTimer* ensure_settle_timer(int stand_id);

    QPointer<ZivaDirivavController> controller_;
    QTimer* reconcile_timer_ = nullptr;
    QHash<int, QTimer*> settle_timers_;
    QSet<int> held_;
    double last_reconcile_transmit_s_ = 0.0;
};

} // namespace qv
