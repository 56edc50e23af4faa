#pragma once

#include "bookmarks/bookmark_record.h"
#include "scroll/momentum_scroll_text_edit.h"

#include <QPointer>
#include <QTextEdit>

#include <optional>
#include <utility>

class QTimer;

namespace qv {

class PresidentialMarkerManager;
class BookmarkManager;
class EditorClipboard;
class MarkerUndoManager;
class ColorPreview;
class PromptState;
class PromptWindow;

// The script editor the operator types into; the prompt is built from its HTML.
class CustomTextEdit : public MomentumScrollTextEdit {
    Q_OBJECT
public:
    explicit CustomTextEdit(QWidget* parent = nullptr);

    QTimer* flash_timer = nullptr;
    bool flashing = false;
    bool flash_visible = true;

    // Shades the words the prompt shows (flashing) while indicate-prompt is on.
    void update_shading();
    void toggle_flash();
    // The words overlapping [start, end), as extra selections. Only the
    // blocks that hold the range are walked.
    QList<QTextEdit::ExtraSelection> shade_selections(int start, int end) const;
    std::optional<std::pair<int, int>> selection_bounds() const;

    // Whether the selection [start, end) holds bookmarks, and those bookmarks
    // relative to its start (what the clipboard carries).
    bool selection_contains_bookmarks() const;
    QList<BookmarkClipEntry> selection_contains_bookmarks_metadata() const;
    // Indices (ascending) of the bookmarks whose whole sentence or paragraph
    // deleting the range removes.
    QList<int> bookmark_indices_to_delete_for_selection(int sel_start, int sel_end) const;

    // The shade follows what `prompt` shows while the state asks for it; the
    // colour preview paints the extra selections (it keeps its own on top).
    void set_shade_source(PromptState* state, PromptWindow* prompt);
    void set_color_preview(ColorPreview* preview);
    // Bookmarks deleted with the text they sit in.
    void set_bookmarks(BookmarkManager* bookmarks);

    // A strip left of the text for marks such as the bookmark badges, level
    // with the viewport. It takes its room from the viewport, so the document
    // and the saved HTML stay as they are. Absent until a width is set.
    void set_left_gutter_width(int px);
    QWidget* left_gutter() const { return gutter_; }

    // A second strip, between the gutter and the text, that holds the stand
    // markers' pills; its width follows what they need (0 hides it).
    void set_marker_lane_width(int px);
    QWidget* marker_lane();

    // Cut, copy and paste carry the bookmarks and stand markers inside the
    // selection (Qt's own paste, drop and drag go through here as well).
    void copy();
    void cut();
    EditorClipboard* clipboard() const { return clipboard_; }

    // Undo and Redo keys go to the one history of text and markers.
    void set_undo_manager(MarkerUndoManager* undo);
    MarkerUndoManager* undo_manager() const { return undo_; }

    // Set by the owner; Escape, Delete, Backspace and mouse presses act on a
    // selected marker first.
    PresidentialMarkerManager* presidential_marker_manager = nullptr;

Q_SIGNALS:
    // The editor took the focus (the floating panel re-stacks above it).
    void focused();
    // Files from the desktop were dropped on the editor: they are to be
    // opened, not inserted as their addresses.
    void files_dropped(const QStringList& paths);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void show_selections(const QList<QTextEdit::ExtraSelection>& selections);
    QPointer<PromptState> state_;
    QPointer<PromptWindow> prompt_;
    QPointer<ColorPreview> color_preview_;
    QPointer<BookmarkManager> bookmarks_;
    // Owned by the window, which outlives its editor.
    MarkerUndoManager* undo_ = nullptr;
    EditorClipboard* clipboard_ = nullptr;
    bool shade_shown_ = false;
    QWidget* gutter_ = nullptr;
    QWidget* lane_ = nullptr;
    int gutter_px_ = 0;
    int lane_px_ = 0;
    void place_gutter();
    bool handle_marker_key(QKeyEvent* event);
    bool handle_clipboard_key(QKeyEvent* event);
};

} // namespace qv
