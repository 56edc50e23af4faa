#pragma once

#include <QString>

class QWidget;

namespace qv::platform {

// What a change of the kiosk presentation did, for the log.
struct KioskResult {
    bool applied = false;
    QString detail;
};

// Presentation for a prompt shown full screen on the external monitor.
// macOS: hides the dock and the menu bar (restores them when disabling).
// Linux: keeps `window` above every other window while enabled. X11 window
// managers read the stacking hint when a window is shown, so change it while
// the window is hidden.
KioskResult set_kiosk_presentation(bool enable, QWidget* window);

} // namespace qv::platform
