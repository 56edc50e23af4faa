#include "documents/document_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace qv {

namespace {

// Runs a box that may come up while the start-up still arranges and raises
// the windows (a file named on the command line): it must not end up hidden
// behind the prompt.
int exec_on_top(QMessageBox& box) {
    auto keep_on_top = [&box] {
        if (box.isVisible()) {
            box.raise();
            box.activateWindow();
        }
    };
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &box, keep_on_top);
    QTimer::singleShot(0, &box, keep_on_top);
    QTimer::singleShot(1500, &box, keep_on_top);
    return box.exec();
}

} // namespace

DocumentDialogs DocumentDialogs::for_window(QWidget* window) {
    DocumentDialogs d;
    d.info = [window](const QString& title, const QString& text) {
        QMessageBox::information(window, title, text);
    };
    d.warn = [window](const QString& title, const QString& text) {
        QMessageBox::warning(window, title, text);
    };
    d.confirm_marker_loss = [window] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Marker Loss"),
                        QStringLiteral("Your document contains bookmarks or presidential marks "
                                       "which will be lost in the saved document."),
                        QMessageBox::NoButton, window);
        QPushButton* save = box.addButton(QStringLiteral("Save Anyway"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == save;
    };
    d.save_path = [window](const QString& title, const QString& suggested,
                           const QStringList& filters, const QString& selected) {
        QString chosen = selected;
        const QString path = QFileDialog::getSaveFileName(
            window, title, suggested, filters.join(QStringLiteral(";;")), &chosen);
        return FileChoice{path, chosen};
    };
    d.open_path = [window](const QString& title, const QStringList& filters,
                           const QString& selected) {
        QString chosen = selected;
        const QString path = QFileDialog::getOpenFileName(
            window, title, QString(), filters.join(QStringLiteral(";;")), &chosen);
        return FileChoice{path, chosen};
    };
    d.confirm_import = [window](const QString& title) {
        QMessageBox box(
            QMessageBox::Information, title,
            QStringLiteral("Import is best-effort. Some formatting may look different."),
            QMessageBox::NoButton, window);
        box.setObjectName(QStringLiteral("import_box"));
        box.setInformativeText(
            QStringLiteral("Tip: For best results, save as HTML in Word and open that HTML file "
                           "in Quorvelith.\n\nNote: To save Bookmarks or Presidential Marks, save "
                           "the script as a .qvlith file."));
        auto* plain = new QCheckBox(QStringLiteral("Import as plain text (most reliable)"));
        box.setCheckBox(plain);
        QPushButton* proceed = box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        exec_on_top(box);
        return ImportChoice{box.clickedButton() == proceed, plain->isChecked()};
    };
    d.offer_recovery = [window](const QString& when) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Recover Script"),
                        QStringLiteral("Quorvelith did not close normally. A copy of your unsaved "
                                       "script from %1 was kept. Do you want to restore it?")
                            .arg(when),
                        QMessageBox::Yes | QMessageBox::No, window);
        box.setDefaultButton(QMessageBox::Yes);
        return exec_on_top(box) == QMessageBox::Yes;
    };
    return d;
}

} // namespace qv
