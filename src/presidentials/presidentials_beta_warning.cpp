/*
 * Puts together a styled message box with a single OK button and hands it back without showing it.
 */
#include "presidentials/presidentials_beta_warning.h"

#include <QMessageBox>
#include <QPushButton>

namespace qv {

QMessageBox* make_presidentials_beta_warning(QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("presidentials_beta_warning"));
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle(QStringLiteral("Presidentials Beta Warning"));
    box->setText(
        QStringLiteral("Stand control is in beta — mostly reliable and good for rehearsals "
                       "— but do not use for live events since stands may move "
                       "unexpectedly."));
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    // CustomizeWindowHint turns off the default title bar hints, so the title has to be asked for
    // again; the close button is masked out last, after the flags are combined.
    box->setWindowFlags((box->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                        ~Qt::WindowCloseButtonHint);
    box->setStyleSheet(
        QStringLiteral("QMessageBox { background-color: #fff5f5; }"
                       "QMessageBox QLabel { color: #8b0000; font-size: 16px; font-weight: 600; }"
                       "QMessageBox QPushButton { min-width: 80px; padding: 6px 14px; }"));
    // The box deletes itself when closed, so a caller must not delete it again or use a plain
    // pointer to it afterwards.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace qv
