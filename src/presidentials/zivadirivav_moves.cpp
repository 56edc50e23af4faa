// Writing commands and moving stands over the stand link.
#include "presidentials/zivadirivav_controller.h"

#include "app/clock.h"
#include "app/log.h"
#include "app/settings.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace qv {

// Turns stand move requests into text lines for the serial port, with write_line doing the writing
// for all of them. Single moves pass a throttle per address, where pending_steps_ holds the newest
// target and flush_timers_ the timer that will send it. While group_ is set, moves to numbered
// stands are merged into that group's loads instead, and run_group_step writes these one by one
// and then one execute line for all. Timed steps carry the connection_generation_ they began
// under, so a reopened port does not get lines meant for the old one.
struct ZivaDirivavController::GroupMove {
    // Loads not written yet, by stand id (so they go out in stand order).
    QMap<int, int> loads;
    quint64 generation = 0;
};

// A group's lines go out one every this many milliseconds.
constexpr int GROUP_LINE_DELAY_MS = 40;

// Progress of one send_dt_sequence run. The shared pointer captured by each timer keeps it alive
// between steps, and index names the next line to write.
struct ZivaDirivavController::Sequence {
    QStringList lines;
    int index = 0;
    int delay_ms = 40;
    quint64 generation = 0;
};

// Returns true once the port has taken the bytes into its buffer, which does not mean that a stand
// has received them. A failed write is logged and not repeated.
bool ZivaDirivavController::write_line(const QString& cmd) {
    if (!is_connected()) {
        return false;
    }
    try {
        const qint64 written = port_->write(encode_dt_line(cmd));
        if (written < 0) {
            log_line(QStringLiteral("ZivaDirivav send error: %1").arg(port_->errorString()));
            return false;
        }
        // The port can be closed while write() runs, for instance by a handler of its error
        // signal, so the link is tested again before flush() touches it.
        if (!is_connected()) {
            return false;
        }
        // Hand the bytes to the driver now instead of at the next loop turn;
        // flush() never blocks, and whatever the driver cannot take yet Qt
        // writes as the port becomes writable.
        port_->flush();
        return true;
    } catch (...) {
        log_line(QStringLiteral("ZivaDirivav send error: unexpected failure"));
        return false;
    }
}

// Joins the parts unchanged: address "3" with payload "A800" gives "/3A800". Throttle and group
// are the caller's concern.
void ZivaDirivavController::send_dt(const QString& addr_char, const QString& payload) {
    if (!is_connected()) {
        return;
    }
    const QString cmd = QStringLiteral("/") + addr_char + payload;
    log_line(QStringLiteral("ZivaDirivav TX: %1").arg(cmd));
    write_line(cmd);
}

// Takes a whole command, with or without its slash: " 1A200R " goes out as "/1A200R". It neither
// consults nor updates the throttle.
void ZivaDirivavController::write_immediate(const QString& cmd_in) {
    QString cmd = cmd_in.trimmed();
    if (cmd.isEmpty() || !is_connected()) {
        return;
    }
    if (!cmd.startsWith(QLatin1Char('/'))) {
        cmd.prepend(QLatin1Char('/'));
    }
    log_line(QStringLiteral("ZivaDirivav TX: %1").arg(cmd));
    write_line(cmd);
}

// The first line is written before this returns; the others follow from timers, so the caller is
// not blocked. Three lines at 40 ms go out at about 0, 40 and 80 ms.
void ZivaDirivavController::send_dt_sequence(const QStringList& lines, int delay_ms) {
    if (!is_connected() || lines.isEmpty()) {
        return;
    }
    auto seq = std::make_shared<Sequence>();
    seq->lines = lines;
    seq->delay_ms = std::max(0, delay_ms);
    seq->generation = connection_generation_;
    run_sequence_step(seq);
}

// Writes one line and schedules the next. Reading at index is in range because an empty list is
// refused at the start and another step is scheduled only while lines remain.
void ZivaDirivavController::run_sequence_step(const std::shared_ptr<Sequence>& seq) {
    if (seq->generation != connection_generation_ || !is_connected()) {
        // The rest of a group move (its execute line above all) must never
        // reach a bus that was closed and reopened in between.
        log_line(QStringLiteral("ZivaDirivav sequence dropped %1 unsent line(s): port closed")
                     .arg(seq->lines.size() - seq->index));
        return;
    }
    QString cmd = seq->lines.at(seq->index).trimmed();
    // A blank entry writes nothing but still uses up its delay, so it acts as a pause.
    if (!cmd.isEmpty()) {
        if (!cmd.startsWith(QLatin1Char('/'))) {
            cmd.prepend(QLatin1Char('/'));
        }
        log_line(QStringLiteral("ZivaDirivav TX: %1").arg(cmd));
        write_line(cmd);
    }
    // Advanced after the write, so that size minus index is the number of unsent lines: with one
    // of three written, the drop message reports 2.
    ++seq->index;
    if (seq->index < seq->lines.size()) {
        QTimer::singleShot(seq->delay_ms, Qt::PreciseTimer, this,
                           [this, seq] { run_sequence_step(seq); });
    }
}

// Sends a move past the throttle, as two lines such as "/3A800" and "/3R", or hands it to the
// running group. Both ways stamp the send time, so the next throttled move of this address counts
// from here.
void ZivaDirivavController::send_move_now(const QString& addr_char, int steps) {
    last_send_ms_.insert(addr_char, monotonic() * 1000.0);
    // An address that maps to no stand id cannot be a key in the group's loads, so it is sent
    // directly even while a group runs.
    const std::optional<int> id = addr_char_to_stand_id(addr_char);
    if (group_ && id) {
        // A run of this stand alone would go out between the group's loads;
        // the group's execute runs the newest target instead.
        join_group({{*id, steps}}, QStringLiteral("move"));
        return;
    }
    send_dt(addr_char, QStringLiteral("A%1").arg(steps));
    send_dt(addr_char, QStringLiteral("R"));
}

// Starts a group, or adds to the one still being written. A stand whose load has already gone out
// is simply loaded again before the execute: after "/3A500", joining with 800 adds "/3A800".
void ZivaDirivavController::join_group(const QMap<int, int>& steps_by_stand, const QString& why) {
    if (!is_connected() || steps_by_stand.isEmpty()) {
        return;
    }
    // Kept from before group_ is created, because it decides the log text and whether the stepping
    // has to be started below.
    const bool start = !group_;
    if (start) {
        group_ = std::make_shared<GroupMove>();
        group_->generation = connection_generation_;
    }
    for (auto it = steps_by_stand.begin(); it != steps_by_stand.end(); ++it) {
        const QString addr = stand_id_to_addr_char(it.key());
        // The newest target replaces a load not written yet, and a throttled
        // single move still waiting would only bring an older one later.
        group_->loads.insert(it.key(), it.value());
        cancel_pending_for_addr(addr);
        log_line(
            QStringLiteral("ZivaDirivav GROUP %1 addr=%2 steps=%3")
                .arg(start ? QStringLiteral("load") : QStringLiteral("join (%1)").arg(why), addr)
                .arg(it.value()));
    }
    // A running group already has a timer waiting that will find the new loads. Starting the steps
    // again would put a second chain of timers on the same group and break the spacing of the
    // lines.
    if (start) {
        run_group_step();
    }
}

// Writes either one load or the final execute. Loads {2: 400, 5: 900} give "/2A400" at once,
// "/5A900" after 40 ms and "/_R" after 80 ms; loads joining before the execute push it back.
void ZivaDirivavController::run_group_step() {
    // The local copy keeps the group alive after group_ is reset, and lets the timer below tell
    // this group from a later one.
    const std::shared_ptr<GroupMove> group = group_;
    if (!group) {
        return;
    }
    if (group->generation != connection_generation_ || !is_connected()) {
        // The rest of a group move (its execute line above all) must never
        // reach a bus that was closed and reopened in between.
        log_line(QStringLiteral("ZivaDirivav sequence dropped %1 unsent line(s): port closed")
                     .arg(group->loads.size() + 1));
        group_.reset();
        return;
    }
    if (!group->loads.isEmpty()) {
        const int id = group->loads.firstKey();
        // Taken out before the write, so a newer target for this stand that arrives during the
        // wait becomes a fresh load.
        const int steps = group->loads.take(id);
        const QString cmd = QStringLiteral("/%1A%2").arg(stand_id_to_addr_char(id)).arg(steps);
        log_line(QStringLiteral("ZivaDirivav TX: %1").arg(cmd));
        write_line(cmd);
        // Scheduled after the last load too, so the execute line keeps the same distance. The
        // comparison makes a leftover timer harmless once its group has ended or another has taken
        // its place.
        QTimer::singleShot(GROUP_LINE_DELAY_MS, Qt::PreciseTimer, this, [this, group] {
            if (group_ == group) {
                run_group_step();
            }
        });
        return;
    }
    log_line(QStringLiteral("ZivaDirivav GROUP execute /_R"));
    log_line(QStringLiteral("ZivaDirivav TX: /_R"));
    write_line(QStringLiteral("/_R"));
    // From here on moves use the throttle again, or start a new group.
    group_.reset();
}

// Throttled move, suited to a stream of requests for one stand. The first goes out at once; those
// arriving too soon overwrite one waiting target, which a single timer sends when the interval is
// over.
void ZivaDirivavController::move_stand_inches(const QString& addr_char, const QVariant& inches) {
    if (!is_connected()) {
        return;
    }
    const int steps = inches_to_steps(inches);
    log_line(QStringLiteral("ZivaDirivav MOVE req addr=%1 inches=%2 steps=%3")
                 .arg(addr_char, inches.toString())
                 .arg(steps));
    if (group_ && addr_char_to_stand_id(addr_char)) {
        // Joining the group on the line adds one load before its execute;
        // waiting for the throttle would let the group run an older target.
        send_move_now(addr_char, steps);
        return;
    }
    const double now_ms = monotonic() * 1000.0;
    const auto last = last_send_ms_.constFind(addr_char);
    // An address that has not been sent to yet counts as infinitely long ago, so its first move
    // does not wait.
    const double elapsed = last == last_send_ms_.constEnd() ? std::numeric_limits<double>::infinity()
                                                           : now_ms - last.value();
    // A waiting timer also rules out sending now, even if the interval has passed: its older
    // target would follow the new one and move the stand back.
    if (elapsed >= MIN_SEND_INTERVAL_MS && !flush_timers_.contains(addr_char)) {
        log_line(QStringLiteral("ZivaDirivav MOVE now addr=%1 steps=%2").arg(addr_char).arg(steps));
        send_move_now(addr_char, steps);
        return;
    }
    pending_steps_.insert(addr_char, steps);
    const int remaining = int(std::max(0.0, MIN_SEND_INTERVAL_MS - elapsed));
    log_line(QStringLiteral("ZivaDirivav MOVE queued addr=%1 steps=%2 remaining_ms=%3")
                 .arg(addr_char)
                 .arg(steps)
                 .arg(remaining));
    if (flush_timers_.contains(addr_char)) {
        log_line(
            QStringLiteral("ZivaDirivav MOVE already-queued addr=%1 (updated pending steps to %2)")
                .arg(addr_char)
                .arg(steps));
        return;
    }
    // One timer per address, waiting out the rest of the interval: with an interval of 100 ms and
    // a send 30 ms ago it would run for 70 ms. The lambda holds its own copy of the address, since
    // the reference ends with this call.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(std::max(remaining, 1));
    connect(timer, &QTimer::timeout, this, [this, addr_char] { flush_pending(addr_char); });
    flush_timers_.insert(addr_char, timer);
    timer->start();
}

// Sends the target that is newest when the timer fires. The timer leaves the map first, so later
// requests see no queued move, and it is deleted later because its own timeout signal is still
// running.
void ZivaDirivavController::flush_pending(const QString& addr_char) {
    if (QTimer* timer = flush_timers_.take(addr_char)) {
        timer->deleteLater();
    }
    const auto it = pending_steps_.find(addr_char);
    if (it == pending_steps_.end()) {
        return;
    }
    // Copied out first, since erasing the entry invalidates the iterator.
    const int steps = it.value();
    pending_steps_.erase(it);
    log_line(QStringLiteral("ZivaDirivav MOVE flush addr=%1 steps=%2").arg(addr_char).arg(steps));
    if (!is_connected()) {
        return;
    }
    // If a group has started meanwhile, this joins it rather than running the stand alone.
    send_move_now(addr_char, steps);
}

// Moves one stand without waiting for the throttle, with load and run in one line such as
// "/4A250R". An id that cannot be read as a number means stand 1. During a group the move becomes
// one of its loads.
void ZivaDirivavController::move_single_inches_immediate(const QVariant& stand_id,
                                                         const QVariant& inches) {
    int id = 1;
    if (!coerce_int(stand_id, &id)) {
        id = 1;
    }
    const QString addr = stand_id_to_addr_char(id);
    if (group_) {
        join_group({{id, inches_to_steps(inches)}}, QStringLiteral("single"));
        return;
    }
    // A throttled move still waiting for this stand would otherwise fire afterwards and replace
    // this target with an older one.
    cancel_pending_for_addr(addr);
    write_immediate(QStringLiteral("/%1A%2R").arg(addr).arg(inches_to_steps(inches)));
}

// Checks the ids, converts inches to steps and passes the result to join_group. Text keys sort
// "10" before "2"; the integer map puts them back in stand order.
void ZivaDirivavController::move_group_inches(const QVariantMap& stand_id_to_inches) {
    if (!is_connected() || stand_id_to_inches.isEmpty()) {
        return;
    }
    QMap<int, int> moves;
    for (auto it = stand_id_to_inches.begin(); it != stand_id_to_inches.end(); ++it) {
        int id = 0;
        // If two keys read as the same number, the first one met is kept.
        if (!coerce_int(QVariant(it.key()), &id) || moves.contains(id)) {
            continue;
        }
        // Ids without an address of their own would fall back to address "1"
        // and move the wrong stand.
        if (id < 1 || id > 35) {
            log_line(QStringLiteral("ZivaDirivav GROUP skip stand=%1 (no bus address)").arg(id));
            continue;
        }
        // A value that cannot be read counts as 0 inches, so the stand still takes part in the
        // group.
        int inches = 0;
        if (!coerce_int(it.value(), &inches)) {
            inches = 0;
        }
        moves.insert(id, inches);
    }
    if (moves.isEmpty()) {
        return;
    }
    QMap<int, int> steps_by_stand;
    QStringList addrs;
    for (auto it = moves.begin(); it != moves.end(); ++it) {
        steps_by_stand.insert(it.key(), inches_to_steps(it.value()));
        addrs.append(stand_id_to_addr_char(it.key()));
    }
    if (group_) {
        log_line(QStringLiteral("ZivaDirivav GROUP MOVE joins the group on the line; addrs=%1")
                     .arg(format_addr_list(addrs)));
    } else {
        log_line(QStringLiteral("ZivaDirivav GROUP MOVE about to execute; loaded_addrs=%1")
                     .arg(format_addr_list(addrs)));
    }
    join_group(steps_by_stand, QStringLiteral("group"));
}

// Goes through text keys so that both overloads share the same id checks.
void ZivaDirivavController::move_group_inches(const QMap<int, int>& stand_id_to_inches) {
    QVariantMap map;
    for (auto it = stand_id_to_inches.begin(); it != stand_id_to_inches.end(); ++it) {
        map.insert(QString::number(it.key()), it.value());
    }
    move_group_inches(map);
}

// Writes a line such as "/3T" at once, without waiting for the throttle or for a group's remaining
// loads.
void ZivaDirivavController::terminate(const QString& addr_char) {
    log_line(QStringLiteral("ZivaDirivav TERM addr=%1").arg(addr_char));
    send_dt(addr_char, QStringLiteral("T"));
}

// Drops timer and target together, which keeps the two maps in step. It does nothing for an
// address without a waiting move.
void ZivaDirivavController::cancel_pending_for_addr(const QString& addr_char) {
    if (QTimer* timer = flush_timers_.take(addr_char)) {
        timer->stop();
        timer->deleteLater();
    }
    pending_steps_.remove(addr_char);
}

void ZivaDirivavController::cancel_pending_moves() {
    log_line(QStringLiteral("ZivaDirivav: cancel_pending_moves()"));
    for (QTimer* timer : qAsConst(flush_timers_)) {
        timer->stop();
        timer->deleteLater();
    }
    // Cleared after the loop, as removing entries inside it would disturb the iteration. The send
    // times stay, so the throttle still counts from the last real send.
    flush_timers_.clear();
    pending_steps_.clear();
}

bool ZivaDirivavController::has_pending_move(const QString& addr_char) const {
    // The timer map alone answers this, because a queued target is stored together with a timer
    // and leaves with it.
    return flush_timers_.contains(addr_char);
}

// Newest time stamped by send_move_now for any address, in milliseconds of the monotonic clock, or
// 0 if there is none. Lines from write_immediate do not count.
double ZivaDirivavController::last_throttled_send_ms() const {
    double newest = 0.0;
    for (double t : last_send_ms_) {
        newest = std::max(newest, t);
    }
    return newest;
}

} // namespace qv
