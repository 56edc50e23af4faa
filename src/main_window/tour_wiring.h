#pragma once

#include <QList>

#include <functional>

class QAction;
class QWidget;

namespace qv {

class BookmarkManager;
class DisplayManager;
class PresidentialsHost;
class PromptWindow;
class ScrollControlsPlacement;
class SettingsWiring;
class Toolbar;
class TourManager;

// What the product tour points at and opens; any part may be missing.
struct TourParts {
    // The main window: the tour's owner, and the card of the first step.
    QWidget* window = nullptr;
    Toolbar* toolbar = nullptr;
    BookmarkManager* bookmarks = nullptr;
    SettingsWiring* settings = nullptr;
    ScrollControlsPlacement* scroll_controls = nullptr;
    PresidentialsHost* presidentials = nullptr;
    DisplayManager* displays = nullptr;
    // Help > Restart Tour….
    QAction* restart_action = nullptr;
    // Whether the editor holds the sample script unchanged.
    std::function<bool()> sample_shown;
    std::function<QList<PromptWindow*>()> prompt_windows;
};

// Builds the product tour: what it points at, the Help menu's "Restart
// Tour…", the "updated" message, the start on launch and the re-stacking
// after full-screen changes.
TourManager* install_tour(const TourParts& parts);

} // namespace qv
