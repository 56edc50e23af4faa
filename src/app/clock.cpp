#include "app/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace qv {

namespace {

// The substitute is read from the watchdog thread too: it is guarded by a
// mutex, and a flag spares the lock while no substitute is set.
struct SubstituteClock {
    std::mutex mutex;
    std::function<double()> clock;
    std::atomic<bool> set{false};
};

SubstituteClock& substitute_clock() {
    static auto* clock = new SubstituteClock();
    return *clock;
}

} // namespace

double monotonic() {
    SubstituteClock& substitute = substitute_clock();
    if (substitute.set.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(substitute.mutex);
        if (substitute.clock) {
            return substitute.clock();
        }
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void set_monotonic_clock(std::function<double()> clock) {
    SubstituteClock& substitute = substitute_clock();
    std::lock_guard<std::mutex> lock(substitute.mutex);
    substitute.set.store(static_cast<bool>(clock), std::memory_order_release);
    substitute.clock = std::move(clock);
}

} // namespace qv
