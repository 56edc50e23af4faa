/*
 * Sends each log message to an optional recorder and, when the environment asks for it, to an
 * output stream. The timing and icon helpers decide whether a line is worth logging and then go
 * through the same function. One mutex guards the shared stream and recorder. An exception on the
 * way ends in a short note on stderr and does not reach the caller.
 */
#include "app/log.h"

#include "app/clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qv {

namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* out = stdout;
    LogRecorder recorder;
};

// Never destroyed: worker threads may still log while the process exits.
LogState& state() {
    static auto* s = new LogState();
    return *s;
}

// Only breaks at the end go: "a\nb\r\n" becomes "a\nb".
QString strip_trailing_breaks(const QString& text) {
    int n = text.size();
    while (n > 0 && (text[n - 1] == QLatin1Char('\n') || text[n - 1] == QLatin1Char('\r'))) {
        --n;
    }
    return text.left(n);
}

} // namespace

// The variable is read on every call, and only the exact value "1" turns printing on.
bool log_printing_enabled() {
    const char* v = std::getenv("QVLITH_LOG");
    return v && std::strcmp(v, "1") == 0;
}

// Null restores stdout. The stream is never closed here, so the caller must keep it open while it
// is set.
void set_log_output(std::FILE* out) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().out = out ? out : stdout;
}

void set_log_recorder(LogRecorder recorder) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().recorder = std::move(recorder);
}

void log_message(const QString& message, const QString& end, bool flush) {
    try {
        LogState& s = state();
        const QString recorded = strip_trailing_breaks(message);
        // The recorder is copied under the lock but called without it, so a recorder that logs or
        // replaces itself does not deadlock on the mutex. A copy taken earlier can still run after
        // a replacement. Messages made only of line breaks are not recorded, yet they are still
        // printed.
        LogRecorder recorder;
        if (!recorded.isEmpty()) {
            std::lock_guard<std::mutex> lock(s.mutex);
            recorder = s.recorder;
        }
        if (recorder) {
            recorder(recorded);
        }
        if (log_printing_enabled()) {
            // One write per line, so lines of different threads never interleave.
            const QByteArray bytes = (message + end).toUtf8();
            std::lock_guard<std::mutex> lock(s.mutex);
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), s.out);
            if (flush) {
                std::fflush(s.out);
            }
        }
    } catch (...) {
        detail::report_lost_log_line("log");
    }
}

namespace detail {
// Writes fixed pieces straight to stderr, without building strings or taking the log's mutex, so
// it still works when the logging itself has failed.
void report_lost_log_line(const char* where) noexcept {
    std::fputs("[LOG] a log line was lost in ", stderr);
    std::fputs(where, stderr);
    std::fputs("\n", stderr);
}
} // namespace detail

// t0 must be an earlier reading of monotonic(), in seconds. A span of 12.34 ms is logged as
// "ms=12.3", one of 9.9 ms is dropped.
void perf(const QString& label, double t0, const QString& extra) {
    try {
        const double ms = (monotonic() - t0) * 1000.0;
        // A hair of tolerance: t0 and now come from a double clock, so an exact
        // 10 ms can arrive as 9.999999999.
        if (ms < 10.0 - 1e-9) {
            return;
        }
        QString line = QStringLiteral("[PERF] %1 ms=%2").arg(label, QString::number(ms, 'f', 1));
        if (!extra.isEmpty()) {
            line += QLatin1Char(' ') + extra;
        }
        log_message(line);
    } catch (...) {
        detail::report_lost_log_line("perf");
    }
}

void icon_audit(const QString& msg) {
    const char* v = std::getenv("QUORVELITH_ICON_AUDIT");
    if (v && std::strcmp(v, "1") == 0) {
        log_message(msg);
    }
}

} // namespace qv
