#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

class QPushButton;

namespace qv {

class ZevavavuzAzevDiagnosticsManager;

// The chosen save name with ".zip" added unless it already ends in it (any case).
QString usage_log_save_path(const QString& chosen);

// Packages a usage log and copies it to path (atomically: the file appears
// whole or not at all). Returns an empty text on success, else the failure.
QString save_usage_log(ZevavavuzAzevDiagnosticsManager* recorder, const QString& path);

// "Support": how to reach support and a button that saves a usage log. It
// never runs a nested event loop: the save dialog and the result boxes are
// opened window-modal and answer through signals.
class SupportDownloadDialog : public QDialog {
    Q_OBJECT
public:
    SupportDownloadDialog(QWidget* parent, ZevavavuzAzevDiagnosticsManager* diagnostics_manager,
                          const QString& support_address);

    QPushButton* download_button() const { return download_button_; }
    QPushButton* okay_button() const { return okay_button_; }
    // The save dialog or result box currently open (for tests and placement).
    QFileDialog* save_dialog() const { return save_dialog_; }
    QMessageBox* result_box() const { return result_box_; }

    static QString body_html(const QString& support_address);

Q_SIGNALS:
    // After each attempt: the saved path, or the failure text.
    void usage_log_saved(const QString& path);
    void usage_log_failed(const QString& error);

private:
    void on_download();
    void on_path_chosen(const QString& chosen);
    void show_result(bool ok, const QString& text);

    QPointer<ZevavavuzAzevDiagnosticsManager> recorder_;
    QPushButton* download_button_ = nullptr;
    QPushButton* okay_button_ = nullptr;
    QPointer<QFileDialog> save_dialog_;
    QPointer<QMessageBox> result_box_;
};

} // namespace qv
