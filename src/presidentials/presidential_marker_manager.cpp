/*
 * Keeps a list of preset markers tied to character positions in a text editor, with a pill widget
 * to show each. Text edits arrive in on_contents_change, which shifts positions and deletes
 * markers whose text went. Both add_marker_at and delete_marker change the list and the selection
 * first, and only then record undo, lay out and signal. The list must stay ascending by position,
 * because insertion finds its place by binary search. Presets are looked up by id when needed, so
 * a marker can outlast its preset and is then drawn as missing.
 */
#include "presidentials/presidential_marker_manager.h"

#include "app/clock.h"
#include "app/log.h"
#include "markers/mark_removal.h"

#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

// Presets load before the null check, so a manager without an editor can still answer preset
// lookups. With no parent given, the editor becomes the parent and deletes the manager along with
// itself.
PresidentialMarkerManager::PresidentialMarkerManager(QTextEdit* edit, QObject* parent)
    : QObject(parent ? parent : static_cast<QObject*>(edit)), editor(edit) {
    presets.load_global_presets_from_settings();
    if (!edit) {
        return;
    }
    connect(edit, &QTextEdit::textChanged, this,
            &PresidentialMarkerManager::reposition_all_markers);
    connect(edit->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PresidentialMarkerManager::reposition_all_markers);
    // Unlike the signals that only ask for a new layout, contentsChange carries the position and
    // lengths needed to move the markers themselves.
    connect(edit->document(), &QTextDocument::contentsChange, this,
            &PresidentialMarkerManager::on_contents_change);
    edit->viewport()->installEventFilter(this);
    gate_ = new PlacementGate(edit, this);
    connect(gate_, &PlacementGate::advanced, this,
            &PresidentialMarkerManager::reposition_all_markers);
}

// Pills are children of the lane or the viewport, so they can outlive the manager. Their back
// pointer is cleared here because a QPointer would clear itself only in the QObject destructor,
// after the members a pill might reach are gone.
PresidentialMarkerManager::~PresidentialMarkerManager() {
    for (const PresidentialMarker& m : qAsConst(markers)) {
        if (m.widget) {
            m.widget->manager = nullptr;
        }
    }
}

// Scales seconds to milliseconds and rounds to the nearest, so 1.2346 becomes 1235.
qint64 PresidentialMarkerManager::monotonic_ms() {
    return std::llround(monotonic() * 1000.0);
}

// A std::exception from the plugged-in logger is caught and noted in the plain log, so that it
// does not break off the marker change being logged.
void PresidentialMarkerManager::log_action(const QString& text) const {
    if (action_logger) {
        try {
            action_logger(text);
        } catch (const std::exception& e) {
            log(QStringLiteral("[PREZ] Action log failed: %1").arg(QString::fromUtf8(e.what())));
        }
    } else {
        log(text);
    }
}

// UndoMode::None is how undo_remove and undo_recreate keep their own changes out of the history.
// If the recorder throws a std::exception, the undo entry is lost but the marker change stands.
void PresidentialMarkerManager::record(const PresidentialUndoOp& op, UndoMode mode) {
    if (mode == UndoMode::None || !undo_recorder) {
        return;
    }
    try {
        undo_recorder(op, mode);
    } catch (const std::exception& e) {
        log(QStringLiteral("[PREZ] Failed to record marker change for undo: %1")
                .arg(QString::fromUtf8(e.what())));
    }
}

void PresidentialMarkerManager::set_pill_lane(QWidget* lane) {
    lane_ = lane;
    for (const PresidentialMarker& m : qAsConst(markers)) {
        if (m.widget) {
            // setParent() hides a widget, so the pill has to be shown again. A null lane sends the
            // pills back to the editor's viewport.
            m.widget->setParent(pill_parent());
            m.widget->show();
        }
    }
    marker_set_changed_ = true;
    reposition_all_markers();
}

QWidget* PresidentialMarkerManager::pill_parent() const {
    if (lane_) {
        return lane_;
    }
    return editor ? editor->viewport() : nullptr;
}

// characterCount() includes the final paragraph separator, so a text of 5 characters reports 6 and
// positions run from 0 to 5. Without an editor the result is 0.
int PresidentialMarkerManager::clamp_position(int pos) const {
    const int count = editor ? editor->document()->characterCount() : 1;
    return std::clamp(pos, 0, std::max(0, count - 1));
}

const PresidentialMarker* PresidentialMarkerManager::selected_marker() const {
    if (current_index < 0 || current_index >= markers.size()) {
        return nullptr;
    }
    return &markers.at(current_index);
}

// The index is empty when there is no editor, no preset id, or an unknown preset without
// allow_missing. Otherwise it points at the new or the already present marker, which is also
// selected.
std::pair<std::optional<int>, bool>
PresidentialMarkerManager::add_marker_at(int pos, const QString& preset_id, UndoMode undo_mode,
                                         bool allow_missing) {
    if (!editor || preset_id.isEmpty()) {
        return {std::nullopt, false};
    }
    // Clamped before the duplicate check, so two requests past the end of the text with the same
    // preset meet in one marker.
    pos = clamp_position(pos);
    const bool exists = presets.get_preset_by_id(preset_id) != nullptr;
    if (!exists && !allow_missing) {
        return {std::nullopt, false};
    }
    for (int i = 0; i < markers.size(); ++i) {
        if (markers.at(i).pos == pos && markers.at(i).preset_id == preset_id) {
            select_index(i);
            return {i, false};
        }
    }
    // An empty style lets the pill follow its preset's current style; only a missing preset gets a
    // fixed one.
    auto* widget = new PresidentialMarkerWidget(
        preset_id, marker_size, this, pill_parent(),
        exists ? std::nullopt : std::optional<PresetStyle>(MISSING_PRESET_STYLE));
    // The pill measured its label with the parent's font while being constructed, so a changed
    // font needs a new measurement.
    if (standard_font) {
        QFont f = *standard_font;
        f.setBold(true);
        widget->setFont(f);
        widget->update_label_geometry();
    }
    widget->show();
    // Finds the first marker not before pos. With markers at 5, 10, 10 and 20, a new one at 10
    // gets index 1, ahead of its equals, and the order holds.
    const auto at = std::lower_bound(markers.begin(), markers.end(), pos,
                                     [](const PresidentialMarker& m, int p) { return m.pos < p; });
    const int idx = int(at - markers.begin());
    markers.insert(idx, PresidentialMarker{pos, preset_id, widget, !exists});
    if (current_index >= idx) {
        ++current_index;
    }
    select_index(idx);
    record(PresidentialUndoOp{QStringLiteral("pres_add"), pos, preset_id, widget}, undo_mode);
    marker_set_changed_ = true;
    reposition_all_markers();
    notify_markers_changed();
    return {idx, true};
}

void PresidentialMarkerManager::notify_markers_changed() {
    if (layout_holds_ > 0) {
        held_change_pending_ = true;
        return;
    }
    Q_EMIT markers_changed();
}

// Holds are counted and may nest. The manager must outlive the hold, which uses its plain pointer
// again on release.
PresidentialMarkerManager::LayoutHold::LayoutHold(PresidentialMarkerManager* manager)
    : manager_(manager) {
    ++manager_->layout_holds_;
}

// Only the release that brings the count to 0 acts; with two nested holds the inner one goes from
// 2 to 1 and returns. Each flag is cleared before its work runs, so a change made by a listener is
// not taken for one still pending.
PresidentialMarkerManager::LayoutHold::~LayoutHold() {
    if (--manager_->layout_holds_ > 0) {
        return;
    }
    if (std::exchange(manager_->held_layout_pending_, false)) {
        manager_->reposition_all_markers();
    }
    if (std::exchange(manager_->held_change_pending_, false)) {
        Q_EMIT manager_->markers_changed();
    }
}

std::pair<std::optional<int>, bool>
PresidentialMarkerManager::mark_at_cursor(const QString& preset_id,
                                          std::optional<int> remembered_pos) {
    if (!editor) {
        return {std::nullopt, false};
    }
    // A remembered position may lie past the end of a text that has become shorter since, hence
    // the clamp.
    const int pos = clamp_position(remembered_pos.value_or(editor->textCursor().position()));
    return add_marker_at(pos, preset_id);
}

// Without an index the selected marker goes. No selection gives -1, which the range check turns
// into a no-op.
void PresidentialMarkerManager::delete_marker(std::optional<int> idx_opt, UndoMode undo_mode) {
    const int idx = idx_opt.value_or(current_index);
    if (idx < 0 || idx >= markers.size()) {
        return;
    }
    // This is a copy, because the log line and the undo record below still need the position,
    // preset and widget after the list entry is gone.
    const PresidentialMarker removed = markers.takeAt(idx);
    retire_badge(removed.widget.data());
    current_index = selection_after_removal(current_index, idx);
    refresh_selection_looks();
    marker_set_changed_ = true;
    reposition_all_markers();
    log_action(QStringLiteral("Deleted presidential marker preset %1 at %2")
                   .arg(removed.preset_id)
                   .arg(removed.pos));
    record(PresidentialUndoOp{QStringLiteral("pres_delete"), removed.pos, removed.preset_id,
                              removed.widget},
           undo_mode);
    Q_EMIT markers_changed();
}

// Unlike delete_marker, this records nothing for undo, so cleared markers do not enter the history
// from here.
void PresidentialMarkerManager::clear_markers() {
    for (const PresidentialMarker& m : qAsConst(markers)) {
        retire_badge(m.widget.data());
    }
    markers.clear();
    current_index = -1;
    marker_set_changed_ = true;
    reposition_all_markers();
    Q_EMIT markers_changed();
}

// The range includes start and excludes end, and reversed bounds are swapped. For 10 to 20,
// markers at 10, 15 and 20 give offsets 0 and 5; the last is left out.
QList<PresidentialMarkerClip> PresidentialMarkerManager::get_markers_in_range(int start,
                                                                              int end) const {
    if (start > end) {
        std::swap(start, end);
    }
    QList<PresidentialMarkerClip> out;
    for (const PresidentialMarker& m : markers) {
        if (m.pos >= start && m.pos < end) {
            out << PresidentialMarkerClip{m.pos - start, m.preset_id};
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const PresidentialMarkerClip& a, const PresidentialMarkerClip& b) {
                         return a.offset < b.offset;
                     });
    return out;
}

void PresidentialMarkerManager::remove_markers_in_range(int start, int end, UndoMode undo_mode) {
    if (start > end) {
        std::swap(start, end);
    }
    bool any = false;
    // Runs from the back, because each deletion shifts the indices after it and would make a
    // forward loop skip markers.
    for (int i = markers.size() - 1; i >= 0; --i) {
        if (markers.at(i).pos >= start && markers.at(i).pos < end) {
            delete_marker(i, undo_mode);
            any = true;
        }
    }
    if (any) {
        reposition_all_markers();
    }
}

// The null check matters: a marker whose pill was destroyed holds a null pointer and would
// otherwise match a null argument.
int PresidentialMarkerManager::find_index_by_widget(const PresidentialMarkerWidget* widget) const {
    if (!widget) {
        return -1;
    }
    for (int i = 0; i < markers.size(); ++i) {
        if (markers.at(i).widget == widget) {
            return i;
        }
    }
    return -1;
}

void PresidentialMarkerManager::refresh_selection_looks() {
    for (int i = 0; i < markers.size(); ++i) {
        if (markers.at(i).widget) {
            markers.at(i).widget->set_selected(i == current_index);
        }
    }
}

// An index outside the list, such as -1, is the way to deselect and is signalled as -1. The looks
// are refreshed before the signal, so listeners see pills that match current_index.
void PresidentialMarkerManager::select_index(int idx) {
    if (idx < 0 || idx >= markers.size()) {
        current_index = -1;
        refresh_selection_looks();
        Q_EMIT marker_selected(-1);
        return;
    }
    current_index = idx;
    refresh_selection_looks();
    const PresidentialMarker& m = markers.at(idx);
    log_action(
        QStringLiteral("Selected presidential marker preset %1 at %2").arg(m.preset_id).arg(m.pos));
    // The bookmark selection clears on this signal.
    Q_EMIT marker_selected(idx);
}

void PresidentialMarkerManager::select_widget(PresidentialMarkerWidget* widget) {
    const int idx = find_index_by_widget(widget);
    if (idx >= 0) {
        select_index(idx);
    }
}

// Switching either way clears the firing state, so neither a candidate's waiting time nor the last
// committed preset carries over into the next run.
void PresidentialMarkerManager::set_enabled(bool on) {
    enabled = on;
    current_active_preset_id.clear();
    current_active_marker_pos.reset();
    candidate_preset_id.clear();
    candidate_since_ms = 0;
    last_committed_preset_id.clear();
}

// Clearing the style lets the pill return to its preset's own look. The label is measured again
// because its text may have changed between the name and "Missing".
void PresidentialMarkerManager::apply_widget_state(PresidentialMarker& m) {
    if (!m.widget) {
        return;
    }
    m.widget->set_style(m.missing_preset ? std::optional<PresetStyle>(MISSING_PRESET_STYLE)
                                         : std::nullopt);
    m.widget->update_tooltip();
    m.widget->update_label_geometry();
}

// Works out the missing flag afresh for every marker, so one whose preset has come back loses its
// missing look. It does no layout; a caller that expects new pill widths must follow with one, as
// delete_preset does.
void PresidentialMarkerManager::refresh_marker_tooltips() {
    for (PresidentialMarker& m : markers) {
        m.missing_preset = presets.get_preset_by_id(m.preset_id) == nullptr;
        apply_widget_state(m);
    }
}

void PresidentialMarkerManager::mark_missing_preset(const QString& preset_id) {
    for (PresidentialMarker& m : markers) {
        if (m.preset_id == preset_id) {
            m.missing_preset = true;
            apply_widget_state(m);
        }
    }
}

// The library entry has to go first, since the refresh looks every preset up there. The layout
// comes last because the changed labels alter pill widths.
int PresidentialMarkerManager::delete_preset(const QString& preset_id) {
    const int removed = presets.delete_preset(preset_id);
    mark_missing_preset(preset_id);
    refresh_marker_tooltips();
    reposition_all_markers();
    return removed;
}

void PresidentialMarkerManager::refresh_marker_labels_for_preset(const QString& preset_id) {
    bool any = false;
    for (PresidentialMarker& m : markers) {
        if (m.preset_id == preset_id && m.widget) {
            m.widget->update_label_geometry();
            m.widget->update_tooltip();
            any = true;
        }
    }
    if (any) {
        reposition_all_markers();
    }
}

void PresidentialMarkerManager::notify_missing_preset(const QString& preset_id) {
    const qint64 now_ms = monotonic_ms();
    // Only a repeat of the last noticed preset is held back: after a notice at 0 ms, one at 1500
    // is dropped and one at 2000 passes. Dropped notices do not extend the wait. The start value
    // of noticed_at_ms_ lies far in the past, so even a first notice with an empty id gets
    // through, and halving the minimum keeps the subtraction from overflowing.
    if (preset_id == noticed_preset_id_ && now_ms - noticed_at_ms_ < MISSING_NOTICE_THROTTLE_MS) {
        return;
    }
    noticed_preset_id_ = preset_id;
    noticed_at_ms_ = now_ms;
    const QString text = preset_id.isEmpty() ? QStringLiteral("Preset missing")
                                             : QStringLiteral("Preset missing: %1").arg(preset_id);
    if (editor && editor->isVisible()) {
        QToolTip::showText(QCursor::pos(), text, editor);
    }
    log_action(text);
    Q_EMIT missing_preset_noticed(preset_id);
}

// Gives the preset's name, then a line per stand such as "Left: 60 in". A panel name that is blank
// after trimming gives way to the stand's default name.
QString PresidentialMarkerManager::build_preset_tooltip(const QString& preset_id) const {
    const Preset* preset = presets.get_preset_by_id(preset_id);
    if (!preset) {
        return preset_id.isEmpty() ? QStringLiteral("Preset missing")
                                   : QStringLiteral("Preset missing: %1").arg(preset_id);
    }
    QStringList lines{preset->name.isEmpty() ? QStringLiteral("Preset") : preset->name};
    for (auto it = preset->heights.constBegin(); it != preset->heights.constEnd(); ++it) {
        QString name;
        if (stand_display_name) {
            name = stand_display_name(it.key()).trimmed();
        }
        if (name.isEmpty()) {
            name = stand_id_to_default_name(it.key());
        }
        lines << QStringLiteral("%1: %2 in").arg(name).arg(it.value());
    }
    return lines.join(QLatin1Char('\n'));
}

void PresidentialMarkerManager::on_contents_change(int position, int removed, int added) {
    // The mirror copy arrives as one replacement, say 500 characters removed and 500 added.
    // Positions stay as they are, since treating it as an ordinary edit would disturb markers on
    // text that keeps its length.
    if (in_mirror_sync && in_mirror_sync() && removed == added && removed > 0) {
        reposition_all_markers();
        return;
    }
    // While changes are being buffered this one is kept for flush_buffered_contents_change, and
    // the markers do not move yet.
    if (anchors_.hold(TextChange{position, removed, added})) {
        return;
    }
    // Moves the surviving positions in place through the accessor and returns the indices of
    // markers to delete. These are taken from the back so that a removal does not shift the ones
    // still to come.
    const QList<int> doomed =
        TextAnchors::shift(markers, TextChange{position, removed, added},
                           [](PresidentialMarker& m) -> int& { return m.pos; });
    for (int k = doomed.size() - 1; k >= 0; --k) {
        // Pending: undoing the text deletion brings them back.
        delete_marker(doomed.at(k), UndoMode::Pending);
    }
    reposition_all_markers();
}

// Held changes go back through on_contents_change, so they move and delete markers just as live
// edits do.
void PresidentialMarkerManager::flush_buffered_contents_change() {
    anchors_.flush(
        [this](const TextChange& c) { on_contents_change(c.position, c.removed, c.added); });
}

// Entries follow the order of the marker list, so an entry's place in the snapshot is the index
// undo_remove expects while the list is unchanged. The preset id travels as the snapshot's name,
// where undo_recreate reads it back.
QList<MarkSnapshot> PresidentialMarkerManager::undo_snapshot() const {
    QList<MarkSnapshot> out;
    for (const PresidentialMarker& m : markers) {
        out << MarkSnapshot{m.pos, m.preset_id, false, {}};
    }
    return out;
}

void PresidentialMarkerManager::undo_remove(int index) {
    delete_marker(index, UndoMode::None);
}

void PresidentialMarkerManager::undo_recreate(const MarkSnapshot& mark) {
    // A preset deleted since is drawn as missing rather than lost.
    add_marker_at(mark.pos, mark.name, UndoMode::None, true);
}

// The recorder is captured as a plain pointer, so it must stay alive until this is called again
// with another one or with null.
void PresidentialMarkerManager::set_marker_undo(MarkerUndoRecorder* recorder) {
    if (!recorder) {
        undo_recorder = nullptr;
        return;
    }
    undo_recorder = [recorder](const PresidentialUndoOp& op, UndoMode mode) {
        MarkerUndoOp out;
        out.type = op.type;
        out.pos = op.pos;
        out.preset_id = op.preset_id;
        out.widget = op.widget.data();
        recorder->record_marker_op(out, mode);
    };
}

// Returning true means the key was used up; false leaves it to the caller, as happens for each key
// while no marker is selected.
bool PresidentialMarkerManager::key_on_selected_mark(QKeyEvent* event) {
    if (current_index < 0) {
        return false;
    }
    if (event->key() == Qt::Key_Escape) {
        select_index(-1);
        event->accept();
        return true;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        delete_marker();
        log(QStringLiteral("%1 pressed with presidential marker selected").arg(event->key()));
        event->accept();
        return true;
    }
    return false;
}

// The check avoids a deselection signal on every press in the text when no marker is selected.
void PresidentialMarkerManager::text_pressed() {
    if (current_index >= 0) {
        select_index(-1);
    }
}

// The connection ends by itself when context is destroyed, so the callback may use what context
// owns.
QMetaObject::Connection PresidentialMarkerManager::on_marks_changed(QObject* context,
                                                                    std::function<void()> changed) {
    return connect(this, &PresidentialMarkerManager::markers_changed, context, std::move(changed));
}

// The viewport's events are only observed: each still goes on to the base filter, so the editor
// scrolls and paints as usual.
bool PresidentialMarkerManager::eventFilter(QObject* watched, QEvent* event) {
    if (editor && watched == editor->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::Wheel:
        case QEvent::Scroll:
        case QEvent::UpdateRequest:
        case QEvent::LayoutRequest:
            reposition_all_markers();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv
