/*
 * Smooths detection results in two independent ways: update_detected_state counts empty results in
 * a row for the whole set, while apply_probe_results counts misses for each stand. Neither touches
 * the other's fields. shown_ids reads the outcome of the first unless an override is set, and
 * should_force_zero_for_error keeps no state of its own.
 */
#include "presidentials/stand_detection_state.h"

#include <algorithm>

namespace qv {

QList<int> StandDetectionState::clean_ids(const QList<int>& ids) {
    QList<int> out;
    for (int id : ids) {
        if (id > 0 && !out.contains(id)) {
            out.append(id);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

QList<int> StandDetectionState::peek_detected_state(const QList<int>& raw_ids, bool force_zero,
                                                    bool force_zero_drop) const {
    // Running the real update on a copy keeps both answers in step when the rules change.
    StandDetectionState copy = *this;
    return copy.update_detected_state(raw_ids, force_zero, force_zero_drop);
}

QList<int> StandDetectionState::update_detected_state(const QList<int>& raw_ids, bool force_zero,
                                                      bool force_zero_drop) {
    const QList<int> ids = force_zero ? QList<int>() : clean_ids(raw_ids);
    latest_real_ids = ids;
    if (ids.isEmpty()) {
        ++consecutive_empty;
        if (force_zero_drop) {
            consecutive_empty = std::max(consecutive_empty, ZERO_DROP_THRESHOLD);
        }
    } else {
        consecutive_empty = 0;
        last_nonempty_ids = ids;
    }
    // After {1, 2}, a first empty result makes the streak 1 and still gives {1, 2}; a second makes
    // it 2 and gives an empty list.
    if (ids.isEmpty() && consecutive_empty < ZERO_DROP_THRESHOLD) {
        effective_ids = last_nonempty_ids;
    } else {
        effective_ids = ids;
    }
    return effective_ids;
}

QList<int> StandDetectionState::fallback_ids() const {
    if (!last_known_shown_ids.isEmpty()) {
        return last_known_shown_ids;
    }
    const int n = std::min(std::max(2, STARTUP_ASSUMED_STANDS), MAX_VISIBLE_STANDS);
    QList<int> ids;
    for (int id = 1; id <= n; ++id) {
        ids.append(id);
    }
    return ids;
}

QList<int> StandDetectionState::apply_probe_results(const QList<int>& shown,
                                                    const QList<int>& responders) {
    QList<int> kept;
    for (int id : shown) {
        if (responders.contains(id)) {
            miss_counts[id] = 0;
            kept.append(id);
            continue;
        }
        const int misses = miss_counts.value(id, 0) + 1;
        miss_counts[id] = misses;
        if (misses < MISS_THRESHOLD) {
            kept.append(id);
        }
    }
    // Pruning goes by the ids passed in, not the kept ones, so a stand dropped just now keeps its
    // count of 2 until a pass no longer lists it.
    keep_miss_counts_for(shown);
    return kept;
}

void StandDetectionState::keep_miss_counts_for(const QList<int>& ids) {
    for (auto it = miss_counts.begin(); it != miss_counts.end();) {
        it = ids.contains(it.key()) ? std::next(it) : miss_counts.erase(it);
    }
}

QList<int> StandDetectionState::shown_ids() const {
    return shown_override ? *shown_override : effective_ids;
}

bool should_force_zero_for_error(const ForceZeroInputs& in) {
    if (in.connected) {
        // With the last answer at 10.0 s and a streak of 1, this turns true at 11.5 s. A bus that
        // never answered stays false.
        return in.zero_streak >= 1 && in.last_responder_s > 0.0 &&
               in.now_s - in.last_responder_s >= 1.5;
    }
    const QString err = in.last_connect_error.toLower();
    // Tested before the word list, so an absent adapter gives false whatever else the message
    // says.
    if (err.isEmpty() || err.contains(QLatin1String("no zivadirivav serial adapter found"))) {
        return false;
    }
    for (const char* word :
         {"resource", "busy", "in use", "permission", "denied", "unable to open"}) {
        if (err.contains(QLatin1String(word))) {
            return true;
        }
    }
    return false;
}

} // namespace qv
