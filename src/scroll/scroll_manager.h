#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

namespace qv {

class AppServices;
class PromptState;
class PromptWindow;

// Moves the prompt upward at a steady speed in viewport heights per second.
// Fractions of a pixel are carried between ticks so slow speeds stay smooth.
class ScrollManager : public QObject {
    Q_OBJECT
public:
    static constexpr double MAX_SPEED = 4.5;
    static constexpr double DEFAULT_RESUME_SPEED = 0.125;

    // The prompt windows it moves; the edit scrollbar is only read for the
    // diagnostics record of each tick (either may be absent in tests).
    ScrollManager(QList<PromptWindow*>& prompt_windows, PromptState* state, AppServices* services,
                  QScrollBar* edit_bar, QObject* parent = nullptr);

    // The speed in viewport heights per second; 0 while paused.
    double speed_factor() const { return scroll_speed_factor; }
    // The speed a resume starts at (the last speed that was not 0).
    double resume_speed() const { return last_nonzero_speed_factor; }
    void set_resume_speed(double speed) { last_nonzero_speed_factor = speed; }
    // Whether the tick timer runs (the prompt is moving).
    bool ticking() const { return scroll_timer->isActive(); }
    // The tick's interval in milliseconds (10); tests stretch it so that no
    // tick comes while they compare one command's effect.
    int tick_interval_ms() const { return scroll_speed; }
    void set_tick_interval_ms(int ms) { scroll_speed = ms; }
    bool is_connected() const { return connected; }
    std::optional<QString> input_source() const { return last_input_source; }
    // Stops the tick timer and keeps the speed: whoever calls scroll_prompts()
    // then drives the ticks (tests and benchmarks).
    void hold_ticks() { scroll_timer->stop(); }
    // Forgets the fractions of a pixel carried between ticks.
    void reset_remainders(int windows) { scroll_accumulators.assign(size_t(windows), 0.0); }

    void set_speed(double speed_factor, const QString& source = QString());
    void stop_scrolling(const QString& source = QString(), bool emit_speed_changed = true);
    bool toggle_pause(const QString& source = QString());
    void increase_speed(const QString& source = QString());
    void decrease_speed(const QString& source = QString());
    double hotkey_speed_delta() const;
    void update_scroll_speed();
    void scroll_prompts();
    void set_connected(bool connected);
    // While set (the script is being replaced), speed commands are ignored.
    void set_updating(bool updating) { updating_ = updating; }
    // Notes which input drives the scroll (keyboard, ui, wheel ...).
    void register_input(const QString& source);
    // One scroll command by name ("increase", "decrease", "stop") from a source.
    void trigger_action(const QString& action, const QString& source = QStringLiteral("keyboard"));
    // Moves every prompt view by `lines` lines of the text at its reading line
    // (positive: the text moves up, as when scrolling); the speed is kept.
    void nudge_lines(int lines, const QString& source);
    // Every prompt view back to the start of the script; the speed is kept.
    void scroll_to_top(const QString& source);
    // Every prompt view moved so document position `position` sits at its
    // reading line (a jump, as a bookmark's); the speed is kept.
    void bring_to_reading_line(int position, const QString& source);

Q_SIGNALS:
    void speed_changed(double speed);
    void scroll_stopped();
    // Another input took over the scroll.
    void input_source_changed(const QString& source);
    // One scroll step moved the prompt window's view.
    void ticked(qv::PromptWindow* window);
    // The step's scroll values, just before ticked: a view whose value
    // changed between two steps was moved by something else (a jump).
    void stepped(qv::PromptWindow* window, int from, int to);

private:
    QList<PromptWindow*>& prompt_windows;
    int scroll_speed = 10;
    double scroll_speed_factor = 0.0;
    std::vector<double> scroll_accumulators;
    QTimer* scroll_timer = nullptr;
    bool connected = false;
    std::optional<QString> last_input_source;
    std::optional<double> scroll_started_at;
    double last_speed_capture_at = 0.0;
    double last_nonzero_speed_factor = DEFAULT_RESUME_SPEED;

    bool updating() const { return updating_; }
    void capture_speed_change(double previous, const QString& source);
    void record_source(const QString& source);
    void step_speed(double delta, const QString& source, const QString& log_text);
    PromptState* state_;
    AppServices* services_;
    QPointer<QScrollBar> edit_bar_;
    bool updating_ = false;
    // Per prompt window: whether the last tick left it at the end, so the
    // arrival is reported once rather than on every tick spent there.
    std::vector<bool> at_end_;
};

} // namespace qv
