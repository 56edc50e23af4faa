#include "main_window/marker_wiring.h"

#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "presidentials/presidential_marker_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// The lane never takes more than this share of the editor from the text.
constexpr double MAX_LANE_SHARE = 0.4;

// Until the stands panel exists, the presidentials button offers its
// "Mark at Cursor" for each preset as a menu.
void show_mark_menu(PresidentialMarkerManager* manager, CustomTextEdit* editor,
                    AppServices* services, QToolButton* button) {
    if (!manager || !editor) {
        log(QStringLiteral("[PREZ] No marker manager: nothing to mark"));
        return;
    }
    // Shown without a nested event loop; it deletes itself once closed.
    auto* menu = new QMenu(button ? button->window() : editor->window());
    menu->setObjectName(QStringLiteral("mark_at_cursor_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (manager->presets.presets.isEmpty()) {
        menu->addAction(QStringLiteral("No presets yet"))->setEnabled(false);
    }
    QPointer<PresidentialMarkerManager> guarded(manager);
    QPointer<AppServices> log_to(services);
    QPointer<CustomTextEdit> guarded_editor(editor);
    for (const Preset& preset : qAsConst(manager->presets.presets)) {
        const QString id = preset.preset_id;
        const QString name = preset.name.isEmpty() ? QStringLiteral("Preset") : preset.name;
        QAction* action = menu->addAction(QStringLiteral("Mark at Cursor: %1").arg(name));
        action->setObjectName(QStringLiteral("mark_at_cursor_") + id);
        QObject::connect(
            action, &QAction::triggered, manager, [guarded, log_to, guarded_editor, id, name] {
                if (!guarded || !guarded_editor) {
                    return;
                }
                // The editor keeps its cursor while the menu has the focus.
                const auto [idx, created] =
                    guarded->mark_at_cursor(id, guarded_editor->textCursor().position());
                if (idx && log_to) {
                    log_to->log_action(QStringLiteral("Marked preset '%1' at cursor").arg(name));
                }
                Q_UNUSED(created);
            });
    }
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
}

} // namespace

PresidentialMarkerManager* install_presidential_markers(const MarkerContext& context) {
    CustomTextEdit* edit = context.editors ? context.editors->html_edit() : nullptr;
    if (!edit || SHOW_PRESIDENTIALS_UI != 1) {
        return nullptr;
    }
    auto* manager = new PresidentialMarkerManager(edit, context.owner);
    manager->standard_font = context.font;
    QPointer<AppServices> services(context.services);
    manager->action_logger = [services](const QString& text) {
        if (services) {
            services->log_action(text);
        }
    };
    QPointer<EditorPair> editors(context.editors);
    manager->in_mirror_sync = [editors] { return editors && editors->in_mirror_sync(); };
    QPointer<PromptState> state(context.state);
    manager->play_marker_is_reading_line = [state] {
        return state && state->eyeline().focus &&
               state->eyeline().shape == QLatin1String("play_left");
    };
    QObject::connect(manager, &PresidentialMarkerManager::lane_width_wanted, edit, [edit](int px) {
        const int cap = int(edit->width() * MAX_LANE_SHARE);
        edit->set_marker_lane_width(std::min(px, std::max(0, cap)));
    });
    manager->set_pill_lane(edit->marker_lane());
    edit->presidential_marker_manager = manager;
    return manager;
}

void wire_presidential_markers(PresidentialMarkerManager* manager, const MarkerContext& context,
                               QToolButton* presidentials_button, BookmarkManager* bookmarks) {
    if (!manager) {
        return;
    }
    if (presidentials_button && context.editors) {
        QPointer<QToolButton> button(presidentials_button);
        QPointer<AppServices> log_to(context.services);
        QPointer<CustomTextEdit> editor(context.editors->html_edit());
        QObject::connect(
            presidentials_button, &QToolButton::clicked, manager,
            [manager, editor, log_to, button] { show_mark_menu(manager, editor, log_to, button); });
    }
    // One selection at a time: a marker's clears the bookmark's and back.
    if (bookmarks) {
        QPointer<BookmarkManager> guarded(bookmarks);
        QObject::connect(manager, &PresidentialMarkerManager::marker_selected, bookmarks,
                         [guarded](int idx) {
                             if (idx >= 0 && guarded && guarded->current_index >= 0) {
                                 guarded->current_index = -1;
                                 guarded->refresh_bookmark_styles();
                             }
                         });
        QObject::connect(bookmarks, &BookmarkManager::bookmark_selected, manager,
                         [manager](int idx) {
                             if (idx >= 0 && manager->current_index >= 0) {
                                 manager->select_index(-1);
                             }
                         });
    }
    QObject::connect(manager, &PresidentialMarkerManager::marker_fired, manager,
                     [](const QString& preset_id, int pos) {
                         log(QStringLiteral("[PREZ] Marker fired: preset %1 at %2 (no stands "
                                            "panel to move)")
                                 .arg(preset_id)
                                 .arg(pos));
                     });
}

void notify_marker_tick(PresidentialMarkerManager* manager, PromptWindow* window) {
    if (!manager) {
        return;
    }
    // Runs on every scroll step: a failure here must not stop the scroll.
    try {
        manager->on_autoscroll_tick(window);
    } catch (const std::exception& e) {
        log(QStringLiteral("[PREZ] Marker tick failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace qv
