#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace qv::platform {

// The operating system's updater for the application. On macOS the bundle
// carries an updater framework (Sparkle) in its private frameworks folder;
// it reads its feed and behaviour from the bundle's Info.plist. Elsewhere
// there is none.
class SystemUpdater {
public:
    using StageLog = std::function<void(const QString& message)>;

    virtual ~SystemUpdater() = default;
    // The updater's name, used as the tag of its log lines.
    virtual QString name() const = 0;
    // Switches on automatic checks and downloads and starts a silent
    // background check. Logs every stage through log_stage; never throws.
    virtual void check_in_background(const StageLog& log_stage) = 0;
};

// The updater of the platform this program was built for.
std::unique_ptr<SystemUpdater> make_system_updater();

} // namespace qv::platform
