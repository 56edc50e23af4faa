#pragma once

#include "cues/cue_firing.h"
#include "cues/cue_marker_widget.h"
#include "markers/editor_marks.h"
#include "markers/text_anchors.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QTextEdit;

namespace qv {

// One cue: a character of the script, the cue's name and the name of the
// target (from the settings' list) it fires. The pill is its identity for
// undo.
struct CueMarker {
    int pos = 0;
    QString name;
    QString target;
    QPointer<CueMarkerWidget> widget;
};

// A cue inside a range, relative to the range start (what the clipboard
// carries).
struct CueClip {
    int offset = 0;
    QString name;
    QString target;
    bool operator==(const CueClip& o) const {
        return offset == o.offset && name == o.name && target == o.target;
    }
};

// Owns the cues of the script editor: adds and deletes them, keeps them on
// their characters while the text is edited, shows their pills at the right
// of their lines, enters the unified undo history, and decides from the
// reading line's place which cues fire.
class CueMarkerManager : public QObject, public EditorMarks {
    Q_OBJECT
public:
    explicit CueMarkerManager(QTextEdit* editor, QObject* parent = nullptr);
    ~CueMarkerManager() override;

    int pill_height = 22;

    const QList<CueMarker>& cues() const { return cues_; }
    int current_index() const { return current_index_; }

    // The names of the targets in the settings: a cue naming another is
    // drawn as such and fires nothing.
    void set_known_targets(const QSet<QString>& names);
    bool target_known(const QString& name) const { return known_targets_.contains(name); }

    // The index of the new cue, or of an equal one already there (which is
    // then selected); nothing without an editor or a target.
    std::optional<int> add_cue_at(int pos, const QString& name, const QString& target,
                                  UndoMode undo_mode = UndoMode::Standalone);
    std::optional<int> add_cue_at_cursor(const QString& name, const QString& target);
    void delete_cue(int index, UndoMode undo_mode = UndoMode::Standalone);
    void clear_cues();
    QList<CueClip> cues_in_range(int start, int end) const;
    void remove_cues_in_range(int start, int end, UndoMode undo_mode = UndoMode::Standalone);
    void select_index(int index);
    void select_widget(CueMarkerWidget* widget);

    // Text changes held while a paste is under way and replayed after it.
    void begin_buffer_contents_change() { anchors_.begin_buffer(); }
    void flush_buffered_contents_change();
    void end_buffer_contents_change() { anchors_.end_buffer(); }

    // The reading line reached `reading_pos` of the script (the last
    // character of the line there), by scrolling (`continuous`) or not.
    // Emits cue_fired for each cue that fires and returns their indices.
    QList<int> reading_position_changed(int reading_pos, bool continuous);
    // A new script: the next reading position only arms.
    void reset_firing() { firing_.reset(); }

    void reposition_all();

    // UndoableMarks
    QList<MarkSnapshot> undo_snapshot() const override;
    void undo_remove(int index) override;
    void undo_recreate(const MarkSnapshot& mark) override;
    void set_marker_undo(MarkerUndoRecorder* recorder) override { recorder_ = recorder; }
    QMetaObject::Connection on_marks_changed(QObject* context,
                                             std::function<void()> changed) override;
    QObject* marks_object() override { return this; }

    // EditorMarks: the cues inside deleted text go through their tracking.
    void delete_marks_with_selection(int, int) override {}
    bool key_on_selected_mark(QKeyEvent* event) override;
    void text_pressed() override;

Q_SIGNALS:
    void cue_fired(const QString& name, const QString& target, int pos);
    void cues_changed();
    void cue_selected(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_contents_change(int position, int removed, int added);
    void record(const QString& type, const CueMarker& cue, UndoMode mode);
    void refresh_selection_looks();
    int clamp_position(int pos) const;

    QPointer<QTextEdit> editor_;
    QList<CueMarker> cues_;
    int current_index_ = -1;
    QSet<QString> known_targets_;
    MarkerUndoRecorder* recorder_ = nullptr;
    TextAnchors anchors_;
    CueFiring firing_;
};

} // namespace qv
