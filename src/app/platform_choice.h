#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace qv {

// The Qt platform plugin to ask for before the application object exists.
// On a Wayland session the program runs through XWayland (xcb): it places the
// prompt window and the scroll panel itself, which Wayland does not let a
// client do. A QT_QPA_PLATFORM set by the user always wins, and without an X
// display there is nothing to fall back to.
struct PlatformChoice {
    QByteArray platform; // empty: leave Qt's choice alone
    QString log_line;    // empty: nothing worth logging
};

PlatformChoice choose_qpa_platform(const QProcessEnvironment& env);

// Applies choose_qpa_platform to this process's environment and logs why.
void apply_platform_choice();

} // namespace qv
