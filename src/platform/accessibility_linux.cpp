#include "platform/accessibility.h"

#if !defined(Q_OS_MACOS) && !defined(__APPLE__)

namespace qv::platform {

// X11 needs no permission for key grabs; there is no pane to open.
AccessibilityPaneResult open_accessibility_settings() {
    return {};
}

} // namespace qv::platform

#endif
