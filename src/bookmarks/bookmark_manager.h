#pragma once

#include "bookmarks/bookmark_record.h"
#include "bookmarks/bookmark_undo.h"
#include "markers/editor_marks.h"
#include "markers/placement_gate.h"
#include "markers/text_anchors.h"
#include "text/text_differ.h"
#include "ui/window_placement.h"

#include <QFont>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

class QTextEdit;
class QWidget;

namespace qv {

class AppServices;
class BookmarkDialog;
class PromptState;
class PromptWindow;

// What the bookmarks use beyond their editor; every part may be null (a bare
// editor): then there is no prompt, no link and no window to place the
// dialog beside.
struct BookmarkContext {
    PromptState* state = nullptr;
    AppServices* services = nullptr;
    // True while the owner copies its secondary editor into this one: an
    // equal-length replacement then moves no bookmarks.
    std::function<bool()> in_mirror_sync;
    PromptWindow* prompt = nullptr;
    // The strip beside the text the badges live in; else the editor's
    // viewport.
    QWidget* gutter = nullptr;
    // The operator's window: the dialog's parent, kept clear when placing it.
    QWidget* window = nullptr;
    QFont font;
};

// A bookmark list that can't be loaded (a record lacks a field).
class BookmarkLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Owns the bookmarks of the script editor: adds, recreates, deletes and
// renames them, keeps their positions on their words while the text is
// edited, shows each as a numbered button beside its character, tracks the
// selected one and jumps to it — in the editor, or while editor and prompt
// are linked, by scrolling the prompt so the words land on the reading line.
class BookmarkManager : public QObject, public EditorMarks {
    Q_OBJECT
public:
    static constexpr int MAX_NAME_LENGTH = 200;

    explicit BookmarkManager(QTextEdit* edit, const BookmarkContext& context = {},
                             QObject* parent = nullptr);
    ~BookmarkManager() override;

    QTextEdit* edit = nullptr;
    // Sorted by position; a bookmark added where others are goes first.
    QList<Bookmark> bookmarks;
    int current_index = -1;
    bool updating_selection = false;
    QPointer<BookmarkDialog> bookmark_dialog;
    // The unified undo's recorder; null records nothing.
    BookmarkUndoRecorder* undo_recorder = nullptr;

    void add_bookmark(UndoMode undo_mode = UndoMode::Standalone);
    int create_bookmark_at(int pos, const QString& name, bool is_custom,
                           UndoMode undo_mode = UndoMode::None);
    void delete_bookmark(std::optional<int> idx = std::nullopt,
                         UndoMode undo_mode = UndoMode::Standalone);
    void rename_bookmark(int idx, const QString& new_name,
                         UndoMode undo_mode = UndoMode::Standalone);
    void clear_bookmarks();
    // Replaces the list from {bookmarks: [{pos, name, is_custom}], current_index}.
    // Throws BookmarkLoadError (and changes nothing) when a record lacks a field.
    void load_bookmarks(const QJsonObject& data);
    // The list in the form load_bookmarks reads.
    QJsonObject bookmarks_data() const;

    int find_bookmark_at_position(int pos) const;
    int find_index_by_label(const BookmarkButton* label) const;
    // Bookmarks at start <= p < end, relative to start, sorted.
    QList<BookmarkClipEntry> bookmarks_in_range(int start, int end) const;

    void goto_prev();
    void goto_next();
    void select_index(int idx);
    void goto_current();
    // The prompt's reading line in the view's viewport, and whether the play
    // marker gave it (else 40 % of the viewport height).
    std::pair<int, bool> get_prompt_anchor_y(PromptWindow* prompt_window,
                                             QTextEdit* prompt_view) const;

    void toggle_bookmark_dialog(WindowFocus focus = WindowFocus::Take);

    void on_contents_change(int position, int removed, int added);
    void begin_buffer_contents_change() { anchors_.begin_buffer(); }
    void flush_buffered_contents_change();
    void end_buffer_contents_change() { anchors_.end_buffer(); }
    bool buffering_contents_change() const { return anchors_.buffering(); }
    int buffered_change_count() const { return anchors_.held_count(); }

    // The unified undo history's view of the bookmarks.
    QList<MarkSnapshot> undo_snapshot() const override;
    void undo_remove(int index) override;
    void undo_recreate(const MarkSnapshot& mark) override;
    void set_marker_undo(MarkerUndoRecorder* recorder) override;
    QMetaObject::Connection on_marks_changed(QObject* context,
                                             std::function<void()> changed) override;
    QObject* marks_object() override { return this; }

    // The script editor's view of the bookmarks.
    void delete_marks_with_selection(int start, int end) override;
    bool key_on_selected_mark(QKeyEvent* event) override;
    void text_pressed() override {}
    // Indices (ascending) of the bookmarks whose whole sentence or paragraph
    // deleting [start, end) removes.
    QList<int> indices_deleted_with(int start, int end) const;

    void reposition_all_labels();
    // While held, no badge is placed; the last release places them all. A
    // file being opened changes fonts and margins after its bookmarks are
    // loaded, and each placement lays the script out up to its badge.
    class LabelHold {
    public:
        explicit LabelHold(BookmarkManager* manager);
        ~LabelHold();
        LabelHold(const LabelHold&) = delete;
        LabelHold& operator=(const LabelHold&) = delete;

    private:
        BookmarkManager* manager_;
    };
    void update_bookmark_numbers();
    void refresh_bookmark_styles();

    // Follows the editor's cursor: the bookmark exactly at it is selected.
    void update_bookmark_selection();
    // Keeps the dialog's link box in step with the link button.
    void sync_bookmark_checkbox(bool checked);
    // The dialog's link box asks for the link.
    void on_prompt_tracks_changed(bool checked);
    bool linked() const;
    // The prompt window is built after the bookmarks and handed over then.
    void set_prompt_window(PromptWindow* prompt) { context_.prompt = prompt; }

    // Side of the label buttons.
    // Where the badges live: the gutter when there is one, else the
    // editor's viewport.
    QWidget* label_parent() const;
    // Badges made from now on go into `gutter`.
    void set_gutter(QWidget* gutter) { context_.gutter = gutter; }
    int label_size_px() const;

Q_SIGNALS:
    void bookmarks_changed();
    // A bookmark was chosen (its button or the dialog); a selected stand
    // marker lets go.
    void bookmark_selected(int index);
    // The operator asked to link or unlink editor and prompt from the dialog.
    void link_requested(bool linked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int insert_sorted(int pos, const QString& name, bool is_custom);
    // The place of `b` among the bookmarks on the line whose top is
    // `line_top`, and how many there are.
    std::pair<int, int> rank_on_line(const Bookmark& b, int line_top) const;
    // Whether `other` stands on the line at `line_top` that holds `position`.
    bool shares_line(const Bookmark& other, int position, int line_top) const;
    void place_label(const Bookmark& b);
    // Places the badges of the line bookmark `idx` is on.
    void place_line_of(int idx);
    void record(const BookmarkUndoOp& op, UndoMode mode);
    void reload_dialog();
    void select_dialog_row();
    void forget_dialog();
    int clamp_to_document(int pos) const;
    void goto_in_prompt(int p, PromptWindow* pw);
    void goto_in_editor(int p);

    // Hands the recorded changes on to the unified undo history.
    class UndoForward : public BookmarkUndoRecorder {
    public:
        MarkerUndoRecorder* history = nullptr;
        void record_op(const BookmarkUndoOp& op, UndoMode mode) override;
    };

    BookmarkContext context_;
    TextAnchors anchors_;
    UndoForward undo_forward_;
    TextDiffer prompt_differ_;
    int label_holds_ = 0;
    bool held_labels_pending_ = false;
    // Badges whose text is not laid out yet wait for the layout to reach it.
    PlacementGate* gate_ = nullptr;
    friend class BookmarkDialog;
};

} // namespace qv
