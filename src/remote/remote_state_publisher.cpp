/*
 * Turns change signals from scrolling, bookmarks, the black screen and the time estimate into one
 * JSON object for remote clients. Those signals and set_voice_follow() lead to schedule(), which
 * starts a one-shot timer; its timeout runs publish_now(), which builds the state, compares it
 * with the last one reported and emits it only when they differ. The signals merely say that
 * something changed: the values are read from the sources when the state is built.
 */
#include "remote/remote_state_publisher.h"

#include "bookmarks/bookmark_manager.h"
#include "remote/remote_protocol.h"
#include "remote/time_left_estimator.h"
#include "scroll/scroll_manager.h"
#include "state/prompt_state.h"

#include <QJsonArray>
#include <QTimer>

#include <cmath>

namespace qv {

RemoteStatePublisher::RemoteStatePublisher(ScrollManager* scroll, BookmarkManager* bookmarks,
                                           PromptState* state, TimeLeftEstimator* time_left,
                                           QObject* parent)
    : QObject(parent), scroll_(scroll), bookmarks_(bookmarks), state_(state),
      time_left_(time_left) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(COALESCE_MS);
    connect(timer_, &QTimer::timeout, this, &RemoteStatePublisher::publish_now);
    if (scroll_) {
        connect(scroll_, &ScrollManager::speed_changed, this, &RemoteStatePublisher::schedule);
        connect(scroll_, &ScrollManager::scroll_stopped, this, &RemoteStatePublisher::schedule);
    }
    if (bookmarks_) {
        connect(bookmarks_, &BookmarkManager::bookmarks_changed, this,
                &RemoteStatePublisher::schedule);
        connect(bookmarks_, &BookmarkManager::bookmark_selected, this,
                &RemoteStatePublisher::schedule);
    }
    if (state_) {
        connect(state_, &PromptState::black_screen_changed, this, &RemoteStatePublisher::schedule);
    }
    if (time_left_) {
        connect(time_left_, &TimeLeftEstimator::changed, this, &RemoteStatePublisher::schedule);
    }
}

QJsonObject RemoteStatePublisher::current_state() const {
    const double speed = scroll_ ? scroll_->speed_factor() : 0.0;
    QJsonObject o{
        {QStringLiteral("type"), QStringLiteral("state")},
        {QStringLiteral("playing"), speed > 0.0},
        {QStringLiteral("speed"), std::round(speed * 1000.0) / 1000.0},
        // What Play resumes at: the page's slider shows it while
        // paused, as the desktop's slider does.
        {QStringLiteral("resume_speed"),
         std::round((scroll_ ? scroll_->resume_speed() : 0.0) * 1000.0) / 1000.0},
        {QStringLiteral("speed_max"), RemoteProtocol::MAX_SPEED},
        {QStringLiteral("black_screen"), state_ && state_->black_screen()},
        {QStringLiteral("voice_follow"), voice_follow_},
        {QStringLiteral("voice_detached_by"),
         voice_detached_by_.isEmpty() ? QJsonValue() : QJsonValue(voice_detached_by_)}};
    QJsonArray list;
    // Stays null unless current_index matches a listed bookmark, so an empty list or an index such
    // as -1 reports no selection.
    QJsonValue current = QJsonValue::Null;
    if (bookmarks_) {
        for (int i = 0; i < bookmarks_->bookmarks.size(); ++i) {
            const QJsonObject entry{{QStringLiteral("number"), i + 1},
                                    {QStringLiteral("name"), bookmarks_->bookmarks.at(i).name}};
            list.append(entry);
            if (i == bookmarks_->current_index) {
                current = entry;
            }
        }
    }
    o.insert(QStringLiteral("bookmarks"), list);
    o.insert(QStringLiteral("bookmark"), current);
    // Without an estimator these four keys are left out of the object. With an unknown time,
    // time_left is "--:--" and time_left_seconds is null.
    if (time_left_) {
        const TimeLeft& t = time_left_->last();
        o.insert(QStringLiteral("position"), std::round(t.position * 10000.0) / 10000.0);
        o.insert(QStringLiteral("time_left"), TimeLeftEstimator::format(t.seconds));
        o.insert(QStringLiteral("time_left_seconds"),
                 t.seconds ? QJsonValue(double(std::llround(*t.seconds))) : QJsonValue());
        o.insert(QStringLiteral("words_per_minute"), std::round(t.words_per_minute));
    }
    return o;
}

void RemoteStatePublisher::set_voice_follow(bool on, const QString& detached_by) {
    voice_follow_ = on;
    voice_detached_by_ = on ? QString() : detached_by;
    schedule();
}

void RemoteStatePublisher::schedule() {
    // A running timer is not restarted, so steady changes can't postpone the report: changes at 0,
    // 5 and 15 ms go out together about 20 ms after the first.
    if (!timer_->isActive()) {
        timer_->start();
    }
}

void RemoteStatePublisher::publish_now() {
    // A direct call also covers what was scheduled, so the pending timeout is dropped.
    timer_->stop();
    QJsonObject now = current_state();
    if (now == last_) {
        return;
    }
    // Stored before the signal, so a slot that calls last_state() gets the state being reported.
    last_ = now;
    Q_EMIT state_changed(last_);
}

} // namespace qv
