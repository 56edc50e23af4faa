#include "outputs/output_window.h"

#include "prompt/output_view.h"

#include <QScreen>
#include <QWindow>

namespace qv {

OutputWindow::OutputWindow(const OutputSpec& spec, PromptWindow* source)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("prompt_output_window"));
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("background-color: black;"));
    view_ = new OutputView(source, this);
    set_spec(spec);
}

void OutputWindow::set_spec(const OutputSpec& spec) {
    spec_ = spec;
    setWindowTitle(QStringLiteral("Quorvelith Output - %1").arg(spec.name));
    OutputLook look;
    look.flips = spec.flips;
    look.eyeline = spec.eyeline;
    look.play_marker = spec.play_marker;
    view_->set_look(look);
}

void OutputWindow::show_on(QScreen* screen) {
    if (!screen) {
        return;
    }
    if (screen_ == screen && isVisible() && geometry() == screen->geometry()) {
        return;
    }
    screen_ = screen;
    if (!windowHandle()) {
        winId();
    }
    // Placed on the screen before it maps: the window manager puts a
    // full-screen window on the monitor it starts on.
    hide();
    windowHandle()->setScreen(screen);
    setGeometry(screen->geometry());
    showFullScreen();
}

void OutputWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    view_->setGeometry(rect());
}

} // namespace qv
