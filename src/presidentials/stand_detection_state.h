#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace qv {

// Which stands the stands panel shows, as a pure record: the detected ids
// pass through a hysteresis (one empty scan keeps the stands, the second
// drops them), per-stand miss counts decide when a silent stand goes, and
// when nothing real answers the panel shows the last known stands (or the
// startup assumption) as virtual ones. No widgets, no bus: the connection
// logic feeds it and the tests call it directly.
class StandDetectionState {
public:
    static constexpr int MAX_VISIBLE_STANDS = 4;
    static constexpr int STARTUP_ASSUMED_STANDS = 2;
    static constexpr int ZERO_DROP_THRESHOLD = 2;
    static constexpr int MISS_THRESHOLD = 2;

    // Positive, unique and sorted.
    static QList<int> clean_ids(const QList<int>& ids);

    // Feeds one detection and returns the ids it lets the panel show: the
    // result itself, or the last non-empty one while fewer than two empty
    // results came in a row. `force_zero` counts the detection as empty;
    // `force_zero_drop` lets an empty one drop the stands at once.
    QList<int> update_detected_state(const QList<int>& raw_ids, bool force_zero,
                                     bool force_zero_drop = false);
    // What update_detected_state would return, without changing anything.
    QList<int> peek_detected_state(const QList<int>& raw_ids, bool force_zero,
                                   bool force_zero_drop = false) const;

    // The last known shown ids, else 1..max(2, startup assumption) capped.
    QList<int> fallback_ids() const;

    // One autodetect pass over the shown ids: a responder stays with its
    // miss count reset, a silent stand stays until it has missed twice in a
    // row. Miss counts of ids no longer shown are dropped. Returns the kept ids.
    QList<int> apply_probe_results(const QList<int>& shown, const QList<int>& responders);
    // Keeps only the miss counts of these ids.
    void keep_miss_counts_for(const QList<int>& ids);

    // The shown ids: the override when set, else the effective detected ids.
    QList<int> shown_ids() const;

    QList<int> latest_real_ids;
    QList<int> last_nonempty_ids;
    int consecutive_empty = 0;
    QList<int> last_known_shown_ids;
    std::optional<QList<int>> shown_override;
    bool virtual_shown = false;
    std::optional<QList<int>> last_effective_ids;
    QList<int> effective_ids;
    int last_real_count = -1;
    QMap<int, int> miss_counts;
};

// Whether the panel must count no real stand although the port may be open:
// a connected bus whose every stand has been silent for 1.5 s after at least
// one answered, or a port that cannot be opened because it is busy or
// forbidden (not merely absent).
struct ForceZeroInputs {
    bool connected = false;
    int zero_streak = 0;
    double last_responder_s = 0.0; // 0: never
    double now_s = 0.0;
    QString last_connect_error;
};
bool should_force_zero_for_error(const ForceZeroInputs& in);

} // namespace qv
