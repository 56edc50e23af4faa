#include "main_window/menus.h"

#include "documents/document_commands.h"
#include "main_window/teleprompter_app.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace qv {

void build_menus(TeleprompterApp* app) {
    QMenu* file = app->menuBar()->addMenu(QStringLiteral("File"));
    app->file_menu = file;

    app->close_action = file->addAction(QStringLiteral("Close"));
    app->close_action->setShortcut(QKeySequence::Close);
    QObject::connect(app->close_action, &QAction::triggered, app, [app] {
        app->log_action(QStringLiteral("Selected 'Close' from menu"));
        app->document_commands->on_close_document();
    });

    file->addSeparator();
    app->quit_action = file->addAction(QStringLiteral("Quit"));
    app->quit_action->setShortcut(QKeySequence::Quit);
    app->quit_action->setMenuRole(QAction::QuitRole);
    QObject::connect(app->quit_action, &QAction::triggered, app, [app] {
        app->log_action(QStringLiteral("Selected 'Quit' from menu"));
        app->request_quit();
    });
}

} // namespace qv
