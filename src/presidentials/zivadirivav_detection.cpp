// Presence probes, stand detection and the bus handshake of the stand link.
#include "presidentials/zivadirivav_controller.h"

#include "app/clock.h"
#include "app/log.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace qv {

namespace {
// Addresses run out after "Z"; a higher id would fall back to address "1".
constexpr int MAX_ADDRESSABLE_STAND = 35;
} // namespace

void ZivaDirivavController::after(int delay_ms, std::function<void()> step) {
    // Bound to this object and to the run: a closed window (this object gone)
    // or a finished run drops the step instead of running it.
    QTimer::singleShot(std::max(0, delay_ms), Qt::PreciseTimer, this,
                       [this, run = probe_run_, step = std::move(step)] {
                           // The run number is copied when the step is scheduled. A step scheduled
                           // in run 5 is dropped once the number has moved to 6, and the
                           // continuation it carries is dropped with it.
                           if (run == probe_run_) {
                               step();
                           }
                       });
}

bool ZivaDirivavController::begin_probe_run(const QString& what) {
    if (probe_running_) {
        log_line(QStringLiteral("ZivaDirivav %1 ignored: a probe is running").arg(what));
        return false;
    }
    probe_running_ = true;
    ++probe_run_;
    return true;
}

// The number moves at the end as well as at the start, so a leftover step cannot run in the gap
// before the next run begins.
void ZivaDirivavController::end_probe_run() {
    probe_running_ = false;
    ++probe_run_;
}

// Sends and returns without claiming a run; the answer shows up later in the detection state. It
// overwrites the pending probe, so a call for another address during a run ends that run's wait at
// its next look.
void ZivaDirivavController::probe_addr(const QString& addr_char, double timeout_s) {
    if (!is_connected()) {
        return;
    }
    pending_probe_addr_ = addr_char;
    pending_probe_deadline_ = monotonic() + timeout_s;
    send_dt(addr_char, QStringLiteral("&"));
}

// Calls done whether the address answered, stayed silent or the port is closed, in the last case
// before returning. It passes no result, so a caller that needs one looks at addr_last_seen_.
void ZivaDirivavController::probe_and_wait(const QString& addr_char, int timeout_ms,
                                           std::function<void()> done) {
    if (!is_connected()) {
        done();
        return;
    }
    // At least 50 ms are allowed, so a request for 20 ms still waits 0.05 s, while 250 ms becomes
    // 0.25 s.
    const double timeout_s = std::max(0.05, timeout_ms / 1000.0);
    pending_probe_addr_ = addr_char;
    pending_probe_deadline_ = monotonic() + timeout_s;
    send_dt(addr_char, QStringLiteral("&"));
    poll_probe(addr_char, std::move(done));
}

void ZivaDirivavController::poll_probe(const QString& addr_char, std::function<void()> done) {
    // Looked at every 20 ms until the answer, the deadline or a closed port.
    if (pending_probe_addr_ && *pending_probe_addr_ == addr_char &&
        monotonic() < pending_probe_deadline_ && is_connected()) {
        // An answer shows as a reset pending_probe_addr_, done by on_ready_read. Going back to the
        // event loop between looks is what lets that slot run.
        after(20, [this, addr_char, done = std::move(done)]() mutable {
            poll_probe(addr_char, std::move(done));
        });
        return;
    }
    // Withdraws a probe that got no answer. One placed meanwhile for another address is left
    // standing.
    if (pending_probe_addr_ && *pending_probe_addr_ == addr_char) {
        pending_probe_addr_.reset();
    }
    done();
}

void ZivaDirivavController::clear_receive_state() {
    if (is_connected()) {
        port_->clear(QSerialPort::AllDirections);
    }
    // Since any line in time counts as an answer, a half-received or old reply must not be left
    // over for the next probe.
    rx_buffer_.clear();
    pending_probe_addr_.reset();
}

void ZivaDirivavController::confirm_once(const QString& addr_char, std::function<void(bool)> done) {
    clear_receive_state();
    // Taken before the probe goes out, so only an answer to this probe counts: an address last
    // seen at 9.9 s fails a probe started at 10.0 s.
    const double start = monotonic();
    probe_and_wait(addr_char, 250, [this, addr_char, start, done = std::move(done)] {
        const auto it = addr_last_seen_.constFind(addr_char);
        done(it != addr_last_seen_.constEnd() && it.value() >= start);
    });
}

// Counting also forgets: addresses older than the limit leave both containers, which must stay in
// step because the result is the size of the set. With the default, one seen 2.5 s ago is removed
// and one seen exactly 2.0 s ago stays.
int ZivaDirivavController::get_detected_count(double max_age_s) {
    const double now = monotonic();
    for (auto it = addr_last_seen_.begin(); it != addr_last_seen_.end();) {
        if (now - it.value() > max_age_s) {
            detected_addrs_.remove(it.key());
            it = addr_last_seen_.erase(it);
        } else {
            ++it;
        }
    }
    return detected_addrs_.size();
}

void ZivaDirivavController::detect_once(int max_ids, std::function<void(QList<int>)> done) {
    if (!is_connected()) {
        done({});
        return;
    }
    detected_addrs_.clear();
    addr_last_seen_.clear();
    // Shared ownership, because the timer steps go on filling the list after this call has
    // returned.
    auto responders = std::make_shared<QList<int>>();
    // The range is forced to 1..35: a request for 0 probes stand 1, a request for 50 stops at 35.
    detect_from(1, std::clamp(max_ids, 1, MAX_ADDRESSABLE_STAND), responders, std::move(done));
}

void ZivaDirivavController::detect_from(int stand_id, int max_ids,
                                        std::shared_ptr<QList<int>> responders,
                                        std::function<void(QList<int>)> done) {
    // A port that closes in mid-pass ends it with the responders found so far. Callers that must
    // not take a partial list for a full one have to check the connection, as accept_detection
    // does.
    if (stand_id > max_ids || !is_connected()) {
        done(*responders);
        return;
    }
    // Two answers in a row, 40 ms apart, make a responder; a silent id costs 30 ms.
    const QString addr = stand_id_to_addr_char(stand_id);
    // Everything is captured by value because this frame is gone when the step runs. Each id
    // starts from a timer, so a long pass does not deepen the call stack.
    auto next = [this, stand_id, max_ids, responders, done](int delay_ms) {
        after(delay_ms, [=] { detect_from(stand_id + 1, max_ids, responders, done); });
    };
    confirm_once(addr, [this, addr, stand_id, responders, next](bool first) {
        if (!first) {
            next(30);
            return;
        }
        after(40, [this, addr, stand_id, responders, next] {
            confirm_once(addr, [stand_id, responders, next](bool second) {
                if (second) {
                    // Ids are appended in rising order, for example 1, 3. detect_stable needs
                    // this, since it compares whole lists.
                    responders->append(stand_id);
                }
                next(40);
            });
        });
    });
}

// Equal first passes, such as 1, 2 and 1, 2, settle the result without a third. With 1, 2 and then
// 1, a third pass runs and choose_stable_detection decides from all three. Either way the result
// goes through accept_detection.
void ZivaDirivavController::detect_stable(int max_ids, std::function<void(QList<int>)> done) {
    detect_once(max_ids, [this, max_ids, done](QList<int> r1) {
        after(150, [this, max_ids, done, r1] {
            detect_once(max_ids, [this, max_ids, done, r1](QList<int> r2) {
                if (r1 == r2) {
                    done(accept_detection(r1));
                    return;
                }
                after(150, [this, max_ids, done, r1, r2] {
                    detect_once(max_ids, [this, done, r1, r2](QList<int> r3) {
                        const QList<int> chosen = choose_stable_detection(r1, r2, r3);
                        log_line(
                            QStringLiteral("Stand detect unstable: r1=%1 r2=%2 r3=%3 -> chosen=%4")
                                .arg(format_id_list(r1), format_id_list(r2), format_id_list(r3),
                                     format_id_list(chosen)));
                        done(accept_detection(chosen));
                    });
                });
            });
        });
    });
}

QList<int> ZivaDirivavController::accept_detection(const QList<int>& chosen) {
    // Passes cut short by a closed port say nothing about the stands; they
    // must not teach the hysteresis that every stand went away.
    if (!is_connected()) {
        return {};
    }
    QString deferred;
    const QList<int> accepted = detection_hysteresis_.accept(chosen, &deferred);
    if (!deferred.isEmpty()) {
        log_line(deferred);
    }
    // Replaces the raw marks of the last pass, so the detected addresses agree with the accepted
    // list and not with whichever stands happened to answer last.
    set_detected_stand_ids(accepted);
    return accepted;
}

void ZivaDirivavController::set_detected_stand_ids(const QList<int>& stand_ids) {
    detected_addrs_.clear();
    addr_last_seen_.clear();
    // One time for all ids, so without new answers they also age out of get_detected_count
    // together.
    const double now = monotonic();
    for (int id : stand_ids) {
        const QString addr = stand_id_to_addr_char(id);
        detected_addrs_.insert(addr);
        addr_last_seen_.insert(addr, now);
    }
}

QList<int> ZivaDirivavController::detected_stand_ids() const {
    if (!is_connected()) {
        return {};
    }
    QList<int> ids;
    for (const QString& addr : detected_addrs_) {
        if (const auto id = addr_char_to_stand_id(addr)) {
            ids.append(*id);
        }
    }
    // The set has no order, and addresses that map to no stand were skipped above; sorting gives
    // callers a steady list.
    return sorted_unique_ids(ids);
}

// A provider that throws gives the default of 4. Its number is clamped as well, so 0 becomes 1 and
// 60 becomes 35.
int ZivaDirivavController::probe_address_count() const {
    int count = DEFAULT_PROBE_ADDRESSES;
    if (probe_count_provider_) {
        try {
            count = probe_count_provider_();
        } catch (...) {
            count = DEFAULT_PROBE_ADDRESSES;
        }
    }
    return std::clamp(count, 1, MAX_ADDRESSABLE_STAND);
}

void ZivaDirivavController::set_modem_lines(bool level) {
    // Lines that cannot pulse RTS/DTR (pseudo-terminals, a few adapters)
    // report an error the port handler ignores meanwhile.
    ignoring_line_control_errors_ = true;
    port_->setRequestToSend(level);
    port_->setDataTerminalReady(level);
    // The flag covers just the two calls above, whose errors are signalled while they run. The
    // clearError that follows reports NoError, which on_port_error ignores anyway.
    ignoring_line_control_errors_ = false;
    port_->clearError();
}

// Each step is scheduled by the one before it, which keeps the order fixed. The pauses add up to
// 50 + 50 + 80 + 80 + 250 = 510 ms before detection starts.
void ZivaDirivavController::handshake(std::function<void(bool)> done) {
    if (!is_connected()) {
        done(false);
        return;
    }
    clear_receive_state();
    // Wake the bus by pulsing the modem lines, then the two resets and the
    // zero reference, each followed by its pause.
    set_modem_lines(false);
    after(50, [this, done] {
        if (!is_connected()) {
            done(false);
            return;
        }
        set_modem_lines(true);
        after(50, [this, done] {
            write_immediate(QStringLiteral("/_T"));
            after(80, [this, done] {
                write_immediate(QStringLiteral("/_T"));
                after(80, [this, done] {
                    log_line(QStringLiteral("ZivaDirivav handshake sending /_ZR"));
                    write_immediate(QStringLiteral("/_ZR"));
                    after(250, [this, done] { finish_handshake(done); });
                });
            });
        });
    });
}

void ZivaDirivavController::finish_handshake(std::function<void(bool)> done) {
    if (!is_connected()) {
        done(false);
        return;
    }
    detected_addrs_.clear();
    addr_last_seen_.clear();
    detect_stable(probe_address_count(), [this, done](QList<int> accepted) {
        // One accepted stand is enough for success; a port closed in the meantime counts as none.
        const int count = is_connected() ? int(accepted.size()) : 0;
        log_line(QStringLiteral("ZivaDirivav handshake probe detected=%1").arg(count));
        done(count > 0);
    });
}

// ---- the public runs: one at a time ----

template <typename... Args>
std::function<void(Args...)> ZivaDirivavController::ending_run(std::function<void(Args...)> done) {
    // A run has to reach this wrapper on every path, a closed port included: if it were never
    // called, probe_running_ would stay set and later runs would be refused. An empty done is
    // allowed. As the template is defined here and not in the header, other source files cannot
    // instantiate it.
    return [this, done = std::move(done)](Args... args) {
        end_probe_run();
        if (done) {
            done(args...);
        }
    };
}

// True means the run was started, not that the address answered. On a closed port done has already
// been called when this returns.
bool ZivaDirivavController::probe_addr_timed(const QString& addr_char, int timeout_ms,
                                             std::function<void()> done) {
    if (!begin_probe_run(QStringLiteral("probe"))) {
        return false;
    }
    probe_and_wait(addr_char, timeout_ms, ending_run(std::move(done)));
    return true;
}

bool ZivaDirivavController::probe_addr_confirmed_once(const QString& addr_char,
                                                      std::function<void(bool)> done) {
    if (!begin_probe_run(QStringLiteral("probe"))) {
        return false;
    }
    confirm_once(addr_char, ending_run(std::move(done)));
    return true;
}

// Reports the raw result of one pass: the hysteresis is not consulted, and the accepted stands
// stay as they were.
bool ZivaDirivavController::detect_stands_once(int max_ids, std::function<void(QList<int>)> done) {
    if (!begin_probe_run(QStringLiteral("detection"))) {
        return false;
    }
    detect_once(max_ids, ending_run(std::move(done)));
    return true;
}

bool ZivaDirivavController::detect_stands_stable_light(int max_ids,
                                                       std::function<void(QList<int>)> done) {
    if (!begin_probe_run(QStringLiteral("detection"))) {
        return false;
    }
    detect_stable(max_ids, ending_run(std::move(done)));
    return true;
}

bool ZivaDirivavController::handshake_bus(std::function<void(bool)> done) {
    if (!begin_probe_run(QStringLiteral("handshake"))) {
        return false;
    }
    // Resets and detection share one run. That is why the handshake uses the private
    // detect_stable: the public detection would be refused while this run holds the flag.
    handshake(ending_run(std::move(done)));
    return true;
}

} // namespace qv
