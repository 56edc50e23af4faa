/*
 * Runs a frameless prompt window with two stacked views: new text is loaded into the hidden one,
 * which then swaps roles with the shown one. The fixed point of the view is the reading line,
 * taken from the eyeline region or, when that is hidden, from a set share of the height. Margin
 * changes and resizes record an anchor at that line, let the text wrap again, recompute the end
 * room and then restore the anchor. The end room has to come before the scroll, since it decides
 * how far the bar can go. Eyeline settings are read from and written back to the shared state.
 */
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
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace qv {

// Gives the top and height, in document coordinates, of the wrapped line that holds `pos`. A
// position outside the document gives zeros, and a block without such a line gives the whole
// block's span.
std::pair<qreal, qreal> PromptWindow::line_span(QTextDocument* doc, int pos) {
    const QTextBlock block = doc->findBlock(pos);
    if (!block.isValid()) {
        return {0.0, 0.0};
    }
    // Asking for the rectangle also makes the layout reach this block, so the line data read below
    // exists.
    const QRectF block_rect = doc->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    // Lines are looked up relative to their block: position 150 in a block starting at 120 is 30.
    const QTextLine line =
        layout ? layout->lineForTextPosition(pos - block.position()) : QTextLine();
    if (!line.isValid()) {
        return {block_rect.top(), block_rect.height()};
    }
    return {layout->position().y() + line.y(), line.height()};
}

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
    // Mouse events pass through the black cover, so the window can still be dragged while it
    // shows.
    black_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    black_overlay->hide();

    eyeline_rect = new ResizableRect(this, central_widget);
    eyeline_rect->hide();

    // Created after the cover and the eyeline, the stack lies above both, which is why each of
    // them is raised when shown.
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

// Accepts null to detach. No margins are applied by this call itself; the next load or
// margins_changed does that.
void PromptWindow::set_state(PromptState* state) {
    if (state_) {
        disconnect(state_, nullptr, this, nullptr);
    }
    state_ = state;
    if (state_) {
        connect(state_, &PromptState::margins_changed, this, [this](const Margins& m) {
            // The script rewraps; the words at the reading line stay there.
            const ReadingAnchor anchor = reading_anchor();
            apply_document_margins(m.left, m.right);
            restore_reading_anchor(anchor);
            log(QStringLiteral("Prompt margins %1/%2; reading line in paragraph %3")
                    .arg(m.left)
                    .arg(m.right)
                    .arg(reading_paragraph()));
        });
    }
}

// Writes the pixel rectangle and its percentages of the window size in one step, so the two agree.
// Working on a copy of the eyeline keeps its other settings.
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
    // The policy just hides the bars; their values and ranges still do the scrolling.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    return view;
}

// The first enabling call ignores the passed rectangle and colour, and takes the initial rectangle
// and the state's colour instead. Later calls use the arguments.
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
        // With the eyeline hidden the reading line moves to its fallback height, so the room below
        // the text changes too.
        apply_end_room();
        repaint_views();
        return;
    }
    if (!eyeline_initialized) {
        const QRect r = first_eyeline_rect(size());
        eyeline_rect->setGeometry(r);
        QColor c(state_ ? state_->eyeline().color : QStringLiteral("#00FF7F"));
        c.setAlpha(state_ ? std::clamp(state_->eyeline().alpha, 0, 255) : 255);
        eyeline_rect->bg_color = c;
        // Set before the rectangle is stored, so that if the state change led back into this
        // method, that call would take the other branch.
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
        // Reached only with a real size and a position that is not negative; otherwise the region
        // is shown where it was. An unreadable colour name keeps the old colour but still takes
        // the new alpha.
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
    // The eyeline has just been raised, so a cover that is showing must go back on top of it.
    if (black_overlay->isVisible()) {
        black_overlay->raise();
    }
    apply_end_room();
    repaint_views();
}

// isVisible is also false while the window itself is hidden, so there is no geometry then either.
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

// cursorForPosition returns the nearest character, so for a script shorter than the view the end
// is the end of the text.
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

// An estimate from the view's own font, not from the wrapped lines: a height of 1000 with a
// spacing of 90 gives 11.
int PromptWindow::get_visible_lines() const {
    const int spacing = QFontMetrics(current_edit->font()).lineSpacing();
    if (spacing <= 0) {
        return 0;
    }
    return current_edit->viewport()->height() / spacing;
}

void PromptWindow::setHtml(const QString& html, bool centre_pending) {
    load([&html](NonScrollableTextEdit* view) { view->setHtml(html); }, centre_pending);
}

void PromptWindow::set_document(std::unique_ptr<QTextDocument> doc, bool centre_pending) {
    if (state_) {
        // The margins before the view lays the document out: set after, they
        // would lay the whole script out a second time.
        set_root_margins(doc.get(), state_->margins().left, state_->margins().right);
    }
    load([&doc](NonScrollableTextEdit* view) { view->adopt_document(std::move(doc)); },
         centre_pending);
}

// Common path of setHtml and set_document: measure the old view, fill the hidden one, swap, then
// place the scroll. With `centre_pending` the placement is left to the caller.
void PromptWindow::load(const std::function<void(NonScrollableTextEdit*)>& fill,
                        bool centre_pending) {
    NonScrollableTextEdit* old_view = current_edit;
    const QString old_text = old_view->toPlainText();
    QScrollBar* old_bar = old_view->verticalScrollBar();
    // The maximum is 0 when everything fits in the view; the floor of 1 avoids dividing by it.
    const double old_ratio = double(old_bar->value()) / std::max(1, old_bar->maximum());
    const int top_pos = old_view->cursorForPosition(QPoint(0, 0)).position();
    QTextCursor top_cursor(old_view->document());
    // characterCount includes the closing paragraph mark, so one less is the last valid cursor
    // position.
    top_cursor.setPosition(std::clamp(top_pos, 0, old_view->document()->characterCount() - 1));
    // Height of the old top line in the view, negative when the line is partly scrolled off.
    const int anchor_y = old_view->cursorRect(top_cursor).y();
    log(QStringLiteral("[%1] Before update: delta_y = %2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")))
            .arg(anchor_y));

    fill(inactive_edit);
    stack->setCurrentWidget(inactive_edit);
    std::swap(current_edit, inactive_edit);
    // Sent after the swap, so receivers already find the new view in current_edit, but before
    // margins, end room and scroll are settled.
    Q_EMIT view_swapped();
    if (state_) {
        // After set_document the margins already match and this just sets the end room; after
        // setHtml it sets them for the first time on the new text.
        apply_document_margins(state_->margins().left, state_->margins().right);
    } else {
        apply_end_room();
    }
    if (centre_pending) {
        return;
    }
    // First frame close to the final placement: the old top character at the
    // same height. The rebuild then decides the exact position.
    const QString new_text = current_edit->toPlainText();
    QScrollBar* bar = current_edit->verticalScrollBar();
    // An empty old text has no character to follow and goes to the ratio below, as does a position
    // the diff cannot map.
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
            // Moves the character to its old height: with the bar at 0, y 340 and an old height of
            // -12, the value becomes 352, which puts it at -12 again.
            bar->setValue(bar->value() + (y - anchor_y));
            return;
        }
    }
    // Fallback by proportion: 300 of 1200 is a ratio of 0.25, which becomes 500 of 2000.
    bar->setValue(int(old_ratio * bar->maximum()));
}

// Margins are held to 0 to 200 pixels. The comparison uses the clamped values, so an input of 250
// on a document already at 200 causes no layout.
void PromptWindow::set_root_margins(QTextDocument* doc, int left_px, int right_px) {
    const int left = std::clamp(left_px, 0, 200);
    const int right = std::clamp(right_px, 0, 200);
    QTextFrameFormat format = doc->rootFrame()->frameFormat();
    // A frame format change lays the whole script out again: only a real
    // change of the margins pays for it.
    if (format.leftMargin() != left || format.rightMargin() != right) {
        format.setLeftMargin(left);
        format.setRightMargin(right);
        doc->rootFrame()->setFrameFormat(format);
    }
}

void PromptWindow::apply_document_margins(int left_px, int right_px) {
    set_root_margins(current_edit->document(), left_px, right_px);
    apply_end_room();
}

int PromptWindow::reading_line_y(const NonScrollableTextEdit* view) const {
    const int vh = view->viewport()->height();
    // isHidden is true only for a widget hidden itself, so the eyeline counts even before the
    // window is shown. The clamp keeps the line inside the view.
    if (eyeline_initialized && !eyeline_rect->isHidden()) {
        return std::clamp(region_centre_y_in(view), 0, std::max(0, vh - 1));
    }
    // Without an eyeline the line lies at three tenths of the height, 300 in a view 1000 high.
    return int(vh * 0.3);
}

int PromptWindow::reading_position() const {
    return current_edit->cursorForPosition(QPoint(0, reading_line_y(current_edit))).position();
}

int PromptWindow::reading_paragraph() const {
    return current_edit->document()->findBlock(reading_position()).blockNumber() + 1;
}

// Works on the current view alone; the other one gets its room when it is next loaded and swapped
// in.
void PromptWindow::apply_end_room() {
    NonScrollableTextEdit* view = current_edit;
    QTextDocument* doc = view->document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    // Trailing empty paragraphs are not lines anyone reads.
    QTextBlock last = doc->lastBlock();
    // The loop stops at the first block even if that is empty too, so `last` stays valid in an
    // empty script.
    while (last.previous().isValid() && last.text().trimmed().isEmpty()) {
        last = last.previous();
    }
    // One layout to the end, then arithmetic: the room is scroll range, not
    // document, so nothing here lays the script out again.
    layout->blockBoundingRect(doc->lastBlock());
    const QTextLayout* text_layout = last.layout();
    if (!text_layout || text_layout->lineCount() == 0) {
        view->set_end_room(0);
        return;
    }
    const QTextLine line = text_layout->lineAt(text_layout->lineCount() - 1);
    const qreal last_bottom = text_layout->position().y() + line.y() + line.height();
    // The last line's bottom may come up to the reading line, no further.
    const int wanted_max = int(std::ceil(last_bottom)) - reading_line_y(view);
    // With a last line ending at 5000.4 and the reading line at 300, the wanted maximum is 4701;
    // if the document alone allows 4010, the room is 691. A negative result becomes 0 in
    // set_end_room.
    view->set_end_room(wanted_max - view->document_scroll_limit());
}

PromptWindow::ReadingAnchor PromptWindow::reading_anchor() const {
    // If view, scroll and text are still as the last restore left them, that anchor is used again.
    // A run of resizes then works from the same fraction instead of measuring each time from a
    // rounded scroll value.
    if (restored_anchor_ && restored_view_ == current_edit &&
        restored_scroll_ == current_edit->verticalScrollBar()->value() &&
        restored_anchor_->text == current_edit->toPlainText()) {
        return *restored_anchor_;
    }
    ReadingAnchor anchor;
    const int y = reading_line_y(current_edit);
    anchor.position = current_edit->cursorForPosition(QPoint(0, y)).position();
    const auto [top, height] = line_span(current_edit->document(), anchor.position);
    const qreal doc_y = current_edit->verticalScrollBar()->value() + y;
    // Where the reading line cuts the text line: a line at 1200, 80 high, with the reading line at
    // document y 1240 gives 0.5. In a gap between paragraphs the fraction can fall outside 0 to 1.
    anchor.line_fraction = height > 0 ? (doc_y - top) / height : 0.0;
    anchor.text = current_edit->toPlainText();
    return anchor;
}

void PromptWindow::restore_reading_anchor(const ReadingAnchor& anchor) {
    QTextDocument* doc = current_edit->document();
    int pos = anchor.position;
    const QString text = current_edit->toPlainText();
    if (text != anchor.text) {
        // A rebuild during the resize brought edits made meanwhile.
        DiffOptions options;
        options.line_mode = true;
        options.semantic_cleanup = false;
        options.timeout_seconds = 0.2;
        pos = map_position(anchor.text, text, pos, options);
        // The words could not be found in the new text, so the scroll stays where it is.
        if (pos < 0) {
            return;
        }
    }
    pos = std::clamp(pos, 0, std::max(0, doc->characterCount() - 1));
    const auto [top, height] = line_span(doc, pos);
    QScrollBar* bar = current_edit->verticalScrollBar();
    // Puts the same part of the line back on the reading line: a fraction of 0.5 in a line now at
    // 1500, 80 high, with the reading line at 300, gives 1540 - 300 = 1240.
    const int target = qRound(top + anchor.line_fraction * height) - reading_line_y(current_edit);
    bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
    restored_anchor_ = anchor;
    // Position and text are replaced by those of the current document, since reading_anchor
    // compares against that text. The fraction is kept as first measured.
    restored_anchor_->position = pos;
    restored_anchor_->text = text;
    restored_view_ = current_edit;
    // Read back from the bar, so it matches later even if the target was clamped.
    restored_scroll_ = bar->value();
}

void PromptWindow::connect_screen_changed() {
    // The native window handle may not exist yet; the call then does nothing and can be repeated.
    // The flag keeps the signal from being connected twice.
    if (screen_connected_ || !windowHandle()) {
        return;
    }
    screen_connected_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen*) {
        // Queued: the window finishes its move before the zoom is recomputed.
        QTimer::singleShot(0, this, [this] { Q_EMIT screen_changed(); });
    });
}

// The rectangle is in the current view's viewport coordinates, ready to compare with mouse
// positions there. Shapes other than the left play marker have none.
std::optional<QRect> PromptWindow::play_marker_hit_rect() const {
    if (!state_ || !state_->eyeline().focus ||
        state_->eyeline().shape != QLatin1String("play_left") || !eyeline_rect->isVisible()) {
        return std::nullopt;
    }
    const PlayMarkerSize size = play_marker_size(state_->eyeline().marker_scale);
    return play_marker_rect(0, region_centre_y_in(current_edit), size);
}

// Through global coordinates: whichever view is current, neither widget need
// be an ancestor of the other, which QWidget::mapFrom/mapTo require.
QPoint PromptWindow::central_to_viewport(const NonScrollableTextEdit* view, const QPoint& p) const {
    return view->viewport()->mapFromGlobal(central_widget->mapToGlobal(p));
}

QPoint PromptWindow::viewport_to_central(const NonScrollableTextEdit* view, const QPoint& p) const {
    return central_widget->mapFromGlobal(view->viewport()->mapToGlobal(p));
}

int PromptWindow::region_centre_y_in(const NonScrollableTextEdit* view) const {
    return central_to_viewport(view, QPoint(0, eyeline_rect->y())).y() + eyeline_rect->height() / 2;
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
    // The marker can be grabbed in the current view alone; a left press anywhere else starts
    // moving the window.
    const auto hit = view == current_edit ? play_marker_hit_rect() : std::nullopt;
    if (hit && hit->contains(event->pos())) {
        play_marker_dragging = true;
        // Remembers how far from the centre the marker was grabbed, so it does not jump: a press 6
        // pixels below the centre keeps those 6 throughout the drag.
        play_marker_drag_offset_y = event->pos().y() - region_centre_y_in(view);
        return true;
    }
    dragging = true;
    // The distance from the window's corner to the pointer, in screen coordinates, which the move
    // handler subtracts again.
    drag_position = event->globalPos() - frameGeometry().topLeft();
    return true;
}

bool PromptWindow::view_mouse_move(NonScrollableTextEdit* view, QMouseEvent* event) {
    if (play_marker_dragging) {
        const int vh = view->viewport()->height();
        const int half = eyeline_rect->height() / 2;
        // Keeps the whole region in the view: with a height of 1000 and a region of 200, the
        // centre runs from 100 to 900. The inner maximum keeps the bounds in order when the region
        // is taller than the view, as std::clamp requires.
        const int desired = std::clamp(event->pos().y() - play_marker_drag_offset_y, half,
                                       std::max(half, vh - half));
        const int top_in_central = viewport_to_central(view, QPoint(0, desired - half)).y();
        eyeline_rect->move(eyeline_rect->x(), top_in_central);
        eyeline_rect->raise();
        if (state_ && vh > 0) {
            Eyeline e = state_->eyeline();
            // The slider value counts from the bottom: a centre at 250 of 1000 is stored as 75.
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
    // The reading line moved with the marker, but the end room is recomputed once on release, not
    // at each step of the drag.
    if (play_marker_dragging) {
        apply_end_room();
    }
    dragging = false;
    play_marker_dragging = false;
    // True only if a press had started a drag, so other releases go on to the view.
    return was;
}

void PromptWindow::resizeEvent(QResizeEvent* event) {
    // Taken before the views rewrap at the new size: the words at the
    // reading line stay there, not the pixel offset.
    const ReadingAnchor anchor = reading_anchor();
    QMainWindow::resizeEvent(event);
    // The resize call brings another resize event into this method; the flag keeps that one from
    // adjusting the height again. With a ratio of 2, a width of 1600 gives a height of 800.
    if (maintain_aspect_ratio && !adjusting_size && aspect_ratio > 0) {
        adjusting_size = true;
        resize(width(), int(width() / aspect_ratio));
        adjusting_size = false;
    }
    const QRect all(QPoint(0, 0), size());
    // The stack is placed by hand to fill the window, and its views wrap the text at the new
    // width.
    stack->setGeometry(all);
    black_overlay->setGeometry(all);
    size_grip->setGeometry(width() - 20, height() - 20, 20, 20);
    size_grip->raise();
    // Sent before the end room and the anchor are handled, because a receiver that moves the
    // eyeline changes the reading line both depend on.
    Q_EMIT resized();
    // Must precede the restore: a scroll range that is too short would clamp the target.
    apply_end_room();
    restore_reading_anchor(anchor);
    log(QStringLiteral("Prompt resized to %1x%2; reading line in paragraph %3 at position %4")
            .arg(width())
            .arg(height())
            .arg(reading_paragraph())
            .arg(reading_position()));
    Q_EMIT geometry_changed();
}

void PromptWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    Q_EMIT geometry_changed();
}

void PromptWindow::keyPressEvent(QKeyEvent* event) {
    // Space plays and pauses, as in a player, while the prompt has the
    // keyboard; typing in the editor never reaches this window.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && state_) {
        // Repeats from a held key are swallowed, so holding space toggles playback once.
        if (!event->isAutoRepeat()) {
            Q_EMIT play_pause_pressed();
        }
        return;
    }
    // Escape is taken only on the external monitor or in full screen; otherwise the base class
    // handles it.
    if (event->key() == Qt::Key_Escape && state_ && (state_->on_external() || isFullScreen())) {
        Q_EMIT escape_pressed();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

} // namespace qv
