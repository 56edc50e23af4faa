#include "main_window/menus.h"

#include "documents/document_commands.h"
#include "editor/formatting_commands.h"
#include "main_window/about_box.h"
#include "main_window/teleprompter_app.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace qv {

namespace {

// A command that logs its line when chosen and then runs its handler, if any.
QAction* add_command(TeleprompterApp* app, QMenu* menu, const QString& object_name,
                     const QString& text, const QKeySequence& key, const QString& logged,
                     std::function<void()> handler = {}) {
    QAction* action = menu->addAction(text);
    action->setObjectName(object_name);
    if (!key.isEmpty()) {
        action->setShortcut(key);
    }
    QObject::connect(action, &QAction::triggered, app, [app, logged, handler] {
        if (!logged.isEmpty()) {
            app->log_action(logged);
        }
        if (handler) {
            handler();
        }
    });
    return action;
}

void build_file_menu(TeleprompterApp* app) {
    QMenu* file = app->menuBar()->addMenu(QStringLiteral("File"));
    app->file_menu = file;
    add_command(app, file, QStringLiteral("new_action"), QStringLiteral("New"), QKeySequence::New,
                QStringLiteral("Selected 'New' from menu"),
                [app] { app->document_commands->on_new(); });
    add_command(app, file, QStringLiteral("open_action"), QStringLiteral("Open"),
                QKeySequence::Open, QStringLiteral("Selected 'Open' from menu"));
    QMenu* recent = file->addMenu(QStringLiteral("Open Recent"));
    recent->setObjectName(QStringLiteral("recent_menu"));
    add_command(app, file, QStringLiteral("save_action"), QStringLiteral("Save"),
                QKeySequence::Save, QStringLiteral("Selected 'Save' from menu"));
    add_command(app, file, QStringLiteral("save_as_action"), QStringLiteral("Save As"),
                QKeySequence::SaveAs, QStringLiteral("Selected 'Save As' from menu"));
    add_command(app, file, QStringLiteral("export_docx_action"), QStringLiteral("Export DOCX..."),
                QKeySequence(), QStringLiteral("Selected 'Export DOCX' from menu"));

    app->close_action =
        add_command(app, file, QStringLiteral("close_action"), QStringLiteral("Close"),
                    QKeySequence::Close, QStringLiteral("Selected 'Close' from menu"),
                    [app] { app->document_commands->on_close_document(); });
    file->addSeparator();
    app->quit_action = add_command(app, file, QStringLiteral("quit_action"), QStringLiteral("Quit"),
                                   QKeySequence::Quit, QStringLiteral("Selected 'Quit' from menu"),
                                   [app] { app->request_quit(); });
    app->quit_action->setMenuRole(QAction::QuitRole);
}

void build_edit_menu(TeleprompterApp* app) {
    QMenu* edit = app->menuBar()->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("edit_menu"));
    edit->setToolTipsVisible(true);
    add_command(app, edit, QStringLiteral("undo_action"), QStringLiteral("Undo"),
                QKeySequence::Undo, QStringLiteral("Undo"));
    add_command(app, edit, QStringLiteral("redo_action"), QStringLiteral("Redo"),
                QKeySequence::Redo, QStringLiteral("Redo"));
    edit->addSeparator();
    app->find_action = add_command(
        app, edit, QStringLiteral("find_action"),
        app->is_connected ? QStringLiteral("Find") : QStringLiteral("Find/Replace"),
        QKeySequence(Qt::CTRL | Qt::Key_F), QStringLiteral("Selected 'Find/Replace' from menu"));
    app->find_action->setToolTip(QStringLiteral("Find/Replace (Ctrl+F)"));
    QAction* paste = add_command(app, edit, QStringLiteral("paste_text_only_action"),
                                 QStringLiteral("Paste Text Only"),
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), QString());
    paste->setToolTip(QStringLiteral("Paste without formatting (Ctrl+Shift+V)"));

    QMenu* transform = edit->addMenu(QStringLiteral("Transform"));
    transform->setObjectName(QStringLiteral("transform_menu"));
    transform->setToolTipsVisible(true);
    FormattingCommands* fc = app->formatting;
    for (QAction* a : {fc->uppercase_action, fc->lowercase_action, fc->title_case_action,
                       fc->sentence_case_action, fc->tabs_to_spaces_action}) {
        transform->addAction(a);
    }
}

void build_help_menu(TeleprompterApp* app) {
    QMenu* help = app->menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("help_menu"));
    add_command(app, help, QStringLiteral("support_action"), QStringLiteral("Support"),
                QKeySequence(), QStringLiteral("Selected 'Support' from Help menu"),
                [app] { app->open_diagnostics_dialog(); });
    add_command(app, help, QStringLiteral("restart_tour_action"),
                QStringLiteral("Restart Tour\u2026"), QKeySequence(),
                QStringLiteral("Selected 'Restart Tour\u2026' from Help menu"));
    help->addSeparator();
    QAction* about =
        add_command(app, help, QStringLiteral("about_action"), QStringLiteral("About Quorvelith"),
                    QKeySequence(), QStringLiteral("Selected 'About' from Help menu"),
                    [app] { show_about_box(app); });
    about->setMenuRole(QAction::AboutRole);
}

} // namespace

void build_menus(TeleprompterApp* app) {
    build_file_menu(app);
    build_edit_menu(app);
    build_help_menu(app);
}

QAction* menu_action(TeleprompterApp* app, const QString& name) {
    return app ? app->findChild<QAction*>(name) : nullptr;
}

} // namespace qv
