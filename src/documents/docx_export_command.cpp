/*
 * Takes an export request from the save dialog to the written Word file and the message that
 * follows. The work runs in two halves, since the dialog doesn't block: on_export_docx opens it
 * and returns, and export_to runs later from the callback with the chosen path. Both kinds of
 * dialog go through the public hooks choose_file and show_message, which the constructor fills
 * with real Qt dialogs.
 */
#include "documents/docx_export_command.h"

#include "documents/document_roundtrip/docx_export.h"
#include "state/app_services.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextEdit>

namespace qv {

DocxExportCommand::DocxExportCommand(QTextEdit* editor, AppServices* services, QWidget* window,
                                     CurrentFile current_file, QObject* parent)
    : QObject(parent), editor_(editor), services_(services), window_(window),
      current_file_(std::move(current_file)) {
    // Window-modal dialogs opened with open(): no nested event loop.
    choose_file = [this](const QString& suggested, std::function<void(const QString&)> chosen) {
        // Closing the dialog deletes it, whether a file was picked or not, so nothing here keeps a
        // pointer to it.
        auto* dialog = new QFileDialog(window_, QStringLiteral("Export DOCX"), suggested,
                                       QStringLiteral("Word Document (*.docx)"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // A cancelled dialog emits no fileSelected, so the callback doesn't run. With this as the
        // context object, the connection ends when the command is destroyed.
        connect(dialog, &QFileDialog::fileSelected, this, std::move(chosen));
        dialog->open();
    };
    show_message = [this](MessageKind kind, const QString& title, const QString& text) {
        auto* box = new QMessageBox(kind == MessageKind::Information ? QMessageBox::Information
                                                                     : QMessageBox::Warning,
                                    title, text, QMessageBox::Ok, window_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
}

QString DocxExportCommand::suggested_path(const std::optional<QString>& current_file) {
    if (!current_file || current_file->isEmpty()) {
        return QStringLiteral("Quorvelith Export.docx");
    }
    const QFileInfo info(*current_file);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".docx"));
}

QString DocxExportCommand::with_docx_extension(const QString& path) {
    if (path.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive)) {
        return path;
    }
    return path + QStringLiteral(".docx");
}

void DocxExportCommand::on_export_docx() {
    // Calling an empty std::function throws, so a command built without current_file_ goes to the
    // default name.
    choose_file(suggested_path(current_file_ ? current_file_() : std::nullopt),
                [this](const QString& chosen) { export_to(chosen); });
}

void DocxExportCommand::export_to(const QString& chosen) {
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = with_docx_extension(chosen);
    const document_roundtrip::DocxExportResult result =
        document_roundtrip::export_qt_document_to_docx(*editor_->document(), path);
    if (!result.ok) {
        services_->log_action(QStringLiteral("DOCX export failed: ") + result.error);
        show_message(MessageKind::Warning, QStringLiteral("Export DOCX Failed"),
                     QStringLiteral("Failed to export DOCX:\n") + result.error);
        return;
    }
    show_message(MessageKind::Information, QStringLiteral("Exported DOCX"),
                 QStringLiteral("Saved to:\n") + path);
    services_->log_action(QStringLiteral("Exported DOCX: ") + path);
}

} // namespace qv
