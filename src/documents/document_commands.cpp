#include "documents/document_commands.h"

#include "app/app_info.h"
#include "app/log.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "state/app_services.h"

#include <QMessageBox>

#include <functional>

namespace qv {

DocumentCommands::DocumentCommands(EditorPair* editors, AppServices* services, QWidget* window,
                                   QObject* parent)
    : QObject(parent), editors_(editors), services_(services), window_(window) {
    ask = [window](const QString& title, const QString& text) {
        return int(QMessageBox::question(window, title, text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    };
}

DocumentCommands::SaveAnswer DocumentCommands::ask_to_save(const QString& question) {
    if (!editors_->html_edit()->document()->isModified()) {
        return SaveAnswer::NotModified;
    }
    const int answer = ask(QStringLiteral("Save Changes"), question);
    if (answer == QMessageBox::Yes) {
        on_save();
        return editors_->html_edit()->document()->isModified() ? SaveAnswer::SaveAbandoned
                                                               : SaveAnswer::Saved;
    }
    if (answer == QMessageBox::No) {
        return SaveAnswer::Discarded;
    }
    return SaveAnswer::Cancelled;
}

bool DocumentCommands::on_save() {
    // Writing script files arrives with the script file format; until then a
    // save leaves the document modified, so nothing is lost by a close.
    services_->log_action(QStringLiteral("Save is not available yet; document left unsaved"));
    return false;
}

void DocumentCommands::clear_document() {
    editors_->html_edit()->clear();
    current_file_path.reset();
    save_format = QStringLiteral("html");
    window_->setWindowTitle(document_window_title(QStringLiteral("Untitled")));
    services_->log_action(QStringLiteral("Cleared document"));
    editors_->html_edit()->document()->clearUndoRedoStacks();
    editors_->html_edit()->document()->setModified(false);
}

void DocumentCommands::on_close_document() {
    const SaveAnswer answer =
        ask_to_save(QStringLiteral("Do you want to save changes before closing?"));
    switch (answer) {
    case SaveAnswer::SaveAbandoned:
        services_->log_action(QStringLiteral("Cancelled document close due to unsaved changes"));
        return;
    case SaveAnswer::Cancelled:
        services_->log_action(QStringLiteral("Cancelled document close"));
        return;
    case SaveAnswer::Saved:
        services_->log_action(QStringLiteral("Saved changes before closing document"));
        break;
    case SaveAnswer::Discarded:
        services_->log_action(QStringLiteral("Discarded changes before closing document"));
        break;
    case SaveAnswer::NotModified:
        break;
    }
    clear_document();
    services_->log_action(QStringLiteral("Document closed"));
}

void DocumentCommands::on_new() {
    const SaveAnswer answer =
        ask_to_save(QStringLiteral("Do you want to save changes before creating a new document?"));
    switch (answer) {
    case SaveAnswer::SaveAbandoned:
        services_->log_action(QStringLiteral("Cancelled new document due to unsaved changes"));
        return;
    case SaveAnswer::Cancelled:
        services_->log_action(QStringLiteral("Cancelled new document creation"));
        return;
    case SaveAnswer::Saved:
        services_->log_action(QStringLiteral("Saved changes before creating new document"));
        break;
    case SaveAnswer::Discarded:
        services_->log_action(QStringLiteral("Discarded changes before creating new document"));
        break;
    case SaveAnswer::NotModified:
        break;
    }
    clear_document();
}

} // namespace qv
