#pragma once

namespace qv {

class TeleprompterApp;
class TourManager;

// Builds the product tour on the main window: what it points at, the Help
// menu's "Restart Tour…", the "updated" message, the start on launch and the
// re-stacking after full-screen changes.
TourManager* install_tour(TeleprompterApp* app);

} // namespace qv
