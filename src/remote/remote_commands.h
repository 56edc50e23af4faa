#pragma once

#include "remote/remote_protocol.h"

#include <QObject>

#include <functional>
#include <optional>

namespace qv {

class AppServices;
class BookmarkManager;
class PromptState;
class ScrollManager;

// Runs a paired client's command through the same scroll-engine and
// bookmark calls as the hotkeys, with the source "remote", and logs it in
// the operator's action log. Nothing here edits the script or a file.
class RemoteCommands : public QObject {
    Q_OBJECT
public:
    static inline const QString SOURCE = QStringLiteral("remote");

    // Any part may be null (then its commands answer that it is missing).
    // `source` names the way the commands came in the scroll engine and the
    // log ("remote", "osc").
    RemoteCommands(ScrollManager* scroll, BookmarkManager* bookmarks, PromptState* state,
                   AppServices* services, QObject* parent = nullptr,
                   const QString& source = SOURCE);

    // Runs one command; an error for the client when it could not be done.
    std::optional<RemoteError> run(const RemoteCommand& command);

    // Switches voice follow on or off (absent: toggles) and says whether it
    // is on afterwards, or why not. Set by whoever owns voice follow; without
    // it the command answers that voice follow is missing.
    std::function<std::optional<QString>(std::optional<bool> on)> voice_follow;

private:
    void log_action(const QString& text) const;
    ScrollManager* scroll_;
    BookmarkManager* bookmarks_;
    PromptState* state_;
    AppServices* services_;
    QString source_;
};

} // namespace qv
