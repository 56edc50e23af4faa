#pragma once

#include <QString>
#include <Qt>

namespace qv {

class TeleprompterApp;

// Raises the program's visible windows together, the active one last.
void bring_windows_to_front(TeleprompterApp* app);

// Shows and raises the prompt window.
void ensure_prompt_visible(TeleprompterApp* app, const QString& reason);

// Brings the prompt back on activation when it was showing at deactivation.
void on_app_state_changed(TeleprompterApp* app, Qt::ApplicationState state);

} // namespace qv
