// DisplayManager: sending the prompt to the external monitor and back, laptop
// full screen, and the kiosk presentation.
#include "prompt/display_manager.h"

#include "app/log.h"
#include "main_window/teleprompter_app.h"
#include "platform/kiosk.h"
#include "prompt/mirror_window.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_window.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <exception>
#include <stdexcept>

namespace qv {

namespace {

QString rect_text(const QRect& r) {
    return QStringLiteral("(%1, %2, %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QScreen* window_screen(QWidget* w) {
    if (QWindow* handle = w->windowHandle()) {
        return handle->screen();
    }
    return w->screen();
}

} // namespace

void DisplayManager::ensure_prompt_native_window() {
    PromptWindow* pw = app_->prompt_window;
    if (!pw->isVisible()) {
        pw->show();
    }
    if (!pw->windowHandle()) {
        pw->winId();
    }
    pw->_connect_screen_changed();
}

void DisplayManager::set_full_screen_button_enabled(bool enabled) {
    if (QAbstractButton* button = full_screen_button) {
        button->setEnabled(enabled);
    }
}

void DisplayManager::carry_lines_later(int lines) {
    if (lines <= 0) {
        return;
    }
    QTimer::singleShot(100, this, [this, lines] {
        if (app_->prompt_sync) {
            app_->prompt_sync->adjust_zoom(lines);
        }
    });
}

// ---------------------------------------------------------------- external

void DisplayManager::on_external_monitor_button_clicked() {
    if (app_->prompt_on_external) {
        app_->log_action(QStringLiteral("Clicked external monitor button: disconnect"));
        bring_back_to_desktop();
        return;
    }
    if (!external_screen) {
        app_->log_action(
            QStringLiteral("Clicked external monitor button but no external monitor detected"));
        return;
    }
    app_->log_action(QStringLiteral("Clicked external monitor button: connect"));
    send_to_external();
}

void DisplayManager::send_to_external() {
    log(QStringLiteral("send_to_external: called"));
    PromptWindow* pw = app_->prompt_window;
    try {
        if (!pw) {
            throw std::runtime_error("prompt window is missing");
        }
        if (!app_->prompt_on_external) {
            _prompt_zoom_before_external = app_->current_zoom;
            _prompt_geom_before_external = pw->geometry();
            _prompt_screen_before_external = window_screen(pw);
            log(QStringLiteral("send_to_external: captured laptop state zoom=%1%, geom=%2")
                    .arg(app_->current_zoom)
                    .arg(rect_text(pw->geometry())));
        }
        if (!external_screen || !external_geometry) {
            log(QStringLiteral("Send to external aborted: no external screen/geometry"));
            return;
        }
        QScreen* target = external_screen;
        const QRect target_geometry = *external_geometry;

        if (!_saved_prompt_maintain_aspect_ratio) {
            _saved_prompt_maintain_aspect_ratio = pw->maintain_aspect_ratio;
        }
        pw->maintain_aspect_ratio = false;

        ensure_prompt_native_window();
        const int lines = pw->get_visible_lines();

        if (video_feed_window) {
            const QRect mirror_geometry = pw->geometry();
            if (!video_feed_window->windowHandle()) {
                video_feed_window->winId();
            }
            if (QScreen* first = QGuiApplication::screens().value(0)) {
                video_feed_window->windowHandle()->setScreen(first);
            }
            video_feed_window->setGeometry(mirror_geometry);
            video_feed_window->show();
            video_feed_window->raise();
            Q_EMIT scroll_anchor_changed(video_feed_window);
        }

        const QString before =
            QStringLiteral("%1 on %2").arg(rect_text(pw->geometry()), window_screen(pw)->name());
        pw->hide();
        pw->windowHandle()->setScreen(target);
        pw->setGeometry(target_geometry);
        Q_EMIT scroll_controls_position_requested(true);

        _set_mac_kiosk_presentation(true);
        pw->showFullScreen();
        log(QStringLiteral("send_to_external: prompt geometry before %1, after %2 on %3")
                .arg(before, rect_text(pw->geometry()), target->name()));

        app_->prompt_on_external = true;
        sent_to_screen_ = target;
        external_lines_.reset();
        set_full_screen_button_enabled(false);
        app_->update_ui_visibility();
        if (video_timer) {
            video_timer->start(33);
        }
        update_external_buttons();

        carry_lines_later(lines);
        QTimer::singleShot(200, this, [this] {
            PromptWindow* p = app_->prompt_window;
            if (!p || !app_->prompt_on_external) {
                return;
            }
            external_lines_ = p->get_visible_lines();
            log(QStringLiteral("send_to_external: final zoom=%1%, lines=%2")
                    .arg(app_->current_zoom)
                    .arg(*external_lines_));
        });
        log(QStringLiteral("Sent prompt to external monitor"));
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        log(QStringLiteral("send_to_external failed: %1").arg(error));
        QMessageBox::critical(app_, QStringLiteral("Send to External Monitor"),
                              QStringLiteral("Could not move window: %1").arg(error));
    }
}

void DisplayManager::bring_back_to_desktop() {
    log(QStringLiteral("bring_back_to_desktop: called"));
    if (!app_->prompt_on_external) {
        return;
    }
    PromptWindow* pw = app_->prompt_window;
    bringing_back_ = true;
    try {
        if (!pw) {
            throw std::runtime_error("prompt window is missing");
        }
        // Lines shown on the external monitor, carried back to the laptop.
        // Once that monitor is gone the window's size no longer tells.
        QScreen* now_on = window_screen(pw);
        const bool still_there = !sent_to_screen_.isNull() && now_on == sent_to_screen_.data();
        const int lines = still_there ? pw->get_visible_lines() : external_lines_.value_or(0);

        if (app_->prompt_sync) {
            app_->prompt_sync->_returning_from_external = true;
        }
        if (video_feed_window) {
            video_feed_window->hide();
        }
        Q_EMIT scroll_anchor_changed(pw);

        QScreen* target = _prompt_screen_before_external.data();
        if (!target || !QGuiApplication::screens().contains(target)) {
            target = main_window_screen();
        }
        if (!target) {
            target = QGuiApplication::primaryScreen();
        }
        if (!target && !QGuiApplication::screens().isEmpty()) {
            target = QGuiApplication::screens().first();
        }
        const QRect wanted = _prompt_geom_before_external.value_or(pw->geometry());
        const QRect geometry = target ? fit_rect_into(wanted, target->availableGeometry()) : wanted;

        pw->hide();
        // While hidden, so the window manager reads the change when it maps.
        _set_mac_kiosk_presentation(false);
        pw->setWindowState(pw->windowState() & ~Qt::WindowFullScreen);
        if (target && pw->windowHandle()) {
            pw->windowHandle()->setScreen(target);
        }
        pw->setGeometry(geometry);
        pw->show();
        QTimer::singleShot(800, this, [this] {
            if (app_->prompt_sync) {
                app_->prompt_sync->_returning_from_external = false;
            }
        });

        if (app_->is_black_screen) {
            pw->show_black_screen();
        }
        pw->set_eyeline_focus(app_->eyeline_focus_enabled, app_->eyeline_rect_x,
                              app_->eyeline_rect_y, app_->eyeline_rect_width,
                              app_->eyeline_rect_height, app_->eyeline_rect_color,
                              app_->eyeline_rect_alpha);

        app_->prompt_on_external = false;
        sent_to_screen_ = nullptr;
        set_full_screen_button_enabled(true);
        app_->update_ui_visibility();
        if (video_timer) {
            video_timer->stop();
        }
        update_external_buttons();
        if (_saved_prompt_maintain_aspect_ratio) {
            pw->maintain_aspect_ratio = *_saved_prompt_maintain_aspect_ratio;
            _saved_prompt_maintain_aspect_ratio.reset();
        }
        Q_EMIT prompt_shortcuts_reinstall_requested();
        Q_EMIT scroll_controls_position_requested(true);
        carry_lines_later(lines);
        log(QStringLiteral("bring_back_to_desktop: prompt at %1 on %2, carrying %3 lines")
                .arg(rect_text(geometry))
                .arg(target ? target->name() : QStringLiteral("None"))
                .arg(lines));
        log(QStringLiteral("Brought prompt back to desktop"));
    } catch (const std::exception& e) {
        log(QStringLiteral("bring_back_to_desktop failed: %1").arg(QString::fromUtf8(e.what())));
    }
    try {
        _set_mac_kiosk_presentation(false);
    } catch (...) {
    }
    bringing_back_ = false;
}

void DisplayManager::_set_mac_kiosk_presentation(bool enable) {
    try {
        const platform::KioskResult result =
            platform::set_kiosk_presentation(enable, app_->prompt_window);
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
    PromptWindow* pw = app_->prompt_window;
    return pw && pw->isFullScreen();
}

void DisplayManager::make_prompt_full_screen() {
    PromptWindow* pw = app_->prompt_window;
    if (!pw) {
        log(QStringLiteral("Full screen requested but prompt window is missing"));
        return;
    }
    if (app_->prompt_on_external) {
        log(QStringLiteral("Full screen ignored while prompt is on external monitor"));
        return;
    }
    ensure_prompt_native_window();
    if (pw->isFullScreen()) {
        exit_prompt_full_screen(QStringLiteral("toggle"));
        return;
    }
    _prompt_fullscreen_geom = pw->geometry();
    _prompt_fullscreen_zoom = app_->current_zoom;
    const int lines = pw->get_visible_lines();
    _prompt_fullscreen_lines = lines;
    _prompt_fullscreen_screen = window_screen(pw);
    // Keeping the external monitor's shape would shrink the full-screen
    // window; the flag comes back with the window.
    if (!_saved_prompt_maintain_aspect_ratio) {
        _saved_prompt_maintain_aspect_ratio = pw->maintain_aspect_ratio;
    }
    pw->maintain_aspect_ratio = false;

    pw->setWindowState(pw->windowState() & ~Qt::WindowMaximized);
    if (_prompt_fullscreen_screen && pw->windowHandle()) {
        pw->windowHandle()->setScreen(_prompt_fullscreen_screen);
    }
    // The whole monitor as well as the full-screen state: X11 window managers
    // may refuse full screen to a tool window (openbox does).
    if (_prompt_fullscreen_screen) {
        pw->setGeometry(_prompt_fullscreen_screen->geometry());
    }
    pw->showFullScreen();
    pw->show();
    pw->raise();
    Q_EMIT scroll_controls_zorder_requested();
    Q_EMIT tour_restack_requested();
    carry_lines_later(lines);
    log(QStringLiteral("Entered prompt full screen on laptop"));
}

void DisplayManager::exit_prompt_full_screen(const QString& reason) {
    PromptWindow* pw = app_->prompt_window;
    if (!pw) {
        return;
    }
    pw->showNormal();
    if (_prompt_fullscreen_screen && pw->windowHandle()) {
        pw->windowHandle()->setScreen(_prompt_fullscreen_screen);
    }
    if (_prompt_fullscreen_geom) {
        pw->setGeometry(*_prompt_fullscreen_geom);
    }
    if (_saved_prompt_maintain_aspect_ratio) {
        pw->maintain_aspect_ratio = *_saved_prompt_maintain_aspect_ratio;
        _saved_prompt_maintain_aspect_ratio.reset();
    }
    Q_EMIT scroll_controls_position_requested(true);
    pw->show();
    pw->raise();
    Q_EMIT scroll_controls_zorder_requested();
    Q_EMIT tour_restack_requested();
    if (_prompt_fullscreen_zoom && app_->prompt_sync) {
        app_->current_zoom = *_prompt_fullscreen_zoom;
        Q_EMIT app_->zoom_shown(app_->current_zoom);
        app_->prompt_sync->_force_prompt_scroll_recalc_on_next_update = true;
        app_->prompt_sync->update_prompt_html();
    }
    const int lines = _prompt_fullscreen_lines.value_or(0);
    _prompt_fullscreen_geom.reset();
    _prompt_fullscreen_zoom.reset();
    _prompt_fullscreen_lines.reset();
    _prompt_fullscreen_screen = nullptr;
    carry_lines_later(lines);
    log(QStringLiteral("Exited prompt full screen on laptop (reason=%1)").arg(reason));
}

void DisplayManager::exit_any_fullscreen_state(const QString& reason) {
    log(QStringLiteral("exit_any_fullscreen_state: reason=%1").arg(reason));
    try {
        if (app_->prompt_on_external) {
            bring_back_to_desktop();
        } else if (prompt_is_full_screen()) {
            exit_prompt_full_screen(reason.isEmpty() ? QStringLiteral("toggle") : reason);
        } else if (app_->isFullScreen()) {
            app_->showNormal();
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("exit_any_fullscreen_state failed: %1")
                .arg(QString::fromUtf8(e.what())));
    }
    Q_EMIT windows_to_front_requested();
}

} // namespace qv
