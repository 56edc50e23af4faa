/*
 * Keeps a wanted height per stand and sends the controller whatever differs from the height last
 * sent. A new target is recorded at once and starts a settle delay; when that ends, or when the
 * periodic timer fires, the same reconcile pass compares wanted with sent heights and transmits
 * the difference. Stands can also be held: switching sending on marks them so, and reconcile skips
 * them until a new target, a direct move or a lower-all releases them. Transmit and manual-change
 * times are kept too, for periodic resends and to tell when detection should wait.
 */
#include "presidentials/stand_move_pipeline.h"

#include "app/clock.h"
#include "app/log.h"
#include "presidentials/dt_protocol.h"
#include "presidentials/zivadirivav_controller.h"

#include <QTimer>

#include <algorithm>

namespace qv {

namespace {

// QMap iterates in key order, so the text is sorted by stand: heights 30 for stand 2 and 0 for
// stand 1 give "{1: 0, 2: 30}". An empty map gives "{}".
QString format_height_map(const QMap<int, int>& heights) {
    QStringList parts;
    for (auto it = heights.begin(); it != heights.end(); ++it) {
        parts.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
    }
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// Reads the same monotonic clock as the second-based stamps, cut to whole milliseconds.
qint64 now_ms() {
    return qint64(monotonic() * 1000.0);
}

} // namespace

StandMovePipeline::StandMovePipeline(ZivaDirivavController* controller, QObject* parent)
    : QObject(parent), controller_(controller) {
    for (int id : {1, 2}) {
        desired_inches.insert(id, 0);
        // An empty optional means nothing was sent yet, which differs from a sent height of 0:
        // reconcile treats a wanted 0 as a change here.
        last_sent_inches.insert(id, std::nullopt);
        last_transmit_s.insert(id, 0.0);
        ensure_settle_timer(id);
    }
    reconcile_timer_ = new QTimer(this);
    reconcile_timer_->setInterval(RECONCILE_INTERVAL_MS);
    connect(reconcile_timer_, &QTimer::timeout, this, &StandMovePipeline::reconcile_tick);
    reconcile_timer_->start();
}

void StandMovePipeline::log_action(const QString& text) const {
    if (action_logger) {
        action_logger(text);
    } else {
        log(text);
    }
}

// A null controller counts as disconnected, so code that has passed this check may dereference
// controller_.
bool StandMovePipeline::connected() const {
    return controller_ && controller_->is_connected();
}

// Creates one single-shot timer per stand on first use and reuses it afterwards. The timers are
// children of this object, so Qt deletes them with it.
QTimer* StandMovePipeline::ensure_settle_timer(int stand_id) {
    if (QTimer* t = settle_timers_.value(stand_id)) {
        return t;
    }
    auto* t = new QTimer(this);
    t->setSingleShot(true);
    t->setInterval(SETTLE_MS);
    connect(t, &QTimer::timeout, this, [this, stand_id] { on_settled(stand_id); });
    settle_timers_.insert(stand_id, t);
    return t;
}

void StandMovePipeline::set_desired_inches(int stand_id, int inches) {
    desired_inches.insert(stand_id, inches);
    // Any new target releases the hold, even one equal to the old height.
    held_.remove(stand_id);
}

void StandMovePipeline::request_manual_target(int stand_id, int inches, const QString& source,
                                              bool immediate) {
    StandSettle& s = settle[stand_id];
    // Only the log line depends on this; repeating the same target still restarts the settle delay
    // and refreshes the manual-change time.
    const bool changed = !s.target || *s.target != inches;
    s.target = inches;
    s.source = source;
    s.time_s = monotonic();
    last_manual_change_ms.insert(stand_id, now_ms());
    set_desired_inches(stand_id, inches);
    if (changed) {
        log_action(QStringLiteral("Prez DESIRED update source=ui stand=%1 height_in=%2")
                       .arg(stand_id)
                       .arg(inches));
    }
    QTimer* timer = ensure_settle_timer(stand_id);
    // Stopping first matters for the immediate path, where a delay left from an earlier target
    // would otherwise settle the stand a second time.
    timer->stop();
    if (immediate) {
        on_settled(stand_id);
    } else {
        timer->start();
    }
}

void StandMovePipeline::on_settled(int stand_id) {
    stop_settle_timer(stand_id);
    log_action(QStringLiteral("Prez UI settled stand=%1 height_in=%2")
                   .arg(stand_id)
                   .arg(desired_inches.value(stand_id, 0)));
    // Reconciles all covered stands, not just the settled one, so other outstanding changes can go
    // out in the same group send.
    reconcile_tick();
}

// Stands 1 and 2 are included even when not shown; zero, negative and duplicate ids are dropped.
// Shown ids 4, 0, 2 give 1, 2, 4.
QList<int> StandMovePipeline::covered_stands() const {
    QList<int> ids{1, 2};
    if (shown_stand_ids) {
        for (int id : shown_stand_ids()) {
            if (id > 0 && !ids.contains(id)) {
                ids.append(id);
            }
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void StandMovePipeline::reconcile_tick() {
    if (!sending_enabled || !connected()) {
        return;
    }
    const double t0 = monotonic();
    const double now = t0;
    QMap<int, int> pending;
    QMap<int, QString> reasons;
    for (int id : covered_stands()) {
        if (held_.contains(id)) {
            continue;
        }
        const int desired = desired_inches.value(id, 0);
        const std::optional<int> sent = last_sent_inches.value(id, std::nullopt);
        // A never-sent stand or a differing height is a change: wanted 30 against sent 20 queues
        // 30. An equal height is queued again only once its last transmit is older than
        // RESEND_INTERVAL_S.
        if (!sent || *sent != desired) {
            pending.insert(id, desired);
            reasons.insert(id, QStringLiteral("changed"));
        } else if (now - last_transmit_s.value(id, 0.0) > RESEND_INTERVAL_S) {
            pending.insert(id, desired);
            reasons.insert(id, QStringLiteral("stale_resend"));
        }
    }
    if (pending.isEmpty()) {
        return;
    }
    log(QStringLiteral("[PREZ] reconcile did_work=1 pending=%1 send_cmd_checked=%2")
            .arg(format_height_map(pending))
            .arg(sending_enabled ? 1 : 0));
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        log_action(QStringLiteral("Prez RECONCILE send reason=%1 stand=%2 height_in=%3")
                       .arg(reasons.value(it.key()))
                       .arg(it.key())
                       .arg(it.value()));
    }
    // Two or more moves go out as one group call; a lone move takes the immediate single call.
    if (pending.size() >= 2) {
        log_action(QStringLiteral("Prez RECONCILE send mode=group moves=%1")
                       .arg(format_height_map(pending)));
        controller_->move_group_inches(pending);
    } else {
        const int id = pending.firstKey();
        log_action(QStringLiteral("Prez RECONCILE send mode=single stand=%1 height_in=%2")
                       .arg(id)
                       .arg(pending.first()));
        controller_->move_single_inches_immediate(id, pending.first());
    }
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        last_transmit_s.insert(it.key(), now);
        // A stale resend needs only its new time, as its recorded height already equals the wanted
        // one.
        if (reasons.value(it.key()) == QLatin1String("changed")) {
            last_sent_inches.insert(it.key(), it.value());
        }
    }
    last_reconcile_transmit_s_ = now;
    perf(QStringLiteral("[PREZ] _prez_reconcile_tick"), t0);
}

// Sends straight to the controller without going through reconcile, and leaves the wanted and
// last-sent heights as they were.
void StandMovePipeline::request_stand_move(int stand_id, int inches, const QString& source) {
    if (suppress_device_sends) {
        return;
    }
    log_action(QStringLiteral("Prez MOVE request source=%1 stand=%2 height_in=%3 enable=%4 "
                              "connected=%5")
                   .arg(source)
                   .arg(stand_id)
                   .arg(inches)
                   .arg(sending_enabled ? QStringLiteral("True") : QStringLiteral("False"),
                        connected() ? QStringLiteral("True") : QStringLiteral("False")));
    if (sending_enabled && connected()) {
        held_.remove(stand_id);
        controller_->move_stand_inches(stand_id_to_addr_char(stand_id), inches);
    }
}

void StandMovePipeline::send_lower_all(const QList<int>& stand_ids) {
    if (!sending_enabled || !connected() || stand_ids.isEmpty()) {
        return;
    }
    QMap<int, int> moves;
    for (int id : stand_ids) {
        moves.insert(id, 0);
    }
    controller_->move_group_inches(moves);
    const double now = monotonic();
    for (int id : stand_ids) {
        held_.remove(id);
        // Recording 0 as sent keeps the next reconcile from sending it again as a change where the
        // wanted height is also 0.
        last_sent_inches.insert(id, 0);
        last_transmit_s.insert(id, now);
    }
    last_reconcile_transmit_s_ = now;
}

void StandMovePipeline::set_sending_enabled(bool on) {
    const bool was = sending_enabled;
    sending_enabled = on;
    // Only the off-to-on switch sets holds; calling with true while already on leaves released
    // stands released.
    if (on && !was) {
        // What the panel holds now was not meant for the stands on air.
        QList<int> ids = covered_stands();
        // Adds stands that have a wanted height but are not shown now, so an old target is not
        // sent if they reappear.
        for (auto it = desired_inches.cbegin(); it != desired_inches.cend(); ++it) {
            if (!ids.contains(it.key())) {
                ids.append(it.key());
            }
        }
        std::sort(ids.begin(), ids.end());
        QStringList listed;
        for (int id : qAsConst(ids)) {
            held_.insert(id);
            listed.append(QString::number(id));
        }
        log_action(QStringLiteral("Presidentials: Enable ON -> stands [%1] stay where they are "
                                  "until their next target")
                       .arg(listed.join(QStringLiteral(", "))));
    }
    // Runs on every call with false, even when sending was already off.
    if (!on) {
        if (controller_) {
            controller_->cancel_pending_moves();
        }
        stop_all_settle_timers();
        log_action(QStringLiteral("Presidentials: Enable OFF -> canceled pending stand moves"));
    }
}

void StandMovePipeline::stop_settle_timer(int stand_id) {
    if (QTimer* t = settle_timers_.value(stand_id)) {
        t->stop();
    }
}

void StandMovePipeline::stop_all_settle_timers() {
    for (QTimer* t : qAsConst(settle_timers_)) {
        t->stop();
    }
}

void StandMovePipeline::stop() {
    reconcile_timer_->stop();
    stop_all_settle_timers();
}

// True while device sends are suppressed, or within DETECTION_HOLD_MS of any stand's manual change
// or the last reconcile or lower-all send.
bool StandMovePipeline::holds_detection() const {
    if (suppress_device_sends) {
        return true;
    }
    const qint64 now = now_ms();
    for (qint64 t : last_manual_change_ms) {
        if (now - t < DETECTION_HOLD_MS) {
            return true;
        }
    }
    // Zero is not taken as a send time, which would otherwise hold detection while the clock
    // itself is still below the hold period.
    return last_reconcile_transmit_s_ > 0.0 &&
           monotonic() - last_reconcile_transmit_s_ < DETECTION_HOLD_MS / 1000.0;
}

} // namespace qv
