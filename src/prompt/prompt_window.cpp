#include "prompt/prompt_window.h"

#include "app/log.h"
#include "prompt/eyeline_geometry.h"
#include "prompt/prompt_view.h"
#include "prompt/resizable_rect.h"
#include "state/prompt_state.h"
#include "text/text_differ.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace qv {

PromptWindow::PromptWindow(const QString& title, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(title);
#ifdef Q_OS_MACOS
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
#else
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
#endif
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFocusPolicy(Qt::NoFocus);

    central_widget = new QWidget(this);
    central_widget->setObjectName(QStringLiteral("prompt_central"));
    central_widget->setStyleSheet(QStringLiteral("background-color: black;"));
    setCentralWidget(central_widget);

    black_overlay = new QWidget(central_widget);
    black_overlay->setObjectName(QStringLiteral("black_overlay"));
    black_overlay->setStyleSheet(QStringLiteral("background-color: black;"));
    black_overlay->setAttribute(Qt::WA_StyledBackground, true);
    black_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    black_overlay->hide();

    eyeline_rect = new ResizableRect(this, central_widget);
    eyeline_rect->hide();

    stack = new QStackedWidget(central_widget);
    stack->setStyleSheet(QStringLiteral("background: transparent;"));
    text_edit_a = make_view();
    text_edit_b = make_view();
    stack->addWidget(text_edit_a);
    stack->addWidget(text_edit_b);
    current_edit = text_edit_a;
    inactive_edit = text_edit_b;
    stack->setCurrentWidget(current_edit);

    size_grip = new TransparentSizeGrip(central_widget);
    size_grip->resize(20, 20);
}

void PromptWindow::set_state(PromptState* state) {
    if (state_) {
        disconnect(state_, nullptr, this, nullptr);
    }
    state_ = state;
    if (state_) {
        connect(state_, &PromptState::margins_changed, this,
                [this](const Margins& m) { apply_document_margins(m.left, m.right); });
    }
}

void PromptWindow::store_eyeline_rect(const QRect& r) {
    if (!state_) {
        return;
    }
    Eyeline e = state_->eyeline();
    const EyelinePercentages p = eyeline_percentages(r, size());
    e.center_x_percent = p.center_x;
    e.y_slider_value = p.y_slider;
    e.width_percent = p.width;
    e.height_percent = p.height;
    e.rect = r;
    state_->set_eyeline(e);
}

void PromptWindow::apply_eyeline(const Eyeline& e) {
    set_eyeline_focus(e.focus, e.rect.x(), e.rect.y(), e.rect.width(), e.rect.height(), e.color,
                      e.alpha);
}

NonScrollableTextEdit* PromptWindow::make_view() {
    auto* view = new NonScrollableTextEdit(this);
    view->setTextInteractionFlags(Qt::NoTextInteraction);
    view->setReadOnly(true);
    view->setFocusPolicy(Qt::NoFocus);
    view->setFrameStyle(QFrame::NoFrame);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    return view;
}

void PromptWindow::set_eyeline_focus(bool enabled, int x, int y, int width, int height,
                                     const QString& color, int alpha) {
    log(QStringLiteral("set_eyeline_focus enabled=%1 x=%2 y=%3 w=%4 h=%5 color=%6 alpha=%7")
            .arg(detail::to_log_text(enabled))
            .arg(x)
            .arg(y)
            .arg(width)
            .arg(height)
            .arg(color)
            .arg(alpha));
    if (!enabled) {
        eyeline_rect->hide();
        repaint_views();
        return;
    }
    if (!eyeline_initialized) {
        const QRect r = first_eyeline_rect(size());
        eyeline_rect->setGeometry(r);
        QColor c(state_ ? state_->eyeline().color : QStringLiteral("#00FF7F"));
        c.setAlpha(state_ ? std::clamp(state_->eyeline().alpha, 0, 255) : 255);
        eyeline_rect->bg_color = c;
        eyeline_initialized = true;
        log(QStringLiteral("Initializing eyeline: x=%1 y=%2 w=%3 h=%4 (window %5x%6)")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .arg(this->width())
                .arg(this->height()));
        store_eyeline_rect(r);
    } else if (x >= 0 && y >= 0 && width > 0 && height > 0) {
        eyeline_rect->setGeometry(clamp_eyeline_rect(QRect(x, y, width, height), size()));
        QColor c(color);
        if (!c.isValid()) {
            c = eyeline_rect->bg_color;
        }
        c.setAlpha(std::clamp(alpha, 0, 255));
        eyeline_rect->bg_color = c;
    }
    eyeline_rect->show();
    eyeline_rect->raise();
    if (black_overlay->isVisible()) {
        black_overlay->raise();
    }
    repaint_views();
}

std::optional<QRect> PromptWindow::get_eyeline_geometry() const {
    if (!eyeline_initialized || !eyeline_rect->isVisible()) {
        return std::nullopt;
    }
    return eyeline_rect->geometry();
}

void PromptWindow::show_black_screen() {
    black_overlay->setGeometry(central_widget->rect());
    black_overlay->show();
    black_overlay->raise();
}

void PromptWindow::hide_black_screen() {
    black_overlay->hide();
}

std::pair<int, int> PromptWindow::get_visible_range() const {
    const QWidget* vp = current_edit->viewport();
    const int start = current_edit->cursorForPosition(QPoint(0, 0)).position();
    const int end = current_edit->cursorForPosition(QPoint(vp->width(), vp->height())).position();
    return {start, end};
}

int PromptWindow::get_center_char_pos() const {
    const QWidget* vp = current_edit->viewport();
    return current_edit->cursorForPosition(QPoint(vp->width() / 2, vp->height() / 2)).position();
}

int PromptWindow::get_visible_lines() const {
    const int spacing = QFontMetrics(current_edit->font()).lineSpacing();
    if (spacing <= 0) {
        return 0;
    }
    return current_edit->viewport()->height() / spacing;
}

void PromptWindow::setHtml(const QString& html, bool centre_pending) {
    NonScrollableTextEdit* old_view = current_edit;
    const QString old_text = old_view->toPlainText();
    QScrollBar* old_bar = old_view->verticalScrollBar();
    const double old_ratio = double(old_bar->value()) / std::max(1, old_bar->maximum());
    const int top_pos = old_view->cursorForPosition(QPoint(0, 0)).position();
    QTextCursor top_cursor(old_view->document());
    top_cursor.setPosition(std::clamp(top_pos, 0, old_view->document()->characterCount() - 1));
    const int anchor_y = old_view->cursorRect(top_cursor).y();
    log(QStringLiteral("[%1] Before update: delta_y = %2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")))
            .arg(anchor_y));

    inactive_edit->setHtml(html);
    stack->setCurrentWidget(inactive_edit);
    std::swap(current_edit, inactive_edit);
    if (state_) {
        apply_document_margins(state_->margins().left, state_->margins().right);
    }
    if (centre_pending) {
        return;
    }
    // First frame close to the final placement: the old top character at the
    // same height. The rebuild then decides the exact position.
    const QString new_text = current_edit->toPlainText();
    QScrollBar* bar = current_edit->verticalScrollBar();
    if (top_pos >= 0 && top_pos < old_text.size()) {
        DiffOptions options;
        options.line_mode = true;
        options.semantic_cleanup = false;
        options.timeout_seconds = 0.2;
        const int mapped = map_position(old_text, new_text, top_pos, options);
        if (mapped >= 0) {
            QTextCursor c(current_edit->document());
            c.setPosition(std::clamp(mapped, 0, current_edit->document()->characterCount() - 1));
            const int y = current_edit->cursorRect(c).y();
            bar->setValue(bar->value() + (y - anchor_y));
            return;
        }
    }
    bar->setValue(int(old_ratio * bar->maximum()));
}

void PromptWindow::apply_document_margins(int left_px, int right_px) {
    const int left = std::clamp(left_px, 0, 200);
    const int right = std::clamp(right_px, 0, 200);
    QTextDocument* doc = current_edit->document();
    QTextFrameFormat format = doc->rootFrame()->frameFormat();
    format.setLeftMargin(left);
    format.setRightMargin(right);
    doc->rootFrame()->setFrameFormat(format);
    doc->documentLayout()->update();
}

void PromptWindow::connect_screen_changed() {
    if (screen_connected_ || !windowHandle()) {
        return;
    }
    screen_connected_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen*) {
        // Queued: the window finishes its move before the zoom is recomputed.
        QTimer::singleShot(0, this, [this] { Q_EMIT screen_changed(); });
    });
}

std::optional<QRect> PromptWindow::play_marker_hit_rect() const {
    if (!state_ || !state_->eyeline().focus ||
        state_->eyeline().shape != QLatin1String("play_left") || !eyeline_rect->isVisible()) {
        return std::nullopt;
    }
    const PlayMarkerSize size = play_marker_size(state_->eyeline().marker_scale);
    const int cy =
        current_edit->viewport()->mapFrom(central_widget, QPoint(0, eyeline_rect->y())).y() +
        eyeline_rect->height() / 2;
    return play_marker_rect(0, cy, size);
}

void PromptWindow::repaint_views() {
    if (current_edit) {
        current_edit->viewport()->update();
    }
}

bool PromptWindow::view_mouse_press(NonScrollableTextEdit* view, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    const auto hit = view == current_edit ? play_marker_hit_rect() : std::nullopt;
    if (hit && hit->contains(event->pos())) {
        play_marker_dragging = true;
        const int cy = view->viewport()->mapFrom(central_widget, QPoint(0, eyeline_rect->y())).y() +
                       eyeline_rect->height() / 2;
        play_marker_drag_offset_y = event->pos().y() - cy;
        return true;
    }
    dragging = true;
    drag_position = event->globalPos() - frameGeometry().topLeft();
    return true;
}

bool PromptWindow::view_mouse_move(NonScrollableTextEdit* view, QMouseEvent* event) {
    if (play_marker_dragging) {
        const int vh = view->viewport()->height();
        const int half = eyeline_rect->height() / 2;
        const int desired = std::clamp(event->pos().y() - play_marker_drag_offset_y, half,
                                       std::max(half, vh - half));
        // Viewport and central widget share their origin (the view fills it).
        const int top_in_central =
            central_widget->mapFrom(view->viewport(), QPoint(0, desired - half)).y();
        eyeline_rect->move(eyeline_rect->x(), top_in_central);
        eyeline_rect->raise();
        if (state_ && vh > 0) {
            Eyeline e = state_->eyeline();
            e.y_slider_value = std::clamp(100.0 - double(desired) / vh * 100.0, 0.0, 100.0);
            state_->set_eyeline(e);
        }
        repaint_views();
        return true;
    }
    if (dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - drag_position);
        return true;
    }
    return false;
}

bool PromptWindow::view_mouse_release(NonScrollableTextEdit*, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    const bool was = dragging || play_marker_dragging;
    dragging = false;
    play_marker_dragging = false;
    return was;
}

void PromptWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (maintain_aspect_ratio && !adjusting_size && aspect_ratio > 0) {
        adjusting_size = true;
        resize(width(), int(width() / aspect_ratio));
        adjusting_size = false;
    }
    const QRect all(QPoint(0, 0), size());
    stack->setGeometry(all);
    black_overlay->setGeometry(all);
    size_grip->setGeometry(width() - 20, height() - 20, 20, 20);
    size_grip->raise();
    Q_EMIT resized();
    Q_EMIT geometry_changed();
}

void PromptWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    Q_EMIT geometry_changed();
}

void PromptWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && state_ && (state_->on_external() || isFullScreen())) {
        Q_EMIT escape_pressed();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace qv
