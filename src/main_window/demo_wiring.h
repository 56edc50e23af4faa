#pragma once

namespace qv {

class DemoTypewriter;
class TeleprompterApp;

// Builds the self-typing demonstration on the main window and, when the
// program was started in demo mode, its start/stop shortcut.
DemoTypewriter* install_demo_typewriter(TeleprompterApp* app);

} // namespace qv
