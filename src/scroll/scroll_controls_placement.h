#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <optional>

class QTimer;
class QWidget;

namespace qv {

class AppServices;
class DisplayManager;
class HotkeyManager;
class ScrollControlsDialog;
class ScrollManager;

// Keeps the scroll-controls panel right under the window the operator
// watches (the prompt, or the mirror while the prompt is external).
class ScrollControlsPlacement : public QObject {
    Q_OBJECT
public:
    // The panel drives `scroll`; `displays` tells which window it sits under.
    ScrollControlsPlacement(ScrollManager* scroll, AppServices* services, HotkeyManager* hotkeys,
                            DisplayManager* displays, QObject* parent = nullptr);

    ScrollManager* scroll_manager() const { return scroll_; }
    AppServices* services() const { return services_; }
    HotkeyManager* hotkey_manager() const { return hotkeys_; }
    // The hotkeys are built after the panel's placement and handed over then.
    void set_hotkey_manager(HotkeyManager* hotkeys) { hotkeys_ = hotkeys; }
    // The panel while it is open.
    ScrollControlsDialog* panel() const;
    // The reading time left the panel shows (kept for a panel made later).
    void set_time_left_text(const QString& text);
    QString time_left_text() const { return time_left_text_; }
    // A short notice (a fired cue) the panel shows for `ms`, then clears.
    void show_notice(const QString& text, int ms = NOTICE_MS);
    QString notice_text() const { return notice_text_; }
    static constexpr int NOTICE_MS = 4000;

    // The panel follows its anchor while locked; a move by the window system
    // unlocks it until it is put back under the anchor.
    bool scroll_controls_locked = true;
    int scroll_controls_gap = 0;
    std::optional<QPoint> scroll_controls_offset;

    QWidget* get_scroll_anchor_window() const;
    void toggle_scroll_controls();
    void ensure_scroll_controls_visible_default();
    void update_scroll_controls_position(bool force = false);
    // Shown above its anchor; hidden while the anchor is hidden or minimised.
    void sync_scroll_controls_zorder();

    // The panel's own notifications.
    void on_panel_moved();
    void forget_panel(ScrollControlsDialog* panel);

    // The panel's position under an anchor frame, limited to the screen.
    static QPoint clamp_to_screen(QPoint pos, int width, int height, const QRect& screen,
                                  bool clamp_left_first);

private:
    QRect anchor_screen_rect(QWidget* anchor) const;
    ScrollManager* scroll_;
    AppServices* services_;
    HotkeyManager* hotkeys_;
    DisplayManager* displays_;
    QPointer<ScrollControlsDialog> panel_;
    QPointer<QWidget> scroll_controls_anchor_;
    bool scroll_controls_programmatic_move_ = false;
    QString time_left_text_;
    QString notice_text_;
    QTimer* notice_timer_ = nullptr;
};

} // namespace qv
