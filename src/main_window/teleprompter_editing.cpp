// The main window's wiring of the Edit menu: the one undo history of text
// and markers, the marker-aware clipboard, "Paste Text Only" and Find.
#include "main_window/teleprompter_app.h"

#include "app/log.h"
#include "clipboard/editor_clipboard.h"
#include "documents/document_commands.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "find/find_replace_dialog.h"
#include "find/prompt_hit_scroller.h"
#include "main_window/presidentials_host.h"
#include "markers/marker_undo_manager.h"
#include "presidentials/presidentials_dialog.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "ui/window_placement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>

namespace qv {

// Expects the undo manager, clipboard, editors, document commands and prompt windows to exist
// already. Menu actions are routed to methods of this class or to the editor, and both events that
// invalidate the text history lead to reset_unified_undo.
void TeleprompterApp::wire_editing() {
    undo_manager_->set_actions(menu_action(this, QStringLiteral("undo_action")),
                               menu_action(this, QStringLiteral("redo_action")));
    connect(menu_action(this, QStringLiteral("undo_action")), &QAction::triggered, this,
            &TeleprompterApp::on_undo);
    connect(menu_action(this, QStringLiteral("redo_action")), &QAction::triggered, this,
            &TeleprompterApp::on_redo);
    connect(document_commands_, &DocumentCommands::undo_reset, this,
            &TeleprompterApp::reset_unified_undo);
    // Copying the twin back replaces the editor's text and with it Qt's
    // history; the text steps would point at entries that are gone.
    connect(editors_, &EditorPair::mirrored, this, &TeleprompterApp::reset_unified_undo);

    EditorClipboard* clipboard = clipboard_;
    // The flag is read each time the clipboard asks, so the answer belongs to the document open at
    // that moment and not to the one open during wiring.
    clipboard->trusted = [this] { return document_commands_->doc_is_trusted; };
    connect(clipboard, &EditorClipboard::presets_pasted, this, [this] {
        // The panel may not exist, in which case there is nothing on screen to refresh.
        if (PresidentialsDialog* panel = presidentials_dialog()) {
            panel->refresh_presets_from_manager();
        }
    });
    connect(menu_action(this, QStringLiteral("paste_text_only_action")), &QAction::triggered, this,
            &TeleprompterApp::on_paste_text_only);
    // The menu's clipboard commands go through the editor's own, so
    // bookmarks and stand markers travel as with the keys.
    connect(menu_action(this, QStringLiteral("cut_action")), &QAction::triggered, this,
            [this] { html_edit()->cut(); });
    connect(menu_action(this, QStringLiteral("copy_action")), &QAction::triggered, this,
            [this] { html_edit()->copy(); });
    connect(menu_action(this, QStringLiteral("paste_action")), &QAction::triggered, this,
            [this] { html_edit()->paste(); });
    connect(menu_action(this, QStringLiteral("select_all_action")), &QAction::triggered, this,
            [this] { html_edit()->selectAll(); });

    // Made before the Find action is connected, because the dialog's scroll callback uses this
    // object without testing for null.
    prompt_hit_scroller_ =
        std::make_unique<PromptHitScroller>(html_edit(), prompt_window_.get(), services_);
    connect(menus_.find_action, &QAction::triggered, this, [this] { open_find_replace_dialog(); });
    // Find is also reachable while the prompt window has the keyboard (full
    // screen on the external monitor).
    for (PromptWindow* pw : prompt_windows_) {
        pw->addAction(menus_.find_action);
    }
}

// The manager steps through text and marker changes as one history. Without it the editor's own
// undo runs, which knows text changes only.
void TeleprompterApp::on_undo() {
    if (undo_manager_) {
        undo_manager_->undo();
    } else {
        html_edit()->undo();
    }
}

void TeleprompterApp::on_redo() {
    if (undo_manager_) {
        undo_manager_->redo();
    } else {
        html_edit()->redo();
    }
}

// Both histories are dropped together. Clearing just one would leave the manager counting on text
// steps that Qt no longer has, or Qt holding steps the manager does not know.
void TeleprompterApp::reset_unified_undo() {
    html_edit()->document()->clearUndoRedoStacks();
    if (undo_manager_) {
        undo_manager_->reset();
    }
}

void TeleprompterApp::on_paste_text_only() {
    // Only the plain text form of the clipboard is asked for, so a clipboard holding just an image
    // counts as empty here.
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) {
        log(QStringLiteral("Paste Text Only skipped: clipboard empty"));
        return;
    }
    // The paste goes to the active editor, which may be the main one or its twin; the end of this
    // method depends on which it was.
    QTextEdit* editor = editors_->active_editor();
    QTextCursor cursor = editor->textCursor();
    // The text replaces any selection and takes on the character format at the cursor, which is
    // how the source's formatting gets lost.
    cursor.insertText(text);
    // textCursor() returned a copy, so the editor's own caret has to be set to the new position
    // explicitly.
    editor->setTextCursor(cursor);
    services_->log_action(QStringLiteral("Pasted text without formatting"));
    // Text pasted into the twin has to be copied back to the main editor, and the mirrored signal
    // then clears the undo history. A paste into the main editor needs only the prompt brought up
    // to date.
    if (editors_->is_twin(editor)) {
        editors_->mirror_edit_window_to_html_edit(QStringLiteral("paste_text_only"));
    } else {
        prompt_sync_->update_prompt_html();
    }
}

// Each call creates a new, non-modal dialog that deletes itself when closed, so the returned
// pointer must not be kept beyond that without a guard.
FindReplaceDialog* TeleprompterApp::open_find_replace_dialog() {
    FindContext context;
    // The dialog gets the connection state twice: as a value at creation, and through this
    // callback for the state at a later moment.
    context.connected_now = [this] { return state_->connected(); };
    context.scroll_prompt_to = [this](int pos) {
        prompt_hit_scroller_->scroll_prompt_to_found(pos);
    };
    context.log_action = [this](const QString& text) { services_->log_action(text); };
    auto* dialog = new FindReplaceDialog(this, html_edit(), state_->connected(), context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The size is settled before the placement, and the placement is done before show(), so the
    // dialog appears where it is meant to stay.
    dialog->adjustSize();
    place_dialog_non_overlapping(dialog);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace qv
