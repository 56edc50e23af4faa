#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

class QSizeGrip;
class QTextEdit;

namespace qv {

class OutputView;
class PromptWindow;

// The operator's live copy of the prompt on the laptop while the prompt is
// full screen on the external monitor: the laptop preview, one of the
// prompt's outputs (an OutputView of the prompt's own document, unflipped,
// with the play marker), filling the window, with a size grip; dragged
// anywhere with the left button; the wheel scrolls the prompt itself.
class VideoFeedWindow : public QMainWindow {
    Q_OBJECT
public:
    // The mirror of `prompt`: the wheel here scrolls that window's view.
    explicit VideoFeedWindow(PromptWindow* prompt, QWidget* parent = nullptr);

    OutputView* view = nullptr;
    QSizeGrip* size_grip = nullptr;
    QPointer<PromptWindow> prompt;
    bool dragging = false;
    QPoint drag_position;
    double aspect_ratio = 16.0 / 9.0;
    bool maintain_aspect_ratio = false;

    static constexpr int GRIP_SIZE = 20;

Q_SIGNALS:
    void resized();
    void moved();
    // Escape on the mirror: the prompt should come back from full screen.
    void escape_pressed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layout_children();
};

// A picture of `source` (a widget drawn as it shows on screen):
// mirrored horizontally and/or vertically and scaled to `pixel_size` without
// keeping the aspect ratio. A flip undoes the prompt's own flip so that the
// operator's copy reads normally. The widget is drawn straight at the target
// size, which spares drawing the whole prompt at full size and scaling it
// down. Text whose glyphs would be drawn larger than `max_glyph_px` is drawn
// at a smaller size and the picture scaled up smoothly: large glyphs are not
// cached and cost tens of milliseconds a frame. `glyph_px` is the largest
// glyph of the source.
QPixmap mirror_picture_of(QWidget* source, bool flip_h, bool flip_v, const QSize& pixel_size,
                          double glyph_px = 0, double max_glyph_px = 60);

// The largest font, in pixels, among the blocks visible in `view`.
double largest_visible_font_px(const QTextEdit* view);

} // namespace qv
