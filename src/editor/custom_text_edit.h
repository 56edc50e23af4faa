#pragma once

#include "views/momentum_scroll_text_edit.h"

#include <QList>
#include <QPointer>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <utility>

class QTimer;

namespace qv {

class ClipboardHandler;
class ColorPreview;
class EditorMarks;
class MarkerUndoManager;
class PromptState;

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

    // The script range [start, end) a prompt shows, or nothing while none
    // is shown.
    using ShownRange = std::function<std::optional<std::pair<int, int>>()>;
    // The shade follows what the prompt shows while the state asks for it;
    // the colour preview paints the extra selections (it keeps its own on
    // top).
    void set_shade_source(PromptState* state, ShownRange shown_range);
    void set_color_preview(ColorPreview* preview);
    // A kind of marks beside the text (bookmarks, stand markers). Keys and
    // presses ask the kind added last first; each must be a QObject-backed
    // kind (marks_object) and is forgotten when that object goes.
    void add_marks(EditorMarks* marks);
    QList<EditorMarks*> marks() const;

    // A strip left of the text for marks such as the bookmark badges, level
    // with the viewport. It takes its room from the viewport, so the document
    // and the saved HTML stay as they are. Absent until a width is set.
    void set_left_gutter_width(int px);
    QWidget* left_gutter() const { return gutter_; }

    // A second strip, between the gutter and the text, that holds the stand
    // markers' pills; its width follows what they need (0 hides it).
    void set_marker_lane_width(int px);
    QWidget* marker_lane();

    // Cut, copy and paste go through the owner's clipboard, which carries
    // the marks inside the selection (Qt's own paste, drop and drag go
    // through here as well).
    void set_clipboard(ClipboardHandler* clipboard) { clipboard_ = clipboard; }
    ClipboardHandler* clipboard() const { return clipboard_; }
    void copy();
    void cut();

    // Undo and Redo keys go to the one history of text and markers.
    void set_undo_manager(MarkerUndoManager* undo);
    MarkerUndoManager* undo_manager() const { return undo_; }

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
    ShownRange shown_range_;
    QPointer<ColorPreview> color_preview_;
    struct Marks {
        EditorMarks* marks = nullptr;
        QPointer<QObject> alive;
    };
    QList<Marks> marks_;
    // Owned by the window, which outlives its editor.
    MarkerUndoManager* undo_ = nullptr;
    ClipboardHandler* clipboard_ = nullptr;
    bool shade_shown_ = false;
    QWidget* gutter_ = nullptr;
    QWidget* lane_ = nullptr;
    int gutter_px_ = 0;
    int lane_px_ = 0;
    void place_gutter();
    bool handle_clipboard_key(QKeyEvent* event);
};

} // namespace qv
