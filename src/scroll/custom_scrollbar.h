#pragma once

#include <QScrollBar>

#include <functional>

namespace qv {

// A vertical scrollbar that runs a callback on double-click (the editor and
// prompt scrollbars use it to sync one view to the other).
class CustomScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit CustomScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    void set_double_click_callback(std::function<void()> callback) {
        double_click_callback_ = std::move(callback);
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::function<void()> double_click_callback_;
};

} // namespace qv
