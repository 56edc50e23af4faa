#pragma once

class QAction;
class QString;

namespace qv {

class TeleprompterApp;

// Builds the menu bar with its commands, shortcuts and log lines. Commands
// whose handlers live elsewhere can be found by object name ("open_action",
// "save_action", "undo_action", ...).
void build_menus(TeleprompterApp* app);

// A menu command by object name, or null.
QAction* menu_action(TeleprompterApp* app, const QString& name);

} // namespace qv
