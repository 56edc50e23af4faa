#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>

class QTimer;

namespace qv {

class BookmarkManager;
class PromptState;
class ScrollManager;
class TimeLeftEstimator;

// Gathers what a remote client shows (playing, speed, the bookmarks and the
// selected one, position, time left, black screen, voice follow) and reports it whenever
// any of it changed: changes within COALESCE_MS go out as one message, and
// an unchanged state is not sent again.
class RemoteStatePublisher : public QObject {
    Q_OBJECT
public:
    static constexpr int COALESCE_MS = 20;

    // Any part may be null; its fields then keep their empty values.
    RemoteStatePublisher(ScrollManager* scroll, BookmarkManager* bookmarks, PromptState* state,
                         TimeLeftEstimator* time_left, QObject* parent = nullptr);

    // The state as it is now.
    QJsonObject current_state() const;
    const QJsonObject& last_state() const { return last_; }
    // Whether voice follow drives the prompt, and what detached it last
    // (empty when it was switched off or never detached).
    void set_voice_follow(bool on, const QString& detached_by);
    // Collects the state soon and reports it when it differs.
    void schedule();
    // Collects and reports now (when it differs).
    void publish_now();

Q_SIGNALS:
    void state_changed(const QJsonObject& state);

private:
    ScrollManager* scroll_;
    QPointer<BookmarkManager> bookmarks_;
    PromptState* state_;
    TimeLeftEstimator* time_left_;
    QTimer* timer_ = nullptr;
    QJsonObject last_;
    bool voice_follow_ = false;
    QString voice_detached_by_;
};

} // namespace qv
