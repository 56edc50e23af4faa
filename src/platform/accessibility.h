#pragma once

#include <QString>

namespace qv::platform {

struct AccessibilityPaneResult {
    // False where the system has no such pane (every platform but macOS).
    bool available = false;
    bool opened = false;
    QString error;
};

// Opens the system's Privacy & Security > Accessibility pane, where the user
// lets the program watch keys for system-wide hotkeys. Does not wait.
AccessibilityPaneResult open_accessibility_settings();

} // namespace qv::platform
