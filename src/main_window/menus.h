#pragma once

namespace qv {

class TeleprompterApp;

// Builds the menu bar with its commands, shortcuts and log lines.
void build_menus(TeleprompterApp* app);

} // namespace qv
