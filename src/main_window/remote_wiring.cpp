#include "main_window/remote_wiring.h"

#include "main_window/teleprompter_app.h"
#include "remote/remote_commands.h"
#include "remote/remote_control.h"
#include "remote/remote_state_publisher.h"
#include "showcontrol/osc_control.h"
#include "remote/time_left_estimator.h"
#include "scroll/scroll_controls_placement.h"

namespace qv {

RemoteWiring::RemoteWiring(TeleprompterApp* app) : QObject(app) {
    time_left_ = new TimeLeftEstimator(app->prompt_window(), app->scroll_manager(), this);
    connect(time_left_, &TimeLeftEstimator::changed, app->scroll_controls(),
            &ScrollControlsPlacement::set_time_left_text);
    time_left_->schedule();
    commands_ = new RemoteCommands(app->scroll_manager(), app->bookmark_manager(), app->state(),
                                   app->services(), this);
    publisher_ = new RemoteStatePublisher(app->scroll_manager(), app->bookmark_manager(),
                                          app->state(), time_left_, this);
    control_ = new RemoteControl(commands_, publisher_, this);
    osc_commands_ = new RemoteCommands(app->scroll_manager(), app->bookmark_manager(),
                                       app->state(), app->services(), this,
                                       QStringLiteral("osc"));
    osc_ = new OscControl(osc_commands_, this);
}

void RemoteWiring::set_voice_follow(
    const std::function<std::optional<QString>(std::optional<bool>)>& hook) {
    commands_->voice_follow = hook;
    osc_commands_->voice_follow = hook;
}

} // namespace qv
