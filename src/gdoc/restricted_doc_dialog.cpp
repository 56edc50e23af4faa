/*
 * Leads the user of a restricted document through the sign-in: start_sign_in() brings the dialog
 * forward and begin() either accepts a token already held or starts the client's browser login.
 * The login's handler ends in on_succeeded(), which accepts the dialog, or in on_failed(), which
 * leaves it open for another try. running_ marks a login started here; it blocks a second one and
 * tells reject() that there is one to cancel.
 */
#include "gdoc/restricted_doc_dialog.h"

#include "gdoc/google_oauth_client.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

RestrictedDocDialog::RestrictedDocDialog(QWidget* parent, GoogleOAuthClient* oauth,
                                         std::function<void(const QString&)> log_action)
    : QDialog(parent), oauth_(oauth), log_action_(std::move(log_action)) {
    setWindowTitle(QStringLiteral("Restricted Doc"));
    setObjectName(QStringLiteral("restricted_doc_dialog"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("This Google Doc is restricted. Make it public or sign in to access it."));
    text->setWordWrap(true);
    status_ = new QLabel();
    status_->setWordWrap(true);
    status_->setObjectName(QStringLiteral("restricted_doc_status"));
    sign_in_button_ = new QPushButton(QStringLiteral("Sign in"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    // The widgets were created without a parent; adding them to the layout hands them to the
    // dialog, which then owns and deletes them.
    layout->addWidget(text);
    layout->addWidget(status_);
    layout->addWidget(sign_in_button_);
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(sign_in_button_, &QPushButton::clicked, this, &RestrictedDocDialog::start_sign_in);
    // Without a usable client the dialog still opens, but the button is off and the status line
    // says why.
    if (!oauth_ || !oauth_->sign_in_available()) {
        sign_in_button_->setEnabled(false);
        status_->setText(oauth_ ? oauth_->sign_in_unavailable_reason()
                                : QStringLiteral("Google sign-in is unavailable."));
    }
}

QString RestrictedDocDialog::status_text() const {
    return status_->text();
}

void RestrictedDocDialog::log_line(const QString& text) const {
    if (log_action_) {
        log_action_(QStringLiteral("SecureDocDialog: ") + text);
    }
}

void RestrictedDocDialog::start_sign_in() {
    log_line(QStringLiteral("starting OAuth flow"));
    // This method is public, so it can be called before the dialog was shown.
    if (isHidden()) {
        show();
    }
    raise();
    activateWindow();
    log_line(QStringLiteral("OAuth dialog focused and waiting for browser flow"));
    begin();
}

void RestrictedDocDialog::begin() {
    // Direct calls do not pass through the button, so its disabled state alone would not keep them
    // out. oauth_ is a QPointer and turns null if the client is destroyed first.
    if (!oauth_ || !oauth_->sign_in_available() || running_) {
        log_line(QStringLiteral("OAuth begin skipped (client missing or worker already running)"));
        return;
    }
    if (oauth_->has_valid_token()) {
        log_line(QStringLiteral("OAuth begin detected cached valid token"));
        on_succeeded();
        return;
    }
    sign_in_button_->setEnabled(false);
    status_->setText(QStringLiteral("Opening browser for Google sign-in..."));
    log_line(QStringLiteral("OAuth worker thread starting"));
    // The flag is set before the login starts: a handler that reported at once would clear it, and
    // setting it afterwards would leave it stuck at true.
    running_ = true;
    // The login can outlast the dialog, so the handler holds a guarded pointer and does nothing
    // once the dialog is gone.
    QPointer<RestrictedDocDialog> self(this);
    oauth_->interactive_login([self](const QString& error) {
        if (!self) {
            return;
        }
        self->running_ = false;
        if (error.isEmpty()) {
            self->on_succeeded();
        } else {
            self->on_failed(error);
        }
    });
}

void RestrictedDocDialog::on_succeeded() {
    status_->setText(QStringLiteral("Authentication complete. You may close this window."));
    log_line(QStringLiteral("OAuth success; closing dialog"));
    // Listeners hear of the sign-in before accept() closes the dialog and its finished signal goes
    // out.
    Q_EMIT auth_succeeded();
    accept();
}

void RestrictedDocDialog::on_failed(const QString& message) {
    status_->setText(QStringLiteral("Sign-in failed: %1").arg(message));
    sign_in_button_->setEnabled(true);
    log_line(QStringLiteral("OAuth failure: %1").arg(message));
    Q_EMIT auth_failed(message);
}

void RestrictedDocDialog::reject() {
    // Closing while the browser is still out ends the wait and frees the
    // callback port.
    if (running_ && oauth_) {
        oauth_->cancel_login();
        running_ = false;
    }
    QDialog::reject();
}

} // namespace qv
