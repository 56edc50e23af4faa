/*
 * Restores the order and visibility of the application's windows when it becomes active.
 * on_app_state_changed drives it: leaving the active state records on the app widget whether the
 * prompt was showing, and returning reads that record, shows the prompt if wanted and then raises
 * the windows.
 */
#include "main_window/window_stacking.h"

#include "app/log.h"
#include "main_window/presidentials_host.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_controls_placement.h"
#include "state/prompt_state.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

namespace qv {

namespace {

// Names by which later windows join the stacking order.
const char* const STACKED_WINDOW_NAMES[] = {"video_feed_window", "bookmark_dialog",
                                            "settings_dialog", "find_replace_dialog",
                                            "presidentials_dialog"};
const char* const PROMPT_VISIBLE_PROPERTY = "_prompt_should_be_visible";

} // namespace

// Each raise() lands above the previous one, so later entries end up higher: main window, prompt
// windows, then the named windows in array order. The active window is skipped in the loop and
// raised last, after the scroll controls are synced, so neither step can cover it.
void bring_windows_to_front(TeleprompterApp* app) {
    QWidget* active = QApplication::activeWindow();
    QList<QWidget*> windows;
    auto add = [&windows](QWidget* w) {
        if (w && w->isVisible() && !windows.contains(w)) {
            windows << w;
        }
    };
    add(app);
    for (PromptWindow* pw : app->prompt_windows()) {
        add(pw);
    }
    for (const char* name : STACKED_WINDOW_NAMES) {
        add(find_window(QString::fromLatin1(name)));
    }
    add(active);
    for (QWidget* w : windows) {
        if (w != active) {
            w->raise();
        }
    }
    if (app->scroll_controls()) {
        app->scroll_controls()->sync_scroll_controls_zorder();
    }
    if (active) {
        active->raise();
    }
    log(QStringLiteral("Brought all windows to front (active window kept on top)"));
}

void ensure_prompt_visible(TeleprompterApp* app, const QString& reason) {
    PromptWindow* pw = app ? app->prompt_window() : nullptr;
    if (!pw) {
        return;
    }
    if (!pw->isVisible()) {
        pw->show();
    }
    pw->raise();
    log(QStringLiteral("[UI] Prompt window shown and raised (%1)").arg(reason));
}

void on_app_state_changed(TeleprompterApp* app, Qt::ApplicationState state) {
    if (!app) {
        return;
    }
    if (state == Qt::ApplicationActive) {
        const QVariant remembered = app->property(PROMPT_VISIBLE_PROPERTY);
        // No stored value means the application has not yet left the active state, and the prompt
        // is then shown by default.
        if (!remembered.isValid() || remembered.toBool()) {
            ensure_prompt_visible(app, QStringLiteral("app_active"));
        }
        bring_windows_to_front(app);
        if (PresidentialsHost* host = app->presidentials_host()) {
            // Deferred until the event loop turns, after the raising above; the call is dropped if
            // the host is destroyed first.
            QTimer::singleShot(0, host, &PresidentialsHost::on_app_active);
        }
        return;
    }
    // A blacked-out prompt is not forced back to the front.
    const bool visible =
        app->prompt_window() && app->prompt_window()->isVisible() && !app->state()->black_screen();
    // Reached for every state other than active, each one overwriting the last record.
    app->setProperty(PROMPT_VISIBLE_PROPERTY, visible);
}

} // namespace qv
