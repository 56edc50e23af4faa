// Selecting and jumping to bookmarks, and the editor-side upkeep of the
// selection and of the dialog.
#include "app/log.h"
#include "bookmarks/bookmark_dialog.h"
#include "bookmarks/bookmark_manager.h"
#include "diagnostics/diagnostics_manager.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace qv {

// Stops at the ends instead of wrapping: with three bookmarks and index 2 selected, nothing is
// selected anew. An index outside the list counts as no selection, and the walk then starts at the
// first bookmark.
void BookmarkManager::goto_next() {
    if (bookmarks.isEmpty()) {
        return;
    }
    if (current_index < 0 || current_index >= bookmarks.size()) {
        select_index(0);
    } else if (current_index < bookmarks.size() - 1) {
        select_index(current_index + 1);
    }
    log(QStringLiteral("Navigated to next bookmark"));
}

// Mirror of goto_next: without a valid selection it starts at the last bookmark, and at index 0 it
// stays put.
void BookmarkManager::goto_prev() {
    if (bookmarks.isEmpty()) {
        return;
    }
    if (current_index < 0 || current_index >= bookmarks.size()) {
        select_index(bookmarks.size() - 1);
    } else if (current_index > 0) {
        select_index(current_index - 1);
    }
    log(QStringLiteral("Navigated to previous bookmark"));
}

// An index outside the list is ignored and emits nothing. Choosing the bookmark already selected
// still jumps and emits again, so a click on it brings its words back into view.
void BookmarkManager::select_index(int idx) {
    if (idx < 0 || idx >= bookmarks.size()) {
        return;
    }
    // Set before the jump because goto_current takes its target from current_index. It also lets
    // update_bookmark_selection keep this choice when several bookmarks share the position.
    current_index = idx;
    goto_current();
    select_dialog_row();
    log(QStringLiteral("Selected bookmark index %1").arg(idx));
    Q_EMIT bookmark_selected(idx);
}

std::pair<int, bool> BookmarkManager::get_prompt_anchor_y(PromptWindow* prompt_window,
                                                          QTextEdit* prompt_view) const {
    if (!prompt_view) {
        return {0, false};
    }
    const int vh = prompt_view->viewport()->height();
    // The fraction is cut off: a viewport 601 px high gives 240.
    const std::pair<int, bool> fallback{int(vh * 0.4), false};
    const PromptState* state = context_.state;
    if (!state || !prompt_window || !state->eyeline().focus ||
        state->eyeline().shape != QLatin1String("play_left")) {
        return fallback;
    }
    const auto hit = prompt_window->play_marker_hit_rect();
    if (!hit || !prompt_window->current_edit) {
        return fallback;
    }
    // The marker's rectangle is in the current view; the asked view may be the other.
    const QPoint global = prompt_window->current_edit->viewport()->mapToGlobal(hit->center());
    const int y = prompt_view->viewport()->mapFromGlobal(global).y();
    // A marker outside the asked view is pulled to its nearest edge. The inner max keeps the upper
    // bound from falling below 0 when the viewport has no height, since std::clamp needs ordered
    // bounds.
    return {std::clamp(y, 0, std::max(0, vh - 1)), true};
}

// Takes a position in the editor's text and finds its counterpart in the prompt's text, which may
// differ. The caller must have checked that pw and its current_edit are set; goto_current does.
void BookmarkManager::goto_in_prompt(int p, PromptWindow* pw) {
    QTextEdit* view = pw->current_edit;
    int prompt_pos = prompt_differ_.map_position(edit->toPlainText(), view->toPlainText(), p);
    // A negative result means no counterpart was found; the editor's own position then serves as
    // the estimate.
    if (prompt_pos < 0) {
        prompt_pos = p;
    }
    // characterCount includes the closing paragraph separator, so the last valid cursor position
    // is one less. The estimate above can lie past the end of a shorter prompt text.
    prompt_pos = std::clamp(prompt_pos, 0, std::max(0, view->document()->characterCount() - 1));
    // The cursor rectangle is read without moving the view's own cursor, which
    // would scroll the prompt on its own first.
    QTextCursor c(view->document());
    c.setPosition(prompt_pos);
    const QRect rect = view->cursorRect(c);
    const auto [anchor_y, used_marker] = get_prompt_anchor_y(pw, view);
    QScrollBar* bar = view->verticalScrollBar();
    const int old_value = bar->value();
    // Both values are in viewport coordinates, so their difference is the distance to scroll.
    // Words at 500 with the anchor at 240 and the bar at 1000 give 1260. Near either end of the
    // text the clamp wins, and the words stop short of the reading line.
    const int delta = rect.top() - anchor_y;
    const int new_value = std::clamp(old_value + delta, bar->minimum(), bar->maximum());
    bar->setValue(new_value);
    if (context_.services) {
        context_.services->record_event(
            QStringLiteral("scroll_sync"),
            QJsonObject{{QStringLiteral("source"), QStringLiteral("bookmark_prompt_scroll")},
                        {QStringLiteral("old_prompt_scroll"), old_value},
                        {QStringLiteral("new_prompt_scroll"), new_value},
                        {QStringLiteral("bookmark_pos"), p},
                        {QStringLiteral("anchor_y"), anchor_y},
                        {QStringLiteral("delta"), delta},
                        {QStringLiteral("used_play_marker"), used_marker}},
            false);
    }
}

void BookmarkManager::goto_in_editor(int p) {
    QTextCursor c = edit->textCursor();
    c.setPosition(clamp_to_document(p));
    edit->setTextCursor(c);
    // Read after setTextCursor, which may itself scroll to show the cursor; the bar's value below
    // must belong to the same scroll state as this rectangle.
    const QRect rect = edit->cursorRect();
    int label_h = 20;
    if (current_index >= 0 && current_index < bookmarks.size() &&
        bookmarks.at(current_index).label && bookmarks.at(current_index).label->height() > 0) {
        label_h = bookmarks.at(current_index).label->height();
    }
    // Leaves the line a little below the viewport's top rather than flush with it: a badge 20 px
    // high gives 15. With the line at 300 and the bar at 1000, the target is 1285.
    const int offset = label_h / 2 + 5;
    QScrollBar* bar = edit->verticalScrollBar();
    const int old_value = bar->value();
    const int new_value =
        std::clamp(old_value + rect.top() - offset, bar->minimum(), bar->maximum());
    bar->setValue(new_value);
    if (context_.services) {
        context_.services->record_event(
            QStringLiteral("scroll_sync"),
            QJsonObject{{QStringLiteral("source"), QStringLiteral("bookmark_edit_scroll")},
                        {QStringLiteral("old_edit_scroll"), old_value},
                        {QStringLiteral("new_edit_scroll"), new_value},
                        {QStringLiteral("bookmark_pos"), p}},
            false);
    }
}

// While linked with a prompt view present, only the prompt scrolls and the editor's cursor stays
// where it is; otherwise the editor's cursor moves.
void BookmarkManager::goto_current() {
    if (current_index < 0 || current_index >= bookmarks.size()) {
        return;
    }
    const int p = bookmarks.at(current_index).position;
    try {
        PromptWindow* pw = context_.prompt;
        if (linked() && pw && pw->current_edit) {
            goto_in_prompt(p, pw);
        } else {
            goto_in_editor(p);
        }
    } catch (...) {
        log(QStringLiteral("Failed to move to bookmark position %1").arg(p));
    }
    refresh_bookmark_styles();
    log(QStringLiteral("Moved cursor to bookmark position %1").arg(p));
}

// Neither scrolls nor emits bookmark_selected, unlike select_index. With bookmarks 1 and 2 both at
// position 40 and 2 chosen, a cursor at 40 leaves 2 selected.
void BookmarkManager::update_bookmark_selection() {
    const int pos = edit->textCursor().position();
    // Of several bookmarks at one place, the one chosen stays chosen.
    const bool keep = current_index >= 0 && current_index < bookmarks.size() &&
                      bookmarks.at(current_index).position == pos;
    if (!keep) {
        current_index = find_bookmark_at_position(pos);
    }
    refresh_bookmark_styles();
    select_dialog_row();
    log(QStringLiteral("Updated bookmark selection to index %1").arg(current_index));
}

void BookmarkManager::select_dialog_row() {
    if (!bookmark_dialog || !bookmark_dialog->isVisible()) {
        return;
    }
    // The former value is put back rather than false, so a nested call doesn't clear the flag for
    // the outer one still running.
    const bool was = updating_selection;
    updating_selection = true;
    bookmark_dialog->update_selection(current_index);
    updating_selection = was;
}

void BookmarkManager::reload_dialog() {
    if (bookmark_dialog && bookmark_dialog->isVisible()) {
        bookmark_dialog->refresh(bookmarks);
    }
}

// Reaches a hidden dialog too, unlike the row and list updates, which skip it.
void BookmarkManager::sync_bookmark_checkbox(bool checked) {
    if (bookmark_dialog) {
        bookmark_dialog->set_link_checked(checked);
    }
}

// Changes no link state itself; whoever handles the signal does.
void BookmarkManager::on_prompt_tracks_changed(bool checked) {
    Q_EMIT link_requested(checked);
}

void BookmarkManager::forget_dialog() {
    bookmark_dialog = nullptr;
}

// Whether a dialog exists decides, not whether it is visible. The focus argument matters only when
// opening.
void BookmarkManager::toggle_bookmark_dialog(WindowFocus focus) {
    if (bookmark_dialog) {
        BookmarkDialog* dialog = bookmark_dialog;
        // Cleared before close(), so code that runs during closing already finds no dialog; the
        // local pointer keeps it reachable.
        forget_dialog();
        dialog->close();
        log(QStringLiteral("Closed bookmark dialog"));
        return;
    }
    QWidget* parent = context_.window ? context_.window : edit->window();
    const QFont font = context_.window ? context_.font : edit->font();
    auto* dialog = new BookmarkDialog(this, font, parent);
    bookmark_dialog = dialog;

    if (QWidget* panel = find_window(QStringLiteral("presidentials_dialog"))) {
        dialog->setMinimumWidth(panel->width());
        dialog->resize(panel->size());
    } else {
        // The temporary scroll area only supplies the current style's frame width. A frame of 1
        // gives a width of 296.
        const int frame = QScrollArea().frameWidth();
        const int width = 2 * 125 + 8 + 6 + 6 + 2 * frame + 24;
        dialog->setMinimumWidth(width);
        dialog->resize(width, 520);
    }

    QList<QRect> avoid;
    QList<QWidget*> windows;
    windows << context_.window << context_.prompt;
    windows << find_window(QStringLiteral("presidentials_dialog"))
            << find_window(QStringLiteral("settings_dialog"))
            << find_window(QStringLiteral("tourCardRoot"));
    for (QWidget* w : windows) {
        // Skips absent and hidden windows, and lists a frame once even if two entries share it.
        if (w && w->isVisible() && !w->frameGeometry().isEmpty() &&
            !avoid.contains(w->frameGeometry())) {
            avoid << w->frameGeometry();
        }
    }
    place_window_beside(dialog, parent, avoid);
    // Must precede show(): changing a window flag in Qt hides a window already on screen.
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, false);
#ifdef Q_OS_MACOS
    dialog->setAttribute(Qt::WA_MacAlwaysShowToolWindow, false);
#endif
    // The window manager would otherwise focus it as it maps it.
    dialog->setAttribute(Qt::WA_ShowWithoutActivating, focus == WindowFocus::Leave);
    dialog->show();
    dialog->refresh(bookmarks);
    dialog->raise();
    if (focus == WindowFocus::Take) {
        dialog->activateWindow();
    }
    log(QStringLiteral("Opened bookmark dialog"));
}

} // namespace qv
