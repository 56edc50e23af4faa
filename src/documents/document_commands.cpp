#include "documents/document_commands.h"

#include "app/app_info.h"
#include "app/log.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"

#include <QMessageBox>

#include <functional>

namespace qv {

DocumentCommands::DocumentCommands(TeleprompterApp* app) : QObject(app), app_(app) {
    ask = [app](const QString& title, const QString& text) {
        return int(QMessageBox::question(app, title, text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    };
}

DocumentCommands::SaveAnswer DocumentCommands::ask_to_save(const QString& question) {
    if (!app_->html_edit->document()->isModified()) {
        return SaveAnswer::NotModified;
    }
    const int answer = ask(QStringLiteral("Save Changes"), question);
    if (answer == QMessageBox::Yes) {
        on_save();
        return app_->html_edit->document()->isModified() ? SaveAnswer::SaveAbandoned : SaveAnswer::Saved;
    }
    if (answer == QMessageBox::No) {
        return SaveAnswer::Discarded;
    }
    return SaveAnswer::Cancelled;
}

bool DocumentCommands::on_save() {
    // Writing script files arrives with the script file format; until then a
    // save leaves the document modified, so nothing is lost by a close.
    app_->log_action(QStringLiteral("Save is not available yet; document left unsaved"));
    return false;
}

void DocumentCommands::clear_document() {
    app_->html_edit->clear();
    app_->current_file_path.reset();
    app_->save_format = QStringLiteral("html");
    app_->setWindowTitle(document_window_title(QStringLiteral("Untitled")));
    app_->log_action(QStringLiteral("Cleared document"));
    app_->html_edit->document()->clearUndoRedoStacks();
    app_->html_edit->document()->setModified(false);
}

void DocumentCommands::on_close_document() {
    const SaveAnswer answer =
        ask_to_save(QStringLiteral("Do you want to save changes before closing?"));
    switch (answer) {
    case SaveAnswer::SaveAbandoned:
        app_->log_action(QStringLiteral("Cancelled document close due to unsaved changes"));
        return;
    case SaveAnswer::Cancelled:
        app_->log_action(QStringLiteral("Cancelled document close"));
        return;
    case SaveAnswer::Saved:
        app_->log_action(QStringLiteral("Saved changes before closing document"));
        break;
    case SaveAnswer::Discarded:
        app_->log_action(QStringLiteral("Discarded changes before closing document"));
        break;
    case SaveAnswer::NotModified:
        break;
    }
    clear_document();
    app_->log_action(QStringLiteral("Document closed"));
}

void DocumentCommands::on_new() {
    const SaveAnswer answer =
        ask_to_save(QStringLiteral("Do you want to save changes before creating a new document?"));
    switch (answer) {
    case SaveAnswer::SaveAbandoned:
        app_->log_action(QStringLiteral("Cancelled new document due to unsaved changes"));
        return;
    case SaveAnswer::Cancelled:
        app_->log_action(QStringLiteral("Cancelled new document creation"));
        return;
    case SaveAnswer::Saved:
        app_->log_action(QStringLiteral("Saved changes before creating new document"));
        break;
    case SaveAnswer::Discarded:
        app_->log_action(QStringLiteral("Discarded changes before creating new document"));
        break;
    case SaveAnswer::NotModified:
        break;
    }
    clear_document();
}

} // namespace qv
