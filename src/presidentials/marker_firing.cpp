// Which marker the prompt's reading line has passed, and when it fires.
#include "presidentials/presidential_marker_manager.h"

#include "app/clock.h"
#include "app/log.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"

#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace qv {

// Returns the reading line's y in the view and whether the play marker marks it. Without a prompt
// window or the expected view type it falls back to 30 % of the viewport height, so 1000 pixels
// give 300.
std::pair<int, bool> PresidentialMarkerManager::get_prompt_anchor_y(PromptWindow* prompt_window,
                                                                    QTextEdit* view) const {
    if (!view) {
        return {0, false};
    }
    const int h = view->viewport()->height();
    const std::pair<int, bool> fallback{int(h * 0.3), false};
    auto* prompt_view = qobject_cast<NonScrollableTextEdit*>(view);
    if (!prompt_window || !prompt_view) {
        return fallback;
    }
    // The prompt's one reading line (the eyeline region's centre, where the
    // play marker sits), so stands move where the talent reads.
    const int y = std::clamp(prompt_window->reading_line_y(prompt_view), 0, std::max(0, h - 1));
    // The callback is tested before the call because it may be unset.
    const bool play_marker = play_marker_is_reading_line && play_marker_is_reading_line() &&
                             prompt_window->play_marker_hit_rect().has_value();
    return {y, play_marker};
}

void PresidentialMarkerManager::on_autoscroll_tick(PromptWindow* prompt_window) {
    if (!prompt_window || !prompt_window->current_edit) {
        return;
    }
    QTextEdit* view = prompt_window->current_edit;
    on_autoscroll_tick_at(view, get_prompt_anchor_y(prompt_window, view).first);
}

// Maps a position in the prompt's text to one in the editor's script, where the markers are
// placed. A negative mapping means no match; the same number is then used, limited to the script,
// and an empty script gives 0.
int PresidentialMarkerManager::editor_position_for(int prompt_pos, QTextEdit* view) {
    const QString& prompt = prompt_text_.text(view->document());
    const QString& script = editor_text_.text(editor->document());
    const int mapped = position_map_.map(prompt, prompt_text_.generation(), script,
                                         editor_text_.generation(), prompt_pos);
    if (mapped >= 0) {
        return mapped;
    }
    return std::clamp(prompt_pos, 0, std::max(0, int(script.size()) - 1));
}

void PresidentialMarkerManager::on_autoscroll_tick_at(QTextEdit* view, int reading_y) {
    if (!editor || !view || !view->viewport()) {
        return;
    }
    const QPoint reading_point(view->viewport()->width() / 2, reading_y);
    const int prompt_pos = view->cursorForPosition(reading_point).position();
    const int playhead = clamp_position(editor_position_for(prompt_pos, view));

    // Needs markers sorted by pos. upper_bound finds the first marker beyond the playhead, so the
    // one before it is the last one reached: with markers at 10 and 50, playhead 49 selects 10, 50
    // selects 50, and 9 selects none.
    const auto after =
        std::upper_bound(markers.cbegin(), markers.cend(), playhead,
                         [](int p, const PresidentialMarker& m) { return p < m.pos; });
    if (after == markers.cbegin()) {
        // Nothing moves before the first marker.
        candidate_preset_id.clear();
        return;
    }
    const PresidentialMarker& candidate = *(after - 1);
    const qint64 now_ms = monotonic_ms();
    // A new candidate starts the clock and waits for a later tick. Presets are compared, not
    // positions, so moving on to another marker with the same preset keeps the time already
    // counted.
    if (candidate.preset_id != candidate_preset_id) {
        candidate_preset_id = candidate.preset_id;
        candidate_since_ms = now_ms;
        log_action(QStringLiteral("Prez MARK candidate preset=%1").arg(candidate.preset_id));
        return;
    }
    if (now_ms - candidate_since_ms < MARKER_STABLE_MS) {
        return;
    }
    // Both preset and position must match to count as already fired, so a second marker with the
    // same preset still fires.
    if (candidate.preset_id == last_committed_preset_id &&
        current_active_marker_pos == candidate.pos) {
        return;
    }
    if (candidate.missing_preset || !presets.get_preset_by_id(candidate.preset_id)) {
        // The committed state stays untouched, so the marker can still fire on a later tick once
        // its preset is found.
        notify_missing_preset(candidate.preset_id);
        return;
    }
    // Stored before the signal, so a slot that leads back here finds the marker already committed.
    last_committed_preset_id = candidate.preset_id;
    current_active_preset_id = candidate.preset_id;
    current_active_marker_pos = candidate.pos;
    // Copied because candidate refers into markers, and a slot that changes that list could leave
    // the reference dangling.
    const QString preset_id = candidate.preset_id;
    const int pos = candidate.pos;
    log_action(QStringLiteral("Prez MARK COMMIT preset=%1 pos=%2").arg(preset_id).arg(pos));
    // The stands panel's move pipeline listens here.
    Q_EMIT marker_fired(preset_id, pos);
}

} // namespace qv
