#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>

class QSizeGrip;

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

} // namespace qv
