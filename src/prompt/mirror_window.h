#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPoint>

class QLabel;
class QSizeGrip;

namespace qv {

class TeleprompterApp;

// The operator's live copy of the prompt on the laptop while the prompt is
// full screen on the external monitor: a picture that fills the window, a
// visible size grip, dragged anywhere with the left button; the wheel scrolls
// the prompt itself.
class VideoFeedWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit VideoFeedWindow(TeleprompterApp* main_window, QWidget* parent = nullptr);

    QLabel* label = nullptr;
    QSizeGrip* size_grip = nullptr;
    TeleprompterApp* main_window = nullptr;
    bool dragging = false;
    QPoint drag_position;
    double aspect_ratio = 16.0 / 9.0;
    bool maintain_aspect_ratio = false;

    static constexpr int GRIP_SIZE = 20;

Q_SIGNALS:
    void resized();
    void moved();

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

// The mirror picture of `source` (a widget drawn as it shows on screen):
// mirrored horizontally and/or vertically, then scaled to `pixel_size`
// without keeping the aspect ratio, with smooth filtering, in one pass.
// A flip undoes the prompt's own flip so the operator's copy reads normally.
QPixmap mirror_picture(const QPixmap& source, bool flip_h, bool flip_v, const QSize& pixel_size);

// The same picture drawn straight from the widget at the target size, which
// spares drawing the whole prompt at full size first.
QPixmap mirror_picture_of(QWidget* source, bool flip_h, bool flip_v, const QSize& pixel_size);

} // namespace qv
