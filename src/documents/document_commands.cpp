/*
 * Carries out the save, save-as, close and new commands on the document in the editor pair.
 * Questions go through `dialogs` and results come back in callbacks, so a command may return
 * before its work is done, and the callbacks hold a QPointer in case this object is gone by then.
 * Saves end in write_document(), which clears the document's modified flag only after a successful
 * write; ask_to_save() relies on that flag to tell whether closing or replacing the document may
 * go on. save_format is shared state that must be set before save_file() runs.
 */
#include "documents/document_commands.h"

#include "app/app_info.h"
#include "app/atomic_file.h"
#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "documents/recent_files.h"
#include "documents/script_file_format.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "cues/cue_marker_manager.h"
#include "presidentials/presidential_marker_manager.h"
#include "state/app_services.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTextCharFormat>

namespace qv {

namespace {

// These texts are also compared in code: save_as_format() matches the text and QVLITH filters
// exactly, and save_as_target() looks for the prefix "QVLITH". Rewording one can change which
// format is written.
const QString QVLITH_FILTER = QStringLiteral("QVLITH Files (*.qvlith)");
const QString HTML_FILTER = QStringLiteral("HTML Files (*.html)");
const QString TEXT_FILTER = QStringLiteral("Text Files (*.txt)");
const QString ALL_FILTER = QStringLiteral("All Files (*)");

// Shows the refusal of a save target; true when the save may go on.
bool allowed_target(const QString& ext, const DocumentDialogs& dialogs) {
    switch (script_file::save_refusal(ext)) {
    case script_file::SaveRefusal::Rtf:
        dialogs.info(QStringLiteral("Not supported"),
                     QStringLiteral("RTF files are no longer supported. Please use DOCX or TXT."));
        return false;
    case script_file::SaveRefusal::Restricted:
        dialogs.warn(QStringLiteral("Export Restricted"),
                     QStringLiteral("QVLITH can only export HTML, QVLITH, or TXT."));
        return false;
    case script_file::SaveRefusal::None:
        break;
    }
    return true;
}

// The file a Save As writes: the chosen name, keeping an extension the
// program writes; under the QVLITH filter any other name gets ".qvlith"
// added, so nothing the user typed is dropped from it.
QString save_as_target(const FileChoice& choice) {
    const QString ext = script_file::lower_extension(choice.path);
    // A name without an extension counts as not writable here, so "Speech" under the QVLITH filter
    // becomes "Speech.qvlith". Under the other filters the name is returned unchanged.
    const bool writable =
        !ext.isEmpty() && script_file::save_refusal(ext) == script_file::SaveRefusal::None;
    if (choice.filter.startsWith(QLatin1String("QVLITH")) && !writable) {
        return choice.path + QStringLiteral(".qvlith");
    }
    return choice.path;
}

// The save format a Save As chooses: from the filter, then the extension.
QString save_as_format(const QString& filter, const QString& ext) {
    // A known extension wins over the filter: "talk.txt" chosen under the HTML filter is saved as
    // text. The filter decides only for other extensions, and whatever neither settles becomes
    // HTML.
    if (script_file::is_script_extension(ext)) {
        return script_file::FORMAT_QVLITH;
    }
    if (ext == QLatin1String(".txt")) {
        return script_file::FORMAT_TEXT;
    }
    if (ext == QLatin1String(".html") || ext == QLatin1String(".htm")) {
        return script_file::FORMAT_HTML;
    }
    if (filter == TEXT_FILTER) {
        return script_file::FORMAT_TEXT;
    }
    if (filter == QVLITH_FILTER) {
        return script_file::FORMAT_QVLITH;
    }
    return script_file::FORMAT_HTML;
}

} // namespace

DocumentCommands::DocumentCommands(EditorPair* editors, AppServices* services, QWidget* window,
                                   QObject* parent)
    : QObject(parent), editors_(editors), services_(services), window_(window) {
    dialogs = DocumentDialogs::for_window(window);
    parts.editors = editors;
    parts.services = services;
    parts.window = window;
    // Looks up dialogs.warn at the time of the call, so replacing that function after construction
    // also affects warnings raised through `parts`.
    parts.warn = [this](const QString& title, const QString& text) { dialogs.warn(title, text); };
    settings_ = new DocumentSettings(&parts, this);
}

DocumentCommands::~DocumentCommands() = default;

void DocumentCommands::ask_to_save(const QString& question,
                                   std::function<void(SaveAnswer)> answered) {
    // An unmodified document is answered at once, before this call returns; otherwise the answer
    // arrives when the dialogs are done. Callers must cope with both.
    if (!editors_->html_edit()->document()->isModified()) {
        answered(SaveAnswer::NotModified);
        return;
    }
    QPointer<DocumentCommands> self(this);
    dialogs.ask(QStringLiteral("Save Changes"), question, [self, answered](int answer) {
        if (!self) {
            return;
        }
        if (answer == QMessageBox::Yes) {
            // The outcome is read from the modified flag and not from the callback's bool. A save
            // that was cancelled, refused or failed leaves the flag set and counts as
            // SaveAbandoned, which keeps the caller from throwing the text away.
            self->on_save([self, answered](bool) {
                if (self) {
                    answered(self->editors_->html_edit()->document()->isModified()
                                 ? SaveAnswer::SaveAbandoned
                                 : SaveAnswer::Saved);
                }
            });
            return;
        }
        // Anything other than Yes or No counts as Cancelled, so an unexpected answer never
        // discards the document.
        answered(answer == QMessageBox::No ? SaveAnswer::Discarded : SaveAnswer::Cancelled);
    });
}

void DocumentCommands::on_save(SaveDone done) {
    // Only a document that already has a script file is written in place. An untitled document, or
    // one whose path ends in something like ".txt", goes through Save As, where the user picks the
    // target.
    if (current_file_path &&
        script_file::is_script_extension(script_file::lower_extension(*current_file_path))) {
        const QString path = *current_file_path;
        QPointer<DocumentCommands> self(this);
        save_file(path, [self, path, done](bool written) {
            if (self && self->recent_) {
                self->recent_->update_recent_files(path);
            }
            if (done) {
                done(written);
            }
        });
        return;
    }
    on_save_as(std::move(done));
}

void DocumentCommands::on_save_as(SaveDone done) {
    // This default stands when there is no earlier name or the name has no usable base. Otherwise
    // the folder and base name are kept and only the last extension changes:
    // "/talks/intro.v2.html" suggests "/talks/intro.v2.qvlith". An open file takes precedence over
    // the one the text was imported from.
    QString suggested = QDir(last_folder()).filePath(QStringLiteral("Quorvelith.qvlith"));
    const QString named_after = current_file_path ? *current_file_path : imported_from;
    if (!named_after.isEmpty()) {
        const QFileInfo info(named_after);
        if (!info.path().isEmpty() && !info.completeBaseName().isEmpty()) {
            suggested =
                QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".qvlith"));
        }
    }
    QPointer<DocumentCommands> self(this);
    // `done` may be empty, so the paths below report through this wrapper, including the ones
    // where nothing is written.
    auto finish = [done](bool written) {
        if (done) {
            done(written);
        }
    };
    dialogs.save_path(
        QStringLiteral("Save As"), suggested, {QVLITH_FILTER, HTML_FILTER, TEXT_FILTER, ALL_FILTER},
        QVLITH_FILTER, [self, finish](const FileChoice& choice) {
            if (!self || choice.path.isEmpty()) {
                finish(false);
                return;
            }
            const QString path = save_as_target(choice);
            const QString ext = script_file::lower_extension(path);
            // Checked before the replace question, so the user isn't asked about overwriting a
            // file whose type is then refused. save_file() checks again because it is also reached
            // without Save As.
            if (!allowed_target(ext, self->dialogs)) {
                finish(false);
                return;
            }
            const QString format = save_as_format(choice.filter, ext);
            // Kept as a function because it runs either right away or only after the user agrees
            // to replace a file; by then this object may be gone, hence the check inside.
            auto write = [self, path, format, finish] {
                if (!self) {
                    finish(false);
                    return;
                }
                // Must come before save_file(), which reads save_format both for the marker
                // question and for composing the text.
                self->save_format = format;
                self->save_file(path, [self, path, finish](bool written) {
                    // A failed or refused save leaves the window on the file
                    // that is actually open.
                    if (self && written) {
                        self->set_current_file(path);
                        self->imported_from.clear();
                        if (self->recent_) {
                            self->recent_->update_recent_files(path);
                        }
                        log(QStringLiteral("Saved as: %1").arg(path));
                    }
                    finish(written);
                });
            };
            // The file dialog asked about replacing only the name it returned.
            if (path != choice.path && QFileInfo::exists(path)) {
                self->dialogs.confirm(
                    QStringLiteral("Replace File"),
                    QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                    [path, write, finish](bool replace) {
                        if (!replace) {
                            log(QStringLiteral("Save As not replacing %1").arg(path));
                            finish(false);
                            return;
                        }
                        write();
                    });
                return;
            }
            write();
        });
}

void DocumentCommands::save_file(const QString& file_path, SaveDone done) {
    auto finish = [done](bool written) {
        if (done) {
            done(written);
        }
    };
    const QString ext = script_file::lower_extension(file_path);
    if (!allowed_target(ext, dialogs)) {
        finish(false);
        return;
    }
    // Bookmarks, presidential markers and cues are what a format without marker support would
    // lose. With none of them present the save goes ahead without a question.
    const bool markers_present = settings_->bookmark_count() > 0 ||
                                 settings_->presidential_marker_count() > 0 ||
                                 settings_->cue_count() > 0;
    if (markers_present && !script_file::supports_marker_format(ext, save_format)) {
        QPointer<DocumentCommands> self(this);
        dialogs.confirm_marker_loss([self, file_path, ext, finish](bool save_anyway) {
            // Evaluated left to right: if this object is gone or the user declined,
            // write_document() isn't called and the result is false.
            finish(self && save_anyway && self->write_document(file_path, ext));
        });
        return;
    }
    finish(write_document(file_path, ext));
}

bool DocumentCommands::write_document(const QString& file_path, const QString& ext) {
    CustomTextEdit* edit = editors_->html_edit();
    QString text;
    // Either the format or the extension is enough for plain text, so a ".txt" file never receives
    // HTML, even if save_format still holds another format.
    if (save_format == script_file::FORMAT_TEXT || ext == QLatin1String(".txt")) {
        text = edit->toPlainText();
    } else {
        // The same test save_file() uses for its question decides whether the lists are written,
        // so the markers are left out in just the cases where the user was asked about losing
        // them.
        const bool with_markers = script_file::supports_marker_format(ext, save_format);
        text = script_file::compose_saved_text(ext, save_format, edit->toHtml(), QString(),
                                               app_data_to_json(settings_->collect(), with_markers),
                                               QFileInfo(file_path).fileName());
    }
    const QString error = write_file_atomically(file_path, text.toUtf8());
    if (!error.isEmpty()) {
        // The old file is untouched and the document stays modified, so the
        // operator can save elsewhere.
        log(QStringLiteral("Save failed: %1 (%2)").arg(file_path, error));
        dialogs.warn(QStringLiteral("Save Failed"),
                     QStringLiteral("Could not save %1:\n%2").arg(file_path, error));
        Q_EMIT save_failed(file_path, error);
        return false;
    }
    // Cleared before the signal and before the caller's callback, since ask_to_save() and
    // set_current_file() read the flag to see whether the save succeeded and how to mark the
    // window.
    edit->document()->setModified(false);
    set_last_folder_from(file_path);
    log(QStringLiteral("Saved file: %1").arg(file_path));
    Q_EMIT saved(file_path);
    return true;
}

// Composes the text a script save would write, with markers, whatever save_format is. It writes no
// file and leaves the modified flag and current path alone.
QString DocumentCommands::script_text(const QString& file_name) const {
    return script_file::compose_saved_text(QStringLiteral(".qvlith"), script_file::FORMAT_QVLITH,
                                           editors_->html_edit()->toHtml(), QString(),
                                           app_data_to_json(settings_->collect(), true), file_name);
}

void DocumentCommands::save_to_file() {
    if (current_file_path) {
        save_file(*current_file_path);
    }
}

// The folder of the last successful save or the one last set comes first, then that of the first
// recent file, then the home folder.
QString DocumentCommands::last_folder() const {
    if (!last_folder_.isEmpty()) {
        return last_folder_;
    }
    if (recent_ && !recent_->files().isEmpty()) {
        return QFileInfo(recent_->files().first()).absolutePath();
    }
    return QDir::homePath();
}

void DocumentCommands::set_last_folder_from(const QString& file_path) {
    last_folder_ = QFileInfo(file_path).absolutePath();
}

// Reads the document's modified flag for the window mark, so set that flag before calling this. An
// absent path gives the title for "Untitled".
void DocumentCommands::set_current_file(const std::optional<QString>& path) {
    current_file_path = path;
    window_->setWindowTitle(
        document_window_title(path ? QFileInfo(*path).fileName() : QStringLiteral("Untitled")));
    window_->setWindowModified(editors_->html_edit()->document()->isModified());
}

void DocumentCommands::reset_undo() {
    editors_->html_edit()->document()->clearUndoRedoStacks();
    Q_EMIT undo_reset();
}

// Drops the current document without asking, so callers go through ask_to_save_then() first. The
// editor, markers and file state are all reset before document_replaced goes out, so its receivers
// see the finished empty document.
void DocumentCommands::clear_document() {
    editors_->html_edit()->clear();
    // The editor keeps typing in the last character format it had (an
    // imported script's font and colour); a new script starts plain.
    editors_->html_edit()->setCurrentCharFormat(QTextCharFormat());
    settings_->apply_editor_base_font(QString(), 30.0);
    if (parts.bookmarks) {
        parts.bookmarks->clear_bookmarks();
    }
    if (parts.markers) {
        parts.markers->clear_markers();
    }
    if (parts.cues) {
        parts.cues->clear_cues();
    }
    save_format = script_file::FORMAT_HTML;
    doc_is_trusted = true;
    imported_from.clear();
    // Emptying the editor and resetting its font can mark the document as modified, so the flag is
    // cleared after them, and before set_current_file() copies it to the window.
    editors_->html_edit()->document()->setModified(false);
    set_current_file(std::nullopt);
    if (recent_) {
        recent_->update_recent_files();
    }
    services_->log_action(QStringLiteral("Cleared document"));
    // Done after the edits above, so that undo can't bring back parts of the closed script.
    reset_undo();
    Q_EMIT document_replaced();
}

// Reduces the five answers to go on or stop, and logs each except NotModified, where no question
// was asked. Saved, Discarded and NotModified go on; SaveAbandoned and Cancelled stop. `ended`
// isn't called if this object is destroyed while a dialog is open.
void DocumentCommands::ask_to_save_then(const QString& question, const SaveAnswerLogs& logs,
                                        std::function<void(bool go_on)> ended) {
    // The callback captures this pointer instead of `this`, so it depends on the services and not
    // on the command object.
    AppServices* services = services_;
    ask_to_save(question, [services, logs, ended = std::move(ended)](SaveAnswer answer) {
        switch (answer) {
        case SaveAnswer::SaveAbandoned:
            services->log_action(logs.abandoned);
            ended(false);
            return;
        case SaveAnswer::Cancelled:
            services->log_action(logs.cancelled);
            ended(false);
            return;
        case SaveAnswer::Saved:
            services->log_action(logs.saved);
            break;
        case SaveAnswer::Discarded:
            services->log_action(logs.discarded);
            break;
        case SaveAnswer::NotModified:
            break;
        }
        ended(true);
    });
}

void DocumentCommands::on_close_document() {
    QPointer<DocumentCommands> self(this);
    // The four log texts are matched by position: abandoned save, cancelled question, saved,
    // discarded. Swapping two would still compile but log the wrong event.
    ask_to_save_then(QStringLiteral("Do you want to save changes before closing?"),
                     {QStringLiteral("Cancelled document close due to unsaved changes"),
                      QStringLiteral("Cancelled document close"),
                      QStringLiteral("Saved changes before closing document"),
                      QStringLiteral("Discarded changes before closing document")},
                     [self](bool go_on) {
                         if (self && go_on) {
                             self->clear_document();
                             self->services_->log_action(QStringLiteral("Document closed"));
                         }
                     });
}

void DocumentCommands::on_new() {
    QPointer<DocumentCommands> self(this);
    ask_to_save_then(QStringLiteral("Do you want to save changes before creating a new document?"),
                     {QStringLiteral("Cancelled new document due to unsaved changes"),
                      QStringLiteral("Cancelled new document creation"),
                      QStringLiteral("Saved changes before creating new document"),
                      QStringLiteral("Discarded changes before creating new document")},
                     [self](bool go_on) {
                         // `self` is checked again because the answer may come after this object
                         // is gone. With go_on false the document stays as it was.
                         if (self && go_on) {
                             self->clear_document();
                         }
                     });
}

} // namespace qv
