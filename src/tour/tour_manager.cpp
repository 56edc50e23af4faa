/*
 * Runs the guided tour: it shows one card at a time and keeps the widgets that card speaks of
 * framed in their windows. Each change of card goes through go_to, which fills the card, emits
 * step_changed and refreshes the outlines. update_overlay_circles does that refresh, also from a
 * repeating timer, by asking the current step for its rectangles, grouping them by window and
 * handing each visible window's share to its overlay. The overlays belong to the windows they
 * cover, so overlays_ holds guarded pointers that may be null. running_ gates the refreshes and
 * event handling, and start sets it before its first go_to.
 */
#include "tour/tour_manager.h"

#include "app/log.h"
#include "tour/coach_overlay.h"
#include "tour/tour_card_geometry.h"
#include "tour/tour_card_window.h"
#include "tour/tour_settings.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace qv {

namespace {

QString rect_text(const QRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect available_area_at(const QPoint& point) {
    if (QScreen* screen = QGuiApplication::screenAt(point)) {
        return screen->availableGeometry();
    }
    // An empty rectangle means the point lies on no screen; callers test isValid() and fall back.
    return QRect();
}

// The settings dialog opens by itself on these cards (14 to 16).
bool opens_settings(int index) {
    // Indices count from zero and cards from one, so index 13 is card 14.
    return index >= 13 && index <= 15;
}

} // namespace

TourManager::TourManager(QWidget* owner, TourTargets targets, QString version, QObject* parent)
    : QObject(parent), owner_(owner), targets_(std::move(targets)), version_(std::move(version)),
      steps_(build_tour_steps()) {
    setObjectName(QStringLiteral("tour_manager"));
    // The card is a child of the owner, not of this object, and can be destroyed on its own; card_
    // is a guarded pointer that is tested for that reason. Closing the card counts as having seen
    // the tour, hence stop(true).
    card_ = new TourCardWindow(
        [this] { prev(); }, [this] { next(); }, [this] { stop(true); },
        [](bool checked) {
            tour_settings::set_tour_auto_start_enabled(checked);
            log(QStringLiteral("[TOUR] Show tour at startup: %1")
                    .arg(checked ? QStringLiteral("on") : QStringLiteral("off")));
        },
        [this](const QRect& frame) { on_card_moved(frame); }, owner);
    card_->hide();

    timer_ = new QTimer(this);
    timer_->setInterval(UPDATE_INTERVAL_MS);
    connect(timer_, &QTimer::timeout, this, &TourManager::update_geometry);
    settle_timer_ = new QTimer(this);
    settle_timer_->setSingleShot(true);
    settle_timer_->setInterval(GEOMETRY_SETTLE_MS);
    connect(settle_timer_, &QTimer::timeout, this, [this] {
        // Overlays are rebuilt at the windows' new sizes.
        delete_overlays();
        update_overlay_circles();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &TourManager::on_application_state);
    }
}

TourManager::~TourManager() {
    // The overlays are children of the outlined windows, so they would outlive this object if they
    // were not deleted here.
    delete_overlays();
}

bool TourManager::app_active() const {
    if (active_probe_) {
        return active_probe_();
    }
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void TourManager::maybe_start_product_tour() {
    if (running_) {
        return;
    }
    if (!tour_settings::get_tour_auto_start_enabled()) {
        log(QStringLiteral("Auto-starting product tour skipped (disabled)"));
        return;
    }
    // The count goes up only when the tour is really about to start by itself, not when it is
    // switched off or already running.
    const int count = tour_settings::increment_tour_autostart_count();
    log(QStringLiteral("Auto-starting product tour on launch (count=%1)").arg(count));
    start(true);
}

void TourManager::restart_tour() {
    if (running_) {
        // Stopped without marking the tour as seen, since restarting is neither finishing nor
        // closing it.
        stop();
    }
    log(QStringLiteral("Restarted product tour from Help menu"));
    start(false);
}

void TourManager::start(bool auto_started) {
    if (steps_.isEmpty() || !card_) {
        return;
    }
    auto_started_ = auto_started;
    current_index_ = 0;
    running_ = true;
    // Holds back the outlines until the queued call below has run, after the card has been shown.
    first_paint_pending_ = true;
    watch_windows();
    card_->set_autostart_checkbox_checked(tour_settings::get_tour_auto_start_enabled());
    for (auto it = overlays_.begin(); it != overlays_.end();) {
        // Entries can hold a null overlay, for example when the window was hidden at the time it
        // was looked up.
        it = it.value() ? std::next(it) : overlays_.erase(it);
    }
    settings_opened_for_ = -1;
    // The first card's text goes in before the card is placed, because placing asks the card for
    // the height it wants. With first_paint_pending_ set, this call draws no outlines yet.
    go_to(0);
    place_card_once_top_right();
    card_->show();
    log(QStringLiteral("[TOUR] Tour started (auto_started=%1) card=%2")
            .arg(auto_started ? QStringLiteral("true") : QStringLiteral("false"),
                 rect_text(card_->frameGeometry())));
    // Runs once control is back in the event loop. The tour may have been stopped or the card
    // destroyed by then, so both are tested again.
    QTimer::singleShot(0, this, [this] {
        first_paint_pending_ = false;
        if (running_ && card_) {
            card_->raise();
            log_card_controls();
            update_overlay_circles();
        }
    });
    timer_->start();
    // If the tour has been stopped in the meantime, the refresh returns at once.
    QTimer::singleShot(SECOND_REFRESH_MS, this, [this] { update_overlay_circles(); });
    Q_EMIT running_changed(true);
}

void TourManager::stop(bool mark_seen) {
    const bool was_running = running_;
    // Cleared before the teardown so that refreshes and window events arriving during it find the
    // tour stopped. The old value is kept because the log line and running_changed are only for a
    // tour that was really running.
    running_ = false;
    timer_->stop();
    settle_timer_->stop();
    unwatch_windows();
    delete_overlays();
    settings_opened_for_ = -1;
    if (card_) {
        card_->hide();
        // Changing a window flag hides a widget in Qt. The card is hidden already, so nothing has
        // to be shown again.
        if (card_->windowFlags() & Qt::WindowStaysOnTopHint) {
            card_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        }
    }
    // Stored even if the tour was not running at the time of the call.
    if (mark_seen) {
        tour_settings::mark_tour_seen(version_);
    }
    if (was_running) {
        log(QStringLiteral("[TOUR] Tour stopped (mark_seen=%1)")
                .arg(mark_seen ? QStringLiteral("true") : QStringLiteral("false")));
        Q_EMIT running_changed(false);
    }
}

void TourManager::next() {
    if (!running_) {
        return;
    }
    if (current_index_ >= steps_.size() - 1) {
        // Next on the last card finishes the tour and marks it as seen.
        stop(true);
        return;
    }
    go_to(current_index_ + 1);
}

void TourManager::prev() {
    if (!running_ || current_index_ <= 0) {
        return;
    }
    go_to(current_index_ - 1);
}

void TourManager::go_to(int index) {
    if (index < 0 || index >= steps_.size() || !card_) {
        return;
    }
    current_index_ = index;
    if (opens_settings(index)) {
        // Going to the same card again does not ask for the settings a second time, but stepping
        // from index 13 to 14 does, as the index differs. Leaving the range resets the memory, so
        // coming back opens them again.
        if (settings_opened_for_ != index) {
            settings_opened_for_ = index;
            if (targets_.open_settings) {
                targets_.open_settings();
            }
        }
    } else {
        settings_opened_for_ = -1;
    }
    const bool first_or_last = index == 0 || index == steps_.size() - 1;
    card_->set_autostart_checkbox_visible(first_or_last);
    const TourStep& step = steps_.at(index);
    // A card that speaks of the sample says otherwise over the operator's
    // own script.
    const bool own_script =
        !step.body_own_script.isEmpty() && targets_.sample_shown && !targets_.sample_shown();
    card_->set_step(step.title, own_script ? step.body_own_script : step.body, index,
                    steps_.size());
    // Title and suffix go into one arg() call, which fills both places in a single pass; a "%4"
    // inside a title would otherwise be taken for a placeholder.
    log(QStringLiteral("[TOUR] Card %1 of %2: %3%4")
            .arg(index + 1)
            .arg(steps_.size())
            .arg(step.title, step.body_own_script.isEmpty() ? QString()
                             : own_script                   ? QStringLiteral(" (own script)")
                                                            : QStringLiteral(" (sample)")));
    // On the first card of a start the card is still hidden here; the queued call in start logs
    // the controls instead.
    if (card_->isVisible()) {
        log_card_controls();
    }
    // Slots connected directly run before the outlines are worked out, so changes they make to the
    // windows are already taken into account.
    Q_EMIT step_changed(index);
    update_overlay_circles();
}

void TourManager::log_card_controls() {
    // Where the card's buttons are, for whoever drives the card from outside.
    auto centre = [](QWidget* w) {
        // Global coordinates, because the reader of the log has no access to the card's own.
        const QPoint c = w->mapToGlobal(w->rect().center());
        return w->isVisible() ? QStringLiteral("%1,%2").arg(c.x()).arg(c.y())
                              : QStringLiteral("hidden");
    };
    log(QStringLiteral("[TOUR] Card controls card=%1 previous=%2 next=%3 close=%4 checkbox=%5")
            .arg(rect_text(card_->frameGeometry()), centre(card_->prev_button()),
                 centre(card_->next_button()), centre(card_->close_button()),
                 centre(card_->autostart_checkbox())));
}

void TourManager::update_geometry() {
    update_overlay_circles();
}

void TourManager::update_overlay_circles() {
    if (!running_) {
        return;
    }
    // This test comes before the one for the first paint, so an inactive application has its
    // overlays hidden in either case.
    if (!app_active()) {
        hide_overlays();
        return;
    }
    if (first_paint_pending_) {
        return;
    }
    QList<TourCircle> circles;
    try {
        circles = steps_.at(current_index_).circles(targets_);
    } catch (const std::exception& e) {
        // A step that throws is treated as one without outlines: the empty list makes the loop
        // below hide the overlays, and the tour goes on.
        log(QStringLiteral("[TOUR] Outlines of card %1 failed: %2")
                .arg(current_index_ + 1)
                .arg(QString::fromUtf8(e.what())));
        circles.clear();
    }
    QList<QWidget*> windows;
    QHash<QWidget*, QList<TourCircle>> by_window;
    for (const TourCircle& circle : circles) {
        QWidget* window = circle.window.data();
        if (!window) {
            continue;
        }
        if (!by_window.contains(window)) {
            // The hash has no fixed order, so this list keeps the windows in the order the step
            // named them, each once.
            windows << window;
        }
        by_window[window] << circle;
    }
    for (auto it = overlays_.begin(); it != overlays_.end(); ++it) {
        if (it.value() && !by_window.contains(it.key())) {
            // Hidden but kept, so a later card can use the overlay again. Forgetting the logged
            // text makes its outlines appear in the log when it returns.
            it.value()->hide();
            last_logged_.remove(it.key());
        }
    }
    for (QWidget* window : windows) {
        // The lookup adds a null entry for a window not met before, even if that window is hidden
        // and gets no overlay, so loops over overlays_ have to test the pointer.
        QPointer<CoachOverlay>& overlay = overlays_[window];
        if (!window->isVisible()) {
            if (overlay) {
                overlay->hide();
            }
            continue;
        }
        if (!overlay) {
            overlay = new CoachOverlay(window);
            // The window pointer serves only as a key here and is not followed. Its entries must
            // go, because a later widget could be created at the same address.
            connect(window, &QObject::destroyed, this, [this, window] {
                overlays_.remove(window);
                last_logged_.remove(window);
            });
        }
        overlay->sync_to_parent();
        overlay->show();
        // Raised at each refresh, since child widgets created or raised in the meantime would
        // otherwise cover the frames.
        overlay->raise();
        QList<CoachOutline> outlines;
        for (const TourCircle& circle : by_window.value(window)) {
            outlines << CoachOutline{circle.rect, circle.colour};
        }
        overlay->set_circles(outlines);
        log_outlines(window, by_window.value(window));
    }
}

void TourManager::log_outlines(QWidget* window, const QList<TourCircle>& circles) {
    CoachOverlay* overlay = overlays_.value(window);
    if (!overlay) {
        return;
    }
    QStringList parts;
    for (int i = 0; i < circles.size() && i < overlay->outlines().size(); ++i) {
        const QRect drawn = overlay->outlines().at(i).rect;
        // Mapped back to global coordinates so that the target and what the overlay holds can be
        // compared in the log.
        const QRect drawn_global(overlay->mapToGlobal(drawn.topLeft()), drawn.size());
        parts << QStringLiteral("name=%1 target=%2 overlay=%3")
                     .arg(circles.at(i).name, rect_text(circles.at(i).rect),
                          rect_text(drawn_global));
    }
    const QString text = parts.join(QStringLiteral("; "));
    // The refresh comes here ten times a second; only a changed text is written.
    if (last_logged_.value(window) == text) {
        return;
    }
    last_logged_[window] = text;
    const QString window_name = window->objectName().isEmpty()
                                    ? QString::fromLatin1(window->metaObject()->className())
                                    : window->objectName();
    log(QStringLiteral("[TOUR] Outlines card=%1 window=%2 %3")
            .arg(current_index_ + 1)
            .arg(window_name, text));
}

void TourManager::hide_overlays() {
    for (const QPointer<CoachOverlay>& overlay : overlays_) {
        if (overlay) {
            overlay->hide();
        }
    }
    // With the texts forgotten, the outlines are logged anew once they show again.
    last_logged_.clear();
}

void TourManager::delete_overlays() {
    for (const QPointer<CoachOverlay>& overlay : overlays_) {
        // The pointer is null if the window has already taken its overlay with it, and deleting
        // null does nothing.
        delete overlay.data();
    }
    overlays_.clear();
    last_logged_.clear();
}

CoachOverlay* TourManager::overlay_for(QWidget* window) const {
    // value() gives null for an unknown window and, unlike the [] operator, adds no entry.
    return overlays_.value(window);
}

QList<CoachOverlay*> TourManager::overlays() const {
    QList<CoachOverlay*> out;
    for (const QPointer<CoachOverlay>& overlay : overlays_) {
        if (overlay) {
            out << overlay.data();
        }
    }
    return out;
}

void TourManager::watch_windows() {
    // Starting again without a stop would otherwise list the same windows twice in watched_.
    unwatch_windows();
    QList<QWidget*> windows;
    if (owner_) {
        windows << owner_.data();
    }
    if (targets_.prompt_windows) {
        windows << targets_.prompt_windows();
    }
    for (QWidget* w : windows) {
        if (w) {
            w->installEventFilter(this);
            watched_ << w;
        }
    }
}

void TourManager::unwatch_windows() {
    for (const QPointer<QWidget>& w : watched_) {
        if (w) {
            w->removeEventFilter(this);
        }
    }
    watched_.clear();
}

bool TourManager::eventFilter(QObject* watched, QEvent* event) {
    if (running_) {
        const QEvent::Type type = event->type();
        // A running timer is not restarted, so a long drag rebuilds the overlays along the way and
        // not just at its end. Events at 0, 20 and 40 ms lead to one rebuild at about 60 ms, and
        // an event at 80 ms starts the next wait.
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange) &&
            !settle_timer_->isActive()) {
            settle_timer_->start();
        }
    }
    // The event is only observed; the window still receives it.
    return QObject::eventFilter(watched, event);
}

void TourManager::on_application_state(Qt::ApplicationState state) {
    if (!running_) {
        return;
    }
    if (state == Qt::ApplicationActive) {
        ensure_tour_stack(QStringLiteral("app_active"));
    } else {
        hide_overlays();
    }
}

void TourManager::ensure_tour_stack(const QString& reason) {
    if (!running_ || !app_active()) {
        return;
    }
    // Queued so that the restacking follows the events already waiting. The reason is captured by
    // value because the caller's string may be gone by then.
    QTimer::singleShot(0, this, [this, reason] {
        if (!running_ || !card_) {
            return;
        }
        card_->raise();
        update_overlay_circles();
        log(QStringLiteral("[TOUR] Re-stacked card and outlines (%1)").arg(reason));
    });
}

void TourManager::suppress_tour_on_top_for(QWidget* widget) {
    if (!running_ || !widget) {
        return;
    }
    if (widget->windowFlags() & Qt::WindowStaysOnTopHint) {
        // Changing the flag hides the widget, so one that was visible must be shown again, while a
        // hidden one stays hidden.
        const bool shown = widget->isVisible();
        widget->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (shown) {
            widget->show();
        }
    }
    if (card_ && (card_->windowFlags() & Qt::WindowStaysOnTopHint)) {
        card_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        card_->show();
    }
    widget->raise();
    widget->activateWindow();
}

void TourManager::place_card_once_top_right() {
    if (placed_once_ || !card_) {
        return;
    }
    // Set once for the life of this object: a later start leaves the card where it was last.
    placed_once_ = true;
    // The resizing and moving below must not be taken for the user's own; on_card_moved ignores
    // frames while this is set.
    placing_ = true;
    QRect rect;
    if (user_position_) {
        QRect area = available_area_at(user_position_->center());
        rect = area.isValid() ? clamp_rect_into(*user_position_, area) : *user_position_;
    } else {
        QRect area;
        QList<QWidget*> anchors;
        if (owner_) {
            anchors << owner_.data();
        }
        if (targets_.prompt_windows) {
            anchors << targets_.prompt_windows().value(0);
        }
        anchors << card_.data();
        // The first anchor whose centre lies on a screen decides: the owner, then the first prompt
        // window, then the card. If none does, the primary screen is tried, then the first screen
        // with a valid area, then a fixed size.
        for (QWidget* anchor : anchors) {
            if (anchor && !area.isValid()) {
                area = available_area_at(anchor->frameGeometry().center());
            }
        }
        if (!area.isValid() && QGuiApplication::primaryScreen()) {
            area = QGuiApplication::primaryScreen()->availableGeometry();
        }
        if (!area.isValid()) {
            for (QScreen* screen : QGuiApplication::screens()) {
                if (screen->availableGeometry().isValid()) {
                    area = screen->availableGeometry();
                    break;
                }
            }
        }
        if (!area.isValid()) {
            area = QRect(0, 0, 1920, 1080);
        }
        rect = top_right_card_rect(
            area, CARD_MARGIN,
            [this](int width) {
                // The height depends on how the text wraps, so the card takes the width before it
                // is measured. A proposed 240 with a minimum of 300 becomes 300, and the height is
                // then asked for the width the card really has.
                card_->resize_by_program(
                    QSize(std::max(width, card_->minimum_content_width()), card_->height()));
                card_->update_body_scroll_constraints();
                return card_->preferred_height_for_width(card_->width());
            },
            [this] { return card_->width(); });
    }
    card_->setGeometry(rect);
    // Recorded so that user_position() has a value even before the user first moves the card.
    user_position_ = rect;
    placing_ = false;
}

void TourManager::on_card_moved(const QRect& frame) {
    if (!placed_once_ || placing_ || !card_ || !card_->isVisible()) {
        return;
    }
    const QRect area = available_area_at(frame.center());
    // Only the remembered frame is fitted into the screen; the card itself is not moved here, so a
    // drag is not disturbed.
    user_position_ = area.isValid() ? clamp_rect_into(frame, area) : frame;
}

} // namespace qv
