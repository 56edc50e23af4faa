/*
 * Creates the scroll panel on demand and keeps it attached to the window given by DisplayManager.
 * Positions are worked out from the anchor's frame, limited to its screen and stored as an offset
 * from the frame's top left corner. While the panel is locked, later updates reuse that offset; a
 * move not made here clears both lock and offset. Time and notice texts are kept here as well as
 * in the panel, so a panel created later starts with the current ones.
 */
#include "scroll/scroll_controls_placement.h"

#include "app/log.h"
#include "prompt/display_manager.h"
#include "scroll/scroll_controls_dialog.h"
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace qv {

ScrollControlsPlacement::ScrollControlsPlacement(ScrollManager* scroll, AppServices* services,
                                                 HotkeyManager* hotkeys, DisplayManager* displays,
                                                 QObject* parent)
    : QObject(parent), scroll_(scroll), services_(services), hotkeys_(hotkeys),
      displays_(displays) {}

// Null before the first toggle and after a close. The guarded pointer also turns null when the
// panel is destroyed along with its parent window.
ScrollControlsDialog* ScrollControlsPlacement::panel() const {
    return panel_.data();
}

// Creates the timer on first use and restarts it for each notice, so a newer text gets its full
// time: one shown at 0 ms and replaced at 3000 ms clears at 7000 ms with the default length.
void ScrollControlsPlacement::show_notice(const QString& text, int ms) {
    if (!notice_timer_) {
        notice_timer_ = new QTimer(this);
        notice_timer_->setSingleShot(true);
        connect(notice_timer_, &QTimer::timeout, this, [this] {
            notice_text_.clear();
            if (panel_) {
                panel_->set_notice(QString());
            }
        });
    }
    notice_text_ = text;
    if (panel_) {
        panel_->set_notice(text);
    }
    notice_timer_->start(ms);
}

void ScrollControlsPlacement::set_time_left_text(const QString& text) {
    time_left_text_ = text;
    if (panel_) {
        panel_->set_time_left(text);
    }
}

QWidget* ScrollControlsPlacement::get_scroll_anchor_window() const {
    return displays_ ? displays_->get_scroll_anchor_window() : nullptr;
}

// Falls back to the primary screen while the anchor has no native window. With no screen at all
// the rectangle is empty, and clamp_to_screen then leaves the position alone.
QRect ScrollControlsPlacement::anchor_screen_rect(QWidget* anchor) const {
    QScreen* screen = nullptr;
    if (anchor && anchor->windowHandle()) {
        screen = anchor->windowHandle()->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect();
}

// The order of the horizontal checks matters when the panel is wider than the screen, as the last
// one wins. For a width of 2000 at x = 0 on a screen from 0 to 1920, checking left first ends at
// -80, checking it last ends at 0. Vertically, a panel past the bottom is pushed up, but not
// beyond the screen's top.
QPoint ScrollControlsPlacement::clamp_to_screen(QPoint pos, int width, int height,
                                                const QRect& screen, bool clamp_left_first) {
    if (!screen.isValid()) {
        return pos;
    }
    // Sums are used because QRect::right() and bottom() lie one pixel inside these edges.
    const int right = screen.x() + screen.width();
    const int bottom = screen.y() + screen.height();
    if (clamp_left_first && pos.x() < screen.x()) {
        pos.setX(screen.x());
    }
    if (pos.x() + width > right) {
        pos.setX(right - width);
    }
    if (!clamp_left_first && pos.x() < screen.x()) {
        pos.setX(screen.x());
    }
    if (pos.y() + height > bottom) {
        pos.setY(std::max(screen.y(), bottom - height));
    }
    return pos;
}

// Does not hide an open panel: it shows it, raises it and puts it back under the anchor. Without
// an anchor no panel is created.
void ScrollControlsPlacement::toggle_scroll_controls() {
    ScrollControlsDialog* panel = panel_;
    if (panel) {
        if (!panel->isVisible()) {
            panel->show();
        }
        panel->raise();
        update_scroll_controls_position(true);
        return;
    }
    QWidget* anchor = get_scroll_anchor_window();
    if (!anchor) {
        return;
    }
    panel = new ScrollControlsDialog(this, anchor);
    panel_ = panel;
    scroll_controls_anchor_ = anchor;
    const QRect frame = anchor->frameGeometry();
    const int width = std::max(50, frame.width());
    const int height = std::max(24, panel->minimumSizeHint().height());
    // QRect::bottom() is the last row inside the frame, so + 1 gives the first row below it: a
    // frame at y = 100 with height 200 puts the panel at 300 when the gap is 0.
    const QPoint pos = clamp_to_screen(QPoint(frame.x(), frame.bottom() + 1 + scroll_controls_gap),
                                       width, height, anchor_screen_rect(anchor), false);
    // Must be set before setGeometry, whose move event ends up in on_panel_moved and would
    // otherwise unlock the panel.
    scroll_controls_programmatic_move_ = true;
    scroll_controls_locked = true;
    scroll_controls_offset = pos - frame.topLeft();
    panel->setGeometry(QRect(pos, QSize(width, height)));
    panel->show();
    panel->sync_transient_parent();
    log(QStringLiteral("Opened scroll control dialog"));
}

void ScrollControlsPlacement::ensure_scroll_controls_visible_default() {
    if (!panel_) {
        toggle_scroll_controls();
    }
    update_scroll_controls_position(true);
}

// An unforced call follows the anchor and does nothing while the panel is unlocked. A forced one
// ignores lock and offset, returns the panel to its place under the anchor and locks it again.
void ScrollControlsPlacement::update_scroll_controls_position(bool force) {
    ScrollControlsDialog* panel = panel_;
    if (!panel || (!force && !scroll_controls_locked)) {
        return;
    }
    QWidget* anchor = get_scroll_anchor_window();
    if (!anchor) {
        return;
    }
    if (anchor != scroll_controls_anchor_) {
        scroll_controls_anchor_ = anchor;
        panel->anchor_window = anchor;
        // Changing the parent hides the panel and resets its window flags, so the flags, show()
        // and the transient parent have to follow in this order.
        panel->setParent(anchor);
        panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        panel->show();
        panel->sync_transient_parent();
    }
    const QRect frame = anchor->frameGeometry();
    const int width = frame.width();
    const int height = panel->height() > 0 ? panel->height() : 24;
    const QPoint under(frame.x(), frame.bottom() + 1 + scroll_controls_gap);
    // With an offset of (0, 600), an anchor moved from (100, 50) to (200, 80) takes the panel from
    // (100, 650) to (200, 680).
    QPoint pos =
        (force || !scroll_controls_offset) ? under : frame.topLeft() + *scroll_controls_offset;
    pos = clamp_to_screen(pos, width, height, anchor_screen_rect(anchor), true);
    scroll_controls_programmatic_move_ = true;
    panel->setGeometry(QRect(pos, QSize(width, height)));
    panel->sync_transient_parent();
    panel->raise();
    // Stored after limiting to the screen, so the next unforced update starts from where the panel
    // really is.
    scroll_controls_offset = pos - frame.topLeft();
    if (force || (std::abs(pos.x() - under.x()) <= 20 && std::abs(pos.y() - under.y()) <= 20)) {
        scroll_controls_locked = true;
    }
}

void ScrollControlsPlacement::sync_scroll_controls_zorder() {
    // The qv:: prefix is needed: the bare name would find this member instead of the free
    // function.
    qv::sync_scroll_controls_zorder(panel_, get_scroll_anchor_window());
}

void ScrollControlsPlacement::on_panel_moved() {
    // The flag covers one move event and is used up by it.
    if (scroll_controls_programmatic_move_) {
        scroll_controls_programmatic_move_ = false;
        return;
    }
    // The window system moved it: it stays where it was put.
    scroll_controls_locked = false;
    scroll_controls_offset.reset();
}

void ScrollControlsPlacement::forget_panel(ScrollControlsDialog* panel) {
    // The comparison keeps a late close of an older panel from dropping a newer one.
    if (panel_ == panel) {
        panel_ = nullptr;
    }
}

} // namespace qv
