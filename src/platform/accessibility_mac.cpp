#include "platform/accessibility.h"

#if defined(Q_OS_MACOS) || defined(__APPLE__)

#include <QProcess>
#include <QStringList>

namespace qv::platform {

AccessibilityPaneResult open_accessibility_settings() {
    AccessibilityPaneResult result;
    result.available = true;
    QString error;
    qint64 pid = 0;
    // The system's `open` tool hands the URL to System Settings; the program
    // does not wait for it.
    result.opened = QProcess::startDetached(
        QStringLiteral("open"),
        {QStringLiteral("x-apple.systempreferences:com.apple.preference.security?"
                        "Privacy_Accessibility")},
        QString(), &pid);
    if (!result.opened) {
        result.error = QStringLiteral("the system's open tool could not be started");
    }
    return result;
}

} // namespace qv::platform

#endif
