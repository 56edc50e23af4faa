/*
 * Connects to the stand bus, finds out which stands answer and decides which ids the panel shows.
 * Opening a port leads into a timed series of handshake attempts, while a periodic tick probes the
 * shown stands or, without a connection, tries to connect. Both routes work on the shared
 * detection state, and update_prez_status_ui() and commit_detected_ui_ids() turn it into signals
 * for the ids, the status and the overlay. Bus results arrive through callbacks, so a QPointer
 * guards against a destroyed object and a sequence number discards results of a handshake that has
 * ended. The tick does nothing while a handshake is in progress.
 */
#include "presidentials/stand_connection.h"

#include "app/clock.h"
#include "app/log.h"
#include "presidentials/dt_protocol.h"
#include "presidentials/zivadirivav_controller.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

// Times from the start of the sequence, not gaps between attempts: the second comes due at 300 ms
// and the third at 800 ms, 500 ms later. If HANDSHAKE_ATTEMPTS grows without new entries here, the
// added attempts get a delay of 0.
constexpr int ATTEMPT_DELAYS_MS[StandConnection::HANDSHAKE_ATTEMPTS] = {0, 300, 800, 1500};
constexpr int PROBE_CONFIRM_GAP_MS = 40;
// A refused run (the link is busy with another) is tried again this soon.
constexpr int BUSY_RETRY_MS = 100;

const QString STATUS_COLOR_SHOWN = QStringLiteral("#2e7d32");
const QString STATUS_COLOR_NONE = QStringLiteral("#6d6d6d");
// The colour of a fault: the adapter is gone, no command can reach a stand.
const QString STATUS_COLOR_FAULT = QStringLiteral("#c62828");

QString format_miss_counts(const QMap<int, int>& counts) {
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        parts.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
    }
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

} // namespace

StandConnection::StandConnection(ZivaDirivavController* controller, QObject* parent)
    : QObject(parent), controller_(controller) {
    detection_timer_ = new QTimer(this);
    detection_timer_->setInterval(DETECTION_TICK_MS);
    connect(detection_timer_, &QTimer::timeout, this, &StandConnection::autodetect_stands_tick);
    finding_timer_ = new QTimer(this);
    finding_timer_->setSingleShot(true);
    finding_timer_->setInterval(FINDING_TIMEOUT_MS);
    connect(finding_timer_, &QTimer::timeout, this, &StandConnection::on_finding_timeout);
    if (controller_) {
        // A port that went away shows at once, not only at the next tick.
        connect(controller_, &ZivaDirivavController::disconnected, this,
                [this] { QTimer::singleShot(0, this, &StandConnection::update_prez_status_ui); });
        connect(controller_, &ZivaDirivavController::adapter_lost, this,
                &StandConnection::adapter_lost);
    }
}

StandConnection::~StandConnection() = default;

void StandConnection::log_action(const QString& text) const {
    if (action_logger) {
        action_logger(text);
    } else {
        log(text);
    }
}

bool StandConnection::connected() const {
    return controller_ && controller_->is_connected();
}

QList<int> StandConnection::get_detected_stand_ids() const {
    return controller_ ? controller_->detected_stand_ids() : QList<int>();
}

// When this is true the controller's detected ids are disregarded and the count is taken as 0,
// even if its list is not empty. Both times passed in must come from monotonic(), since they are
// measured against each other.
bool StandConnection::force_zero() const {
    ForceZeroInputs in;
    in.connected = connected();
    in.zero_streak = zero_streak_;
    in.last_responder_s = last_responder_s_;
    in.now_s = monotonic();
    in.last_connect_error = controller_ ? controller_->last_connect_error() : QString();
    return should_force_zero_for_error(in);
}

int StandConnection::real_count() const {
    return force_zero() ? 0 : int(get_detected_stand_ids().size());
}

void StandConnection::start() {
    start_finding_overlay();
    // Only the first call connects; later calls just bring the overlay back. The detection tick is
    // started separately.
    if (!initial_connect_attempted_) {
        initial_connect_attempted_ = true;
        attempt_connect(QStringLiteral("auto"));
    }
}

void StandConnection::stop() {
    detection_timer_->stop();
    finding_timer_->stop();
    cancel_attempt_timers();
    handshake_in_progress_ = false;
    // Retries and reopens waiting in single-shot timers are not in attempt_timers_ and can't be
    // cancelled there. They compare their sequence number when they fire and give up on a
    // mismatch.
    ++handshake_sequence_;
}

void StandConnection::start_detection_tick() {
    detection_timer_->start();
}

void StandConnection::stop_detection_tick() {
    detection_timer_->stop();
}

// ---- finding overlay ----

void StandConnection::start_finding_overlay() {
    // The overlay stays up while this flag is set and finding_timer_ runs; apply_overlay() takes
    // it down once either no longer holds.
    first_scan_in_progress_ = true;
    finding_timer_->start();
    overlay_shown_ = true;
    Q_EMIT overlay_changed(true);
}

void StandConnection::on_finding_timeout() {
    // Once a stand is counted, hiding the overlay is left to apply_overlay(), which also stops
    // this timer.
    if (real_count() > 0) {
        return;
    }
    first_scan_in_progress_ = false;
    overlay_shown_ = false;
    Q_EMIT overlay_changed(false);
}

void StandConnection::apply_overlay(int real) {
    bool shown = false;
    if (real >= 1) {
        finding_timer_->stop();
        first_scan_in_progress_ = false;
    } else {
        // With no real stand the overlay lasts only as long as the search. The signal below is
        // sent on a change only, so repeated status updates do not repeat it.
        shown = first_scan_in_progress_ && finding_timer_->isActive();
    }
    if (shown != overlay_shown_) {
        overlay_shown_ = shown;
        Q_EMIT overlay_changed(shown);
    }
}

void StandConnection::set_status(int real) {
    if (controller_ && !controller_->is_connected() && !controller_->lost_adapter().isEmpty()) {
        // Not "no stand answered": nothing can reach the bus at all.
        Q_EMIT status_changed(
            QStringLiteral("Stands: adapter gone (%1)").arg(controller_->lost_adapter()),
            STATUS_COLOR_FAULT);
        return;
    }
    // The number counts real stands, while the colour goes by the ids shown, which may be fallback
    // ids.
    const QString color = detection.shown_ids().isEmpty() ? STATUS_COLOR_NONE : STATUS_COLOR_SHOWN;
    Q_EMIT status_changed(QStringLiteral("Stands: %1").arg(real), color);
}

// ---- connecting ----

bool StandConnection::attempt_connect(const QString& context) {
    if (!controller_) {
        update_prez_status_ui();
        return false;
    }
    const bool ok = controller_->auto_connect();
    if (ok) {
        // An open port does not yet mean that a stand answers; the handshake finds that out, and
        // may reopen the port once.
        start_handshake_sequence(context, true);
    }
    update_prez_status_ui();
    QString details;
    // After a failure the details stay empty, so the log does not name a port from an earlier
    // connection.
    if (ok && controller_->last_port_info()) {
        details = QStringLiteral("port=%1 loc=%2")
                      .arg(controller_->last_port_info()->port_name,
                           controller_->last_port_info()->system_location);
    }
    log_action(QStringLiteral("ZivaDirivav %1 (%2) %3")
                   .arg(ok ? QStringLiteral("connected") : QStringLiteral("connect_failed"),
                        context, details));
    return ok;
}

void StandConnection::on_status_clicked() {
    if (connected()) {
        const QString name =
            controller_->last_port_info() ? controller_->last_port_info()->port_name : QString();
        log_action(QStringLiteral("ZivaDirivav status click: disconnecting") +
                   (name.isEmpty() ? QString() : QStringLiteral(" ") + name));
        // Ended before the port closes, so that no waiting attempt acts on the disconnect the user
        // asked for.
        end_handshake();
        controller_->disconnect();
        update_prez_status_ui();
        log_action(QStringLiteral("ZivaDirivav disconnected (status click)"));
        return;
    }
    log_action(QStringLiteral("ZivaDirivav status click: connecting"));
    attempt_connect(QStringLiteral("status_click"));
}

void StandConnection::on_refresh_stands_clicked() {
    scan_for_stands(false);
}

bool StandConnection::rehandshake_due() {
    if (!connected()) {
        return false;
    }
    return controller_->get_detected_count(2.0) == 0 || controller_->last_rx_monotonic() <= 0.0 ||
           monotonic() - controller_->last_rx_monotonic() > 2.5;
}

void StandConnection::handle_app_active() {
    // A panel_visible callback that is not set counts as visible, here and in autodetect_pass().
    if (panel_visible && !panel_visible()) {
        return;
    }
    if (rehandshake_due()) {
        start_handshake_sequence(QStringLiteral("wake"), true);
    }
}

// ---- the handshake sequence ----

void StandConnection::cancel_attempt_timers() {
    for (QTimer* t : qAsConst(attempt_timers_)) {
        t->stop();
        // This can run inside the timeout of one of these timers, when an attempt ends the
        // handshake, so they are deleted later and not on the spot.
        t->deleteLater();
    }
    attempt_timers_.clear();
    queued_attempts_.clear();
}

// Raising the sequence number makes results still on their way count as stale. attempt_running_ is
// left alone, because a handshake already on the bus clears it in its own callback.
void StandConnection::end_handshake() {
    handshake_in_progress_ = false;
    cancel_attempt_timers();
    ++handshake_sequence_;
}

void StandConnection::start_handshake_sequence(const QString& context, bool allow_reopen) {
    if (!connected()) {
        update_prez_status_ui();
        return;
    }
    cancel_attempt_timers();
    handshake_in_progress_ = true;
    reopen_attempted_ = false;
    handshake_context_ = context;
    allow_reopen_ = allow_reopen;
    // Each timer carries this number, so an attempt of a replaced sequence can't act on the new
    // one. All the timers start together; the delays alone space them out.
    const quint64 sequence = ++handshake_sequence_;
    for (int k = 1; k <= HANDSHAKE_ATTEMPTS; ++k) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(ATTEMPT_DELAYS_MS[k - 1]);
        connect(timer, &QTimer::timeout, this,
                [this, k, sequence] { run_handshake_attempt(k, sequence); });
        attempt_timers_.append(timer);
        timer->start();
    }
}

void StandConnection::run_handshake_attempt(int k, quint64 sequence) {
    if (!handshake_in_progress_ || sequence != handshake_sequence_) {
        return;
    }
    if (!connected()) {
        end_handshake();
        update_prez_status_ui();
        return;
    }
    // Attempts never overlap: one that comes due while an earlier one still
    // talks to the bus runs right after it.
    if (attempt_running_) {
        // If attempt 1 takes 900 ms, attempts 2 and 3 come due at 300 and 800 ms and wait here.
        // When 1 fails, 2 starts at once and 3 stays queued.
        if (!queued_attempts_.contains(k)) {
            queued_attempts_.append(k);
        }
        return;
    }
    log_action(
        QStringLiteral("ZivaDirivav handshake attempt %1 (%2)").arg(k).arg(handshake_context_));
    attempt_running_ = true;
    QPointer<StandConnection> self(this);
    const bool started = controller_->handshake_bus([self, k, sequence](bool ok) {
        if (self) {
            // Cleared even when the result is stale, and before on_attempt_done(), which may start
            // the next queued attempt straight away.
            self->attempt_running_ = false;
            self->on_attempt_done(k, ok, sequence);
        }
    });
    if (!started) {
        // A detection pass holds the link; this attempt follows it.
        attempt_running_ = false;
        // This retry is not among the timers that get cancelled; the sequence check at the top of
        // run_handshake_attempt() stops it once the handshake is over.
        QTimer::singleShot(BUSY_RETRY_MS, this,
                           [this, k, sequence] { run_handshake_attempt(k, sequence); });
    }
}

void StandConnection::on_attempt_done(int k, bool ok, quint64 sequence) {
    if (sequence != handshake_sequence_ || !handshake_in_progress_) {
        return;
    }
    update_prez_status_ui();
    if (ok) {
        end_handshake();
        return;
    }
    if (k < HANDSHAKE_ATTEMPTS) {
        // With nothing queued, the next attempt's own timer carries on: if attempt 1 fails after
        // 200 ms, attempt 2 follows at 300 ms.
        if (!queued_attempts_.isEmpty()) {
            // The lowest attempt goes first, since the failure of the highest one leads to the
            // reopen or the end of the sequence.
            std::sort(queued_attempts_.begin(), queued_attempts_.end());
            const int next = queued_attempts_.takeFirst();
            run_handshake_attempt(next, sequence);
        }
        return;
    }
    if (allow_reopen_ && !reopen_attempted_) {
        reopen_attempted_ = true;
        // handshake_in_progress_ stays set while the port is closed, so the detection tick does
        // not start a connection of its own in the meantime.
        schedule_reopen_handshake();
        return;
    }
    end_handshake();
    update_prez_status_ui();
}

void StandConnection::schedule_reopen_handshake() {
    if (!controller_) {
        end_handshake();
        update_prez_status_ui();
        return;
    }
    const QString context = handshake_context_ + QStringLiteral("_reopen");
    const quint64 sequence = handshake_sequence_;
    // Copied before the disconnect, so that the same port can be opened again after the delay;
    // automatic choice is used only when no port is known.
    const auto port = controller_->last_port_info();
    controller_->disconnect();
    QTimer::singleShot(REOPEN_DELAY_MS, this, [this, context, sequence, port] {
        // A stop, a disconnect by the user or a newer handshake during the delay has changed the
        // number, and the port is then left alone.
        if (sequence != handshake_sequence_ || !controller_) {
            return;
        }
        const bool ok = port ? controller_->connect_port(port) : controller_->auto_connect();
        if (ok) {
            // The new sequence resets reopen_attempted_, so passing false is what prevents an
            // endless round of reopening.
            start_handshake_sequence(context, false);
        } else {
            end_handshake();
            update_prez_status_ui();
        }
    });
}

// ---- detection ----

void StandConnection::autodetect_stands_tick() {
    log(QStringLiteral("[AUTO] tick start send_cmd_checked=%1")
            .arg(sending_checked && sending_checked() ? 1 : 0));
    if (scan_in_progress_ || handshake_in_progress_) {
        return;
    }
    const double t0 = monotonic();
    // Only the callback clears this flag. Every path through scan_for_stands() must therefore call
    // done, or later ticks would return at the check above.
    scan_in_progress_ = true;
    QPointer<StandConnection> self(this);
    scan_for_stands(true, [self, t0] {
        if (self) {
            self->scan_in_progress_ = false;
            perf(QStringLiteral("[AUTO] _autodetect_stands_tick"), t0);
        }
    });
}

void StandConnection::scan_for_stands(bool background, std::function<void()> done) {
    const double t0 = monotonic();
    log(QStringLiteral("[AUTO] scan_for_stands background=%1 controller_connected=%2")
            .arg(background ? 1 : 0)
            .arg(connected() ? 1 : 0));
    if (!background) {
        start_finding_overlay();
        log_action(QStringLiteral("ZivaDirivav refresh requested"));
    }
    // Captures by value because a background pass may call it long after this function has
    // returned.
    auto finish = [done, t0] {
        perf(QStringLiteral("[AUTO] _scan_for_stands"), t0);
        if (done) {
            done();
        }
    };
    if (!controller_) {
        finish();
        return;
    }
    controller_->cancel_pending_moves();
    if (connected()) {
        if (background) {
            autodetect_pass(finish);
        } else {
            start_handshake_sequence(QStringLiteral("refresh"), true);
            // A refresh by the user reports done without waiting for the handshake; a background
            // pass hands finish on and reports when the probing is over.
            finish();
        }
        return;
    }
    if (!background) {
        update_prez_status_ui();
    }
    const QString context = background ? QStringLiteral("auto") : QStringLiteral("refresh");
    QTimer::singleShot(RECONNECT_DELAY_MS, this, [this, context] {
        // Checked again because the port may have been opened during the delay. finish() has run
        // by then, so scan_in_progress_ does not cover this reconnect.
        if (!connected()) {
            attempt_connect(context);
        }
    });
    finish();
}

bool StandConnection::hold_off() const {
    if (moves_hold_detection && moves_hold_detection()) {
        return true;
    }
    // The last send is kept in milliseconds and monotonic() counts seconds, hence the factor of
    // 1000: a send at 5000 ms seen at 5.2 s is 200 ms old. A value of 0 means there is no send to
    // wait for.
    const double last_send = controller_ ? controller_->last_throttled_send_ms() : 0.0;
    return last_send > 0.0 && monotonic() * 1000.0 - last_send < HOLD_OFF_MS;
}

void StandConnection::autodetect_pass(std::function<void()> done) {
    // Takes done by reference, so it may only be called before this function returns.
    auto skip = [&done] {
        if (done) {
            done();
        }
    };
    if (autodetect_running_ || (panel_visible && !panel_visible()) || !connected() || hold_off()) {
        skip();
        return;
    }
    autodetect_running_ = true;
    const double t0 = monotonic();
    QPointer<StandConnection> self(this);
    // Only the ids now on the panel are probed. A stand that is not shown can turn up only in the
    // wider scan at the end of finish_pass().
    probe_next(get_ui_stand_ids(), 0, {}, [self, done, t0](bool completed, QList<int> responders) {
        if (!self) {
            return;
        }
        if (!completed) {
            // Cut short (port closed, link busy): says nothing
            // about the stands.
            self->autodetect_running_ = false;
            if (done) {
                done();
            }
            return;
        }
        // autodetect_running_ stays set until finish_pass() reports back, so it also covers a full
        // scan started there.
        self->finish_pass(responders, [self, done, t0] {
            if (self) {
                self->autodetect_running_ = false;
                perf(QStringLiteral("[AUTO] _autodetect_tick"), t0);
            }
            if (done) {
                done();
            }
        });
    });
}

// Probes one id at a time, each callback starting the next, so probes never overlap. With ids 1, 2
// and 3 and stand 2 silent, the responders end up as 1 and 3, in the order of ids. The flag given
// to done tells whether the pass may be relied on.
void StandConnection::probe_next(QList<int> ids, int index, QList<int> responders,
                                 std::function<void(bool, QList<int>)> done) {
    if (index >= ids.size()) {
        done(connected(), responders);
        return;
    }
    QPointer<StandConnection> self(this);
    confirmed_probe(ids.at(index), [self, ids, index, responders, done](std::optional<bool> r) {
        if (!self) {
            return;
        }
        // No value means the probe could not be carried out, which is not the same as a silent
        // stand. The whole pass is given up, so a busy link is not counted as a miss.
        if (!r || !self->connected()) {
            done(false, {});
            return;
        }
        QList<int> next = responders;
        if (*r) {
            next.append(ids.at(index));
        }
        self->probe_next(ids, index + 1, next, done);
    });
}

void StandConnection::confirmed_probe(int stand_id, std::function<void(std::optional<bool>)> done) {
    // Two answers 40 ms apart confirm a stand; the second decides.
    const QString addr = stand_id_to_addr_char(stand_id);
    QPointer<StandConnection> self(this);
    const bool started =
        controller_ && controller_->probe_addr_confirmed_once(addr, [self, addr, done](bool first) {
            if (!self) {
                return;
            }
            // One silent probe is enough for a no; only an answer is worth a second question.
            if (!first) {
                done(false);
                return;
            }
            QTimer::singleShot(PROBE_CONFIRM_GAP_MS, self, [self, addr, done] {
                const bool again =
                    self->controller_ && self->controller_->probe_addr_confirmed_once(
                                             addr, [done](bool second) { done(second); });
                // The link can be taken by other traffic during the gap. The result is then
                // unknown, and the first answer alone does not count.
                if (!again) {
                    done(std::nullopt);
                }
            });
        });
    if (!started) {
        done(std::nullopt);
    }
}

void StandConnection::finish_pass(const QList<int>& responders, std::function<void()> done) {
    const QList<int> shown = get_ui_stand_ids();
    bool will_commit = false;
    QList<int> commit_ids;
    if (responders.isEmpty()) {
        ++zero_streak_;
        if (zero_streak_ == 1) {
            update_prez_status_ui();
        }
        // Empty passes must follow one another up to ZERO_THRESHOLD before the shown ids are given
        // up, and a single answer sets the streak back to 0.
        if (zero_streak_ >= ZERO_THRESHOLD && !shown.isEmpty()) {
            // If the fallback is what the panel shows already, committing it after each further
            // empty pass would change nothing.
            const QList<int> would = what_would_show({});
            if (would == shown && detection.last_effective_ids &&
                would == *detection.last_effective_ids) {
                log(QStringLiteral(
                    "[AUTO] zero responders but already in same effective state; skip commit"));
            } else {
                will_commit = true;
                commit_detected_ui_ids({});
            }
        }
    } else {
        last_responder_s_ = monotonic();
        const bool was_zero = zero_streak_ != 0;
        zero_streak_ = 0;
        if (was_zero) {
            update_prez_status_ui();
        }
        const QList<int> kept = detection.apply_probe_results(shown, responders);
        // A changed list alone is committed, so a pass in which the same stands are kept leaves
        // the panel untouched.
        if (kept != shown) {
            will_commit = true;
            commit_ids = kept;
            commit_detected_ui_ids(kept);
        }
    }
    // Holds copies of the outcome because the full scan may log it later; the miss counts are read
    // at that later time.
    auto log_pass = [this, responders, will_commit, commit_ids] {
        log(QStringLiteral("[AUTO] responders=%1 miss_counts=%2 will_commit=%3 commit_ids=%4")
                .arg(format_id_list(responders), format_miss_counts(detection.miss_counts),
                     will_commit ? QStringLiteral("True") : QStringLiteral("False"),
                     format_id_list(commit_ids)));
    };
    // Most of the cost lies in the full scan, so it runs once in FULL_SCAN_EVERY finished passes,
    // and the others end here.
    if (++full_scan_counter_ < FULL_SCAN_EVERY) {
        log_pass();
        done();
        return;
    }
    full_scan_counter_ = 0;
    QPointer<StandConnection> self(this);
    const bool started = controller_->detect_stands_stable_light(
        StandDetectionState::MAX_VISIBLE_STANDS, [self, log_pass, done](QList<int> found) {
            // An empty result is ignored: taking stands away is left to the probes and the zero
            // streak.
            if (self && !found.isEmpty() && found != self->get_ui_stand_ids()) {
                self->commit_detected_ui_ids(found);
            }
            if (self) {
                log_pass();
            }
            done();
        });
    // A refused scan still has to report done, or autodetect_running_ would stay set. The counter
    // is already back at 0, so the next try comes a full round later.
    if (!started) {
        log_pass();
        done();
    }
}

// Works out the outcome of a commit without changing any state, which lets callers skip one that
// would have no effect.
QList<int> StandConnection::what_would_show(const QList<int>& ids) const {
    const QList<int> cleaned = force_zero() ? QList<int>() : StandDetectionState::clean_ids(ids);
    if (!cleaned.isEmpty()) {
        return cleaned;
    }
    return detection.fallback_ids();
}

void StandConnection::update_prez_status_ui() {
    const QList<int> real_ids = get_detected_stand_ids();
    const bool zero = force_zero();
    const int real = zero ? 0 : int(real_ids.size());
    // Catches the change from some stands to none and starts the search overlay again. It must
    // come before last_real_count is overwritten at the end.
    if (detection.last_real_count > 0 && real == 0 && !first_scan_in_progress_) {
        start_finding_overlay();
    }
    // A real stand ends the fallback display. Without resetting the override, the fallback ids
    // would go on hiding the real ones.
    if (!real_ids.isEmpty() && real > 0 && detection.virtual_shown) {
        detection.virtual_shown = false;
        detection.shown_override.reset();
    }
    const QList<int> effective = detection.update_detected_state(real_ids, zero);
    QList<int> shown = detection.shown_override ? *detection.shown_override : effective;
    // With no stand and nothing to show, the fallback ids are stored as an override, so the next
    // update shows them again instead of an empty panel.
    if (real == 0 && shown.isEmpty()) {
        shown = detection.fallback_ids();
        detection.shown_override = shown;
        detection.virtual_shown = true;
    } else if (real > 0 && !shown.isEmpty()) {
        detection.last_known_shown_ids = shown;
    }
    apply_overlay(real);
    set_status(real);
    // refreshed_once_ lets the first update through even when its list equals the initial value of
    // last_refresh_shown_.
    if (!refreshed_once_ || shown != last_refresh_shown_) {
        refreshed_once_ = true;
        last_refresh_shown_ = shown;
        Q_EMIT shown_ids_changed(shown);
    }
    Q_EMIT width_check_wanted();
    detection.last_real_count = real;
    log(QStringLiteral("Prez UI stands_real=%1 ui=%2").arg(real).arg(shown.size()));
}

void StandConnection::commit_detected_ui_ids(const QList<int>& new_ids) {
    const double t0 = monotonic();
    const QList<int> old = get_ui_stand_ids();
    log(QStringLiteral("[AUTO] COMMIT old_ui_ids=%1 new_ui_ids=%2 (len old/new=%3/%4)")
            .arg(format_id_list(old), format_id_list(new_ids))
            .arg(old.size())
            .arg(new_ids.size()));
    // Both comparisons are needed: the panel must show the outcome already, and it must also be
    // the last one committed.
    if (detection.last_effective_ids) {
        const QList<int> would = what_would_show(new_ids);
        if (would == old && would == *detection.last_effective_ids) {
            log(QStringLiteral("[AUTO] COMMIT skipped (no effective change)"));
            return;
        }
    }
    const bool zero = force_zero();
    const QList<int> cleaned = StandDetectionState::clean_ids(new_ids);
    const QList<int> effective = detection.update_detected_state(cleaned, zero, true);
    const int real = zero ? 0 : int(cleaned.size());
    QList<int> shown;
    // Real stands take the place of any fallback and count as a fresh response. Otherwise the
    // fallback ids are shown and kept as an override.
    if (real > 0 && !effective.isEmpty()) {
        shown = effective;
        detection.last_known_shown_ids = effective;
        detection.virtual_shown = false;
        detection.shown_override.reset();
        last_responder_s_ = monotonic();
    } else {
        shown = detection.fallback_ids();
        detection.virtual_shown = true;
        detection.shown_override = shown;
    }
    apply_overlay(real);
    detection.keep_miss_counts_for(shown);
    detection.last_effective_ids = shown;
    refreshed_once_ = true;
    // Remembered so that the next update_prez_status_ui() does not announce the same list again.
    last_refresh_shown_ = shown;
    Q_EMIT shown_ids_changed(shown);
    set_status(real);
    // Hands the outcome back to the controller, from whose list get_detected_stand_ids() reads.
    // Fallback ids are not passed on, since cleaned comes from the ids given to this call.
    if (connected()) {
        controller_->set_detected_stand_ids(zero ? QList<int>() : cleaned);
    }
    detection.last_real_count = real;
    Q_EMIT width_check_wanted();
    log(QStringLiteral("[AUTO] COMMIT done"));
    perf(QStringLiteral("[AUTO] _commit_detected_ui_ids"), t0);
}

} // namespace qv
