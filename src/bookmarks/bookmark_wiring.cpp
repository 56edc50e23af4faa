#include "bookmarks/bookmark_wiring.h"

#include "main_window/teleprompter_app.h"

namespace qv {

void install_bookmarks(TeleprompterApp*) {}

void wire_bookmarks(TeleprompterApp*) {}

} // namespace qv
