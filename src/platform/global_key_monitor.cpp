/*
 * Judges from the session's settings whether X11 key grabs can work, and words the answer for the
 * user. One sign of Wayland is enough, and it is tested first because a Wayland session often sets
 * DISPLAY too, for its X compatibility server.
 */
#include "platform/global_key_monitor.h"

namespace qv::platform {

QString x11_unavailable_reason(const QString& qt_platform, const QString& session_type,
                               const QString& wayland_display, const QString& x_display) {
    if (qt_platform.startsWith(QLatin1String("wayland")) ||
        session_type.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
        !wayland_display.isEmpty()) {
        return QStringLiteral(
            "Global hotkeys are not available in a Wayland session: Wayland does not let a "
            "program see keys pressed in other applications. Use an X11 session for global "
            "hotkeys; the hotkeys still work while Quorvelith is in front.");
    }
    if (x_display.isEmpty()) {
        return QStringLiteral(
            "Global hotkeys need an X11 display, and none is set (DISPLAY is empty).");
    }
    return QString();
}

} // namespace qv::platform
