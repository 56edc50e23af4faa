#pragma once

#include <QTextEdit>

class QTimer;

namespace qv {

// The text view the editor and the prompt views derive from: a wheel notch
// scrolls at once and leaves a little momentum that decays.
class MomentumScrollTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit MomentumScrollTextEdit(QWidget* parent = nullptr);

    double scroll_velocity = 0.0;
    QTimer* momentum_timer = nullptr;
    double deceleration_rate = 0.975;
    double velocity_threshold = 0.1;
    double last_scroll_time = 0.0;
    double scroll_sensitivity = 0.25;

    // One momentum step (the 16 ms timer's work).
    void momentum_tick();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void scroll_by(int pixels);
};

} // namespace qv
