#pragma once

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QString;

namespace qv {

class AppServices;
class DocumentCommands;
class FormattingCommands;

// The menu commands the main window keeps hold of.
struct MenuActions {
    QMenu* file_menu = nullptr;
    QAction* close_action = nullptr;
    QAction* quit_action = nullptr;
    QAction* find_action = nullptr;
};

// Builds the menu bar of `window` with its commands, shortcuts and log lines.
// Commands whose handlers live elsewhere can be found by object name
// ("open_action", "save_action", "undo_action", ...).
MenuActions build_menus(QMainWindow* window, AppServices* services, DocumentCommands* documents,
                        FormattingCommands* formatting, const std::function<void()>& quit,
                        const std::function<void()>& support, bool connected);

// A menu command of the window by object name, or null.
QAction* menu_action(QMainWindow* window, const QString& name);

} // namespace qv
