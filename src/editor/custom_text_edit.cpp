/*
 * Extends the script editor's text widget so that clipboard, undo, key, drop and shading work pass
 * through helpers that its owner sets. Each event handler tries its special case first and falls
 * back to the base class, so the editor still works with no helper set. Copy, cut and paste reach
 * the clipboard handler from the keys, the context menu and Qt's own mime hooks alike. A timer
 * flips the visible phase and re-runs the shading, which asks the shown-range callback anew each
 * time. Two strips left of the text share the viewport's left margin, and they are placed again
 * whenever a width or the editor's size changes.
 */
#include "editor/custom_text_edit.h"

#include "app/log.h"
#include "editor/clipboard_handler.h"
#include "editor/color_preview.h"
#include "editor/list_marker_room.h"
#include "markers/editor_marks.h"
#include "markers/marker_undo_manager.h"
#include "state/prompt_state.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace qv {

CustomTextEdit::CustomTextEdit(QWidget* parent) : MomentumScrollTextEdit(parent) {
    setObjectName(QStringLiteral("html_edit"));
    // The timer is only set up here; update_shading starts it once there is a range to shade. One
    // tick flips the phase, so a full on-and-off cycle takes a second.
    flash_timer = new QTimer(this);
    flash_timer->setInterval(500);
    connect(flash_timer, &QTimer::timeout, this, &CustomTextEdit::toggle_flash);
    // The editor passed in becomes the QObject parent and deletes the helper, so no pointer is
    // kept.
    new ListMarkerRoom(this);
}

void CustomTextEdit::copy() {
    if (clipboard_) {
        clipboard_->copy();
    } else {
        QTextEdit::copy();
    }
}

void CustomTextEdit::cut() {
    if (clipboard_) {
        clipboard_->cut();
    } else {
        QTextEdit::cut();
    }
}

// A null result from the handler, as when nothing is selected, falls through to the base class,
// just as having no handler does.
QMimeData* CustomTextEdit::createMimeDataFromSelection() const {
    if (QMimeData* data = clipboard_ ? clipboard_->mime_for_selection() : nullptr) {
        return data;
    }
    return MomentumScrollTextEdit::createMimeDataFromSelection();
}

void CustomTextEdit::insertFromMimeData(const QMimeData* source) {
    if (clipboard_) {
        clipboard_->paste(source);
    } else if (source && source->hasText()) {
        // Without the owner's clipboard no outside formatting enters either.
        insertPlainText(source->text());
    }
}

namespace {

// The local files a drag carries, empty for anything else.
QStringList dropped_files(const QMimeData* data) {
    QStringList paths;
    if (data && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                paths << url.toLocalFile();
            }
        }
    }
    return paths;
}

} // namespace

void CustomTextEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (!dropped_files(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    MomentumScrollTextEdit::dragEnterEvent(event);
}

// Repeats the test from dragEnterEvent, because Qt asks again as the drag moves and the base class
// would otherwise decide whether a file may be dropped here.
void CustomTextEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!dropped_files(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    MomentumScrollTextEdit::dragMoveEvent(event);
}

void CustomTextEdit::dropEvent(QDropEvent* event) {
    const QStringList paths = dropped_files(event->mimeData());
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        log(QStringLiteral("[UI] %1 file(s) dropped on the editor").arg(paths.size()));
        Q_EMIT files_dropped(paths);
        return;
    }
    MomentumScrollTextEdit::dropEvent(event);
}

void CustomTextEdit::set_undo_manager(MarkerUndoManager* undo) {
    undo_ = undo;
}

std::optional<std::pair<int, int>> CustomTextEdit::selection_bounds() const {
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) {
        return std::nullopt;
    }
    return std::make_pair(std::min(c.selectionStart(), c.selectionEnd()),
                          std::max(c.selectionStart(), c.selectionEnd()));
}

// A word that only partly overlaps the range is shaded whole. In "one two three four" with the
// range [4, 9), "one" ends at 3 and is skipped, "two" (4 to 7) and "three" (8 to 13) are kept, and
// "four" starts at 14, which ends the walk.
QList<QTextEdit::ExtraSelection> CustomTextEdit::shade_selections(int start, int end) const {
    QList<QTextEdit::ExtraSelection> selections;
    QTextDocument* doc = document();
    // characterCount includes the closing paragraph separator, so this is the last valid cursor
    // position: 5 for "hello". A range starting beyond it, perhaps taken before the text shrank,
    // yields no shade.
    const int last = doc->characterCount() - 1;
    if (start > last) {
        return selections;
    }
    QTextCharFormat shade;
    shade.setBackground(QColor(100, 100, 100, 75));
    // Words never span blocks: begin at the block holding `start`.
    QTextCursor cursor(doc);
    cursor.setPosition(doc->findBlock(std::max(0, start)).position());
    // Each further step must move the cursor forward, so one step per character is an upper limit
    // that keeps the loop finite.
    int guard = doc->characterCount() + 1;
    while (guard-- > 0) {
        QTextCursor word = cursor;
        word.select(QTextCursor::WordUnderCursor);
        const int ws = word.selectionStart();
        const int we = word.selectionEnd();
        if (ws >= end) {
            break;
        }
        if (we > ws && ws < end && we > start) {
            QTextEdit::ExtraSelection sel;
            sel.cursor = word;
            sel.format = shade;
            selections << sel;
        }
        // At the end of the document the cursor stays where it is, and this check ends the walk.
        const int before = cursor.position();
        if (!cursor.movePosition(QTextCursor::NextWord) || cursor.position() == before) {
            break;
        }
    }
    return selections;
}

void CustomTextEdit::set_shade_source(PromptState* state, ShownRange shown_range) {
    state_ = state;
    shown_range_ = std::move(shown_range);
}

void CustomTextEdit::set_color_preview(ColorPreview* preview) {
    color_preview_ = preview;
}

void CustomTextEdit::add_marks(EditorMarks* marks) {
    if (marks) {
        // The QObject behind the marks is stored beside the plain pointer, since a QPointer can
        // only watch a QObject. It turns null when that object is destroyed, and marks() then
        // leaves the entry out.
        marks_ << Marks{marks, marks->marks_object()};
    }
}

QList<EditorMarks*> CustomTextEdit::marks() const {
    QList<EditorMarks*> out;
    for (const Marks& m : marks_) {
        if (m.alive) {
            out << m.marks;
        }
    }
    return out;
}

// The list is always handed over as a given value, even when empty. An empty list therefore clears
// the shade, whereas passing no list would make the colour preview keep the current selections.
void CustomTextEdit::show_selections(const QList<QTextEdit::ExtraSelection>& selections) {
    if (color_preview_) {
        color_preview_->set_extraselections_with_live_color_preview(this, selections);
    } else {
        setExtraSelections(selections);
    }
}

// No range results when the state is unset or gone, when it doesn't ask for the indication, when
// no callback is set, or when the callback reports nothing shown. Each of these stops the
// flashing.
void CustomTextEdit::update_shading() {
    const std::optional<std::pair<int, int>> range =
        state_ && state_->indicate_prompt() && shown_range_ ? shown_range_() : std::nullopt;
    if (!range) {
        // Runs on every prompt scroll step: clear only a shade that is shown.
        if (shade_shown_) {
            show_selections({});
            shade_shown_ = false;
        }
        if (flash_timer->isActive()) {
            flash_timer->stop();
        }
        flashing = false;
        return;
    }
    if (!flash_timer->isActive()) {
        flash_timer->start();
        flashing = true;
    }
    // Set in the dark phase too, so it means that shading is active rather than visible at this
    // moment.
    shade_shown_ = true;
    show_selections(flash_visible ? shade_selections(range->first, range->second)
                                  : QList<QTextEdit::ExtraSelection>());
}

void CustomTextEdit::toggle_flash() {
    flash_visible = !flash_visible;
    update_shading();
}

// Clipboard and undo keys are taken before any marks are asked, so a selected mark can't intercept
// Ctrl+C. The first kind that handles the key ends the search, and only an unclaimed key reaches
// the text.
void CustomTextEdit::keyPressEvent(QKeyEvent* event) {
    if (handle_clipboard_key(event)) {
        return;
    }
    // The kind added last sits nearest the text and is asked first.
    const QList<EditorMarks*> kinds = marks();
    for (int i = kinds.size() - 1; i >= 0; --i) {
        if (kinds.at(i)->key_on_selected_mark(event)) {
            return;
        }
    }
    MomentumScrollTextEdit::keyPressEvent(event);
}

bool CustomTextEdit::handle_clipboard_key(QKeyEvent* event) {
    // Tested before the Ctrl check below because matches() follows the platform's bindings, and
    // some of those don't use Ctrl. With no undo manager the key goes on to the marks and then to
    // Qt's own history.
    if (undo_ && event->matches(QKeySequence::Undo)) {
        undo_->undo();
        event->accept();
        return true;
    }
    if (undo_ && event->matches(QKeySequence::Redo)) {
        undo_->redo();
        event->accept();
        return true;
    }
    if (!(event->modifiers() & Qt::ControlModifier)) {
        return false;
    }
    switch (event->key()) {
    case Qt::Key_X:
        log(QStringLiteral("Ctrl+X pressed in edit window"));
        cut();
        break;
    case Qt::Key_C:
        log(QStringLiteral("Ctrl+C pressed in edit window"));
        copy();
        break;
    case Qt::Key_V:
        // Ctrl+Shift+V is the menu's "Paste Text Only".
        if (event->modifiers() & Qt::ShiftModifier) {
            return false;
        }
        log(QStringLiteral("Ctrl+V pressed in edit window"));
        if (const QMimeData* data = QApplication::clipboard()->mimeData()) {
            // Takes the same path as Qt's own paste, so the handler, or the plain-text fallback,
            // decides what enters the document.
            insertFromMimeData(data);
        }
        break;
    default:
        return false;
    }
    event->accept();
    return true;
}

// Every live kind hears of the press before the base class moves the cursor or changes the
// selection. Unlike a key, the press always goes on to the text.
void CustomTextEdit::mousePressEvent(QMouseEvent* event) {
    for (EditorMarks* kind : marks()) {
        kind->text_pressed();
    }
    MomentumScrollTextEdit::mousePressEvent(event);
}

void CustomTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    log(QStringLiteral("Context menu opened in edit window"));
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        const QString text =
            action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        if (text == QLatin1String("Cut")) {
            // Qt's own connection has to go first, or one click would run both its cut and the
            // redirected one. The same holds for the other actions below.
            action->disconnect();
            connect(action, &QAction::triggered, this, &CustomTextEdit::cut);
            log(QStringLiteral("Context menu 'Cut' action redirected"));
        } else if (text == QLatin1String("Copy")) {
            action->disconnect();
            connect(action, &QAction::triggered, this, &CustomTextEdit::copy);
            log(QStringLiteral("Context menu 'Copy' action redirected"));
        } else if (undo_ && (text == QLatin1String("Undo") || text == QLatin1String("Redo"))) {
            // The editor's own history knows nothing of the markers.
            const bool is_undo = text == QLatin1String("Undo");
            action->disconnect();
            action->setEnabled(is_undo ? undo_->can_undo() : undo_->can_redo());
            // popup() returns at once, so the manager could be destroyed while the menu is still
            // open. The guarded copy makes a late click do nothing in that case.
            QPointer<MarkerUndoManager> undo = undo_;
            connect(action, &QAction::triggered, this, [undo, is_undo] {
                if (undo) {
                    is_undo ? undo->undo() : undo->redo();
                }
            });
        }
    }
    // Shown without a nested event loop; the menu goes once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CustomTextEdit::focusInEvent(QFocusEvent* event) {
    MomentumScrollTextEdit::focusInEvent(event);
    log(QStringLiteral("Edit window gained focus"));
    Q_EMIT focused();
}

void CustomTextEdit::focusOutEvent(QFocusEvent* event) {
    MomentumScrollTextEdit::focusOutEvent(event);
    log(QStringLiteral("Edit window lost focus"));
}

namespace {
QWidget* make_strip(QWidget* parent, const char* name) {
    auto* strip = new QWidget(parent);
    strip->setObjectName(QLatin1String(name));
    // The page colour, so the strip reads as the margin of the page.
    strip->setBackgroundRole(QPalette::Base);
    strip->setAutoFillBackground(true);
    return strip;
}
} // namespace

void CustomTextEdit::set_left_gutter_width(int px) {
    gutter_px_ = std::max(0, px);
    if (!gutter_) {
        gutter_ = make_strip(this, "left_gutter");
    }
    // Both strips share one left margin: a gutter of 20 and a lane of 30 start the text 50 pixels
    // in. The margin must be set before place_gutter, which reads the viewport's resulting
    // geometry.
    setViewportMargins(gutter_px_ + lane_px_, 0, 0, 0);
    place_gutter();
}

QWidget* CustomTextEdit::marker_lane() {
    if (!lane_) {
        lane_ = make_strip(this, "marker_lane");
        // Without an explicit hide, a child created before the editor is shown would appear along
        // with it, even though the lane has no width yet.
        lane_->hide();
    }
    return lane_;
}

void CustomTextEdit::set_marker_lane_width(int px) {
    marker_lane();
    // Clamped before the comparison, so a negative width counts as 0 and an already hidden lane
    // causes no new layout.
    px = std::max(0, px);
    if (px == lane_px_) {
        return;
    }
    lane_px_ = px;
    setViewportMargins(gutter_px_ + lane_px_, 0, 0, 0);
    place_gutter();
}

// The strips are children of the editor, not of the viewport, so they don't scroll with the text.
// They start inside the frame, gutter first and lane after it, and take their top and height from
// the viewport.
void CustomTextEdit::place_gutter() {
    const QRect vp = viewport()->geometry();
    const int left = frameWidth();
    if (gutter_) {
        gutter_->setGeometry(left, vp.y(), gutter_px_, vp.height());
        gutter_->setVisible(gutter_px_ > 0);
    }
    if (lane_) {
        lane_->setGeometry(left + gutter_px_, vp.y(), lane_px_, vp.height());
        lane_->setVisible(lane_px_ > 0);
    }
}

void CustomTextEdit::resizeEvent(QResizeEvent* event) {
    // The base class runs first so that the strips are measured against the viewport after its own
    // resize handling.
    MomentumScrollTextEdit::resizeEvent(event);
    place_gutter();
}

} // namespace qv
