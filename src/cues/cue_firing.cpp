/*
 * Turns successive reading positions into cue indices, keeping a high-water mark that only a jump
 * or a first step can lower.
 */
#include "cues/cue_firing.h"

#include <algorithm>

namespace qv {

QList<int> CueFiring::advance(const QList<int>& cue_positions, int reading_pos, bool continuous) {
    QList<int> fired;
    if (!last_ || !continuous) {
        last_ = reading_pos;
        reached_ = reading_pos;
        return fired;
    }
    if (reading_pos > reached_) {
        for (int i = 0; i < cue_positions.size(); ++i) {
            const int p = cue_positions.at(i);
            // With reached_ at 100 and a step to 120, cues at 105 and 120 fire; one at 100
            // doesn't.
            if (p > reached_ && p <= reading_pos) {
                fired << i;
            }
        }
        reached_ = reading_pos;
    }
    last_ = reading_pos;
    return fired;
}

} // namespace qv
