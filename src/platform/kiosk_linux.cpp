#include "platform/kiosk.h"

#if !defined(Q_OS_MACOS) && !defined(__APPLE__)

#include <QWidget>
#include <QWindow>

namespace qv::platform {

KioskResult set_kiosk_presentation(bool enable, QWidget* window) {
    if (!window) {
        return {false, QStringLiteral("no window")};
    }
    if (!window->windowHandle()) {
        window->winId();
    }
    QWindow* handle = window->windowHandle();
    if (!handle) {
        return {false, QStringLiteral("no native window")};
    }
    // On the native window, not the widget: changing a widget's flags
    // re-creates its native window, and with it what is connected to it.
    const Qt::WindowFlags flags = handle->flags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == enable) {
        return {true, QStringLiteral("above=%1 (unchanged)").arg(enable ? 1 : 0)};
    }
    handle->setFlags(enable ? flags | Qt::WindowStaysOnTopHint : flags & ~Qt::WindowStaysOnTopHint);
    return {true, QStringLiteral("above=%1").arg(enable ? 1 : 0)};
}

} // namespace qv::platform

#endif
