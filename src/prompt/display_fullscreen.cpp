// DisplayManager: sending the prompt to the external monitor and back, laptop
// full screen, and the kiosk presentation.
#include "prompt/display_manager.h"

#include "app/log.h"
#include "platform/kiosk.h"
#include "prompt/mirror_window.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <exception>

namespace qv {

namespace {

// Moves the prompt window between the laptop and an external monitor, and in and out of full
// screen on the laptop. Each way out saves zoom, geometry and screen in its own set of members,
// and the way back restores and clears most of them; the aspect-ratio flag is saved in one member
// that both share. The reading position and line count are read before the window changes and
// applied after it has its new size. Short timers finish the work that needs a settled layout, and
// exit_any_fullscreen_state picks the matching way back.
QString rect_text(const QRect& r) {
    return QStringLiteral("(%1, %2, %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Prefers the native window's screen, which is the one setScreen() changes; a widget without a
// native window yet answers for itself.
QScreen* window_screen(QWidget* w) {
    if (QWindow* handle = w->windowHandle()) {
        return handle->screen();
    }
    return w->screen();
}

} // namespace

// Makes windowHandle() usable for the setScreen() calls that follow. Asking for winId() forces Qt
// to create the native window if showing did not. The prompt window must exist.
void DisplayManager::ensure_prompt_native_window() {
    PromptWindow* pw = prompt_window_;
    if (!pw->isVisible()) {
        pw->show();
    }
    if (!pw->windowHandle()) {
        pw->winId();
    }
    pw->connect_screen_changed();
}

void DisplayManager::set_full_screen_button_enabled(bool enabled) {
    if (QAbstractButton* button = full_screen_button_) {
        button->setEnabled(enabled);
    }
}

// Asks for the given number of visible lines once the window has had 100 ms to take its new size.
// Zero or less means there is nothing to carry, and sync_ is tested again when the timer fires
// because it may have gone by then.
void DisplayManager::carry_lines_later(int lines) {
    if (lines <= 0) {
        return;
    }
    QTimer::singleShot(100, this, [this, lines] {
        if (sync_) {
            sync_->adjust_zoom(lines);
        }
    });
}

// ---------------------------------------------------------------- external

void DisplayManager::on_external_monitor_button_clicked() {
    // Tested before the monitor itself, so the prompt can still be brought back when the external
    // screen is no longer known.
    if (state_->on_external()) {
        services_->log_action(QStringLiteral("Clicked external monitor button: disconnect"));
        bring_back_to_desktop();
        return;
    }
    if (!external_screen_) {
        services_->log_action(
            QStringLiteral("Clicked external monitor button but no external monitor detected"));
        return;
    }
    services_->log_action(QStringLiteral("Clicked external monitor button: connect"));
    send_to_external();
}

// Saves the laptop state, puts the mirror window in the prompt's place and shows the prompt full
// screen on the external monitor. Standard exceptions end in a message box, and on_external is set
// only after the window has moved.
void DisplayManager::send_to_external() {
    log(QStringLiteral("send_to_external: called"));
    QElapsedTimer took;
    took.start();
    PromptWindow* pw = prompt_window_;
    if (!pw) {
        log(QStringLiteral("send_to_external failed: prompt window is missing"));
        return;
    }
    try {
        // A second send while already external must not replace the saved laptop values with those
        // of the external monitor.
        if (!state_->on_external()) {
            prompt_zoom_before_external_ = state_->zoom();
            prompt_geom_before_external_ = pw->geometry();
            prompt_screen_before_external_ = window_screen(pw);
            log(QStringLiteral("send_to_external: captured laptop state zoom=%1%, geom=%2, "
                               "reading line in paragraph %3")
                    .arg(state_->zoom())
                    .arg(rect_text(pw->geometry()))
                    .arg(pw->reading_paragraph()));
        }
        if (!external_screen_ || !external_geometry_) {
            log(QStringLiteral("Send to external aborted: no external screen/geometry"));
            return;
        }
        QScreen* target = external_screen_;
        const QRect target_geometry = *external_geometry_;

        // Full screen on the laptop may have saved the flag already and set it to false. Saving
        // again would store that false and lose the user's value: true is saved, false is set, and
        // true must come back.
        if (!saved_prompt_maintain_aspect_ratio_) {
            saved_prompt_maintain_aspect_ratio_ = pw->maintain_aspect_ratio;
        }
        pw->maintain_aspect_ratio = false;

        // The line count and the reading anchor are taken while the prompt is shown at its old
        // size; after the move they would describe the new layout.
        ensure_prompt_native_window();
        const int lines = pw->get_visible_lines();
        const PromptWindow::ReadingAnchor anchor = pw->reading_anchor();

        // The mirror takes over the prompt's rectangle on the first screen. It needs a native
        // window before its screen can be set, hence winId(), and scrolling is then anchored to it
        // instead of the prompt.
        if (video_feed_window_) {
            const QRect mirror_geometry = pw->geometry();
            if (!video_feed_window_->windowHandle()) {
                video_feed_window_->winId();
            }
            if (QScreen* first = QGuiApplication::screens().value(0)) {
                video_feed_window_->windowHandle()->setScreen(first);
            }
            video_feed_window_->setGeometry(mirror_geometry);
            video_feed_window_->show();
            video_feed_window_->raise();
            Q_EMIT scroll_anchor_changed(video_feed_window_.get());
        }

        // Built now because the log line after the move reports both positions.
        const QString before =
            QStringLiteral("%1 on %2").arg(rect_text(pw->geometry()), window_screen(pw)->name());
        // Hidden while it changes screens, so the move and the kiosk setting are in place before
        // the window appears again.
        pw->hide();
        pw->windowHandle()->setScreen(target);
        pw->setGeometry(target_geometry);
        Q_EMIT scroll_controls_position_requested(true);

        set_mac_kiosk_presentation(true);
        pw->showFullScreen();
        pw->restore_reading_anchor(anchor);
        log(QStringLiteral("send_to_external: prompt geometry before %1, after %2 on %3")
                .arg(before, rect_text(pw->geometry()), target->name()));

        // Remembered so that the way back can tell whether the window is still on the monitor it
        // was sent to.
        sent_to_screen_ = target;
        // Forgets the count from an earlier send until the timer below has measured this one.
        external_lines_.reset();
        set_full_screen_button_enabled(false);
        state_->set_on_external(true);
        update_external_buttons();

        carry_lines_later(lines);
        // Runs after the 100 ms zoom adjustment, so it records the lines the audience-side layout
        // settled on. The prompt may have been brought back in the meantime, in which case there
        // is nothing to measure.
        QTimer::singleShot(200, this, [this] {
            PromptWindow* p = prompt_window_;
            if (!p || !state_->on_external()) {
                return;
            }
            external_lines_ = p->get_visible_lines();
            log(QStringLiteral("send_to_external: final zoom=%1%, lines=%2, reading line in "
                               "paragraph %3")
                    .arg(state_->zoom())
                    .arg(*external_lines_)
                    .arg(p->reading_paragraph()));
        });
        log(QStringLiteral("Sent prompt to external monitor (%1 ms)").arg(took.elapsed()));
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        log(QStringLiteral("send_to_external failed: %1").arg(error));
        QMessageBox::critical(main_window_, QStringLiteral("Send to External Monitor"),
                              QStringLiteral("Could not move window: %1").arg(error));
    }
}

// Undoes send_to_external, and also works when the monitor has been unplugged. Zoom comes back
// first, then the window, then the reading position. Does nothing if the prompt is not external.
void DisplayManager::bring_back_to_desktop() {
    log(QStringLiteral("bring_back_to_desktop: called"));
    if (!state_->on_external()) {
        return;
    }
    PromptWindow* pw = prompt_window_;
    if (!pw) {
        log(QStringLiteral("bring_back_to_desktop failed: prompt window is missing"));
        return;
    }
    QElapsedTimer took;
    took.start();
    // Set for the whole move. The early returns lie above it and the catch below falls through to
    // the end, where it is cleared again.
    bringing_back_ = true;
    try {
        // Lines shown on the external monitor, carried back to the laptop
        // only when no zoom from before the send is known. Once that monitor
        // is gone the window's size no longer tells.
        QScreen* now_on = window_screen(pw);
        // The pointer turns null when Qt deletes the screen of a removed monitor, and the window
        // may have been shifted elsewhere. Either way its current size says nothing about the
        // external layout, so the recorded count is used, or 0 if none was measured.
        const bool still_there = !sent_to_screen_.isNull() && now_on == sent_to_screen_.data();
        const int lines = still_there ? pw->get_visible_lines() : external_lines_.value_or(0);
        // The words the talent was reading stay at the reading line.
        const PromptWindow::ReadingAnchor anchor = pw->reading_anchor();

        // Stays on until 800 ms after the window is shown again, covering the resize and screen
        // events that trail the move.
        if (sync_) {
            sync_->set_returning_from_external(true);
        }
        if (video_feed_window_) {
            video_feed_window_->hide();
        }
        Q_EMIT scroll_anchor_changed(pw);

        // Picks the screen the prompt came from if it is still attached, then the main window's,
        // then the primary, then the first in the list.
        QScreen* target = prompt_screen_before_external_.data();
        if (!target || !QGuiApplication::screens().contains(target)) {
            target = main_window_screen();
        }
        if (!target) {
            target = QGuiApplication::primaryScreen();
        }
        if (!target && !QGuiApplication::screens().isEmpty()) {
            target = QGuiApplication::screens().first();
        }
        // The saved rectangle may not fit if another screen had to be chosen, so it is fitted into
        // the area that panels and docks leave free.
        const QRect wanted = prompt_geom_before_external_.value_or(pw->geometry());
        const QRect geometry = target ? fit_rect_into(wanted, target->availableGeometry()) : wanted;

        // The laptop's zoom comes back before the window shrinks: the script
        // is never laid out at the external monitor's zoom in the small
        // preview (many times taller, and slow to lay out).
        const bool zoom_restored = prompt_zoom_before_external_.has_value() && sync_;
        if (zoom_restored) {
            state_->set_zoom(*prompt_zoom_before_external_);
            sync_->rebuild_recalculating_scroll();
        }

        pw->hide();
        // While hidden, so the window manager reads the change when it maps.
        set_mac_kiosk_presentation(false);
        // Clears the full-screen bit alone and leaves other states, such as maximized, as they
        // are.
        pw->setWindowState(pw->windowState() & ~Qt::WindowFullScreen);
        if (target && pw->windowHandle()) {
            pw->windowHandle()->setScreen(target);
        }
        pw->setGeometry(geometry);
        pw->show();
        QTimer::singleShot(800, this, [this] {
            if (sync_) {
                sync_->set_returning_from_external(false);
            }
        });

        // Black screen and eyeline are applied again from the stored state, now that the window
        // has its laptop size.
        if (state_->black_screen()) {
            pw->show_black_screen();
        }
        pw->apply_eyeline(state_->eyeline());
        pw->restore_reading_anchor(anchor);

        sent_to_screen_ = nullptr;
        set_full_screen_button_enabled(true);
        state_->set_on_external(false);
        update_external_buttons();
        // Handed back after the geometry is set, and cleared so that the next send or full screen
        // saves a fresh value.
        if (saved_prompt_maintain_aspect_ratio_) {
            pw->maintain_aspect_ratio = *saved_prompt_maintain_aspect_ratio_;
            saved_prompt_maintain_aspect_ratio_.reset();
        }
        Q_EMIT prompt_shortcuts_reinstall_requested();
        Q_EMIT scroll_controls_position_requested(true);
        // Carrying lines is the fallback; after a restored zoom it would change that zoom again.
        if (!zoom_restored) {
            carry_lines_later(lines);
        }
        prompt_zoom_before_external_.reset();
        log(QStringLiteral("bring_back_to_desktop: prompt at %1 on %2, zoom=%3%, %4, reading "
                           "line in paragraph %5")
                .arg(rect_text(geometry))
                .arg(target ? target->name() : QStringLiteral("None"))
                .arg(state_->zoom())
                .arg(zoom_restored ? QStringLiteral("zoom restored")
                                   : QStringLiteral("carrying %1 lines").arg(lines))
                .arg(pw->reading_paragraph()));
        log(QStringLiteral("Brought prompt back to desktop (%1 ms)").arg(took.elapsed()));
    } catch (const std::exception& e) {
        log(QStringLiteral("bring_back_to_desktop failed: %1").arg(QString::fromUtf8(e.what())));
    }
    // Repeated outside the try block, so kiosk mode is also left when an exception skipped the
    // call above.
    set_mac_kiosk_presentation(false);
    bringing_back_ = false;
}

// Switches the platform's kiosk mode for the prompt window and logs the outcome. Standard
// exceptions stop here: a refusal must not abort a window move, and bring_back_to_desktop calls
// this outside its own try block.
void DisplayManager::set_mac_kiosk_presentation(bool enable) {
    try {
        const platform::KioskResult result =
            platform::set_kiosk_presentation(enable, prompt_window_);
        if (result.applied) {
            log(QStringLiteral("_set_mac_kiosk_presentation: set enable=%1, %2")
                    .arg(detail::to_log_text(enable), result.detail));
        } else {
            log(QStringLiteral("_set_mac_kiosk_presentation: not applied (%1)").arg(result.detail));
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("_set_mac_kiosk_presentation: failed %1")
                .arg(QString::fromUtf8(e.what())));
    }
}

// ---------------------------------------------------------------- laptop

bool DisplayManager::prompt_is_full_screen() const {
    PromptWindow* pw = prompt_window_;
    // Also true for a prompt that is full screen on the external monitor, so callers ask
    // on_external() first.
    return pw && pw->isFullScreen();
}

// Works as a toggle: a prompt already in full screen is taken out of it. On an external monitor
// the request is ignored.
void DisplayManager::make_prompt_full_screen() {
    PromptWindow* pw = prompt_window_;
    if (!pw) {
        log(QStringLiteral("Full screen requested but prompt window is missing"));
        return;
    }
    if (state_->on_external()) {
        log(QStringLiteral("Full screen ignored while prompt is on external monitor"));
        return;
    }
    QElapsedTimer took;
    took.start();
    ensure_prompt_native_window();
    if (pw->isFullScreen()) {
        exit_prompt_full_screen(QStringLiteral("toggle"));
        return;
    }
    // All of this is read before the window changes, as exit_prompt_full_screen needs the values
    // of the small window.
    prompt_fullscreen_geom_ = pw->geometry();
    prompt_fullscreen_zoom_ = state_->zoom();
    const int lines = pw->get_visible_lines();
    prompt_fullscreen_lines_ = lines;
    prompt_fullscreen_screen_ = window_screen(pw);
    // Keeping the external monitor's shape would shrink the full-screen
    // window; the flag comes back with the window.
    if (!saved_prompt_maintain_aspect_ratio_) {
        saved_prompt_maintain_aspect_ratio_ = pw->maintain_aspect_ratio;
    }
    pw->maintain_aspect_ratio = false;

    pw->setWindowState(pw->windowState() & ~Qt::WindowMaximized);
    // Full screen stays on the monitor the prompt is on now.
    if (prompt_fullscreen_screen_ && pw->windowHandle()) {
        pw->windowHandle()->setScreen(prompt_fullscreen_screen_);
    }
    // The whole monitor as well as the full-screen state: X11 window managers
    // may refuse full screen to a tool window (openbox does).
    if (prompt_fullscreen_screen_) {
        pw->setGeometry(prompt_fullscreen_screen_->geometry());
    }
    pw->showFullScreen();
    pw->show();
    pw->raise();
    Q_EMIT scroll_controls_zorder_requested();
    Q_EMIT tour_restack_requested();
    // The larger window would show more lines at the same zoom; asking for the old count lets the
    // text grow with it.
    carry_lines_later(lines);
    log(QStringLiteral("Entered prompt full screen on laptop (%1 ms); zoom=%2%, reading line in "
                       "paragraph %3")
            .arg(took.elapsed())
            .arg(state_->zoom())
            .arg(pw->reading_paragraph()));
}

// Restores what make_prompt_full_screen saved. Values that were not saved are skipped, so without
// them the window simply goes back to normal. The reason appears only in the log.
void DisplayManager::exit_prompt_full_screen(const QString& reason) {
    PromptWindow* pw = prompt_window_;
    if (!pw) {
        return;
    }
    QElapsedTimer took;
    took.start();
    // Read before zoom and size change, and applied once both are back, so the same words stay at
    // the reading line.
    const PromptWindow::ReadingAnchor anchor = pw->reading_anchor();
    // The zoom from before comes back while the window is still large: the
    // script is never laid out at the full-screen zoom in the small window.
    const bool zoom_restored = prompt_fullscreen_zoom_.has_value() && sync_;
    if (zoom_restored) {
        state_->set_zoom(*prompt_fullscreen_zoom_);
        sync_->rebuild_recalculating_scroll();
    }
    // Full screen ends before the saved rectangle is applied, so that it goes to a normal window;
    // screen comes before geometry for the same reason of landing in the right place.
    pw->showNormal();
    if (prompt_fullscreen_screen_ && pw->windowHandle()) {
        pw->windowHandle()->setScreen(prompt_fullscreen_screen_);
    }
    if (prompt_fullscreen_geom_) {
        pw->setGeometry(*prompt_fullscreen_geom_);
    }
    if (saved_prompt_maintain_aspect_ratio_) {
        pw->maintain_aspect_ratio = *saved_prompt_maintain_aspect_ratio_;
        saved_prompt_maintain_aspect_ratio_.reset();
    }
    Q_EMIT scroll_controls_position_requested(true);
    pw->show();
    pw->raise();
    pw->restore_reading_anchor(anchor);
    Q_EMIT scroll_controls_zorder_requested();
    Q_EMIT tour_restack_requested();
    // With its zoom back the window shows what it showed before; carrying
    // the line count as well would nudge the zoom on every round trip.
    const int lines = zoom_restored ? 0 : prompt_fullscreen_lines_.value_or(0);
    // Cleared after the line count has been read, so that the next entry starts from fresh values.
    prompt_fullscreen_geom_.reset();
    prompt_fullscreen_zoom_.reset();
    prompt_fullscreen_lines_.reset();
    prompt_fullscreen_screen_ = nullptr;
    carry_lines_later(lines);
    log(QStringLiteral("Exited prompt full screen on laptop (reason=%1, %2 ms); zoom=%3%, reading "
                       "line in paragraph %4")
            .arg(reason)
            .arg(took.elapsed())
            .arg(state_->zoom())
            .arg(pw->reading_paragraph()));
}

// Leaves one state per call, the first that applies: if prompt and main window are both full
// screen, the prompt goes first and the main window needs another call.
void DisplayManager::exit_any_fullscreen_state(const QString& reason) {
    log(QStringLiteral("exit_any_fullscreen_state: reason=%1").arg(reason));
    try {
        // The external case comes first because a prompt out there is full screen as well, and the
        // laptop branch would leave it marked as external.
        if (state_->on_external()) {
            bring_back_to_desktop();
        } else if (prompt_is_full_screen()) {
            exit_prompt_full_screen(reason.isEmpty() ? QStringLiteral("toggle") : reason);
        } else if (main_window_->isFullScreen()) {
            main_window_->showNormal();
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("exit_any_fullscreen_state failed: %1")
                .arg(QString::fromUtf8(e.what())));
    }
    // Emitted in each case, even when no state had to be left or leaving it failed.
    Q_EMIT windows_to_front_requested();
}

} // namespace qv
