#pragma once

#include "markers/editor_marks.h"
#include "markers/placement_gate.h"
#include "markers/text_anchors.h"
#include "presidentials/marker_text_cache.h"
#include "presidentials/presets.h"
#include "presidentials/presidential_marker_widget.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

class QTextEdit;

namespace qv {

class PromptWindow;

// One stand marker: a character position of the script that refers to a
// preset. The widget is its pill and also its identity for undo.
struct PresidentialMarker {
    int pos = 0;
    QString preset_id;
    QPointer<PresidentialMarkerWidget> widget;
    bool missing_preset = false;
};

// A marker inside a range, relative to the range start (what the clipboard
// carries).
struct PresidentialMarkerClip {
    int offset = 0;
    QString preset_id;
};

// One recorded marker change: `type` is "pres_add" or "pres_delete".
struct PresidentialUndoOp {
    QString type;
    int pos = 0;
    QString preset_id;
    QPointer<PresidentialMarkerWidget> widget;
};

// Owns the stand markers of the script editor and the preset list: adds and
// deletes them, keeps them on their characters while the text is edited,
// lays their pills out beside the text, and, while the prompt scrolls, fires
// the marker the reading line passed last once it has stayed the candidate
// for MARKER_STABLE_MS.
class PresidentialMarkerManager : public QObject, public EditorMarks {
    Q_OBJECT
public:
    static constexpr int MARKER_STABLE_MS = 100;
    static constexpr int MISSING_NOTICE_THROTTLE_MS = 2000;

    // The program's monotonic clock in whole milliseconds.
    static qint64 monotonic_ms();

    // Loads the presets from the app store.
    explicit PresidentialMarkerManager(QTextEdit* editor, QObject* parent = nullptr);
    ~PresidentialMarkerManager() override;

    QPointer<QTextEdit> editor;
    PresetLibrary presets;
    // Ascending by position; a new marker goes before those at its position.
    QList<PresidentialMarker> markers;
    int current_index = -1;

    int marker_size = 32;
    int stack_gap = 6;
    int line_tolerance_px = 8;

    // Firing state.
    QString candidate_preset_id;
    qint64 candidate_since_ms = 0;
    QString last_committed_preset_id;
    QString current_active_preset_id;
    std::optional<int> current_active_marker_pos;
    bool enabled = false;

    // ---- what the owner plugs in (each may stay empty) ----
    // Receives marker changes for the unified undo history.
    std::function<void(const PresidentialUndoOp&, UndoMode)> undo_recorder;
    // The action log of user commands.
    std::function<void(const QString&)> action_logger;
    // True while the owner copies its secondary editor into this one: an
    // equal-length replacement then moves no markers.
    std::function<bool()> in_mirror_sync;
    // True when the prompt's play marker is the reading line (eyeline focus
    // on with the play indicator at the left).
    std::function<bool()> play_marker_is_reading_line;
    // The stands panel's name for a stand, while a panel exists.
    std::function<QString(int)> stand_display_name;
    // The font pills start from (the main window's standard font).
    std::optional<QFont> standard_font;

    // Pills live in this strip left of the text when set; else in the
    // editor's viewport, left of their characters.
    void set_pill_lane(QWidget* lane);
    QWidget* pill_parent() const;

    const PresidentialMarker* selected_marker() const;

    // (index, created). Same position and preset as an existing marker:
    // that one is selected and reported as not created.
    std::pair<std::optional<int>, bool> add_marker_at(int pos, const QString& preset_id,
                                                      UndoMode undo_mode = UndoMode::Standalone,
                                                      bool allow_missing = false);
    // At the remembered cursor position, else the editor's cursor.
    std::pair<std::optional<int>, bool> mark_at_cursor(const QString& preset_id,
                                                       std::optional<int> remembered_pos);
    void delete_marker(std::optional<int> idx = std::nullopt,
                       UndoMode undo_mode = UndoMode::Standalone);
    void clear_markers();
    QList<PresidentialMarkerClip> get_markers_in_range(int start, int end) const;
    void remove_markers_in_range(int start, int end, UndoMode undo_mode = UndoMode::Standalone);
    int find_index_by_widget(const PresidentialMarkerWidget* widget) const;
    void select_index(int idx);
    void select_widget(PresidentialMarkerWidget* widget);
    void set_enabled(bool on);

    // Removes the preset; its markers stay, drawn as missing.
    int delete_preset(const QString& preset_id);
    void refresh_marker_tooltips();
    // The throttled missing-preset notice (a fired marker or an activated
    // preset whose preset is gone).
    void notice_missing_preset(const QString& preset_id) { notify_missing_preset(preset_id); }
    void refresh_marker_labels_for_preset(const QString& preset_id);
    QString build_preset_tooltip(const QString& preset_id) const;

    void reposition_all_markers();
    int clamp_position(int pos) const;

    // While held, placing markers lays out no pills and sends no change
    // signal; the last release does both once. Opening a file places
    // hundreds of markers, and each layout walks them all.
    class LayoutHold {
    public:
        explicit LayoutHold(PresidentialMarkerManager* manager);
        ~LayoutHold();
        LayoutHold(const LayoutHold&) = delete;
        LayoutHold& operator=(const LayoutHold&) = delete;

    private:
        PresidentialMarkerManager* manager_;
    };

    void on_contents_change(int position, int removed, int added);
    void begin_buffer_contents_change() { anchors_.begin_buffer(); }
    void flush_buffered_contents_change();
    void end_buffer_contents_change() { anchors_.end_buffer(); }
    bool buffering_contents_change() const { return anchors_.buffering(); }

    // The unified undo history's view of the stand markers.
    QList<MarkSnapshot> undo_snapshot() const override;
    void undo_remove(int index) override;
    void undo_recreate(const MarkSnapshot& mark) override;
    void set_marker_undo(MarkerUndoRecorder* recorder) override;
    QMetaObject::Connection on_marks_changed(QObject* context,
                                             std::function<void()> changed) override;
    QObject* marks_object() override { return this; }

    // The script editor's view of the stand markers: a selected marker takes
    // Escape (lets go), Delete and Backspace (goes); a press on the text
    // lets go of it. The markers inside deleted text go with it through
    // their own tracking.
    void delete_marks_with_selection(int, int) override {}
    bool key_on_selected_mark(QKeyEvent* event) override;
    void text_pressed() override;

    // The reading line in `view`'s viewport and whether the play marker gave
    // it (else 30 % down the view).
    std::pair<int, bool> get_prompt_anchor_y(PromptWindow* prompt_window, QTextEdit* view) const;
    void on_autoscroll_tick(PromptWindow* prompt_window);
    // The tick for a prompt view whose reading line is `reading_y` px down
    // its viewport.
    void on_autoscroll_tick_at(QTextEdit* view, int reading_y);

Q_SIGNALS:
    // The marker at `pos` fired: the stands go to the preset's heights.
    void marker_fired(const QString& preset_id, int pos);
    void marker_selected(int index);
    void markers_changed();
    void missing_preset_noticed(const QString& preset_id);
    // The lane holding the pills needs this width (0: no markers).
    void lane_width_wanted(int px);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void log_action(const QString& text) const;
    void record(const PresidentialUndoOp& op, UndoMode mode);
    void refresh_selection_looks();
    void apply_widget_state(PresidentialMarker& m);
    void mark_missing_preset(const QString& preset_id);
    void notify_missing_preset(const QString& preset_id);
    int find_free_x(int w, int h, int desired_x, int y, int lowest, int highest, int direction,
                    bool pack_left) const;
    int bucket(int y) const;
    int editor_position_for(int prompt_pos, QTextEdit* view);
    void request_lane_width(bool allow_shrink);
    void notify_markers_changed();

    TextAnchors anchors_;
    QPointer<QWidget> lane_;
    bool laying_out_ = false;
    // Pills whose text is not laid out yet wait for the layout to reach it.
    PlacementGate* gate_ = nullptr;
    int layout_holds_ = 0;
    bool held_layout_pending_ = false;
    bool held_change_pending_ = false;
    bool marker_set_changed_ = false;
    int lane_needed_px_ = 0;
    QHash<int, QVector<QRect>> occupied_;
    QString noticed_preset_id_;
    qint64 noticed_at_ms_ = std::numeric_limits<qint64>::min() / 2;
    DocumentTextCache editor_text_;
    DocumentTextCache prompt_text_;
    PositionMapCache position_map_;
};

} // namespace qv
