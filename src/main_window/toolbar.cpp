#include "main_window/toolbar.h"

#include "main_window/teleprompter_app.h"

namespace qv {

Toolbar::Toolbar(TeleprompterApp* app) : QObject(app), app_(app) {}

void Toolbar::compute_metrics(TeleprompterApp*) {}

void Toolbar::build() {}

} // namespace qv
