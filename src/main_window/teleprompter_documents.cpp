// The main window's wiring of the script-file parts: what the documents
// read and write, the File menu's commands, recent files and crash recovery.
#include "main_window/teleprompter_app.h"

#include "app/log.h"
#include "documents/crash_recovery.h"
#include "documents/document_commands.h"
#include "documents/document_opener.h"
#include "documents/recent_files.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "prompt/eyeline_geometry.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/prompt_state.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace qv {

// Runs once the document commands, toolbar, prompt windows and menus exist, because their pointers
// are copied or used here. The recent-files list and the opener are created before the connections
// that join them. Crash recovery is only set up here; open_startup_documents starts it once the
// question about an old copy is settled.
void TeleprompterApp::wire_documents() {
    DocumentParts& parts = document_commands_->parts;
    parts.state = state_;
    parts.bookmarks = bookmark_manager_;
    parts.markers = presidential_marker_manager_;
    parts.formatting = formatting_;
    parts.controls = toolbar_->format_controls();
    parts.line_spacing_combo = toolbar_->line_spacing_combo;
    parts.rebuild_prompt = [this] { prompt_sync_->show_opened_script(); };
    // The scroll bar is looked up on every call instead of being stored, so it belongs to
    // whichever edit is current at that moment. The result is null while there is no prompt window
    // or no current edit, and users of this callback have to expect that.
    parts.prompt_scrollbar = [this]() -> QScrollBar* {
        return prompt_window_ && prompt_window_->current_edit
                   ? prompt_window_->current_edit->verticalScrollBar()
                   : nullptr;
    };
    parts.apply_eyeline = [this](const Eyeline& wanted) {
        Eyeline eyeline = wanted;
        // A stored eyeline may come from a window of another size, so its rectangle is worked out
        // again for the present size of the prompt window. The state and all prompt windows then
        // receive this one result, not the values passed in.
        eyeline.rect = eyeline_rect_on(eyeline, prompt_window_->size());
        state_->set_eyeline(eyeline);
        for (PromptWindow* pw : prompt_windows_) {
            pw->apply_eyeline(eyeline);
        }
        prompt_sync_->ensure_left_margin_for_play_marker();
    };
    // Going through the button keeps its look and the actual setting together: a changed check
    // state emits toggled, which the toolbar passes on as invert_toggled. If the button already
    // has the wanted state, nothing is emitted.
    parts.set_invert = [this](bool on) { toolbar_->invert_button->setChecked(on); };
    parts.set_black_screen = [this](bool on) { toolbar_->black_screen_button->setChecked(on); };

    recent_files_ = new RecentFiles(this);
    // The submenu is found by its object name, so renaming recent_menu where the menu is built
    // would make this lookup return null.
    recent_files_->set_menu(menus_.file_menu->findChild<QMenu*>(QStringLiteral("recent_menu")));
    document_commands_->set_recent_files(recent_files_);
    recent_files_->update_recent_files();
    document_opener_ = new DocumentOpener(document_commands_, editors_, services_, this, this);
    connect(recent_files_, &RecentFiles::open_requested, document_opener_,
            &DocumentOpener::on_open_recent);
    connect(menu_action(this, QStringLiteral("open_action")), &QAction::triggered, document_opener_,
            &DocumentOpener::on_open);
    connect(html_edit(), &CustomTextEdit::files_dropped, document_opener_,
            &DocumentOpener::open_dropped);
    connect(menu_action(this, QStringLiteral("save_action")), &QAction::triggered,
            document_commands_, [this] { document_commands_->on_save(); });
    connect(menu_action(this, QStringLiteral("save_as_action")), &QAction::triggered,
            document_commands_, [this] { document_commands_->on_save_as(); });

    crash_recovery_ = new CrashRecovery(QString(), this);
    // Asked for whenever a recovery copy is due. An unmodified document answers with an empty
    // string; otherwise the script is rendered under its bare file name, so a path ending in
    // notes/talk.qvlith is passed on as talk.qvlith, and a script without a file gets the Untitled
    // name.
    crash_recovery_->unsaved_script = [this] {
        if (!html_edit()->document()->isModified()) {
            return QString();
        }
        const QString name = document_commands_->current_file_path
                                 ? QFileInfo(*document_commands_->current_file_path).fileName()
                                 : QStringLiteral("Untitled.qvlith");
        return document_commands_->script_text(name);
    };
    // Empty for a script that has no file yet; the path is read at call time, so it follows Save
    // As.
    crash_recovery_->source_path = [this] {
        return document_commands_->current_file_path ? *document_commands_->current_file_path
                                                     : QString();
    };
    // A copy follows a short pause in the changes; a save or a discarded
    // document changes the modified state, and the copy follows that too.
    connect(html_edit()->document(), &QTextDocument::contentsChanged, crash_recovery_,
            &CrashRecovery::note_change);
    connect(html_edit()->document(), &QTextDocument::modificationChanged, crash_recovery_,
            &CrashRecovery::note_change);
    // What could not be saved is at least in the recovery copy.
    connect(document_commands_, &DocumentCommands::save_failed, crash_recovery_,
            &CrashRecovery::write_recovery_copy);
}

// Calls done(false) at once when there is no copy; otherwise done is called from the dialog's
// answer. Only a successful restore reports true, which tells the caller that the editor now holds
// unsaved work.
void TeleprompterApp::offer_crash_recovery(std::function<void(bool restored)> done) {
    const QString copy = crash_recovery_->find_orphaned_copy();
    if (copy.isEmpty()) {
        done(false);
        return;
    }
    // Older copies of runs that ended badly are superseded by the newest.
    crash_recovery_->discard_older_orphans(copy);
    const QString when =
        QFileInfo(copy).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The source is the path the copied script belonged to. It may be empty, in which case the
    // dialog shows Untitled and no current file is set after a restore.
    const QString source = CrashRecovery::source_of(copy);
    const QString name =
        source.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(source).fileName();
    // The answer can arrive after the window has been destroyed, so the callback holds a guarded
    // pointer instead of this. In that case it returns without calling done.
    QPointer<TeleprompterApp> self(this);
    document_commands_->dialogs.offer_recovery(
        when, name, [self, copy, source, done](DocumentDialogs::Recovery answer) {
            if (!self) {
                return;
            }
            // Keeping returns before discard_copy below, so the copy stays on disk. It counts as
            // not restored, and a file requested at startup is still opened.
            if (answer == DocumentDialogs::Recovery::Keep) {
                log(QStringLiteral("[MAIN] Recovered script kept for later: %1").arg(copy));
                done(false);
                return;
            }
            bool restored = false;
            if (answer == DocumentDialogs::Recovery::Restore) {
                QFile file(copy);
                QString error;
                if (file.open(QIODevice::ReadOnly)) {
                    // An empty error string means success, both here and for the file error below;
                    // any other text ends up in the warning.
                    error = self->document_opener_->load_recovered_text(
                        QString::fromUtf8(file.readAll()));
                } else {
                    error = file.errorString();
                }
                if (error.isEmpty()) {
                    restored = true;
                    if (!source.isEmpty()) {
                        // The work belongs to that file; it stays unsaved.
                        self->document_commands_->set_current_file(source);
                    }
                    log(QStringLiteral("[MAIN] Restored recovered script from %1").arg(copy));
                } else {
                    self->document_commands_->dialogs.warn(
                        QStringLiteral("Error"),
                        QStringLiteral("Failed to open file: %1").arg(error));
                }
            } else {
                log(QStringLiteral("[MAIN] Recovered script declined: %1").arg(copy));
            }
            self->crash_recovery_->discard_copy(copy);
            done(restored);
        });
}

// The recovery question comes first and the requested file second, since both would fill the same
// editor. Everything after the question sits in the callback because the answer may come later
// than the return from this method.
void TeleprompterApp::open_startup_documents(const QString& file_path) {
    QPointer<TeleprompterApp> self(this);
    offer_crash_recovery([self, file_path](bool restored) {
        if (!self) {
            return;
        }
        // Started only after the old copy has been restored, kept or declined, and also when there
        // was none, so every run that gets this far is covered.
        self->crash_recovery_->start();
        if (file_path.isEmpty()) {
            return;
        }
        // Opening the requested file now would replace the restored script, which has not been
        // saved yet.
        if (restored) {
            log(QStringLiteral("[MAIN] Not opening %1: the recovered script was restored")
                    .arg(file_path));
            return;
        }
        self->document_opener_->open_file(file_path);
    });
}

} // namespace qv
