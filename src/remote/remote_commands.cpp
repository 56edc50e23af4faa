#include "remote/remote_commands.h"

#include "bookmarks/bookmark_manager.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

namespace qv {

RemoteCommands::RemoteCommands(ScrollManager* scroll, BookmarkManager* bookmarks,
                               PromptState* state, AppServices* services, QObject* parent)
    : QObject(parent), scroll_(scroll), bookmarks_(bookmarks), state_(state), services_(services) {}

void RemoteCommands::log_action(const QString& text) const {
    if (services_) {
        services_->log_action(text);
    }
}

std::optional<RemoteError> RemoteCommands::run(const RemoteCommand& command) {
    using Kind = RemoteCommand::Kind;
    auto missing = [&command](const QString& what) {
        return RemoteError{QStringLiteral("unavailable"),
                           QStringLiteral("%1 is not available.").arg(what), command.id};
    };
    switch (command.kind) {
    case Kind::PlayPause:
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
    case Kind::Pair:
    case Kind::GetState:
    case Kind::StandbyFollow:
        return std::nullopt;
    }
    switch (command.kind) {
    case Kind::PlayPause: {
        const bool resumed = scroll_->toggle_pause(SOURCE);
        log_action(QStringLiteral("%1 scrolling via remote")
                       .arg(resumed ? QStringLiteral("Resumed") : QStringLiteral("Paused")));
        break;
    }
    case Kind::Faster:
        scroll_->trigger_action(QStringLiteral("increase"), SOURCE);
        log_action(QStringLiteral("Increased scroll speed via remote"));
        break;
    case Kind::Slower:
        scroll_->trigger_action(QStringLiteral("decrease"), SOURCE);
        log_action(QStringLiteral("Decreased scroll speed via remote"));
        break;
    case Kind::SetSpeed:
        scroll_->set_speed(command.speed, SOURCE);
        log_action(QStringLiteral("Changed scroll speed to %1 via remote").arg(command.speed));
        break;
    case Kind::PreviousBookmark:
        bookmarks_->goto_prev();
        log_action(QStringLiteral("Navigated to previous bookmark via remote"));
        break;
    case Kind::NextBookmark:
        bookmarks_->goto_next();
        log_action(QStringLiteral("Navigated to next bookmark via remote"));
        break;
    case Kind::GotoBookmark:
        if (command.number > bookmarks_->bookmarks.size()) {
            return RemoteError{QStringLiteral("no_such_bookmark"),
                               QStringLiteral("There is no bookmark %1; the script has %2.")
                                   .arg(command.number)
                                   .arg(bookmarks_->bookmarks.size()),
                               command.id};
        }
        bookmarks_->select_index(command.number - 1);
        log_action(QStringLiteral("Navigated to bookmark %1 via remote").arg(command.number));
        break;
    case Kind::Top:
        scroll_->scroll_to_top(SOURCE);
        log_action(QStringLiteral("Moved to the top of the script via remote"));
        break;
    case Kind::BlackScreen: {
        const bool on = command.on.value_or(!state_->black_screen());
        state_->set_black_screen(on);
        log_action(QStringLiteral("Black screen %1 via remote")
                       .arg(on ? QStringLiteral("enabled") : QStringLiteral("disabled")));
        break;
    }
    case Kind::NudgeUp:
        scroll_->nudge_lines(-1, SOURCE);
        log_action(QStringLiteral("Nudged prompt back a line via remote"));
        break;
    case Kind::NudgeDown:
        scroll_->nudge_lines(1, SOURCE);
        log_action(QStringLiteral("Nudged prompt on a line via remote"));
        break;
    case Kind::Pair:
    case Kind::GetState:
    case Kind::StandbyFollow:
        break;
    }
    return std::nullopt;
}

} // namespace qv
