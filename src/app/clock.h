#pragma once

#include <functional>

namespace qv {

// Seconds on a monotonic clock. Everything that measures durations reads
// time here, so tests can substitute a clock of their own.
double monotonic();

// Replaces the monotonic clock (tests only); an empty function restores it.
// Safe against readers on other threads (the stall watchdog).
void set_monotonic_clock(std::function<double()> clock);

} // namespace qv
