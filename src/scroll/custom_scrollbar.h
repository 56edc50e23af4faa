#pragma once

#include <QRect>
#include <QScrollBar>

#include <functional>

namespace qv {

// A vertical scrollbar that runs a callback on double-click (the editor and
// prompt scrollbars use it to sync one view to the other). It repaints on a
// change of value only when its handle moves: the prompt's bar beside the
// editor follows every one-pixel scroll step of a long script, which leaves
// the handle where it was hundreds of times in a row.
class CustomScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CustomScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    void set_double_click_callback(std::function<void()> callback) {
        double_click_callback_ = std::move(callback);
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect handle_rect() const;
    // The arrows are drawn greyed at either end: which end the value is at.
    int end_state() const;

    std::function<void()> double_click_callback_;
    // Where the handle was last painted.
    QRect painted_handle_;
    int painted_end_state_ = 0;
};

} // namespace qv
