#pragma once

#include <QDialog>
#include <QPoint>
#include <QSize>

#include <functional>

class QLabel;
class QSlider;
class QToolButton;

namespace qv {

class ScrollControlsPlacement;

// A small grip that resizes the window the panel is anchored to.
class AnchorResizeGrip : public QWidget {
    Q_OBJECT
public:
    // Each drag step asks `placement` to put the panel back under the anchor.
    AnchorResizeGrip(std::function<QWidget*()> anchor, ScrollControlsPlacement* placement,
                     QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<QWidget*()> anchor_;
    ScrollControlsPlacement* placement_;
    bool dragging_ = false;
    QPoint start_pos_;
    QSize start_size_;
};

// The floating play/pause and speed panel under the prompt (or the mirror).
class ScrollControlsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr double BREAKPOINT_P = 0.3;
    static constexpr double SLOW_SPEED_PCT_MAX = 10.0;
    static constexpr double MAX_SPEED_FACTOR = 4.5;
    static constexpr double MIN_PLAY_SPEED_FACTOR = 0.02;

    ScrollControlsDialog(ScrollControlsPlacement* placement, QWidget* anchor);

    ScrollControlsPlacement* placement;
    QWidget* anchor_window;
    QToolButton* play_pause_btn = nullptr;
    QSlider* speed_slider = nullptr;
    AnchorResizeGrip* resize_grip = nullptr;
    // The estimated reading time left, beside the slider.
    QLabel* time_left_label = nullptr;
    // Shown while voice follow drives the speed.
    QLabel* voice_follow_label = nullptr;
    // A fired cue, for a few seconds; hidden while empty.
    QLabel* notice_label = nullptr;
    bool is_playing = false;
    double speed = 0.125;
    double last_nonzero_speed = 0.125;

    static double slider_value_to_speed_factor(int value, int maximum = 1000);
    static int speed_factor_to_slider_value(double speed_factor, int minimum = 0,
                                            int maximum = 1000);

    void on_play_pause(bool checked);
    void on_speed_changed(int value);
    void update_speed_slider(double speed_factor);
    void update_play_pause_state();
    void refresh_hotkey_display();
    void sync_transient_parent();
    void set_time_left(const QString& text);
    void set_voice_follow(bool on);
    void set_notice(const QString& text);

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void set_button_icon(bool playing);
};

} // namespace qv
