#pragma once

namespace qv {

// How fast the prompt moves to keep the speaker's word at the reading line.
//
// Contract (speeds in pixels per second):
// - the word below the reading line is brought up within about CATCH_UP_S,
//   never faster than one line per 100 ms;
// - at or above the reading line, the prompt stops;
// - after SLOW_AFTER_S without a new confirmed word the speed falls off
//   linearly to zero at STOP_AFTER_S (silence or an ad-lib);
// - the change per step is limited to MAX_ACCEL (lines per second squared),
//   so the prompt glides rather than lurches; stopping is never slower than
//   the silence rule asks.
struct FollowInput {
    double distance_px = 0;     // word's line below the reading line (> 0: below)
    double since_advance_s = 0; // time since the last confirmed word
    double line_height_px = 40;
    double current_px_s = 0; // speed now
    double dt_s = 0.05;      // time since the last step
};

constexpr double CATCH_UP_S = 0.8;
constexpr double SLOW_AFTER_S = 1.0;
constexpr double STOP_AFTER_S = 2.0;
constexpr double MAX_LINES_PER_S = 10.0;
constexpr double MAX_ACCEL = 6.0;

double follow_speed(const FollowInput& in);

} // namespace qv
