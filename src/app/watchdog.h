#pragma once

#include <atomic>
#include <thread>

class QObject;
class QTimer;

namespace qv {

// The UI thread's last sign of life (monotonic seconds; 0 = not started).
extern std::atomic<double> QVLITH_HEARTBEAT;
extern std::atomic<bool> QVLITH_WATCHDOG_STOP;
extern std::atomic<double> QVLITH_LAST_STALL_DUMP;

inline constexpr double STALL_THRESHOLD_S = 0.35;
inline constexpr double STALL_REPORT_INTERVAL_S = 2.0;
inline constexpr int WATCHDOG_POLL_MS = 100;
inline constexpr int HEARTBEAT_INTERVAL_MS = 50;

// Starts a 50 ms timer (parented to `owner`) that stores the current time as
// the heartbeat. The first beat comes when the event loop first turns; until
// then the heartbeat stays 0 and the watchdog stays quiet. Never throws.
QTimer* start_heartbeat(QObject* owner);

// One pass of the watchdog loop: reports a stall when the heartbeat is older
// than the threshold and no report was made in the last two seconds. Returns
// whether it reported.
bool watchdog_pass(double now);

// Starts the watchdog loop on a detached background thread, which never keeps
// the process alive.
bool start_qvlith_watchdog();

} // namespace qv
