#include "documents/document_commands.h"

#include "app/app_info.h"
#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "documents/atomic_file.h"
#include "documents/recent_files.h"
#include "documents/script_file_format.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "presidentials/presidential_marker_manager.h"
#include "state/app_services.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace qv {

namespace {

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

} // namespace

DocumentCommands::DocumentCommands(EditorPair* editors, AppServices* services, QWidget* window,
                                   QObject* parent)
    : QObject(parent), editors_(editors), services_(services), window_(window) {
    ask = [window](const QString& title, const QString& text) {
        return int(QMessageBox::question(window, title, text,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    };
    dialogs = DocumentDialogs::for_window(window);
    parts.editors = editors;
    parts.services = services;
    parts.window = window;
    parts.warn = [this](const QString& title, const QString& text) { dialogs.warn(title, text); };
    settings_ = new DocumentSettings(&parts, this);
}

DocumentCommands::~DocumentCommands() = default;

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
    if (current_file_path &&
        script_file::is_script_extension(script_file::lower_extension(*current_file_path))) {
        const bool written = save_file(*current_file_path);
        if (recent_) {
            recent_->update_recent_files(*current_file_path);
        }
        return written;
    }
    return on_save_as();
}

bool DocumentCommands::on_save_as() {
    QString suggested = QStringLiteral("Quorvelith.qvlith");
    if (current_file_path) {
        const QFileInfo info(*current_file_path);
        if (!info.path().isEmpty() && !info.completeBaseName().isEmpty()) {
            suggested =
                QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".qvlith"));
        }
    }
    const FileChoice choice =
        dialogs.save_path(QStringLiteral("Save As"), suggested,
                          {QVLITH_FILTER, HTML_FILTER, TEXT_FILTER, ALL_FILTER}, QVLITH_FILTER);
    if (choice.path.isEmpty()) {
        return false;
    }
    QString path = choice.path;
    QString ext = script_file::lower_extension(path);
    if (choice.filter.startsWith(QLatin1String("QVLITH")) && ext != QLatin1String(".qvlith")) {
        const QFileInfo info(path);
        const QString base = ext.isEmpty() ? info.fileName() : info.completeBaseName();
        path = QDir(info.path()).filePath(base + QStringLiteral(".qvlith"));
        ext = QStringLiteral(".qvlith");
    }
    if (!allowed_target(ext, dialogs)) {
        return false;
    }
    if (choice.filter == TEXT_FILTER) {
        save_format = script_file::FORMAT_TEXT;
    } else if (choice.filter == QVLITH_FILTER) {
        save_format = script_file::FORMAT_QVLITH;
    } else if (choice.filter == HTML_FILTER) {
        save_format = script_file::FORMAT_HTML;
    } else {
        save_format = script_file::FORMAT_HTML;
    }
    if (script_file::is_script_extension(ext)) {
        save_format = script_file::FORMAT_QVLITH;
    } else if (ext == QLatin1String(".txt")) {
        save_format = script_file::FORMAT_TEXT;
    } else if (ext == QLatin1String(".html") || ext == QLatin1String(".htm")) {
        save_format = script_file::FORMAT_HTML;
    }
    const bool written = save_file(path);
    set_current_file(path);
    if (recent_) {
        recent_->update_recent_files(path);
    }
    log(QStringLiteral("Saved as: %1").arg(path));
    return written;
}

bool DocumentCommands::save_file(const QString& file_path) {
    const QString ext = script_file::lower_extension(file_path);
    if (!allowed_target(ext, dialogs)) {
        return false;
    }
    const bool markers_present =
        settings_->bookmark_count() > 0 || settings_->presidential_marker_count() > 0;
    if (markers_present && !script_file::supports_marker_format(ext, save_format) &&
        !dialogs.confirm_marker_loss()) {
        return false;
    }
    CustomTextEdit* edit = editors_->html_edit();
    QString text;
    if (save_format == script_file::FORMAT_TEXT || ext == QLatin1String(".txt")) {
        text = edit->toPlainText();
    } else {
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
        return false;
    }
    edit->document()->setModified(false);
    log(QStringLiteral("Saved file: %1").arg(file_path));
    Q_EMIT saved(file_path);
    return true;
}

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

void DocumentCommands::clear_document() {
    editors_->html_edit()->clear();
    if (parts.bookmarks) {
        parts.bookmarks->clear_bookmarks();
    }
    if (parts.markers) {
        parts.markers->clear_markers();
    }
    save_format = script_file::FORMAT_HTML;
    doc_is_trusted = true;
    editors_->html_edit()->document()->setModified(false);
    set_current_file(std::nullopt);
    if (recent_) {
        recent_->update_recent_files();
    }
    services_->log_action(QStringLiteral("Cleared document"));
    reset_undo();
    Q_EMIT document_replaced();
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
