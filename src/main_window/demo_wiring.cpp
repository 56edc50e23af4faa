#include "main_window/demo_wiring.h"

#include "app/app_info.h"
#include "demo/demo_typewriter.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_manager.h"

#include <QScrollBar>
#include <QTimer>

namespace qv {

DemoTypewriter* install_demo_typewriter(TeleprompterApp* app) {
    DemoHooks hooks;
    const QString source = QStringLiteral("demo");
    hooks.start_scrolling = [app, source](double speed) {
        app->scroll_manager()->set_speed(speed, source);
    };
    hooks.stop_scrolling = [app, source] { app->scroll_manager()->stop_scrolling(source); };
    hooks.last_nonzero_speed = [app] { return app->scroll_manager()->resume_speed(); };
    hooks.scrolling_active = [app] { return app->is_prompt_scrolling_active(); };
    hooks.prompt_at_end = [app] {
        PromptWindow* prompt =
            app->prompt_windows().isEmpty() ? app->prompt_window() : app->prompt_windows().first();
        if (!prompt || !prompt->current_edit)
            return false;
        const QScrollBar* bar = prompt->current_edit->verticalScrollBar();
        return bar->value() >= bar->maximum();
    };
    hooks.update_prompt_now = [app] {
        if (app->prompt_sync())
            app->prompt_sync()->update_prompt_html();
    };
    hooks.match_edit_height = [app] { app->adjust_window_height(); };

    auto* demo = new DemoTypewriter(app->html_edit(), std::move(hooks), app);
    demo->setObjectName(QStringLiteral("demo_typewriter"));
    demo->install_shortcut(app, DEMO_TYPEWRITER_ENABLED);
    if (PromptSync* sync = app->prompt_sync()) {
        QObject::connect(demo, &DemoTypewriter::active_changed, sync,
                         &PromptSync::set_demo_typing_active);
    }
    return demo;
}

} // namespace qv
