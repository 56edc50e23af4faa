/*
 * Picks the Qt platform plugin for a Wayland session and puts the choice into the process
 * environment. The decision reads only the environment it is given; apply_platform_choice alone
 * changes the real one, and must run before the application object is built, because Qt reads the
 * variable then.
 */
#include "app/platform_choice.h"

#include "app/log.h"

namespace qv {

PlatformChoice choose_qpa_platform(const QProcessEnvironment& env) {
    const QString wayland_display = env.value(QStringLiteral("WAYLAND_DISPLAY"));
    // Either sign is enough: a non-empty WAYLAND_DISPLAY, or a session type of "wayland" in any
    // case.
    const bool wayland_session =
        !wayland_display.isEmpty() ||
        env.value(QStringLiteral("XDG_SESSION_TYPE"))
                .compare(QStringLiteral("wayland"), Qt::CaseInsensitive) == 0;
    if (!wayland_session) {
        return {};
    }
    const QString user_choice = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (!user_choice.isEmpty()) {
        return {{},
                QStringLiteral(
                    "[MAIN] Wayland session: keeping QT_QPA_PLATFORM=%1 as set; the prompt and "
                    "the scroll panel may not be placed where the program puts them")
                    .arg(user_choice)};
    }
    // The xcb plugin cannot start without an X display, so it is not requested here.
    if (env.value(QStringLiteral("DISPLAY")).isEmpty()) {
        return {
            {},
            QStringLiteral("[MAIN] Wayland session without an X display (XWayland): running on "
                           "Wayland; the prompt and the scroll panel may not be placed where the "
                           "program puts them")};
    }
    return {QByteArrayLiteral("xcb"),
            QStringLiteral(
                "[MAIN] Wayland session: running through XWayland (xcb), because the program "
                "places its prompt and panel windows itself, which Wayland does not allow")};
}

void apply_platform_choice() {
    const PlatformChoice choice = choose_qpa_platform(QProcessEnvironment::systemEnvironment());
    // Writing an empty value would replace whatever the variable held, so it is skipped.
    if (!choice.platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", choice.platform);
    }
    if (!choice.log_line.isEmpty()) {
        log(choice.log_line);
    }
}

} // namespace qv
