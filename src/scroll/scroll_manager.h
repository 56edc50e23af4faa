#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

namespace qv {

class PromptWindow;
class TeleprompterApp;

// Moves the prompt upward at a steady speed in viewport heights per second.
// Fractions of a pixel are carried between ticks so slow speeds stay smooth.
class ScrollManager : public QObject {
    Q_OBJECT
public:
    static constexpr double MAX_SPEED = 4.5;
    static constexpr double DEFAULT_RESUME_SPEED = 0.125;

    ScrollManager(QList<PromptWindow*>& prompt_windows, TeleprompterApp* app);

    QList<PromptWindow*>& prompt_windows;
    TeleprompterApp* app;
    int scroll_speed = 10;
    double scroll_speed_factor = 0.0;
    std::vector<double> scroll_accumulators;
    QTimer* scroll_timer = nullptr;
    bool connected = false;
    std::optional<QString> last_input_source;
    std::optional<double> _scroll_started_at;
    double _last_speed_capture_at = 0.0;
    double _last_nonzero_speed_factor = DEFAULT_RESUME_SPEED;

    void set_speed(double speed_factor, const QString& source = QString());
    void stop_scrolling(const QString& source = QString(), bool emit_speed_changed = true);
    bool toggle_pause(const QString& source = QString());
    void increase_speed(const QString& source = QString());
    void decrease_speed(const QString& source = QString());
    double _hotkey_speed_delta() const;
    void update_scroll_speed();
    void scroll_prompts();
    void set_connected(bool connected);

Q_SIGNALS:
    void speed_changed(double speed);
    void scroll_stopped();

private:
    bool updating() const;
    void record_source(const QString& source);
    void step_speed(double delta, const QString& source, const QString& log_text);
    // Per prompt window: whether the last tick left it at the end, so the
    // arrival is reported once rather than on every tick spent there.
    std::vector<bool> at_end_;
};

} // namespace qv
