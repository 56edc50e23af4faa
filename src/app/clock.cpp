#include "app/clock.h"

#include <chrono>
#include <mutex>

namespace qv {

namespace {
std::function<double()>& substitute_clock() {
    static auto* clock = new std::function<double()>();
    return *clock;
}
} // namespace

double monotonic() {
    const auto& substitute = substitute_clock();
    if (substitute) {
        return substitute();
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void set_monotonic_clock(std::function<double()> clock) {
    substitute_clock() = std::move(clock);
}

} // namespace qv
