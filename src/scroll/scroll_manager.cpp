/*
 * Moves the prompt views on a timer and owns the speed that the panel, hotkeys and other sources
 * change. Speed changes pass through set_speed or stop_scrolling, which start or stop the timer,
 * emit signals for listeners such as the panel, and capture usage events. Each tick of
 * scroll_prompts turns the speed into whole pixels per window and carries the fractions forward.
 * Nudging, jumping to the top and jumping to a position set the scroll bars directly and leave the
 * speed alone, so running scrolling goes on from the new place.
 */
#include "scroll/scroll_manager.h"

#include "app/clock.h"
#include "app/log.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <QJsonObject>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
// Keeps three decimals for the captured values: 1.23456 becomes 1.235.
double round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}
} // namespace

ScrollManager::ScrollManager(QList<PromptWindow*>& windows, PromptState* state,
                             AppServices* services, QScrollBar* edit_bar, QObject* parent)
    : QObject(parent), prompt_windows(windows), state_(state), services_(services),
      edit_bar_(edit_bar) {
    scroll_timer = new QTimer(this);
    // Each tick moves the text by the distance for the nominal interval, not for measured time, so
    // inexact ticks would make the pace uneven.
    scroll_timer->setTimerType(Qt::PreciseTimer);
    connect(scroll_timer, &QTimer::timeout, this, &ScrollManager::scroll_prompts);
}

// Unlike register_input, skips an empty source, so a speed change without one keeps the last known
// source.
void ScrollManager::record_source(const QString& source) {
    if (!source.isEmpty()) {
        register_input(source);
    }
}

// Emits input_source_changed when a different, non-empty source takes over; repeated calls with
// the same source stay silent. An empty source is stored without a signal, so the source after it
// counts as a switch again.
void ScrollManager::register_input(const QString& source) {
    const bool switched = !source.isEmpty() && (!last_input_source || *last_input_source != source);
    if (switched) {
        log(QStringLiteral("Scroll control source switched to %1").arg(source));
    }
    last_input_source = source;
    if (switched) {
        Q_EMIT input_source_changed(source);
    }
}

// Registers the source even when the action is unknown. The speed methods record the same source a
// second time, which emits nothing more.
void ScrollManager::trigger_action(const QString& action, const QString& source) {
    register_input(source);
    if (action == QLatin1String("increase")) {
        increase_speed(source);
    } else if (action == QLatin1String("decrease")) {
        decrease_speed(source);
    } else if (action == QLatin1String("stop")) {
        stop_scrolling(source);
    }
}

void ScrollManager::update_scroll_speed() {
    if (scroll_speed_factor == 0.0) {
        scroll_timer->stop();
    } else if (!scroll_timer->isActive()) {
        scroll_timer->start(scroll_speed);
    }
}

// Does nothing, not even recording the source, while updating() is true. Negative factors become
// 0, but no upper limit is applied here; step_speed limits its own values.
void ScrollManager::set_speed(double speed_factor, const QString& source) {
    if (updating()) {
        return;
    }
    record_source(source);
    const double previous = scroll_speed_factor;
    scroll_speed_factor = std::max(0.0, speed_factor);
    // Zero is not remembered, so toggle_pause and step_speed can return to the last real speed.
    if (scroll_speed_factor != 0.0) {
        last_nonzero_speed_factor = scroll_speed_factor;
    }
    update_scroll_speed();
    Q_EMIT speed_changed(scroll_speed_factor);
    // Emitted after speed_changed, and just on the change from moving to still; setting 0 twice
    // does not repeat it.
    if (previous != 0.0 && scroll_speed_factor == 0.0) {
        Q_EMIT scroll_stopped();
    }
    capture_speed_change(previous, source);
    log(QStringLiteral("Set scroll speed to %1 via %2")
            .arg(scroll_speed_factor, 0, 'f', 3)
            .arg(source.isEmpty() ? QStringLiteral("unknown") : source));
}

// Reports a start when the speed leaves zero, and separately a speed change; one call can send
// both, for example going from 0 to 0.5.
void ScrollManager::capture_speed_change(double previous, const QString& source) {
    if (!services_) {
        return;
    }
    const double now = monotonic();
    if (previous <= 0.0 && scroll_speed_factor > 0.0) {
        scroll_started_at = now;
        // Sources other than "ui" and "button" count as "hotkey" here, whether or not their name
        // says so.
        const QString method =
            source.contains(QLatin1String("hotkey")) ? QStringLiteral("hotkey")
            : (source == QLatin1String("ui") || source == QLatin1String("button"))
                ? QStringLiteral("button")
                : QStringLiteral("hotkey");
        services_->capture(QStringLiteral("scroll started"),
                           {{QStringLiteral("start_method"), method},
                            {QStringLiteral("speed"), round3(scroll_speed_factor)},
                            {QStringLiteral("direction"), QStringLiteral("down")}});
    }
    // Limits reports during a slider drag: more than half a second must have passed and this
    // single change must be at least 0.02. The comparison is with the speed just before the call,
    // so a drag in steps of 0.01 reports nothing.
    if (now - last_speed_capture_at > 0.5 && std::abs(scroll_speed_factor - previous) >= 0.02) {
        services_->capture(
            QStringLiteral("speed changed"),
            {{QStringLiteral("from_speed"), round3(previous)},
             {QStringLiteral("to_speed"), round3(scroll_speed_factor)},
             {QStringLiteral("method"), source == QLatin1String("ui") ? QStringLiteral("slider")
                                                                      : QStringLiteral("hotkey")}});
        last_speed_capture_at = now;
    }
}

// Stops the timer and reports how long the run lasted. Passing false for emit_speed_changed makes
// it a pause: listeners get scroll_stopped but not a speed of 0, so the panel keeps its slider
// position. A call while already still also emits and captures.
void ScrollManager::stop_scrolling(const QString& source, bool emit_speed_changed) {
    if (updating()) {
        return;
    }
    record_source(source);
    if (scroll_speed_factor != 0.0) {
        last_nonzero_speed_factor = scroll_speed_factor;
    }
    // Read before the start time is cleared below; without a recorded start the run time is 0.
    const double run_time = scroll_started_at ? monotonic() - *scroll_started_at : 0.0;
    scroll_started_at.reset();
    scroll_speed_factor = 0.0;
    scroll_timer->stop();
    if (emit_speed_changed) {
        Q_EMIT speed_changed(0.0);
    }
    Q_EMIT scroll_stopped();
    if (services_) {
        services_->capture(
            QStringLiteral("scroll stopped"),
            {{QStringLiteral("stop_method"),
              source == QLatin1String("ui") ? QStringLiteral("slider") : QStringLiteral("hotkey")},
             {QStringLiteral("scroll_time_sec"), round3(run_time)}});
    }
    log(QStringLiteral("Stopped scrolling via %1")
            .arg(source.isEmpty() ? QStringLiteral("unknown") : source));
}

// Returns true when it asked for scrolling to resume, false when it paused or when updating()
// blocked it. Resuming uses the last nonzero speed, or DEFAULT_RESUME_SPEED if there is none.
bool ScrollManager::toggle_pause(const QString& source) {
    if (updating()) {
        return false;
    }
    if (scroll_speed_factor != 0.0) {
        stop_scrolling(source, false);
        return false;
    }
    set_speed(last_nonzero_speed_factor > 0.0 ? last_nonzero_speed_factor : DEFAULT_RESUME_SPEED,
              source);
    return true;
}

// Size of one hotkey step. Sensitivity 0 divides MAX_SPEED by 100, 5 by 55 and 10 by 10, so the
// highest setting needs 10 steps from zero to full speed. The clamp to 0..10 keeps the divisor at
// 10 or more.
double ScrollManager::hotkey_speed_delta() const {
    const int s = std::clamp(state_ ? state_->scroll_sensitivity() : 0, 0, 10);
    return MAX_SPEED / (100.0 - 9.0 * s);
}

// While paused, steps from the last nonzero speed instead of zero, so either direction can resume
// scrolling: after 1.0, a step of -0.1 runs on at 0.9. A step that reaches 0 stops through
// set_speed.
void ScrollManager::step_speed(double delta, const QString& source, const QString& log_text) {
    if (updating()) {
        return;
    }
    const double base =
        scroll_speed_factor != 0.0
            ? scroll_speed_factor
            : (last_nonzero_speed_factor > 0.0 ? last_nonzero_speed_factor : DEFAULT_RESUME_SPEED);
    set_speed(std::clamp(base + delta, 0.0, MAX_SPEED), source);
    log(log_text);
}

void ScrollManager::increase_speed(const QString& source) {
    step_speed(hotkey_speed_delta(), source, QStringLiteral("Increased scroll speed"));
}

void ScrollManager::decrease_speed(const QString& source) {
    step_speed(-hotkey_speed_delta(), source, QStringLiteral("Decreased scroll speed"));
}

void ScrollManager::scroll_prompts() {
    // Fractions and end flags are kept by window index; a new window starts with no carried
    // fraction.
    if (int(scroll_accumulators.size()) < prompt_windows.size()) {
        scroll_accumulators.resize(size_t(prompt_windows.size()), 0.0);
    }
    at_end_.resize(scroll_accumulators.size(), false);
    for (int i = 0; i < prompt_windows.size(); ++i) {
        PromptWindow* pw = prompt_windows.at(i);
        if (!pw || !pw->current_edit) {
            continue;
        }
        QScrollBar* bar = pw->current_edit->verticalScrollBar();
        double& acc = scroll_accumulators[size_t(i)];
        // The factor means viewport heights per second, with the interval scroll_speed in
        // milliseconds. At factor 0.1, a height of 600 and 16 ms, a tick adds 0.96 pixels: the
        // first moves nothing, the second reaches 1.92, moves 1 and carries 0.92.
        acc +=
            scroll_speed_factor * pw->current_edit->viewport()->height() * (scroll_speed / 1000.0);
        const int amount = int(acc); // towards zero
        if (amount == 0) {
            continue;
        }
        const int old_value = bar->value();
        const int max_scroll = bar->maximum();
        const int new_scroll = std::clamp(old_value + amount, bar->minimum(), max_scroll);
        bar->setValue(new_scroll);
        // Takes off the whole amount even if the clamp cut the move short; otherwise waiting at
        // the end would build up a distance to be jumped once more text appears.
        acc -= amount;
        const bool was_at_end = at_end_[size_t(i)];
        at_end_[size_t(i)] = new_scroll == max_scroll;
        // Waiting at the end, a tick still counts for the markers, but
        // nothing moved to log or to sync.
        const bool moved = new_scroll != old_value;
        if (moved) {
            log(QStringLiteral("Scrolling: amount=%1, new_scroll=%2, max_scroll=%3")
                    .arg(amount)
                    .arg(new_scroll)
                    .arg(max_scroll));
        }
        // At the end both values are equal, so receivers must not take this signal as proof of
        // movement.
        Q_EMIT stepped(pw, old_value, new_scroll);
        Q_EMIT ticked(pw);
        if (moved && services_ && services_->diagnostics()) {
            QJsonObject payload{{QStringLiteral("source"), QStringLiteral("scroll_manager")},
                                {QStringLiteral("old_prompt_scroll"), old_value},
                                {QStringLiteral("new_prompt_scroll"), new_scroll},
                                {QStringLiteral("edit_scroll"), edit_bar_ ? edit_bar_->value() : 0},
                                {QStringLiteral("amount"), amount},
                                {QStringLiteral("window_index"), i},
                                {QStringLiteral("speed_factor"), scroll_speed_factor}};
            services_->record_event(QStringLiteral("scroll_sync"), payload, false);
        }
        // The earlier flag limits this to the tick that arrives at the end, instead of logging on
        // every tick spent there.
        if (at_end_[size_t(i)] && !was_at_end && scroll_speed_factor > 0) {
            log(QStringLiteral("Scroll reached top or bottom"));
        }
    }
}

// Moves each prompt by a number of lines, back for negative values, and stops at the ends of the
// text. Heights are measured per window, as each may lay out its text differently.
void ScrollManager::nudge_lines(int lines, const QString& source) {
    register_input(source);
    for (PromptWindow* pw : prompt_windows) {
        if (!pw || !pw->current_edit) {
            continue;
        }
        NonScrollableTextEdit* view = pw->current_edit;
        // One line is the height of the line being read, so a nudge moves
        // the text by exactly what the talent sees as a line.
        const QTextCursor at = view->cursorForPosition(
            QPoint(view->viewport()->width() / 2, pw->reading_line_y(view)));
        // Fallback for when the block has no layout or the position gives no valid line.
        int height = view->fontMetrics().lineSpacing();
        if (const QTextLayout* layout = at.block().layout()) {
            const QTextLine line = layout->lineForTextPosition(at.positionInBlock());
            if (line.isValid()) {
                // Rounded up to whole pixels for the scroll bar: a height of 41.2 counts as 42, so
                // two lines back move by -84.
                height = int(std::ceil(line.height()));
            }
        }
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(std::clamp(bar->value() + lines * height, bar->minimum(), bar->maximum()));
    }
    log(QStringLiteral("Nudged prompt %1 %2 line(s) via %3")
            .arg(lines < 0 ? QStringLiteral("back") : QStringLiteral("on"))
            .arg(std::abs(lines))
            .arg(source));
}

void ScrollManager::scroll_to_top(const QString& source) {
    register_input(source);
    for (PromptWindow* pw : prompt_windows) {
        if (pw && pw->current_edit) {
            pw->current_edit->verticalScrollBar()->setValue(0);
        }
    }
    log(QStringLiteral("Moved prompt to the top of the script via %1").arg(source));
}

// Scrolls each prompt until the line holding the text position is centred on that window's reading
// line, as far as the scroll range allows.
void ScrollManager::bring_to_reading_line(int position, const QString& source) {
    register_input(source);
    for (PromptWindow* pw : prompt_windows) {
        if (!pw || !pw->current_edit) {
            continue;
        }
        NonScrollableTextEdit* view = pw->current_edit;
        QTextCursor cursor(view->document());
        // The character count includes the closing paragraph mark, so the last valid position is
        // one less; an empty document has a count of 1 and gives 0.
        cursor.setPosition(std::clamp(position, 0, view->document()->characterCount() - 1));
        // cursorRect is relative to the viewport, so the current bar value has to be added: at
        // 500, with the line at 300 and the reading line at 200, the bar goes to 600.
        const int y = view->cursorRect(cursor).center().y();
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(std::clamp(bar->value() + y - pw->reading_line_y(view), bar->minimum(),
                                 bar->maximum()));
    }
    log(QStringLiteral("Moved prompt to position %1 via %2").arg(position).arg(source));
}

// Stores and logs the flag; the timer and the speed are not touched.
void ScrollManager::set_connected(bool is_connected) {
    connected = is_connected;
    log(QStringLiteral("Scroll manager connected: %1").arg(detail::to_log_text(is_connected)));
}

} // namespace qv
