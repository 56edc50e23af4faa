#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;

namespace qv {

class ScrollControlsDialog;
class TeleprompterApp;

// Keeps the scroll-controls panel right under the window the operator
// watches (the prompt, or the mirror while the prompt is external).
class ScrollControlsPlacement : public QObject {
    Q_OBJECT
public:
    explicit ScrollControlsPlacement(TeleprompterApp* app);

    bool _scroll_controls_programmatic_move = false;
    QPointer<QWidget> _scroll_controls_anchor;

    QWidget* _get_scroll_anchor_window() const;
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
    TeleprompterApp* app_;
};

} // namespace qv
