#pragma once

namespace qv {

class TeleprompterApp;

// Creates the bookmark manager on the editor (construction step 9) and ties
// it to the editor, the hotkeys, the toolbar button and the link state.
void install_bookmarks(TeleprompterApp* app);

} // namespace qv
