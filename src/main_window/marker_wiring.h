#pragma once

#include <QFont>

class QWidget;

namespace qv {

class AppServices;
class BookmarkManager;
class CustomTextEdit;
class EditorPair;
class PresidentialMarkerManager;
class PromptState;
class PromptWindow;

// What the stand markers read from the window's shared parts.
struct MarkerContext {
    EditorPair* editors = nullptr;
    PromptState* state = nullptr;
    AppServices* services = nullptr;
    QFont font;
    // Owns the manager.
    QWidget* owner = nullptr;
};

// Creates the stand-marker manager on the script editor, gives its pills a
// lane beside the text and hands it to the editor (construction step 9).
// Null while the presidentials are hidden.
PresidentialMarkerManager* install_presidential_markers(const MarkerContext& context);

// Ties the marker selection to the bookmark selection once both exist
// (construction step 26).
void wire_presidential_markers(PresidentialMarkerManager* manager, BookmarkManager* bookmarks);

// A scroll step of `window`; a failure is logged, never thrown into the scroll.
void notify_marker_tick(PresidentialMarkerManager* manager, PromptWindow* window);

} // namespace qv
