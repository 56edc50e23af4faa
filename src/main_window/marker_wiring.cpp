#include "main_window/marker_wiring.h"

#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "editor/custom_text_edit.h"
#include "editor/formatting_commands.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "presidentials/presidential_marker_manager.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace qv {

namespace {

// The lane never takes more than this share of the editor from the text.
constexpr double MAX_LANE_SHARE = 0.4;

// Until the stands panel exists, the presidentials button offers its
// "Mark at Cursor" for each preset as a menu.
void show_mark_menu(TeleprompterApp* app) {
    PresidentialMarkerManager* manager = app->presidential_marker_manager;
    if (!manager || !app->html_edit) {
        log(QStringLiteral("[PREZ] No marker manager: nothing to mark"));
        return;
    }
    // Shown without a nested event loop; it deletes itself once closed.
    auto* menu = new QMenu(app);
    menu->setObjectName(QStringLiteral("mark_at_cursor_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (manager->presets.presets.isEmpty()) {
        menu->addAction(QStringLiteral("No presets yet"))->setEnabled(false);
    }
    for (const Preset& preset : qAsConst(manager->presets.presets)) {
        const QString id = preset.preset_id;
        const QString name = preset.name.isEmpty() ? QStringLiteral("Preset") : preset.name;
        QAction* action = menu->addAction(QStringLiteral("Mark at Cursor: %1").arg(name));
        action->setObjectName(QStringLiteral("mark_at_cursor_") + id);
        QObject::connect(action, &QAction::triggered, app, [app, id, name] {
            PresidentialMarkerManager* m = app->presidential_marker_manager;
            if (!m) {
                return;
            }
            const auto [idx, created] = m->mark_at_cursor(id, app->_last_html_edit_cursor_pos);
            if (idx) {
                app->log_action(QStringLiteral("Marked preset '%1' at cursor").arg(name));
            }
            Q_UNUSED(created);
        });
    }
    QToolButton* button = app->toolbar ? app->toolbar->presidentials_button : nullptr;
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

} // namespace

void install_presidential_markers(TeleprompterApp* app) {
    if (!app || !app->html_edit || SHOW_PRESIDENTIALS_UI != 1) {
        return;
    }
    auto* manager = new PresidentialMarkerManager(app->html_edit, app);
    app->presidential_marker_manager = manager;
    manager->standard_font = app->standard_font;
    manager->action_logger = [app](const QString& text) { app->log_action(text); };
    manager->in_mirror_sync = [app] { return app->formatting && app->formatting->_in_mirror_sync; };
    manager->play_marker_is_reading_line = [app] {
        return app->eyeline_focus_enabled &&
               app->eyeline_indicator_shape == QLatin1String("play_left");
    };
    CustomTextEdit* edit = app->html_edit;
    QObject::connect(manager, &PresidentialMarkerManager::lane_width_wanted, edit, [edit](int px) {
        const int cap = int(edit->width() * MAX_LANE_SHARE);
        edit->set_marker_lane_width(std::min(px, std::max(0, cap)));
    });
    manager->set_pill_lane(edit->marker_lane());
    edit->presidential_marker_manager = manager;
}

void wire_presidential_markers(TeleprompterApp* app) {
    PresidentialMarkerManager* manager = app ? app->presidential_marker_manager : nullptr;
    if (!manager) {
        return;
    }
    if (app->toolbar && app->toolbar->presidentials_button) {
        QObject::connect(app->toolbar->presidentials_button, &QToolButton::clicked, app,
                         [app] { show_mark_menu(app); });
    }
    // One selection at a time: a marker's clears the bookmark's and back.
    QObject::connect(manager, &PresidentialMarkerManager::marker_selected, app, [app](int idx) {
        BookmarkManager* bookmarks = app->bookmark_manager;
        if (idx >= 0 && bookmarks && bookmarks->current_index >= 0) {
            bookmarks->current_index = -1;
            bookmarks->_refresh_bookmark_styles();
        }
    });
    if (app->bookmark_manager) {
        QObject::connect(app->bookmark_manager, &BookmarkManager::bookmark_selected, manager,
                         [manager](int idx) {
                             if (idx >= 0 && manager->current_index >= 0) {
                                 manager->select_index(-1);
                             }
                         });
    }
    QObject::connect(manager, &PresidentialMarkerManager::marker_fired, app,
                     [](const QString& preset_id, int pos) {
                         log(QStringLiteral("[PREZ] Marker fired: preset %1 at %2 (no stands "
                                            "panel to move)")
                                 .arg(preset_id)
                                 .arg(pos));
                     });
}

} // namespace qv
