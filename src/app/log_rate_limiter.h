#pragma once

#include <QString>

namespace qv {

// Keeps a flood of similar log lines (a serial line answering thousands of
// times a second) from filling the log: in each window the first
// `per_window` lines are logged, the rest only counted, and the count is
// summed up in one line once the window is over. Pure: the caller passes
// the time (seconds, monotonic) and logs what it is told to.
class LogRateLimiter {
public:
    explicit LogRateLimiter(int per_window = 20, double window_s = 1.0)
        : per_window_(per_window), window_s_(window_s) {}

    // Whether a line arriving now is logged; take_summary first, so the
    // count of an earlier window comes before the new window's lines.
    bool admit(double now);
    // "<what>: N more lines in 1.0 s not logged (last: <line>)" once the
    // window that held them is over, once; else empty.
    QString take_summary(double now, const QString& what);
    // Remembers the newest line that was not logged, for the summary.
    void note_suppressed(const QString& line) { last_suppressed_ = line; }

    int suppressed() const { return suppressed_; }
    // When the current window ends (a timer for the summary is set to it).
    double window_end() const { return window_start_ + window_s_; }

private:
    int per_window_;
    double window_s_;
    double window_start_ = -1e18;
    int admitted_ = 0;
    int suppressed_ = 0;
    QString last_suppressed_;
};

} // namespace qv
