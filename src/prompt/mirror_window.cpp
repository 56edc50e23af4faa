/*
 * Shows a prompt's OutputView in a frameless window and feeds input back to that prompt. The view
 * fills the window but takes no mouse input, so presses reach the window's own handlers, which
 * drag it. A wheel turn goes to the prompt's editor, whose scroll bar then makes the view follow.
 * Escape is only signalled; the window neither hides nor closes itself.
 */
#include "prompt/mirror_window.h"

#include "app/log.h"
#include "prompt/display_manager.h"
#include "prompt/output_view.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QWheelEvent>


namespace qv {

VideoFeedWindow::VideoFeedWindow(PromptWindow* prompt_window, QWidget* parent)
    : QMainWindow(parent), prompt(prompt_window) {
    setWindowTitle(QStringLiteral("Prompt Window Mirror"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("prompt_mirror_window"));

    auto* central = new QWidget(this);
    central->setStyleSheet(QStringLiteral("background-color: black;"));
    setCentralWidget(central);
    view = new OutputView(prompt_window, central);
    view->setObjectName(QStringLiteral("preview_view"));
    // The operator reads it unflipped, with the play marker.
    OutputLook look;
    look.play_marker = true;
    view->set_look(look);
    // Presses on the picture drag the window.
    view->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // As on the prompt itself, the corner resizes without drawing over the text.
    size_grip = new TransparentSizeGrip(central);
    size_grip->resize(GRIP_SIZE, GRIP_SIZE);
    resize(640, 360);
}

// Uses view and size_grip unchecked, so both must exist before the first resize event. At 640 by
// 360 the grip's top left is (620, 340).
void VideoFeedWindow::layout_children() {
    view->setGeometry(QRect(QPoint(0, 0), centralWidget()->size()));
    size_grip->setGeometry(width() - GRIP_SIZE, height() - GRIP_SIZE, GRIP_SIZE, GRIP_SIZE);
    size_grip->raise();
}

void VideoFeedWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layout_children();
    Q_EMIT resized();
}

void VideoFeedWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    Q_EMIT moved();
}

void VideoFeedWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        // The cursor's offset from the window's corner, held for the whole drag: a press at (130,
        // 70) with the window at (100, 50) gives (30, 20), and moving to (200, 100) then puts the
        // window at (170, 80).
        drag_position = event->globalPos() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void VideoFeedWindow::mouseMoveEvent(QMouseEvent* event) {
    // The button state is tested too: if the release went elsewhere, dragging alone would leave
    // the window stuck to the cursor.
    if (dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - drag_position);
        event->accept();
        return;
    }
    QMainWindow::mouseMoveEvent(event);
}

void VideoFeedWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging) {
        dragging = false;
        event->accept();
        return;
    }
    QMainWindow::mouseReleaseEvent(event);
}

void VideoFeedWindow::wheelEvent(QWheelEvent* event) {
    // The QPointer is null once the prompt window is destroyed; the wheel then takes the default
    // path.
    if (prompt && prompt->current_edit) {
        QApplication::sendEvent(prompt->current_edit->viewport(), event);
        return;
    }
    QMainWindow::wheelEvent(event);
}

void VideoFeedWindow::keyPressEvent(QKeyEvent* event) {
    // The operator looks at the mirror: Escape here must also bring the
    // prompt back.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escape_pressed();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace qv
