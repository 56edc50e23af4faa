#pragma once

#include "state/output_values.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

class QTimer;

namespace qv {

class OutputView;
class PromptWindow;

// One further output on a screen of its own: a frameless black window full
// screen on that screen, holding an OutputView of the main prompt.
class OutputWindow : public QWidget {
    Q_OBJECT
public:
    OutputWindow(const OutputConfig& config, PromptWindow* source);

    OutputView* view() const { return view_; }
    const OutputConfig& config() const { return config_; }
    void set_config(const OutputConfig& config);
    // Full screen on `screen` (moved there when it shows elsewhere).
    void show_on(QScreen* screen);
    QScreen* shown_on() const { return screen_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void place();
    // A window manager that has not yet heard of a screen just plugged in
    // puts the window elsewhere; the placement is checked once the moves
    // settle and made again a few times.
    void check_placement_later();
    QTimer* settle_ = nullptr;
    int placements_ = 0;
    OutputConfig config_;
    OutputView* view_ = nullptr;
    QPointer<QScreen> screen_;
};

} // namespace qv
