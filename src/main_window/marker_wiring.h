#pragma once

namespace qv {

class TeleprompterApp;

// Creates the stand-marker manager on the script editor, gives its pills a
// lane beside the text and hands it to the editor (construction step 9).
void install_presidential_markers(TeleprompterApp* app);

// Ties the markers to the toolbar's presidentials button and to the bookmark
// selection once those exist (construction step 26).
void wire_presidential_markers(TeleprompterApp* app);

} // namespace qv
