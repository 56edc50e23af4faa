/*
 * Estimates the reading time left from the words after the reading position and the scroll speed.
 * Speed changes, scroll ticks, scrollbar movement in either prompt view and window resizes all go
 * through schedule() to refresh(), which runs estimate() on the view currently shown. The result
 * is kept for last() and announced only if the formatted time or the position moved. Word
 * positions are cached per document revision, so scrolling alone doesn't scan the text again.
 */
#include "remote/time_left_estimator.h"

#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_manager.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qv {

TimeLeftEstimator::TimeLeftEstimator(PromptWindow* prompt, ScrollManager* scroll, QObject* parent)
    : QObject(parent), prompt_(prompt), scroll_(scroll) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(REFRESH_MS);
    connect(timer_, &QTimer::timeout, this, &TimeLeftEstimator::refresh);
    if (scroll_) {
        connect(scroll_, &ScrollManager::speed_changed, this, &TimeLeftEstimator::schedule);
        connect(scroll_, &ScrollManager::ticked, this, &TimeLeftEstimator::schedule);
    }
    if (prompt_) {
        for (NonScrollableTextEdit* view : {prompt_->text_edit_a, prompt_->text_edit_b}) {
            if (view) {
                connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                        &TimeLeftEstimator::schedule);
                connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this,
                        &TimeLeftEstimator::schedule);
            }
        }
        connect(prompt_, &PromptWindow::resized, this, &TimeLeftEstimator::schedule);
    }
}

double TimeLeftEstimator::words_per_minute(int words_total, double text_height_px,
                                           double viewport_height_px, double speed) {
    if (words_total <= 0 || text_height_px <= 0.0 || viewport_height_px <= 0.0 || speed <= 0.0) {
        return 0.0;
    }
    // Speed counts viewport heights per second. At 0.05 with an 800 px viewport the text moves
    // 2400 px a minute; 1000 words over 20000 px are 0.05 words per pixel, which gives 120 words
    // per minute.
    const double pixels_per_minute = speed * viewport_height_px * 60.0;
    return pixels_per_minute * (double(words_total) / text_height_px);
}

std::optional<double> TimeLeftEstimator::seconds_left(int words_after, double wpm) {
    // Zero words after the reading line is a known result of 0 seconds; only a missing speed or a
    // negative count gives "unknown". 300 words at 120 per minute give 150 seconds.
    if (wpm <= 0.0 || words_after < 0) {
        return std::nullopt;
    }
    return words_after / wpm * 60.0;
}

QString TimeLeftEstimator::format(const std::optional<double>& seconds) {
    if (!seconds || !std::isfinite(*seconds)) {
        return QStringLiteral("--:--");
    }
    // Rounded to whole seconds before the split, so 59.6 becomes 60 and shows as "1:00", not
    // "0:60".
    const long long total = std::llround(std::max(0.0, *seconds));
    const long long h = total / 3600;
    const long long m = (total % 3600) / 60;
    const long long s = total % 60;
    if (h > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

std::vector<int> TimeLeftEstimator::word_starts(const QString& text) {
    std::vector<int> starts;
    bool in_word = false;
    for (int i = 0; i < text.size(); ++i) {
        // Anything but a letter or digit ends a word: "Hi, you" gives 0 and 4, and "don't" counts
        // as two words.
        const bool letter = text.at(i).isLetterOrNumber();
        if (letter && !in_word) {
            starts.push_back(i);
        }
        in_word = letter;
    }
    return starts;
}

const std::vector<int>& TimeLeftEstimator::words_of(QTextDocument* doc) {
    // The revision grows with edits, so pointer and revision together tell whether the cached list
    // still fits. The returned reference shows new content after a later call that rebuilds the
    // list.
    if (doc != cached_doc_ || doc->revision() != cached_revision_) {
        cached_doc_ = doc;
        cached_revision_ = doc->revision();
        cached_words_ = word_starts(doc->toPlainText());
    }
    return cached_words_;
}

TimeLeft TimeLeftEstimator::estimate() {
    TimeLeft result;
    if (!prompt_ || !prompt_->current_edit) {
        return result;
    }
    NonScrollableTextEdit* view = prompt_->current_edit;
    QTextDocument* doc = view->document();
    const std::vector<int>& words = words_of(doc);
    const int reading = prompt_->reading_position();
    result.words_total = int(words.size());
    // Searching for reading - 1 makes a word that starts exactly at the reading position count as
    // unread: with starts 0, 4, 9 and position 4, two words remain.
    result.words_after =
        int(words.end() - std::upper_bound(words.begin(), words.end(), reading - 1));
    // characterCount() includes the final paragraph separator, hence the - 1; the lower bound of 1
    // avoids dividing by zero for an empty text.
    const int chars = std::max(1, doc->characterCount() - 1);
    result.position = std::clamp(double(reading) / chars, 0.0, 1.0);
    const double text_height = doc->documentLayout()->blockBoundingRect(doc->lastBlock()).bottom();
    double speed = scroll_ ? scroll_->speed_factor() : 0.0;
    if (speed <= 0.0 && scroll_) {
        speed = scroll_->resume_speed();
    }
    result.words_per_minute =
        words_per_minute(result.words_total, text_height, view->viewport()->height(), speed);
    result.seconds = seconds_left(result.words_after, result.words_per_minute);
    return result;
}

void TimeLeftEstimator::schedule() {
    if (!timer_->isActive()) {
        timer_->start();
    }
}

void TimeLeftEstimator::refresh() {
    const TimeLeft now = estimate();
    const QString text = format(now.seconds);
    // Must be compared before last_ is overwritten. last_ in turn is set before the signal,
    // because RemoteStatePublisher reads it through last().
    const bool moved = std::abs(now.position - last_.position) >= 0.0001;
    last_ = now;
    if (text != last_text_ || moved) {
        last_text_ = text;
        Q_EMIT changed(text);
    }
}

} // namespace qv
