#pragma once

#include "prompt/external_monitor.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;
class QScreen;
class QStackedWidget;
class QTimer;
class QWidget;

namespace qv {

class AppServices;
class PromptState;
class PromptSync;
class PromptWindow;
class VideoFeedWindow;

// Screens, the external monitor, full screen and the mirror window: which
// screen is the external monitor, sending the prompt there (kiosk
// presentation, live mirror on the laptop) and bringing it back, laptop full
// screen, the zoom carried across screens, and the prompt window's placement
// beside the main window.
class DisplayManager : public QObject {
    Q_OBJECT
public:
    // `main_window` is the operator's window the prompt is placed beside and
    // follows; `editor_row` the part of it whose size the placement uses.
    DisplayManager(PromptState* state, AppServices* services, PromptWindow* prompt_window,
                   PromptSync* sync, QWidget* main_window, QStackedWidget* editor_row,
                   QObject* parent = nullptr);
    ~DisplayManager() override;

    // Builds the mirror window (hidden); the prompt window exists by then.
    void create_mirror_window();
    // Screen signals, the first evaluation, the poll; also starts following
    // the main window's moves and resizes.
    void watch_screens();
    // Places the prompt window (queued once the main window is laid out).
    void position_prompt_window();

    // ---- state ----
    VideoFeedWindow* video_feed_window() const { return video_feed_window_.get(); }
    // The external monitor while one is connected, and its geometry.
    QScreen* external_screen() const { return external_screen_; }
    const std::optional<QRect>& external_geometry() const { return external_geometry_; }
    // The prompt's offset from the main window while it follows it.
    const std::optional<QPoint>& follow_offset() const { return offset_; }
    // Whether the prompt has had its first placement.
    bool prompt_placed() const { return prompt_placed_; }

    // The toolbar's buttons this class keeps up to date (handed over by the
    // main window once the toolbar exists; either may be absent).
    void set_toolbar_buttons(QAbstractButton* external_monitor, QAbstractButton* full_screen);

    bool prompt_is_full_screen() const;
    // The window the scroll-controls panel sits under: the mirror window
    // while it is visible, else the prompt window.
    QWidget* get_scroll_anchor_window() const;

public Q_SLOTS:
    // ---- screens ----
    void update_monitor_info();
    void poll_monitor_state();
    void update_external_buttons();

    // ---- external monitor ----
    void on_external_monitor_button_clicked();
    void send_to_external();
    void bring_back_to_desktop();
    void set_mac_kiosk_presentation(bool enable);

    // ---- full screen ----
    void make_prompt_full_screen();
    void exit_prompt_full_screen(const QString& reason = QStringLiteral("toggle"));
    void exit_any_fullscreen_state(const QString& reason = QString());

    // ---- zoom across screens ----
    void handle_prompt_screen_changed();

    // ---- following the main window ----
    void magnetize_prompt_window();
    void main_window_moved();
    void main_window_resized();

Q_SIGNALS:
    // The panel's anchor changed (the mirror appeared or disappeared).
    void scroll_anchor_changed(QWidget* anchor);
    // The scroll-controls panel should be put back under its anchor.
    void scroll_controls_position_requested(bool force);
    // The panel should be re-stacked above its anchor (laptop full screen).
    void scroll_controls_zorder_requested();
    // A running tour should re-stack its cards.
    void tour_restack_requested();
    // All program windows should come to the front, the active one on top.
    void windows_to_front_requested();
    // The prompt is back on the desktop: its shortcuts need reinstalling.
    void prompt_shortcuts_reinstall_requested();
    // After every evaluation of the screens (for diagnostics and tests).
    void monitor_info_updated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensure_prompt_native_window();
    void set_full_screen_button_enabled(bool enabled);
    void carry_lines_later(int lines);
    bool prompt_follows_main_window() const;
    void record_window_state(const QString& reason);
    QScreen* main_window_screen() const;
    PromptState* state_;
    AppServices* services_;
    QPointer<PromptWindow> prompt_window_;
    QPointer<PromptSync> sync_;
    QPointer<QWidget> main_window_;
    QPointer<QStackedWidget> editor_row_;
    // A top-level window without a Qt parent.
    std::unique_ptr<VideoFeedWindow> video_feed_window_;
    QPointer<QScreen> external_screen_;
    std::optional<QRect> external_geometry_;
    std::optional<QRect> prompt_geom_before_external_;
    QPointer<QScreen> prompt_screen_before_external_;
    std::optional<int> prompt_zoom_before_external_;
    std::optional<bool> saved_prompt_maintain_aspect_ratio_;
    std::optional<QRect> prompt_fullscreen_geom_;
    std::optional<int> prompt_fullscreen_zoom_;
    std::optional<int> prompt_fullscreen_lines_;
    QPointer<QScreen> prompt_fullscreen_screen_;
    std::optional<ScreenSignature> last_screen_signature_;
    std::optional<QPoint> offset_;
    bool prompt_placed_ = false;
    QPointer<QAbstractButton> external_monitor_button_;
    QPointer<QAbstractButton> full_screen_button_;
    QTimer* monitor_poll_timer_ = nullptr;
    bool polled_once_ = false;
    // Lines the prompt showed on the external monitor, measured once the zoom
    // there settled; used when the monitor is gone before the prompt returns.
    std::optional<int> external_lines_;
    // The screen the prompt was sent to; it going away brings the prompt back.
    QPointer<QScreen> sent_to_screen_;
    bool bringing_back_ = false;
};

} // namespace qv
