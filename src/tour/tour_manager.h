#pragma once

#include "tour/tour_card_window.h"
#include "tour/tour_steps.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace qv {

class CoachOverlay;
class TourCardWindow;

// The product tour: eighteen cards that walk a new user through the
// program, with the widgets each card talks about outlined in the windows
// that hold them. Starts by itself on launch until switched off on the
// card; the Help menu restarts it.
class TourManager : public QObject {
    Q_OBJECT
public:
    static constexpr int UPDATE_INTERVAL_MS = 100;
    static constexpr int CARD_MARGIN = 24;
    static constexpr int GEOMETRY_SETTLE_MS = 60;
    static constexpr int SECOND_REFRESH_MS = 250;

    // `owner` is the main window: the card's parent and the window whose
    // screen the card first goes to. `version` is the version text stored
    // when the tour is finished or closed.
    TourManager(QWidget* owner, TourTargets targets, QString version, QObject* parent = nullptr);
    ~TourManager() override;

    void start(bool auto_started = false);
    void stop(bool mark_seen = false);
    void next();
    void prev();
    void go_to(int index);
    // The 100 ms refresh.
    void update_geometry();
    // A panel opened during the tour: it comes above the card and is raised.
    void suppress_tour_on_top_for(QWidget* widget);
    // Redraws the outlines when the application is active (after full-screen
    // changes and on activation).
    void ensure_tour_stack(const QString& reason);

    // Launch: starts the tour unless it is switched off.
    void maybe_start_product_tour();
    // The Help menu's "Restart Tour…".
    void restart_tour();

    bool running() const { return running_; }
    int current_index() const { return current_index_; }
    bool auto_started() const { return auto_started_; }
    const QList<TourStep>& steps() const { return steps_; }
    TourCardWindow* card() const { return card_; }
    // The overlay of a window, if it has one.
    CoachOverlay* overlay_for(QWidget* window) const;
    QList<CoachOverlay*> overlays() const;
    std::optional<QRect> user_position() const { return user_position_; }

    // Whether the application counts as active; tests substitute their own.
    void set_active_probe(std::function<bool()> probe) { active_probe_ = std::move(probe); }

Q_SIGNALS:
    void step_changed(int index);
    void running_changed(bool running);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_overlay_circles();
    void place_card_once_top_right();
    void on_card_moved(const QRect& frame);
    void on_application_state(Qt::ApplicationState state);
    void hide_overlays();
    void delete_overlays();
    void watch_windows();
    void unwatch_windows();
    bool app_active() const;
    void log_outlines(QWidget* window, const QList<TourCircle>& circles);
    void log_card_controls();

    QPointer<QWidget> owner_;
    TourTargets targets_;
    QString version_;
    QList<TourStep> steps_;
    QPointer<TourCardWindow> card_;
    QTimer* timer_ = nullptr;
    QTimer* settle_timer_ = nullptr;
    QHash<QWidget*, QPointer<CoachOverlay>> overlays_;
    QList<QPointer<QWidget>> watched_;
    QHash<QWidget*, QString> last_logged_;
    std::function<bool()> active_probe_;

    bool running_ = false;
    int current_index_ = 0;
    bool auto_started_ = false;
    bool first_paint_pending_ = false;
    bool placed_once_ = false;
    bool placing_ = false;
    std::optional<QRect> user_position_;
    int settings_opened_for_ = -1;
};

} // namespace qv
