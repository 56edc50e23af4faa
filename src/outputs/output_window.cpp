/*
 * Puts a frameless window full screen on a given screen and checks that it stays there. show_on()
 * begins a round of placements; each placement, move or resize restarts a 300 ms single-shot
 * timer, and its timeout places the window again while its geometry differs from the screen's.
 */
#include "outputs/output_window.h"

#include "app/log.h"
#include "prompt/output_view.h"

#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace qv {

OutputWindow::OutputWindow(const OutputConfig& config, PromptWindow* source)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("prompt_output_window"));
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("background-color: black;"));
    view_ = new OutputView(source, this);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(300);
    connect(settle_, &QTimer::timeout, this, [this] {
        if (!screen_ || !isVisible() || geometry() == screen_->geometry()) {
            return;
        }
        // The count includes the placement made by show_on(), so a round has five at most. Without
        // a limit, a window manager that insists on another place would have the window hidden and
        // shown again for ever.
        if (placements_ >= 5) {
            log(QStringLiteral("[OUTPUT] %1: window stays at %2,%3 %4x%5, not on %6")
                    .arg(config_.name)
                    .arg(x())
                    .arg(y())
                    .arg(width())
                    .arg(height())
                    .arg(screen_->name()));
            return;
        }
        place();
    });
    // Comes last because it passes the look and zoom to view_, which must exist by then.
    set_config(config);
}

void OutputWindow::set_config(const OutputConfig& config) {
    config_ = config;
    setWindowTitle(QStringLiteral("Quorvelith Output - %1").arg(config.name));
    OutputLook look;
    look.flips = config.flips;
    look.eyeline = config.eyeline;
    look.play_marker = config.play_marker;
    view_->set_look(look);
    view_->set_zoom(config.zoom);
}

void OutputWindow::show_on(QScreen* screen) {
    if (!screen) {
        return;
    }
    if (screen_ == screen && isVisible() && geometry() == screen->geometry()) {
        return;
    }
    screen_ = screen;
    placements_ = 0;
    place();
}

void OutputWindow::place() {
    // winId() creates the native window; before that windowHandle() is null and there is nothing
    // to call setScreen() on.
    if (!windowHandle()) {
        winId();
    }
    ++placements_;
    // Placed on the screen before it maps: the window manager puts a
    // full-screen window on the monitor it starts on.
    hide();
    windowHandle()->setScreen(screen_);
    setGeometry(screen_->geometry());
    showFullScreen();
    check_placement_later();
}

void OutputWindow::check_placement_later() {
    if (screen_) {
        settle_->start();
    }
}

void OutputWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    check_placement_later();
}

void OutputWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(rect());
    check_placement_later();
}

} // namespace qv
