/*
 * Detects a frozen UI thread from outside it: a timer on the event loop keeps storing the time,
 * and a detached thread polls that value and logs every thread's stack when it grows too old. The
 * two sides exchange data through atomics alone, so neither waits for the other.
 */
#include "app/watchdog.h"

#include "app/clock.h"
#include "app/log.h"
#include "platform/thread_stacks.h"

#include <QTimer>

#include <chrono>

namespace qv {

std::atomic<double> QVLITH_HEARTBEAT{0.0};
std::atomic<bool> QVLITH_WATCHDOG_STOP{false};
std::atomic<double> QVLITH_LAST_STALL_DUMP{0.0};

QTimer* start_heartbeat(QObject* owner) {
    try {
        QVLITH_HEARTBEAT.store(0.0, std::memory_order_relaxed);
        const auto beat = [] { QVLITH_HEARTBEAT.store(monotonic(), std::memory_order_relaxed); };
        auto* timer = new QTimer(owner);
        timer->setInterval(HEARTBEAT_INTERVAL_MS);
        QObject::connect(timer, &QTimer::timeout, beat);
        timer->start();
        // Building the windows before the event loop runs is not a freeze:
        // the first beat, which arms the watchdog, waits for the loop.
        QTimer::singleShot(0, owner, beat);
        return timer;
    } catch (...) {
        return nullptr;
    }
}

bool watchdog_pass(double now) {
    const double beat = QVLITH_HEARTBEAT.load(std::memory_order_relaxed);
    const double last = QVLITH_LAST_STALL_DUMP.load(std::memory_order_relaxed);
    // After a beat at 10.0 a pass at 10.3 stays quiet and one at 10.4 reports; if the freeze
    // lasts, the next report comes after 12.4.
    if (beat == 0.0 || now - beat <= STALL_THRESHOLD_S || now - last <= STALL_REPORT_INTERVAL_S) {
        return false;
    }
    // Stored before the dump, so a dump that throws is not retried on the very next poll.
    QVLITH_LAST_STALL_DUMP.store(now, std::memory_order_relaxed);
    log_message(QStringLiteral("[STALL] UI heartbeat stalled; dumping traceback of all threads"),
                QStringLiteral("\n"), true);
    log_message(platform::dump_all_thread_stacks(), QStringLiteral("\n"), true);
    return true;
}

bool start_qvlith_watchdog() {
    try {
        platform::prepare_thread_stack_capture();
        std::thread([] {
            while (!QVLITH_WATCHDOG_STOP.load(std::memory_order_relaxed)) {
                // An exception leaving the thread function would terminate the process, so a
                // failed pass is noted and the loop goes on.
                try {
                    watchdog_pass(monotonic());
                } catch (...) {
                    detail::report_lost_log_line("watchdog");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(WATCHDOG_POLL_MS));
            }
        }).detach();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace qv
