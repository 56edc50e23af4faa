/*
 * Creates the stand-marker manager on the script editor and connects it to its surroundings. The
 * manager asks for application state through guarded callbacks and asks for lane space through a
 * signal, which is capped here. A later step couples its selection with the bookmarks' one, and
 * scroll steps are passed on to it. All three functions cope with a missing manager or editor.
 */
#include "main_window/marker_wiring.h"

#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "presidentials/presidential_marker_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// The lane never takes more than this share of the editor from the text.
constexpr double MAX_LANE_SHARE = 0.4;

} // namespace

// Returns null without an editor or when the feature switch is not 1; the two functions below
// accept that null, so callers need no check of their own.
PresidentialMarkerManager* install_presidential_markers(const MarkerContext& context) {
    CustomTextEdit* edit = context.editors ? context.editors->html_edit() : nullptr;
    if (!edit || SHOW_PRESIDENTIALS_UI != 1) {
        return nullptr;
    }
    auto* manager = new PresidentialMarkerManager(edit, context.owner);
    manager->standard_font = context.font;
    // The callbacks live as long as the manager, which may be longer than the objects they read; a
    // deleted one makes them do nothing or answer false.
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
        // In an editor 1000 px wide the cap is 400: a request for 450 gets 400, one for 250 gets
        // 250. The cap is worked out per request, so a later resize alone does not change the
        // lane.
        const int cap = int(edit->width() * MAX_LANE_SHARE);
        edit->set_marker_lane_width(std::min(px, std::max(0, cap)));
    });
    // Follows the connection above, so a width requested from here on reaches the editor.
    manager->set_pill_lane(edit->marker_lane());
    edit->add_marks(manager);
    return manager;
}

void wire_presidential_markers(PresidentialMarkerManager* manager, BookmarkManager* bookmarks) {
    if (!manager) {
        return;
    }
    // One selection at a time: a marker's clears the bookmark's and back.
    if (bookmarks) {
        QPointer<BookmarkManager> guarded(bookmarks);
        QObject::connect(manager, &PresidentialMarkerManager::marker_selected, bookmarks,
                         [guarded](int idx) {
                             // An index of -1 means no selection. Ignoring negative indices in
                             // both handlers keeps one side's clearing from clearing the other, so
                             // the two cannot answer each other endlessly.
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
