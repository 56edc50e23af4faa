/*
 * Counts lines per time window, admitting the first few and tallying the rest for a later summary.
 */
#include "app/log_rate_limiter.h"

namespace qv {

// A window opens with the first line after the old one ends, not on a fixed grid: with 1 s
// windows, lines at 5.0 and 6.7 open windows at exactly those times.
bool LogRateLimiter::admit(double now) {
    if (now >= window_end()) {
        window_start_ = now;
        admitted_ = 0;
    }
    if (admitted_ < per_window_) {
        ++admitted_;
        return true;
    }
    ++suppressed_;
    return false;
}

QString LogRateLimiter::take_summary(double now, const QString& what) {
    if (suppressed_ == 0 || now < window_end()) {
        return QString();
    }
    const QString text = QStringLiteral("%1: %2 more lines in %3 s not logged (last: %4)")
                             .arg(what)
                             .arg(suppressed_)
                             .arg(window_s_, 0, 'f', 1)
                             .arg(last_suppressed_);
    suppressed_ = 0;
    last_suppressed_.clear();
    return text;
}

} // namespace qv
