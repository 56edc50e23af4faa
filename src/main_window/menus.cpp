/*
 * Builds the File, Edit and Help menus on the main window's menu bar. Every command passes through
 * one helper, which gives it an object name, an optional shortcut and a log line, and runs a
 * handler if one was supplied. Commands without a handler are left for other code to find by name
 * and connect. Actions that the window needs directly are also returned in a struct.
 */
#include "main_window/menus.h"

#include "documents/document_commands.h"
#include "editor/formatting_commands.h"
#include "main_window/about_box.h"
#include "state/app_services.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace qv {

namespace {

// Lives on the stack of build_menus, so lambdas that run later must copy the pointers out of it
// and not hold a reference to it.
struct MenuContext {
    QMainWindow* window;
    AppServices* services;
};

// A command that logs its line when chosen and then runs its handler, if any.
QAction* add_command(const MenuContext& app, QMenu* menu, const QString& object_name,
                     const QString& text, const QKeySequence& key, const QString& logged,
                     std::function<void()> handler = {}) {
    QAction* action = menu->addAction(text);
    // The name is the key menu_action searches for; renaming a command here breaks every lookup
    // that uses the old string.
    action->setObjectName(object_name);
    // With an empty key the action gets no shortcut. Save As and Redo pass an empty one on purpose
    // and set a whole list on the returned action.
    if (!key.isEmpty()) {
        action->setShortcut(key);
    }
    AppServices* services = app.services;
    // The window is the connection's context, so the lambda cannot run once the window is
    // destroyed. The line is logged before the handler runs, so Quit and Close are on record
    // before they take effect.
    QObject::connect(action, &QAction::triggered, app.window, [services, logged, handler] {
        if (!logged.isEmpty()) {
            services->log_action(logged);
        }
        if (handler) {
            handler();
        }
    });
    return action;
}

// The platform's keys for a standard command, and `also` besides: outside
// KDE and GNOME some standard keys are empty (Save As) or lack what a Linux
// user expects (Ctrl+Y for Redo).
QList<QKeySequence> keys_for(QKeySequence::StandardKey standard, const QList<QKeySequence>& also) {
    // The platform's keys stay in front, since Qt shows the first of the list beside the menu
    // text. If the platform already gives Ctrl+Shift+Z for Redo, that key is skipped and just
    // Ctrl+Y is added; a repeated key would gain nothing.
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    for (const QKeySequence& key : also) {
        if (!keys.contains(key)) {
            keys << key;
        }
    }
    return keys;
}

// New, Close and Quit get their handlers here, while Open, Save, Save As and Export DOCX only log
// until something else connects to them. The documents pointer is kept in lambdas, so it must stay
// valid for as long as the menu can be used.
void build_file_menu(const MenuContext& app, MenuActions& out, DocumentCommands* documents,
                     const std::function<void()>& quit) {
    QMenu* file = app.window->menuBar()->addMenu(QStringLiteral("File"));
    out.file_menu = file;
    add_command(app, file, QStringLiteral("new_action"), QStringLiteral("New"), QKeySequence::New,
                QStringLiteral("Selected 'New' from menu"), [documents] { documents->on_new(); });
    add_command(app, file, QStringLiteral("open_action"), QStringLiteral("Open"),
                QKeySequence::Open, QStringLiteral("Selected 'Open' from menu"));
    // Starts empty. It is a QMenu, so it has to be looked up as one by its object name;
    // menu_action finds actions only.
    QMenu* recent = file->addMenu(QStringLiteral("Open Recent"));
    recent->setObjectName(QStringLiteral("recent_menu"));
    add_command(app, file, QStringLiteral("save_action"), QStringLiteral("Save"),
                QKeySequence::Save, QStringLiteral("Selected 'Save' from menu"));
    add_command(app, file, QStringLiteral("save_as_action"), QStringLiteral("Save As"),
                QKeySequence(), QStringLiteral("Selected 'Save As' from menu"))
        ->setShortcuts(
            keys_for(QKeySequence::SaveAs, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}));
    add_command(app, file, QStringLiteral("export_docx_action"), QStringLiteral("Export DOCX..."),
                QKeySequence(), QStringLiteral("Selected 'Export DOCX' from menu"));

    out.close_action =
        add_command(app, file, QStringLiteral("close_action"), QStringLiteral("Close"),
                    QKeySequence::Close, QStringLiteral("Selected 'Close' from menu"),
                    [documents] { documents->on_close_document(); });
    file->addSeparator();
    out.quit_action =
        add_command(app, file, QStringLiteral("quit_action"), QStringLiteral("Quit"),
                    QKeySequence::Quit, QStringLiteral("Selected 'Quit' from menu"), quit);
    // On macOS, Qt moves an action with this role into the application menu; setting it outright
    // avoids depending on Qt's matching of the label text.
    out.quit_action->setMenuRole(QAction::QuitRole);
}

// connected is read once, while the menu is built, and affects nothing but the label of the find
// command.
void build_edit_menu(const MenuContext& app, MenuActions& out, FormattingCommands* fc,
                     bool connected) {
    QMenu* edit = app.window->menuBar()->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("edit_menu"));
    // Qt menus hide the tooltips of their actions unless told otherwise; without this the two set
    // below would not show.
    edit->setToolTipsVisible(true);
    add_command(app, edit, QStringLiteral("undo_action"), QStringLiteral("Undo"),
                QKeySequence::Undo, QStringLiteral("Undo"));
    add_command(app, edit, QStringLiteral("redo_action"), QStringLiteral("Redo"), QKeySequence(),
                QStringLiteral("Redo"))
        ->setShortcuts(keys_for(QKeySequence::Redo, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                                     QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    edit->addSeparator();
    // What they act on is wired by the window: the script editor.
    add_command(app, edit, QStringLiteral("cut_action"), QStringLiteral("Cut"), QKeySequence::Cut,
                QStringLiteral("Selected 'Cut' from menu"));
    add_command(app, edit, QStringLiteral("copy_action"), QStringLiteral("Copy"),
                QKeySequence::Copy, QStringLiteral("Selected 'Copy' from menu"));
    add_command(app, edit, QStringLiteral("paste_action"), QStringLiteral("Paste"),
                QKeySequence::Paste, QStringLiteral("Selected 'Paste' from menu"));
    add_command(app, edit, QStringLiteral("select_all_action"), QStringLiteral("Select All"),
                QKeySequence::SelectAll, QStringLiteral("Selected 'Select All' from menu"));
    edit->addSeparator();
    // The connected view says "Find", but the object name, shortcut, tooltip and log line are the
    // same either way, so lookups by name work in both views.
    out.find_action = add_command(
        app, edit, QStringLiteral("find_action"),
        connected ? QStringLiteral("Find") : QStringLiteral("Find/Replace"),
        QKeySequence(Qt::CTRL | Qt::Key_F), QStringLiteral("Selected 'Find/Replace' from menu"));
    out.find_action->setToolTip(QStringLiteral("Find/Replace (Ctrl+F)"));
    // The empty log text makes add_command skip its log line, so choosing this command leaves no
    // record from here.
    QAction* paste = add_command(app, edit, QStringLiteral("paste_text_only_action"),
                                 QStringLiteral("Paste Text Only"),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), QString());
    paste->setToolTip(QStringLiteral("Paste without formatting (Ctrl+Shift+V)"));

    QMenu* transform = edit->addMenu(QStringLiteral("Transform"));
    transform->setObjectName(QStringLiteral("transform_menu"));
    transform->setToolTipsVisible(true);
    // These actions were created by the formatting commands and stay theirs: adding an existing
    // action to a menu does not pass ownership. They must therefore exist before the menus are
    // built.
    for (QAction* a : {fc->uppercase_action, fc->lowercase_action, fc->title_case_action,
                       fc->sentence_case_action, fc->tabs_to_spaces_action}) {
        transform->addAction(a);
    }
}

void build_help_menu(const MenuContext& app, const std::function<void()>& support) {
    QMenu* help = app.window->menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("help_menu"));
    add_command(app, help, QStringLiteral("support_action"), QStringLiteral("Support"),
                QKeySequence(), QStringLiteral("Selected 'Support' from Help menu"), support);
    // No handler is given, so from here a click is logged and nothing else; the object name is
    // what other code connects by.
    add_command(app, help, QStringLiteral("restart_tour_action"),
                QStringLiteral("Restart Tour\u2026"), QKeySequence(),
                QStringLiteral("Selected 'Restart Tour\u2026' from Help menu"));
    help->addSeparator();
    // The lambda copies the window pointer, because app is gone by the time the command is chosen.
    QAction* about =
        add_command(app, help, QStringLiteral("about_action"), QStringLiteral("About Quorvelith"),
                    QKeySequence(), QStringLiteral("Selected 'About' from Help menu"),
                    [window = app.window] { show_about_box(window); });
    about->setMenuRole(QAction::AboutRole);
}

} // namespace

// The order of the three calls is the order of the menus on the bar. formatting is dereferenced
// during the call and must not be null, whereas documents is first used when a command is chosen.
// The returned pointers refer to objects owned by the window's menus.
MenuActions build_menus(QMainWindow* window, AppServices* services, DocumentCommands* documents,
                        FormattingCommands* formatting, const std::function<void()>& quit,
                        const std::function<void()>& support, bool connected) {
    const MenuContext app{window, services};
    MenuActions out;
    build_file_menu(app, out, documents, quit);
    build_edit_menu(app, out, formatting, connected);
    build_help_menu(app, support);
    return out;
}

// The search covers nested children, so actions in submenus are found too. A null window, or a
// name that belongs to no action, gives null.
QAction* menu_action(QMainWindow* window, const QString& name) {
    return window ? window->findChild<QAction*>(name) : nullptr;
}

} // namespace qv
