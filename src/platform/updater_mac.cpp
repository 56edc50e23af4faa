/*
 * Starts a silent Sparkle update check without linking against Sparkle. The check finds the
 * application's private frameworks folder, loads the framework from it if needed, looks up the
 * updater class and asks it for its shared instance. Each step needs the result of the one before,
 * so the first that yields nothing ends the check, and the stage log shows how far it got. Each
 * message goes through objc_msgSend cast to the exact signature of the method called, because the
 * arguments and the result must follow that method's calling convention.
 */
#include "platform/updater.h"

#if defined(Q_OS_MACOS) || defined(__APPLE__)

#include <objc/message.h>
#include <objc/runtime.h>

namespace qv::platform {

namespace {

constexpr const char* FRAMEWORK_DIR = "Sparkle.framework";
constexpr const char* UPDATER_CLASS = "SUUpdater";

// Foundation and Sparkle through the Objective-C runtime, so this file stays
// plain C++ (NSBundle: mainBundle, privateFrameworksPath, bundleWithPath:,
// isLoaded, load; SUUpdater: sharedUpdater, setAutomaticallyChecksForUpdates:,
// setAutomaticallyDownloadsUpdates:, checkForUpdatesInBackground).
using IdFn = id (*)(id, SEL);
using ClassIdFn = id (*)(Class, SEL);
using ClassIdArgFn = id (*)(Class, SEL, id);
using BoolFn = BOOL (*)(id, SEL);
using SetBoolFn = void (*)(id, SEL, BOOL);
using VoidFn = void (*)(id, SEL);
using StringFn = id (*)(Class, SEL, const char*);
using Utf8Fn = const char* (*)(id, SEL);

// Looks the selector up in the object's class without sending it a message. A null object gives
// false, so callers need no null test of their own.
bool responds(id object, const char* selector) {
    return object && class_respondsToSelector(object_getClass(object), sel_registerName(selector));
}

// Goes through responds, so a null object or one that is not a string gives an empty QString. The
// text is copied, so the result does not depend on the NSString's lifetime.
QString ns_string_text(id string) {
    if (!responds(string, "UTF8String")) {
        return QString();
    }
    const char* text =
        reinterpret_cast<Utf8Fn>(objc_msgSend)(string, sel_registerName("UTF8String"));
    return text ? QString::fromUtf8(text) : QString();
}

class SparkleUpdater : public SystemUpdater {
public:
    QString name() const override { return QStringLiteral("Sparkle"); }

    void check_in_background(const StageLog& log_stage) override {
        Class bundle_class = objc_getClass("NSBundle");
        Class string_class = objc_getClass("NSString");
        if (!bundle_class || !string_class) {
            log_stage(QStringLiteral("Foundation unavailable (NSBundle or NSString missing)"));
            return;
        }
        id main_bundle =
            reinterpret_cast<ClassIdFn>(objc_msgSend)(bundle_class, sel_registerName("mainBundle"));
        log_stage(QStringLiteral("main bundle: %1").arg(main_bundle ? "found" : "none"));
        if (!main_bundle) {
            return;
        }
        const QString frameworks = ns_string_text(reinterpret_cast<IdFn>(objc_msgSend)(
            main_bundle, sel_registerName("privateFrameworksPath")));
        log_stage(QStringLiteral("private frameworks path: %1").arg(frameworks));
        // A null path object also ends up here, because ns_string_text turns it into an empty
        // string.
        if (frameworks.isEmpty()) {
            return;
        }
        const QString framework_path = frameworks + QLatin1Char('/') + QLatin1String(FRAMEWORK_DIR);
        log_stage(QStringLiteral("framework expected at: %1").arg(framework_path));
        // The temporary QByteArray lives until the end of this full expression, and
        // stringWithUTF8String: copies the bytes, so the pointer is not used after they are gone.
        id path_string = reinterpret_cast<StringFn>(objc_msgSend)(
            string_class, sel_registerName("stringWithUTF8String:"),
            framework_path.toUtf8().constData());
        id framework = reinterpret_cast<ClassIdArgFn>(objc_msgSend)(
            bundle_class, sel_registerName("bundleWithPath:"), path_string);
        // bundleWithPath: gives nil when there is no accessible bundle at the path, which is how a
        // build without the framework leaves.
        if (!framework) {
            log_stage(QStringLiteral("framework bundle: none"));
            return;
        }
        const bool loaded =
            reinterpret_cast<BoolFn>(objc_msgSend)(framework, sel_registerName("isLoaded"));
        log_stage(QStringLiteral("framework loaded: %1").arg(loaded ? "yes" : "no"));
        // load is sent only when the framework is not loaded yet; its NO result ends the check
        // before any updater class is looked up.
        if (!loaded &&
            !reinterpret_cast<BoolFn>(objc_msgSend)(framework, sel_registerName("load"))) {
            log_stage(QStringLiteral("framework load failed"));
            return;
        }
        // Looked up by name after the load, since the framework's classes are registered with the
        // runtime only when its code is loaded.
        Class updater_class = objc_getClass(UPDATER_CLASS);
        if (!updater_class) {
            log_stage(QStringLiteral("updater class %1: none").arg(UPDATER_CLASS));
            return;
        }
        id updater = reinterpret_cast<ClassIdFn>(objc_msgSend)(updater_class,
                                                               sel_registerName("sharedUpdater"));
        log_stage(QStringLiteral("shared updater: %1").arg(updater ? "found" : "none"));
        if (!updater) {
            return;
        }
        // Each operation is tested on its own, so an updater that lacks one setting still gets the
        // other and the check. Both settings come before the check, so they are already in force
        // when it starts.
        if (responds(updater, "setAutomaticallyChecksForUpdates:")) {
            reinterpret_cast<SetBoolFn>(objc_msgSend)(
                updater, sel_registerName("setAutomaticallyChecksForUpdates:"), YES);
            log_stage(QStringLiteral("automatic checks: on"));
        }
        if (responds(updater, "setAutomaticallyDownloadsUpdates:")) {
            reinterpret_cast<SetBoolFn>(objc_msgSend)(
                updater, sel_registerName("setAutomaticallyDownloadsUpdates:"), YES);
            log_stage(QStringLiteral("automatic downloads: on"));
        }
        if (responds(updater, "checkForUpdatesInBackground")) {
            reinterpret_cast<VoidFn>(objc_msgSend)(updater,
                                                   sel_registerName("checkForUpdatesInBackground"));
            log_stage(QStringLiteral("background check started"));
        } else {
            log_stage(QStringLiteral("no background check operation: skipped"));
        }
    }
};

} // namespace

std::unique_ptr<SystemUpdater> make_system_updater() {
    return std::make_unique<SparkleUpdater>();
}

} // namespace qv::platform

#endif
