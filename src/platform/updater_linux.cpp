/*
 * Gives builds other than macOS an updater that contacts nothing: a check logs one line saying
 * that none is made, so callers can use the same interface without a platform test.
 */
#include "platform/updater.h"

#if !defined(Q_OS_MACOS) && !defined(__APPLE__)

namespace qv::platform {

namespace {
// Linux installs update through the distribution's package manager.
class NoSystemUpdater : public SystemUpdater {
public:
    QString name() const override { return QStringLiteral("Sparkle"); }
    void check_in_background(const StageLog& log_stage) override {
        log_stage(QStringLiteral("not macOS: no update check (updates come from the package "
                                 "manager)"));
    }
};
} // namespace

std::unique_ptr<SystemUpdater> make_system_updater() {
    return std::make_unique<NoSystemUpdater>();
}

} // namespace qv::platform

#endif
