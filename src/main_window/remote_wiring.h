#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

class AppServices;
class BookmarkManager;
class OscControl;
class PromptState;
class PromptWindow;
class RemoteCommands;
class RemoteControl;
class RemoteStatePublisher;
class ScrollControlsPlacement;
class ScrollManager;
class TimeLeftEstimator;

// The main window's side of the remote control: builds the time-left
// estimate (shown in the scroll-controls panel), the remote control with
// the parts its commands drive, and OSC in with the same commands.
class RemoteWiring : public QObject {
    Q_OBJECT
public:
    // What the remote drives and reads; the scroll-controls panel (which
    // shows the time left) may be missing.
    struct Parts {
        QObject* owner = nullptr;
        PromptWindow* prompt = nullptr;
        ScrollManager* scroll = nullptr;
        BookmarkManager* bookmarks = nullptr;
        PromptState* state = nullptr;
        AppServices* services = nullptr;
        ScrollControlsPlacement* scroll_controls = nullptr;
    };
    explicit RemoteWiring(const Parts& parts);

    RemoteControl* control() const { return control_; }
    TimeLeftEstimator* time_left() const { return time_left_; }
    RemoteStatePublisher* publisher() const { return publisher_; }
    OscControl* osc() const { return osc_; }
    // Lets the remote's, the HTTP API's and OSC's commands switch voice follow.
    void set_voice_follow(const std::function<std::optional<QString>(std::optional<bool>)>& hook);

private:
    TimeLeftEstimator* time_left_ = nullptr;
    RemoteCommands* commands_ = nullptr;
    RemoteStatePublisher* publisher_ = nullptr;
    RemoteControl* control_ = nullptr;
    RemoteCommands* osc_commands_ = nullptr;
    OscControl* osc_ = nullptr;
};

} // namespace qv
