/*
 * Builds the support window and carries out the usage log save that it offers. A click on Download
 * opens a save dialog and returns at once; the chosen name arrives later through a signal, gets
 * its extension, and goes to save_usage_log. The outcome is then logged, shown in a message box
 * and emitted as a signal. Failures travel as text, with an empty text meaning success. The
 * guarded pointers to the recorder, save dialog and result box turn null when those objects are
 * deleted, and the code relies on that.
 */
#include "diagnostics/support_dialog.h"

#include "app/atomic_file.h"
#include "app/log.h"
#include "diagnostics/diagnostics_manager.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace qv {

// "log" and "log.txt" become "log.zip" and "log.txt.zip", while "LOG.ZIP" stays as it is. An empty
// name would give ".zip", so on_path_chosen returns before calling this for one.
QString usage_log_save_path(const QString& chosen) {
    if (chosen.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
        return chosen;
    }
    return chosen + QStringLiteral(".zip");
}

// Each failed step throws inside the try block, so that one handler turns it into the returned
// text and the clean-up after it runs on every such path.
QString save_usage_log(ZevavavuzAzevDiagnosticsManager* recorder, const QString& path) {
    QString temp_path;
    QString error;
    try {
        if (!recorder) {
            throw std::runtime_error("Diagnostics are not available");
        }
        const UsageLogPackage package =
            recorder->package_payload(QString(), QStringLiteral("support_download"));
        // Remembered before the checks below, so that the temporary zip is removed even when
        // opening or copying it fails.
        temp_path = package.zip_path;
        QFile source(temp_path);
        if (temp_path.isEmpty() || !source.exists()) {
            throw std::runtime_error("Diagnostics zip not created");
        }
        if (!source.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(source.errorString().toStdString());
        }
        // The whole zip is held in memory for the copy. A non-empty return value is the reason the
        // write failed.
        const QString written = write_file_atomically(path, source.readAll());
        if (!written.isEmpty()) {
            throw std::runtime_error(written.toStdString());
        }
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    }
    // Reached after success and failure alike. The source file object went out of scope with the
    // try block, so the zip is closed by the time it is removed. The path is still empty if
    // packaging itself threw, and then there is nothing to delete.
    if (!temp_path.isEmpty()) {
        QFile::remove(temp_path);
    }
    return error;
}

// The address is put into rich text, so it is escaped to keep characters such as "<" or "&" from
// being read as markup. A blank address, or one of spaces only, shows the placeholder text.
QString SupportDownloadDialog::body_html(const QString& support_address) {
    const QString address = support_address.trimmed().isEmpty()
                                ? QStringLiteral("(no support address is configured)")
                                : support_address.trimmed().toHtmlEscaped();
    return QStringLiteral("<div style=\"line-height:135%\">"
                          "<p>Please email:</p>"
                          "<p><b>%1</b></p>"
                          "<p>to ask a question, custom integration, or just say hi.</p>"
                          "<p>We would love to hear from you!</p>"
                          "<p>To report a bug please:<br>"
                          "1) Describe what happened<br>"
                          "2) Click the download button below and attach the "
                          "Quorvelith_Usage_Log which contains an activity snapshot and system "
                          "state. That attachment will help us immensely in correcting the "
                          "problem.</p></div>")
        .arg(address);
}

SupportDownloadDialog::SupportDownloadDialog(QWidget* parent,
                                             ZevavavuzAzevDiagnosticsManager* diagnostics_manager,
                                             const QString& support_address)
    : QDialog(parent), recorder_(diagnostics_manager) {
    setObjectName(QStringLiteral("support_dialog"));
    setWindowTitle(QStringLiteral("Support"));
    setMinimumWidth(560);
    // Scoped by name, so the save dialog and result boxes opened over this
    // one keep their normal type.
    setStyleSheet(QStringLiteral("QDialog#support_dialog { padding: 24px; }"
                                 "QLabel#support_text { font-size: 23pt; }"
                                 "QPushButton#support_button { font-size: 12pt; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(18);

    auto* text = new QLabel(body_html(support_address), this);
    text->setObjectName(QStringLiteral("support_text"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setCursor(Qt::IBeamCursor);
    layout->addWidget(text);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    download_button_ = new QPushButton(QStringLiteral("Download"), this);
    okay_button_ = new QPushButton(QStringLiteral("Okay"), this);
    // Both buttons share one object name because the style sheet rule above selects by that name.
    download_button_->setObjectName(QStringLiteral("support_button"));
    okay_button_->setObjectName(QStringLiteral("support_button"));
    // Enter closes the dialog instead of starting a download.
    okay_button_->setDefault(true);
    buttons->addWidget(download_button_);
    buttons->addWidget(okay_button_);
    layout->addLayout(buttons);

    connect(download_button_, &QPushButton::clicked, this, &SupportDownloadDialog::on_download);
    connect(okay_button_, &QPushButton::clicked, this, &QDialog::accept);
}

void SupportDownloadDialog::on_download() {
    // The pointer is null again once the previous dialog has been deleted, so a second click
    // brings the open one forward and a later click creates a new one.
    if (save_dialog_) {
        save_dialog_->raise();
        return;
    }
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    auto* dialog =
        new QFileDialog(this, QStringLiteral("Save Usage Log"),
                        QDir(downloads).filePath(QStringLiteral("Quorvelith_Usage_Log.zip")),
                        QStringLiteral("Zip Files (*.zip)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The filter adds nothing here: the extension rule below is ours.
    dialog->setDefaultSuffix(QString());
    // Cancelling emits no fileSelected, so it causes no save attempt, no message box and no
    // signal.
    connect(dialog, &QFileDialog::fileSelected, this, &SupportDownloadDialog::on_path_chosen);
    save_dialog_ = dialog;
    dialog->open();
}

void SupportDownloadDialog::on_path_chosen(const QString& chosen) {
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = usage_log_save_path(chosen);
    // If the recorder has been deleted while the dialog was open, the guarded pointer passes null
    // and save_usage_log reports that diagnostics are not available.
    const QString error = save_usage_log(recorder_, path);
    if (error.isEmpty()) {
        log(QStringLiteral("[UI] usage log saved to %1").arg(path));
        show_result(true, QStringLiteral("Saved to:\n%1").arg(path));
        // Emitted after show_result, so a receiver already finds the new box through result_box().
        Q_EMIT usage_log_saved(path);
    } else {
        log(QStringLiteral("[UI] usage log not saved: %1").arg(error));
        show_result(false, QStringLiteral("Could not save usage log:\n%1").arg(error));
        Q_EMIT usage_log_failed(error);
    }
}

// The box deletes itself on closing, which also clears result_box_. As open() does not block,
// on_path_chosen goes on to emit its signal while the box is still showing.
void SupportDownloadDialog::show_result(bool ok, const QString& text) {
    auto* box = new QMessageBox(ok ? QMessageBox::Information : QMessageBox::Critical,
                                ok ? QStringLiteral("Download Complete")
                                   : QStringLiteral("Download Failed"),
                                text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    result_box_ = box;
    box->open();
}

} // namespace qv
