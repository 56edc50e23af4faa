#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <initializer_list>

namespace qv {

// The program-wide diagnostic channel. Records every non-empty message in the
// diagnostics ring (once a recorder exists) and prints it to standard output
// only when QVLITH_LOG is exactly "1". Never throws.
void log_message(const QString& message, const QString& end = QStringLiteral("\n"),
                 bool flush = false);

// log("a", 1, 2.5) joins the textual forms of its arguments with a blank.
template <typename... Args> void log(const Args&... args);

// log_sep(sep, end, flush, args...) is the general form with its own separator.
template <typename... Args>
void log_sep(const QString& sep, const QString& end, bool flush, const Args&... args);

// True when QVLITH_LOG is exactly "1" (the switch for printing).
bool log_printing_enabled();

// Where printed lines go; standard output unless a test redirects it.
void set_log_output(std::FILE* out);

// A hook that receives every non-empty message (without its trailing line
// breaks). The diagnostics recorder installs itself here.
using LogRecorder = std::function<void(const QString& message)>;
void set_log_recorder(LogRecorder recorder);

// Reports operations that took 10 ms or more: "[PERF] {label} ms={ms:.1f}".
// t0 is a time of qv::monotonic().
void perf(const QString& label, double t0, const QString& extra = QString());

// Logs msg only when QUORVELITH_ICON_AUDIT is exactly "1".
void icon_audit(const QString& msg);

namespace detail {
// The log channel's own failures cannot go through it: a fixed line goes to
// standard error instead (no allocation, never throws).
void report_lost_log_line(const char* where) noexcept;
inline QString to_log_text(const QString& v) {
    return v;
}
inline QString to_log_text(const char* v) {
    return QString::fromUtf8(v);
}
inline QString to_log_text(const std::string& v) {
    return QString::fromStdString(v);
}
inline QString to_log_text(const QByteArray& v) {
    return QString::fromUtf8(v);
}
inline QString to_log_text(bool v) {
    return v ? QStringLiteral("True") : QStringLiteral("False");
}
inline QString to_log_text(double v) {
    return QString::number(v);
}
inline QString to_log_text(float v) {
    return QString::number(double(v));
}
inline QString to_log_text(const QStringList& v) {
    return QStringLiteral("[") + v.join(QStringLiteral(", ")) + QStringLiteral("]");
}
template <typename T> QString to_log_text(const T& v) {
    return QString::number(v);
}
} // namespace detail

template <typename... Args>
void log_sep(const QString& sep, const QString& end, bool flush, const Args&... args) {
    try {
        QString message;
        bool first = true;
        ((message += (first ? QString() : sep) + detail::to_log_text(args), first = false), ...);
        log_message(message, end, flush);
    } catch (...) {
        detail::report_lost_log_line("log");
    }
}

template <typename... Args> void log(const Args&... args) {
    log_sep(QStringLiteral(" "), QStringLiteral("\n"), false, args...);
}

} // namespace qv
