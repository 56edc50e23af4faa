#include "prompt/mirror_window.h"

#include "app/log.h"
#include "prompt/display_manager.h"
#include "prompt/output_view.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QTextBlock>
#include <QTextEdit>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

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
        drag_position = event->globalPos() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void VideoFeedWindow::mouseMoveEvent(QMouseEvent* event) {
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

QPixmap mirror_picture_of(QWidget* source, bool flip_h, bool flip_v, const QSize& pixel_size,
                          double glyph_px, double max_glyph_px) {
    if (!source || source->width() <= 0 || source->height() <= 0 || pixel_size.isEmpty()) {
        return QPixmap();
    }
    const double sx = double(pixel_size.width()) / source->width();
    const double sy = double(pixel_size.height()) / source->height();
    const double drawn_glyph = glyph_px * std::sqrt(sx * sy);
    const double shrink =
        drawn_glyph > max_glyph_px && max_glyph_px > 0 ? max_glyph_px / drawn_glyph : 1.0;
    const QSize draw_size(std::max(1, int(pixel_size.width() * shrink)),
                          std::max(1, int(pixel_size.height() * shrink)));
    QPixmap out(draw_size);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    if (flip_h) {
        painter.translate(draw_size.width(), 0);
        painter.scale(-1, 1);
    }
    if (flip_v) {
        painter.translate(0, draw_size.height());
        painter.scale(1, -1);
    }
    painter.scale(double(draw_size.width()) / source->width(),
                  double(draw_size.height()) / source->height());
    source->render(&painter, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    if (draw_size != pixel_size) {
        return out.scaled(pixel_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return out;
}

double largest_visible_font_px(const QTextEdit* view) {
    if (!view) {
        return 0;
    }
    const double dpi = view->logicalDpiY() > 0 ? view->logicalDpiY() : 96.0;
    auto px_of = [dpi](const QFont& f) {
        return f.pixelSize() > 0 ? double(f.pixelSize()) : f.pointSizeF() * dpi / 72.0;
    };
    double largest = px_of(view->font());
    const QWidget* vp = view->viewport();
    QTextBlock block = view->cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock last = view->cursorForPosition(QPoint(vp->width(), vp->height())).block();
    for (int guard = 0; block.isValid() && guard < 10000; block = block.next(), ++guard) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            largest = std::max(largest, px_of(it.fragment().charFormat().font()));
        }
        if (block == last) {
            break;
        }
    }
    return largest;
}

} // namespace qv
