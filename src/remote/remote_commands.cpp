/*
 * Carries out parsed remote commands on the scroll engine, the bookmarks, the prompt state and the
 * voice follow callback. run() goes through the command kind twice: the first switch refuses a
 * command whose part is missing, the second acts and may then use that part without a null check.
 * A kind that needs a part therefore has to appear in both. Successful actions are logged with the
 * source name, which is also passed to the scroll engine; an empty result means that no error is
 * reported to the client.
 */
#include "remote/remote_commands.h"

#include "bookmarks/bookmark_manager.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

namespace qv {

RemoteCommands::RemoteCommands(ScrollManager* scroll, BookmarkManager* bookmarks,
                               PromptState* state, AppServices* services, QObject* parent,
                               const QString& source)
    : QObject(parent), scroll_(scroll), bookmarks_(bookmarks), state_(state), services_(services),
      source_(source) {}

// Without services the action still takes place and just goes unlogged. The source is appended
// here, giving for example "Paused scrolling via osc", so callers pass the bare text.
void RemoteCommands::log_action(const QString& text) const {
    if (services_) {
        services_->log_action(text + QStringLiteral(" via ") + source_);
    }
}

std::optional<RemoteError> RemoteCommands::run(const RemoteCommand& command) {
    using Kind = RemoteCommand::Kind;
    // Carries the command's id so that the client can match the error to its request.
    auto missing = [&command](const QString& what) {
        return RemoteError{QStringLiteral("unavailable"),
                           QStringLiteral("%1 is not available.").arg(what), command.id};
    };
    switch (command.kind) {
    case Kind::PlayPause:
    case Kind::Play:
    case Kind::Pause:
    case Kind::Nudge:
    case Kind::Faster:
    case Kind::Slower:
    case Kind::SetSpeed:
    case Kind::Top:
    case Kind::NudgeUp:
    case Kind::NudgeDown:
        if (!scroll_) {
            return missing(QStringLiteral("The scroll engine"));
        }
        break;
    case Kind::PreviousBookmark:
    case Kind::NextBookmark:
    case Kind::GotoBookmark:
        if (!bookmarks_) {
            return missing(QStringLiteral("Bookmarks"));
        }
        break;
    case Kind::BlackScreen:
        if (!state_) {
            return missing(QStringLiteral("The black screen"));
        }
        break;
    // voice_follow is a std::function set from outside after construction, so it is tested on each
    // command; calling it while empty would throw.
    case Kind::VoiceFollow:
        if (!voice_follow) {
            return missing(QStringLiteral("Voice follow"));
        }
        break;
    // These kinds do nothing here and report no error, whichever parts are present.
    case Kind::Pair:
    case Kind::GetState:
    case Kind::StandbyFollow:
        return std::nullopt;
    }
    switch (command.kind) {
    case Kind::PlayPause: {
        // The toggle returns the state it ended in, so the log tells what happened and not what
        // was asked for.
        const bool resumed = scroll_->toggle_pause(source_);
        log_action(QStringLiteral("%1 scrolling")
                       .arg(resumed ? QStringLiteral("Resumed") : QStringLiteral("Paused")));
        break;
    }
    case Kind::Play:
    case Kind::Pause: {
        // Only a factor above zero counts as playing. The engine offers a toggle here, so it is
        // called just when the wanted state differs: Play at factor 1.0 changes nothing and logs
        // nothing, while Pause at 1.0 toggles. Without the comparison a repeated Play would pause
        // the prompt.
        const bool playing = scroll_->speed_factor() > 0.0;
        if (playing != (command.kind == Kind::Play)) {
            const bool resumed = scroll_->toggle_pause(source_);
            log_action(resumed ? QStringLiteral("Resumed scrolling")
                               : QStringLiteral("Paused scrolling"));
        }
        break;
    }
    case Kind::Nudge:
        // A nudge by zero lines succeeds without touching the engine or the log.
        if (command.number != 0) {
            scroll_->nudge_lines(command.number, source_);
            log_action(QStringLiteral("Nudged prompt %1 lines").arg(command.number));
        }
        break;
    case Kind::Faster:
        scroll_->trigger_action(QStringLiteral("increase"), source_);
        log_action(QStringLiteral("Increased scroll speed"));
        break;
    case Kind::Slower:
        scroll_->trigger_action(QStringLiteral("decrease"), source_);
        log_action(QStringLiteral("Decreased scroll speed"));
        break;
    case Kind::SetSpeed:
        scroll_->set_speed(command.speed, source_);
        log_action(QStringLiteral("Changed scroll speed to %1").arg(command.speed));
        break;
    case Kind::PreviousBookmark:
        bookmarks_->goto_prev();
        log_action(QStringLiteral("Navigated to previous bookmark"));
        break;
    case Kind::NextBookmark:
        bookmarks_->goto_next();
        log_action(QStringLiteral("Navigated to next bookmark"));
        break;
    case Kind::GotoBookmark:
        // Clients count bookmarks from 1 and the manager from 0. With two bookmarks, number 2
        // selects index 1 and number 3 is refused with both figures in the message.
        if (command.number > bookmarks_->bookmarks.size()) {
            return RemoteError{QStringLiteral("no_such_bookmark"),
                               QStringLiteral("There is no bookmark %1; the script has %2.")
                                   .arg(command.number)
                                   .arg(bookmarks_->bookmarks.size()),
                               command.id};
        }
        bookmarks_->select_index(command.number - 1);
        log_action(QStringLiteral("Navigated to bookmark %1").arg(command.number));
        break;
    case Kind::Top:
        scroll_->scroll_to_top(source_);
        log_action(QStringLiteral("Moved to the top of the script"));
        break;
    case Kind::BlackScreen: {
        // A command without an explicit on or off inverts the current state.
        const bool on = command.on.value_or(!state_->black_screen());
        state_->set_black_screen(on);
        log_action(QStringLiteral("Black screen %1")
                       .arg(on ? QStringLiteral("enabled") : QStringLiteral("disabled")));
        break;
    }
    case Kind::NudgeUp:
        scroll_->nudge_lines(-1, source_);
        log_action(QStringLiteral("Nudged prompt back a line"));
        break;
    case Kind::NudgeDown:
        scroll_->nudge_lines(1, source_);
        log_action(QStringLiteral("Nudged prompt on a line"));
        break;
    case Kind::VoiceFollow:
        // A returned string is the reason for failure and becomes the client's message; an empty
        // optional means the switch worked. The log line below is reached only then.
        if (const std::optional<QString> failed = voice_follow(command.on)) {
            return RemoteError{QStringLiteral("unavailable"), *failed, command.id};
        }
        // An absent value is logged as a toggle, since the callback's result does not tell which
        // state it ended in.
        log_action(!command.on ? QStringLiteral("Toggled voice follow")
                   : *command.on ? QStringLiteral("Switched voice follow on")
                                 : QStringLiteral("Switched voice follow off"));
        break;
    case Kind::Pair:
    case Kind::GetState:
    case Kind::StandbyFollow:
        break;
    }
    return std::nullopt;
}

} // namespace qv
