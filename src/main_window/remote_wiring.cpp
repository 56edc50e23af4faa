/*
 * Builds the remote control side of the main window, with everything parented to this object. The
 * time-left estimate comes first because the publisher reads it; commands and publisher then feed
 * the remote control. OSC input gets a second command object over the same scroll, bookmark and
 * state parts.
 */
#include "main_window/remote_wiring.h"

#include "remote/remote_commands.h"
#include "remote/remote_control.h"
#include "remote/remote_state_publisher.h"
#include "showcontrol/osc_control.h"
#include "remote/time_left_estimator.h"
#include "scroll/scroll_controls_placement.h"

namespace qv {

RemoteWiring::RemoteWiring(const Parts& parts) : QObject(parts.owner) {
    time_left_ = new TimeLeftEstimator(parts.prompt, parts.scroll, this);
    if (parts.scroll_controls) {
        connect(time_left_, &TimeLeftEstimator::changed, parts.scroll_controls,
                &ScrollControlsPlacement::set_time_left_text);
    }
    time_left_->schedule();
    commands_ =
        new RemoteCommands(parts.scroll, parts.bookmarks, parts.state, parts.services, this);
    publisher_ =
        new RemoteStatePublisher(parts.scroll, parts.bookmarks, parts.state, time_left_, this);
    control_ = new RemoteControl(commands_, publisher_, this);
    // A separate instance, tagged "osc", so hooks set on commands_ do not reach it by themselves.
    osc_commands_ = new RemoteCommands(parts.scroll, parts.bookmarks, parts.state, parts.services,
                                       this, QStringLiteral("osc"));
    osc_ = new OscControl(osc_commands_, this);
}

// Both command objects need the hook, or voice follow would work from one route and not the other.
// A second call replaces the earlier hook.
void RemoteWiring::set_voice_follow(
    const std::function<std::optional<QString>(std::optional<bool>)>& hook) {
    commands_->voice_follow = hook;
    osc_commands_->voice_follow = hook;
}

} // namespace qv
