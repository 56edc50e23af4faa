#include "voice/follow_speed.h"

#include <algorithm>

namespace qv {

double follow_speed(const FollowInput& in) {
    const double max_speed = MAX_LINES_PER_S * in.line_height_px;
    double target = in.distance_px > 0 ? std::min(in.distance_px / CATCH_UP_S, max_speed) : 0.0;
    if (in.since_advance_s >= STOP_AFTER_S) {
        return 0.0;
    }
    if (in.since_advance_s > SLOW_AFTER_S) {
        target *= (STOP_AFTER_S - in.since_advance_s) / (STOP_AFTER_S - SLOW_AFTER_S);
    }
    const double step = MAX_ACCEL * in.line_height_px * in.dt_s;
    if (target < in.current_px_s) {
        // Slowing down follows the target at once when it is a stop, so
        // the prompt never overshoots the word it reached.
        return in.distance_px <= 0 ? 0.0 : std::max(target, in.current_px_s - 2 * step);
    }
    return std::min(target, in.current_px_s + step);
}

} // namespace qv
