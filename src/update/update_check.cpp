/*
 * Runs one update check through the given updater or a newly made one, and logs its messages and
 * failures under the updater's name.
 */
#include "update/update_check.h"

#include "app/log.h"
#include "platform/updater.h"

namespace qv {

namespace {
void log_update_check(const QString& tag, const QString& message) {
    log(QStringLiteral("[%1] %2").arg(tag, message));
}
} // namespace

void trigger_update_check(platform::SystemUpdater* updater) {
    std::unique_ptr<platform::SystemUpdater> own;
    // Stands in as the tag until the updater has given its name, so an earlier failure is logged
    // too.
    QString tag = QStringLiteral("UPDATE");
    try {
        if (!updater) {
            own = platform::make_system_updater();
            updater = own.get();
        }
        tag = updater->name();
        updater->check_in_background(
            [&tag](const QString& message) { log_update_check(tag, message); });
    } catch (const std::exception& e) {
        log_update_check(tag, QStringLiteral("update check failed: %1").arg(e.what()));
    }
}

} // namespace qv
