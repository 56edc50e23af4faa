#include "prompt/display_manager.h"

#include "main_window/teleprompter_app.h"

namespace qv {

DisplayManager::DisplayManager(TeleprompterApp* app) : QObject(app), app_(app) {}

void DisplayManager::create_mirror_window() {}

void DisplayManager::watch_screens() {}

void DisplayManager::position_prompt_window() {}

} // namespace qv
