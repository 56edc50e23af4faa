/*
 * Keeps the external-monitor choice, the toolbar button, the prompt's zoom and the prompt's
 * position in step with the screens and the main window. Screen signals and a two-second poll lead
 * to update_monitor_info, which stores the chosen screen, adapts the prompt's aspect ratio to it
 * and starts the return to the desktop when the prompt's monitor has gone. Moves and resizes of
 * the main window arrive through an event filter and shift the prompt by offset_, which the
 * placement code sets first. The mirror window may be absent, so the code here tests for it before
 * use.
 */
#include "prompt/display_manager.h"

#include "app/log.h"
#include "prompt/mirror_window.h"
#include "prompt/output_view.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "ui/startup_geometry.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <exception>

namespace qv {

namespace {

// The result reads like "(0, 0, 1920x1080)": position first, then size.
QString rect_text(const QRect& r) {
    return QStringLiteral("(%1, %2, %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

DisplayManager::DisplayManager(PromptState* state, AppServices* services,
                               PromptWindow* prompt_window, PromptSync* sync, QWidget* main_window,
                               QStackedWidget* editor_row, QObject* parent)
    : QObject(parent), state_(state), services_(services), prompt_window_(prompt_window),
      sync_(sync), main_window_(main_window), editor_row_(editor_row) {
    connect(prompt_window_, &PromptWindow::screen_changed, this,
            &DisplayManager::handle_prompt_screen_changed);
    // The external case is tested first, so a prompt that is both on the external monitor and full
    // screen leaves through exit_any_fullscreen_state.
    connect(prompt_window_, &PromptWindow::escape_pressed, this, [this] {
        if (state_->on_external()) {
            exit_any_fullscreen_state(QStringLiteral("escape_on_external"));
        } else if (prompt_is_full_screen()) {
            exit_prompt_full_screen(QStringLiteral("esc"));
        }
    });
}

void DisplayManager::set_toolbar_buttons(QAbstractButton* external_monitor,
                                         QAbstractButton* full_screen) {
    external_monitor_button_ = external_monitor;
    full_screen_button_ = full_screen;
}

// Defaulted here because the unique_ptr needs the complete VideoFeedWindow to delete it, and the
// header only forward-declares that type.
DisplayManager::~DisplayManager() = default;

void DisplayManager::create_mirror_window() {
    video_feed_window_ = std::make_unique<VideoFeedWindow>(prompt_window_);
    video_feed_window_->maintain_aspect_ratio = false;
    video_feed_window_->hide();
    // The view is the receiver, so Qt drops this connection when the mirror window and its view
    // are destroyed.
    connect(state_, &PromptState::black_screen_changed, video_feed_window_->view,
            &OutputView::set_black);
    // The scroll-controls panel sits under the mirror while that is visible, so it has to be
    // placed again after each resize or move of the mirror.
    connect(video_feed_window_.get(), &VideoFeedWindow::resized, this,
            [this] { Q_EMIT scroll_controls_position_requested(false); });
    connect(video_feed_window_.get(), &VideoFeedWindow::moved, this,
            [this] { Q_EMIT scroll_controls_position_requested(false); });
    // Unlike Escape in the prompt window, this one tests no state first and always asks for a full
    // exit.
    connect(video_feed_window_.get(), &VideoFeedWindow::escape_pressed, this,
            [this] { exit_any_fullscreen_state(QStringLiteral("escape_failsafe")); });
}

void DisplayManager::watch_screens() {
    // Queued: when a screen goes away, the screen list and the windows on it
    // are settled only after the signal.
    auto queue_update = [this](QScreen*) {
        // A zero-delay timer runs the update from the event loop, and with this object as context
        // it is dropped if the manager is destroyed first.
        QTimer::singleShot(0, this, &DisplayManager::update_monitor_info);
    };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, queue_update);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, queue_update);
    monitor_poll_timer_ = new QTimer(this);
    monitor_poll_timer_->setInterval(2000);
    connect(monitor_poll_timer_, &QTimer::timeout, this, &DisplayManager::poll_monitor_state);
    // From here on eventFilter sees the main window's events, so the window must exist before this
    // call.
    main_window_->installEventFilter(this);
    // Evaluates at once rather than leaving the first two seconds without a result. The first poll
    // evaluates fully again, since polled_once_ is still false then.
    update_monitor_info();
    monitor_poll_timer_->start();
}

// ---------------------------------------------------------------- screens

void DisplayManager::poll_monitor_state() {
    // The comparison covers names, positions, sizes and list order, so moving or resizing a screen
    // triggers an evaluation just as plugging one in does.
    const std::optional<ScreenSignature> signature =
        screen_signature_of(QGuiApplication::screens());
    if (!polled_once_ || signature != last_screen_signature_) {
        polled_once_ = true;
        last_screen_signature_ = signature;
        update_monitor_info();
    } else {
        // The screens are unchanged, but on_external() may not be, so the button's text and
        // enabled state are still refreshed on each poll.
        update_external_buttons();
    }
}

// Clears the previous choice before looking again, so a single remaining screen or an exception
// leaves no stale external monitor behind. The check for a lost monitor stands outside the try
// block and therefore runs after a failed evaluation too.
void DisplayManager::update_monitor_info() {
    external_screen_ = nullptr;
    external_geometry_.reset();
    PromptWindow* pw = prompt_window_;
    try {
        const QList<QScreen*> screens = QGuiApplication::screens();
        QScreen* chosen = nullptr;
        if (screens.size() > 1) {
            // indexOf gives -1 when the primary screen is null or not listed; index 0 then counts
            // as the primary one.
            int primary = screens.indexOf(QGuiApplication::primaryScreen());
            QStringList names;
            for (QScreen* s : screens) {
                names << s->name();
            }
            const int index = choose_external_screen_index(names, primary < 0 ? 0 : primary);
            chosen = index >= 0 ? screens.at(index) : nullptr;
        }
        // While the prompt is full screen its aspect keeping is saved and off;
        // the saved value is what changes then.
        const bool keeping_saved = saved_prompt_maintain_aspect_ratio_.has_value();
        if (chosen) {
            external_screen_ = chosen;
            external_geometry_ = chosen->availableGeometry();
            if (pw) {
                const double ratio = aspect_ratio_of(*external_geometry_);
                pw->aspect_ratio = ratio;
                if (keeping_saved) {
                    saved_prompt_maintain_aspect_ratio_ = true;
                } else {
                    pw->maintain_aspect_ratio = true;
                    // The width stays and the height follows: an available area of 1600x800 has
                    // ratio 2, so a prompt 900 wide becomes 450 high.
                    pw->resize(pw->width(), height_for_aspect(pw->width(), ratio));
                }
            }
        } else if (pw) {
            if (keeping_saved) {
                saved_prompt_maintain_aspect_ratio_ = false;
            } else {
                pw->maintain_aspect_ratio = false;
            }
        }
        if (video_feed_window_) {
            video_feed_window_->maintain_aspect_ratio = false;
        }
        // Must come after external_screen_ is assigned, because the button state is derived from
        // it.
        update_external_buttons();

        QStringList parts;
        for (int i = 0; i < screens.size(); ++i) {
            QScreen* s = screens.at(i);
            parts << QStringLiteral("[%1] %2 geom=%3 avail=%4 dpr=%5 aspect=%6")
                         .arg(i)
                         .arg(s->name(), rect_text(s->geometry()),
                              rect_text(s->availableGeometry()))
                         .arg(s->devicePixelRatio())
                         .arg(aspect_ratio_of(s->geometry()), 0, 'f', 4);
        }
        QString chosen_text = QStringLiteral("external=None");
        if (chosen) {
            chosen_text = QStringLiteral("external=%1 geom=%2 avail=%3")
                              .arg(chosen->name(), rect_text(chosen->geometry()),
                                   rect_text(*external_geometry_));
        }
        log(QStringLiteral("update_monitor_info debug: ") + parts.join(QStringLiteral("; ")) +
            QStringLiteral("; ") + chosen_text);
        log(QStringLiteral("Updated monitor info"));
    } catch (const std::exception& e) {
        // The exception may have come after the screen was stored, so both values are cleared
        // again.
        external_screen_ = nullptr;
        external_geometry_.reset();
        log(QStringLiteral("update_monitor_info failed: %1").arg(QString::fromUtf8(e.what())));
    }
    // The monitor the prompt was sent to went away: a prompt left full screen
    // and flipped over the laptop would be lost to the talent and the
    // operator alike, so it comes back to the desktop.
    if (state_->on_external() && !bringing_back_ &&
        (sent_to_screen_.isNull() ||
         !QGuiApplication::screens().contains(sent_to_screen_.data()))) {
        // The test uses sent_to_screen_, not the newly chosen screen, so another external monitor
        // still being connected does not hide the loss. The QPointer turns null when the screen
        // object is destroyed, and the list lookup covers an object that outlives its place in the
        // list. While bringing_back_ is set, no second return is started.
        log(QStringLiteral("update_monitor_info: external monitor lost while the prompt was on it; "
                           "bringing it back"));
        bring_back_to_desktop();
    }
    // Emitted after failures as well, so a receiver has to read external_screen() and cannot
    // assume that a monitor is there.
    Q_EMIT monitor_info_updated();
}

// Derives button and event from the same two facts, and a missing monitor outranks the prompt's
// state: with no external screen the button is disabled and the status is "no_signal" even while
// on_external() is still true.
void DisplayManager::update_external_buttons() {
    const bool present = !external_screen_.isNull();
    const bool on_external = state_->on_external();
    if (QAbstractButton* button = external_monitor_button_) {
        button->show();
        QString tip;
        if (!present) {
            tip = QStringLiteral("No external monitor detected");
        } else if (on_external) {
            tip = QStringLiteral("Disconnect from external monitor");
        } else {
            tip = QStringLiteral("Connect to external monitor");
        }
        button->setEnabled(present);
        button->setToolTip(tip);
        button->setStatusTip(tip);
    }
    const QString status = !present      ? QStringLiteral("no_signal")
                           : on_external ? QStringLiteral("external_active")
                                         : QStringLiteral("internal");
    services_->record_event(QStringLiteral("monitor_status"),
                            QJsonObject{{QStringLiteral("state"), status},
                                        {QStringLiteral("external_present"), present},
                                        {QStringLiteral("prompt_on_external"), on_external}},
                            false);
}

// ---------------------------------------------------------------- zoom

void DisplayManager::handle_prompt_screen_changed() {
    if (!sync_) {
        return;
    }
    const std::optional<double> last = sync_->last_effective_scale();
    log(QStringLiteral("handle_prompt_screen_changed: called, last effective scale=%1")
            .arg(last ? QString::number(*last) : QStringLiteral("None")));
    // Without a usable earlier scale there is nothing to preserve, so the text is rendered at the
    // current zoom. The negated comparison also catches NaN.
    if (!last || !(*last > 0)) {
        sync_->update_prompt_html();
        return;
    }
    const double factor = sync_->zoom_scale_factor();
    const std::optional<int> zoom = zoom_keeping_scale(last, factor);
    if (!zoom) {
        sync_->update_prompt_html();
        return;
    }
    // Both tests are needed because the zoom is a whole number. For a last scale of 1.0 and a
    // factor of 1.5 it rounds to 67, which shows 1.005, so an equal zoom alone does not prove that
    // the scale on show is right.
    if (*zoom == state_->zoom() && std::abs(*zoom / 100.0 * factor - *last) < 1e-9) {
        // The prompt already shows this scale: a rebuild would change nothing.
        log(QStringLiteral("handle_prompt_screen_changed: factor=%1, zoom=%2% unchanged")
                .arg(factor)
                .arg(*zoom));
        return;
    }
    PromptWindow* pw = prompt_window_;
    // Taken before the zoom changes, since the rebuild lays the text out anew and the old reading
    // position could not be measured afterwards.
    const std::optional<PromptWindow::ReadingAnchor> anchor =
        pw ? std::optional<PromptWindow::ReadingAnchor>(pw->reading_anchor()) : std::nullopt;
    state_->set_zoom(*zoom);
    sync_->rebuild_recalculating_scroll();
    if (pw && anchor) {
        pw->restore_reading_anchor(*anchor);
    }
    log(QStringLiteral("handle_prompt_screen_changed: factor=%1, zoom=%2%").arg(factor).arg(*zoom));
}

// ---------------------------------------------------------------- mirror

QWidget* DisplayManager::get_scroll_anchor_window() const {
    if (video_feed_window_ && video_feed_window_->isVisible()) {
        return video_feed_window_.get();
    }
    return prompt_window_;
}

// ---------------------------------------------------------------- placement

void DisplayManager::position_prompt_window() {
    PromptWindow* pw = prompt_window_;
    if (!pw) {
        return;
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    const auto thirds =
        compute_startup_thirds_rects(primary ? primary->availableGeometry() : QRect());
    // The tiling is used for the first placement only; later calls, or a first call without
    // thirds, go on to the placement beside the main window.
    if (thirds && !prompt_placed_) {
        pw->setGeometry(thirds->value(QStringLiteral("prompt")));
        Q_EMIT scroll_controls_position_requested(false);
        // Measured after setGeometry so that main_window_moved keeps exactly this distance.
        offset_ = pw->pos() - main_window_->pos();
        prompt_placed_ = true;
        log(QStringLiteral("Positioned prompt window in middle third (startup tiling)"));
        return;
    }
    // Stays at QSize's default of -1 x -1 when there is no editor page, which makes
    // prompt_rect_beside_main fall back on the frame. A frame of 1200x900 then gives 1200x600 as
    // the row and a prompt of 600x280 before the limit to the screen.
    QSize row;
    if (editor_row_ && editor_row_->currentWidget()) {
        row = editor_row_->currentWidget()->size();
    }
    const QRect r = prompt_rect_beside_main(main_window_->frameGeometry(), row,
                                            primary ? primary->geometry() : QRect());
    pw->setGeometry(r);
    Q_EMIT scroll_controls_position_requested(false);
    offset_ = pw->pos() - main_window_->pos();
    prompt_placed_ = true;
    log(QStringLiteral("Positioned prompt window at top of edit window title bar"));
}

bool DisplayManager::prompt_follows_main_window() const {
    PromptWindow* pw = prompt_window_;
    // A full-screen prompt stays on its monitor whatever the editor does.
    return pw && !state_->on_external() && !prompt_is_full_screen();
}

void DisplayManager::magnetize_prompt_window() {
    PromptWindow* pw = prompt_window_;
    if (!pw || !pw->isVisible() || !prompt_follows_main_window()) {
        return;
    }
    const std::optional<int> x =
        magnetized_prompt_x(main_window_->frameGeometry(), pw->frameGeometry());
    if (!x) {
        return;
    }
    // Only x changes. move() positions the frame, so y is read from frameGeometry(); the client
    // area's y would push the window down by its title bar at every resize.
    pw->move(*x, pw->frameGeometry().y());
    // The snap changed the distance to the main window; without this the next move would undo it.
    offset_ = pw->pos() - main_window_->pos();
}

// With the main window at (100, 50) and the prompt at (900, 50) the offset is (800, 0), so a move
// to (200, 80) takes the prompt to (1000, 80). Before the first placement there is no offset and
// the prompt stays put, but the move is recorded either way.
void DisplayManager::main_window_moved() {
    if (offset_ && prompt_follows_main_window()) {
        prompt_window_->move(main_window_->pos() + *offset_);
        log(QStringLiteral("Moved main window, adjusted prompt window position"));
        Q_EMIT scroll_controls_position_requested(false);
    }
    record_window_state(QStringLiteral("move"));
}

void DisplayManager::main_window_resized() {
    record_window_state(QStringLiteral("resize"));
    magnetize_prompt_window();
}

void DisplayManager::record_window_state(const QString& reason) {
    // This is the client area without the window frame, unlike the frameGeometry() that the
    // placement code works with.
    const QRect g = main_window_->geometry();
    services_->record_event(
        QStringLiteral("window_state"),
        QJsonObject{{QStringLiteral("reason"), reason},
                    {QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), g.x()},
                                                             {QStringLiteral("y"), g.y()},
                                                             {QStringLiteral("w"), g.width()},
                                                             {QStringLiteral("h"), g.height()}}}},
        false);
}

bool DisplayManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main_window_) {
        if (event->type() == QEvent::Move) {
            main_window_moved();
        } else if (event->type() == QEvent::Resize) {
            main_window_resized();
        }
    }
    // The base class returns false, so the main window still receives the event.
    return QObject::eventFilter(watched, event);
}

QScreen* DisplayManager::main_window_screen() const {
    // The native handle is null until the window has been created, hence the fallback to the
    // widget's own screen.
    if (QWindow* w = main_window_->windowHandle()) {
        return w->screen();
    }
    return main_window_->screen();
}

} // namespace qv
