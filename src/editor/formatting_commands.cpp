#include "editor/formatting_commands.h"

#include "main_window/teleprompter_app.h"

namespace qv {

FormattingCommands::FormattingCommands(TeleprompterApp* app) : QObject(app), app_(app) {}

void FormattingCommands::update_format_toolbar() {}

void FormattingCommands::update_transform_actions() {}

void FormattingCommands::show_font_size(int) {}

} // namespace qv
