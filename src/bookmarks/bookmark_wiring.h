#pragma once

namespace qv {

class TeleprompterApp;

// Creates the bookmark manager on the editor (construction step 9).
void install_bookmarks(TeleprompterApp* app);

// Ties the bookmarks to the hotkeys, the toolbar button, the link state and
// the editor's signals once all of those exist (construction step 26).
void wire_bookmarks(TeleprompterApp* app);

} // namespace qv
