/*
 * Hides or restores the macOS dock and menu bar by setting the shared application's presentation
 * options through the Objective-C runtime, and returns an unapplied result with a reason for the
 * log when the class, the instance or the method cannot be found.
 */
#include "platform/kiosk.h"

#if defined(Q_OS_MACOS) || defined(__APPLE__)

#include <QWidget>

#include <objc/message.h>
#include <objc/runtime.h>

namespace qv::platform {

namespace {
// NSApplicationPresentationOptions (AppKit, NSApplication.h).
constexpr unsigned long NSApplicationPresentationDefault = 0;
constexpr unsigned long NSApplicationPresentationHideDock = 1UL << 1;
constexpr unsigned long NSApplicationPresentationHideMenuBar = 1UL << 3;
} // namespace

KioskResult set_kiosk_presentation(bool enable, QWidget*) {
    // AppKit through the Objective-C runtime, so this file stays plain C++.
    Class app_class = objc_getClass("NSApplication");
    if (!app_class) {
        return {false, QStringLiteral("AppKit unavailable (no NSApplication class)")};
    }
    SEL shared = sel_registerName("sharedApplication");
    SEL set_options = sel_registerName("setPresentationOptions:");
    using SharedFn = id (*)(Class, SEL);
    id app = reinterpret_cast<SharedFn>(objc_msgSend)(app_class, shared);
    if (!app) {
        return {false, QStringLiteral("no shared NSApplication")};
    }
    // Asked first because sending an object a selector it does not implement raises an Objective-C
    // exception.
    if (!class_respondsToSelector(object_getClass(app), set_options)) {
        return {false, QStringLiteral("setPresentationOptions: missing")};
    }
    // AppKit accepts a hidden menu bar only together with a hidden or auto-hidden dock and raises
    // an exception otherwise, so both bits go in one call: 2 | 8 is logged as options=10, and
    // disabling as options=0.
    const unsigned long options =
        enable ? (NSApplicationPresentationHideDock | NSApplicationPresentationHideMenuBar)
               : NSApplicationPresentationDefault;
    using SetFn = void (*)(id, SEL, unsigned long);
    reinterpret_cast<SetFn>(objc_msgSend)(app, set_options, options);
    return {true, QStringLiteral("options=%1").arg(options)};
}

} // namespace qv::platform

#endif
