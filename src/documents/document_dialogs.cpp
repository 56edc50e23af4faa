/*
 * Builds the real message boxes and file dialogs that the document commands call through a table
 * of std::function slots. for_window fills each slot with a lambda that creates a heap-allocated
 * dialog on the given window, opens it without blocking and returns. The answer travels back
 * through the dialog's finished signal, which also fires when the dialog is closed without a
 * button, so a caller must carry on in its callback and not after the call. Boxes that can appear
 * during start-up are raised again several times so that other windows don't cover them.
 */
#include "documents/document_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace qv {

namespace {

// The box deletes itself once closed, so a caller may set it up and open it but must not keep the
// pointer. Answers are read inside the finished handler, while the box still exists.
QMessageBox* make_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                      QMessageBox::StandardButtons buttons, QWidget* window) {
    auto* box = new QMessageBox(icon, title, text, buttons, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

// A box that may come up while the start-up still arranges and raises the
// windows (a file named on the command line) must not end up hidden behind
// the prompt.
void keep_on_top(QMessageBox* box) {
    // The visibility test matters because a timer may fire after the user has answered but before
    // the box is deleted; raising it then would disturb the window that has taken over.
    auto raise = [box] {
        if (box->isVisible()) {
            box->raise();
            box->activateWindow();
        }
    };
    // The box is the context object of this connection and of both timers, so they end with it and
    // the captured pointer is not used after deletion.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, box, raise);
    // A zero delay runs as soon as control is back in the event loop, after the caller has opened
    // the box; the second try, 1.5 seconds later, catches windows raised in the meantime.
    QTimer::singleShot(0, box, raise);
    QTimer::singleShot(1500, box, raise);
}

// Opens a file dialog; `chosen` gets the file and filter, or an empty
// choice when the dialog is cancelled or closed.
void open_file_dialog(QFileDialog* dialog, const QString& selected,
                      const DocumentDialogs::Reply<const FileChoice&>& chosen) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->selectNameFilter(selected);
    // Accepting, cancelling and closing all end in finished, so one connection gives the single
    // reply. The callback is captured by value because the caller's function has returned by then.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen](int result) {
        FileChoice choice;
        if (result == QDialog::Accepted) {
            // value(0) gives an empty string for an empty list, which callers read as cancelled,
            // where an index would be out of range.
            choice.path = dialog->selectedFiles().value(0);
            choice.filter = dialog->selectedNameFilter();
        }
        chosen(choice);
    });
    dialog->open();
}

} // namespace

// The lambdas keep the plain window pointer, so the window must outlive the returned table and its
// copies.
DocumentDialogs DocumentDialogs::for_window(QWidget* window) {
    DocumentDialogs d;
    // A box about the file named on the command line (damaged, too large)
    // comes while the start-up still raises the windows.
    d.info = [window](const QString& title, const QString& text) {
        QMessageBox* box = make_box(QMessageBox::Information, title, text, QMessageBox::Ok, window);
        keep_on_top(box);
        box->open();
    };
    d.warn = [window](const QString& title, const QString& text) {
        QMessageBox* box = make_box(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
        keep_on_top(box);
        box->open();
    };
    d.ask = [window](const QString& title, const QString& text, Reply<int> answered) {
        QMessageBox* box =
            make_box(QMessageBox::Question, title, text,
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window);
        box->setObjectName(QStringLiteral("save_question"));
        QObject::connect(box, &QDialog::finished, box, [box, answered] {
            // The result code of finished is not used, because a message box reports the button
            // through clickedButton. Whatever is neither Yes nor No, including no button, becomes
            // Cancel, so an unclear answer can't discard work.
            const QMessageBox::StandardButton button = box->standardButton(box->clickedButton());
            answered(button == QMessageBox::Yes || button == QMessageBox::No
                         ? int(button)
                         : int(QMessageBox::Cancel));
        });
        box->open();
    };
    d.confirm = [window](const QString& title, const QString& text, Reply<bool> answered) {
        QMessageBox* box =
            make_box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, window);
        box->setObjectName(QStringLiteral("confirm_box"));
        // Pressing Enter without reading therefore declines; the caller has to get an explicit
        // Yes.
        box->setDefaultButton(QMessageBox::No);
        keep_on_top(box);
        QObject::connect(box, &QDialog::finished, box, [box, answered] {
            answered(box->standardButton(box->clickedButton()) == QMessageBox::Yes);
        });
        box->open();
    };
    d.confirm_marker_loss = [window](Reply<bool> answered) {
        QMessageBox* box = make_box(QMessageBox::Warning, QStringLiteral("Marker Loss"),
                                    QStringLiteral("Your document contains bookmarks or "
                                                   "presidential marks which will be lost in "
                                                   "the saved document."),
                                    QMessageBox::NoButton, window);
        box->setObjectName(QStringLiteral("marker_loss_box"));
        // A button added by text and role has no StandardButton value of its own, so the handler
        // compares pointers to find out which one was clicked.
        QPushButton* save = box->addButton(QStringLiteral("Save Anyway"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        QObject::connect(box, &QDialog::finished, box,
                         [box, save, answered] { answered(box->clickedButton() == save); });
        box->open();
    };
    d.save_path = [window](const QString& title, const QString& suggested,
                           const QStringList& filters, const QString& selected,
                           Reply<const FileChoice&> chosen) {
        auto* dialog =
            new QFileDialog(window, title, suggested, filters.join(QStringLiteral(";;")));
        dialog->setObjectName(QStringLiteral("save_dialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        open_file_dialog(dialog, selected, chosen);
    };
    d.open_path = [window](const QString& title, const QString& folder, const QStringList& filters,
                           const QString& selected, Reply<const FileChoice&> chosen) {
        auto* dialog = new QFileDialog(window, title, folder, filters.join(QStringLiteral(";;")));
        dialog->setObjectName(QStringLiteral("open_dialog"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        open_file_dialog(dialog, selected, chosen);
    };
    d.confirm_import = [window](const QString& title, Reply<const ImportChoice&> answered) {
        QMessageBox* box =
            make_box(QMessageBox::Information, title,
                     QStringLiteral("Import is best-effort. Some formatting may look different."),
                     QMessageBox::NoButton, window);
        box->setObjectName(QStringLiteral("import_box"));
        box->setInformativeText(
            QStringLiteral("Tip: For best results, save as HTML in Word and open that HTML file "
                           "in Quorvelith.\n\nNote: To save Bookmarks or Presidential Marks, save "
                           "the script as a .qvlith file."));
        auto* plain = new QCheckBox(QStringLiteral("Import as plain text (most reliable)"));
        // The box takes ownership of the check box, so it can still be read in the finished
        // handler and is deleted along with the box.
        box->setCheckBox(plain);
        QPushButton* proceed = box->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        QObject::connect(box, &QDialog::finished, box, [box, proceed, plain, answered] {
            // The check box state is passed on even when the import was cancelled, so a receiver
            // has to look at proceed first.
            answered(ImportChoice{box->clickedButton() == proceed, plain->isChecked()});
        });
        keep_on_top(box);
        box->open();
    };
    d.offer_recovery = [window](const QString& when, const QString& name,
                                Reply<Recovery> answered) {
        QMessageBox* box =
            make_box(QMessageBox::Question, QStringLiteral("Recover Script"),
                     QStringLiteral("Quorvelith did not close normally. A copy of your unsaved "
                                    "script %1 from %2 was kept. Do you want to restore it?")
                         .arg(name, when),
                     QMessageBox::Yes | QMessageBox::No, window);
        box->setObjectName(QStringLiteral("recovery_box"));
        box->setDefaultButton(QMessageBox::Yes);
        // Only the label changes: the button still counts as No, which the handler maps to
        // Discard.
        box->button(QMessageBox::No)->setText(QStringLiteral("Discard"));
        QPushButton* later =
            box->addButton(QStringLiteral("Keep for Later"), QMessageBox::RejectRole);
        // Escape has to be tied to this button explicitly, since the box also has a No button, and
        // that one discards the copy. The added button matches neither Yes nor No below and so
        // ends as Keep.
        box->setEscapeButton(later);
        QObject::connect(box, &QDialog::finished, box, [box, answered] {
            const QMessageBox::StandardButton button = box->standardButton(box->clickedButton());
            answered(button == QMessageBox::Yes  ? Recovery::Restore
                     : button == QMessageBox::No ? Recovery::Discard
                                                 : Recovery::Keep);
        });
        keep_on_top(box);
        box->open();
    };
    return d;
}

} // namespace qv
