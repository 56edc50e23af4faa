#pragma once

#include <QString>

namespace qv {

namespace platform {
class SystemUpdater;
}

// The once-per-launch update check: hands over to the system updater, which
// then follows its own configuration. Shows nothing; never throws. Without an
// updater given, the platform's own is used.
void trigger_update_check(platform::SystemUpdater* updater = nullptr);

} // namespace qv
