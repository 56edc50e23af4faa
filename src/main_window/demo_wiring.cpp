/*
 * Connects the self-typing demonstration to the scroll engine, the prompt and the editor through a
 * set of callbacks, so that the typewriter is handed functions instead of those objects. Speed
 * changes and stops carry the source "demo".
 */
#include "main_window/demo_wiring.h"

#include "app/app_info.h"
#include "demo/demo_typewriter.h"
#include "editor/custom_text_edit.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_manager.h"

#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace qv {

DemoTypewriter* install_demo_typewriter(const DemoParts& parts) {
    DemoHooks hooks;
    const QString source = QStringLiteral("demo");
    ScrollManager* scroll = parts.scroll;
    PromptSync* sync = parts.prompt_sync;
    hooks.start_scrolling = [scroll, source](double speed) { scroll->set_speed(speed, source); };
    hooks.stop_scrolling = [scroll, source] { scroll->stop_scrolling(source); };
    hooks.last_nonzero_speed = [scroll] { return scroll->resume_speed(); };
    hooks.scrolling_active = parts.is_scrolling;
    // The prompt window is tracked weakly; once it or its view is gone, the answer is false.
    hooks.prompt_at_end = [prompt = QPointer<PromptWindow>(parts.prompt)] {
        if (!prompt || !prompt->current_edit)
            return false;
        const QScrollBar* bar = prompt->current_edit->verticalScrollBar();
        // A text that fits without scrolling has value 0 and maximum 0, so it counts as being at
        // the end.
        return bar->value() >= bar->maximum();
    };
    hooks.update_prompt_now = [sync] {
        if (sync)
            sync->update_prompt_html();
    };
    hooks.match_edit_height = parts.adjust_window_height;

    auto* demo = new DemoTypewriter(parts.editor, std::move(hooks), parts.window);
    demo->setObjectName(QStringLiteral("demo_typewriter"));
    demo->install_shortcut(parts.window, DEMO_TYPEWRITER_ENABLED);
    // Without a prompt sync there is nobody to tell about typing, and update_prompt_now does
    // nothing.
    if (sync) {
        QObject::connect(demo, &DemoTypewriter::active_changed, sync,
                         &PromptSync::set_demo_typing_active);
    }
    return demo;
}

} // namespace qv
