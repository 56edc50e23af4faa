#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QTextDocument;
class QTimer;

namespace qv {

class PromptWindow;
class ScrollManager;

// What the estimate rests on, for the remote state and the panel.
struct TimeLeft {
    std::optional<double> seconds;
    double words_per_minute = 0.0;
    int words_after = 0;
    int words_total = 0;
    // Where the reading line is in the prompt's text, 0..1.
    double position = 0.0;
};

// How long the rest of the script takes to read at the current speed: the
// words after the reading line divided by the words per minute that the
// speed gives with the prompt's font size and width (words per pixel of
// laid-out text × pixels per minute). While stopped, the speed the prompt
// last ran at (or would resume with) stands in.
class TimeLeftEstimator : public QObject {
    Q_OBJECT
public:
    static constexpr int REFRESH_MS = 100;

    TimeLeftEstimator(PromptWindow* prompt, ScrollManager* scroll, QObject* parent = nullptr);

    // Pure parts.
    static double words_per_minute(int words_total, double text_height_px,
                                   double viewport_height_px, double speed);
    static std::optional<double> seconds_left(int words_after, double words_per_minute);
    // "m:ss", or "h:mm:ss" from an hour; "--:--" when unknown.
    static QString format(const std::optional<double>& seconds);
    // Start positions of the words (runs of letters and digits) of a text.
    static std::vector<int> word_starts(const QString& text);

    TimeLeft estimate();
    const TimeLeft& last() const { return last_; }

    // Recomputes soon (at most every REFRESH_MS); emits when the shown text
    // or the position changed.
    void schedule();

Q_SIGNALS:
    void changed(const QString& text);

private:
    void refresh();
    const std::vector<int>& words_of(QTextDocument* doc);

    QPointer<PromptWindow> prompt_;
    ScrollManager* scroll_;
    QTimer* timer_ = nullptr;
    TimeLeft last_;
    QString last_text_;
    // Word starts of the shown document, kept until it changes.
    QPointer<QTextDocument> cached_doc_;
    int cached_revision_ = -1;
    std::vector<int> cached_words_;
};

} // namespace qv
