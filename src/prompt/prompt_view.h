#pragma once

#include "scroll/momentum_scroll_text_edit.h"

namespace qv {

class PromptWindow;

// One of the prompt window's two views: read-only, never focused, without
// visible scrollbars, transparent over the window's background. It paints the
// eyeline indicator and, while the prompt is on the external monitor, draws
// itself flipped for the glass.
class NonScrollableTextEdit : public MomentumScrollTextEdit {
    Q_OBJECT
public:
    explicit NonScrollableTextEdit(PromptWindow* window, QWidget* parent = nullptr);

    // The flips in force now: only on the external monitor.
    bool flip_vertical() const;
    bool flip_horizontal() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _apply_flip(QPainter& painter) const;
    void draw_indicator(QPainter& painter) const;
    bool paint_flipped();
    PromptWindow* window_;
};

} // namespace qv
