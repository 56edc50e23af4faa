/*
 * Creates the script editor's bookmark manager and later connects it to the controls that drive
 * it. install_bookmarks has to run first, because wire_bookmarks does nothing without a manager.
 * After that, shortcuts and the toolbar button call into the manager, while link changes and
 * cursor moves keep its dialog and selection current.
 */
#include "bookmarks/bookmark_wiring.h"

#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "editor/custom_text_edit.h"
#include "hotkeys/in_app_shortcuts.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"

#include <QPointer>
#include <QToolButton>

namespace qv {

void install_bookmarks(TeleprompterApp* app) {
    if (!app || !app->html_edit) {
        return;
    }
    app->bookmark_manager = new BookmarkManager(app->html_edit, app);
    // The badges get a strip of their own beside the text instead of
    // covering its first letters.
    app->html_edit->set_left_gutter_width(app->bookmark_manager->label_size_px() + 4);
}

void wire_bookmarks(TeleprompterApp* app) {
    if (!app || !app->bookmark_manager) {
        return;
    }
    BookmarkManager* manager = app->bookmark_manager;
    try {
        if (app->in_app_shortcuts) {
            // The shortcut callbacks are plain stored functions that Qt doesn't disconnect when
            // the manager is destroyed. The guarded pointer turns null then, and a late key press
            // does nothing.
            QPointer<BookmarkManager> guard(manager);
            app->in_app_shortcuts->create_bookmark = [guard] {
                if (guard) {
                    guard->add_bookmark();
                }
            };
            app->in_app_shortcuts->next_bookmark = [guard] {
                if (guard) {
                    guard->goto_next();
                }
            };
            app->in_app_shortcuts->previous_bookmark = [guard] {
                if (guard) {
                    guard->goto_prev();
                }
            };
        }
        if (app->toolbar && app->toolbar->bookmarks_button) {
            QObject::connect(app->toolbar->bookmarks_button, &QToolButton::clicked, manager,
                             &BookmarkManager::toggle_bookmark_dialog);
        }
        QObject::connect(app, &TeleprompterApp::link_state_changed, manager,
                         &BookmarkManager::sync_bookmark_checkbox);
        // Cursor moves made by the manager's own jumps arrive here too, not just the operator's.
        QObject::connect(app->html_edit, &QTextEdit::cursorPositionChanged, manager,
                         &BookmarkManager::update_bookmark_selection);
    } catch (...) {
        log(QStringLiteral("[UI] Failed to wire bookmarks"));
    }
}

} // namespace qv
