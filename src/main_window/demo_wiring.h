#pragma once

#include <functional>

class QWidget;

namespace qv {

class CustomTextEdit;
class DemoTypewriter;
class PromptSync;
class PromptWindow;
class ScrollManager;

// What the demonstration types into and scrolls; the prompt sync may be
// missing.
struct DemoParts {
    QWidget* window = nullptr; // owner, and where its shortcut lives
    CustomTextEdit* editor = nullptr;
    ScrollManager* scroll = nullptr;
    PromptSync* prompt_sync = nullptr;
    PromptWindow* prompt = nullptr;
    std::function<bool()> is_scrolling;
    std::function<void()> adjust_window_height;
};

// Builds the self-typing demonstration and, when the program was started in
// demo mode, its start/stop shortcut.
DemoTypewriter* install_demo_typewriter(const DemoParts& parts);

} // namespace qv
