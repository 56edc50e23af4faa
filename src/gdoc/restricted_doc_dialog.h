#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace qv {

class GoogleOAuthClient;

// Shown when a document turns out to be restricted: the user signs in
// through the browser (the dialog stays usable while waiting) or closes it.
// Opened with open(), never exec(); accepted once the sign-in succeeded.
class RestrictedDocDialog : public QDialog {
    Q_OBJECT
public:
    // `log_action` receives the dialog's log lines.
    RestrictedDocDialog(QWidget* parent, GoogleOAuthClient* oauth,
                        std::function<void(const QString&)> log_action);

    void start_sign_in();
    QString status_text() const;
    QPushButton* sign_in_button() const { return sign_in_button_; }

Q_SIGNALS:
    void auth_succeeded();
    void auth_failed(const QString& message);

protected:
    void reject() override;

private:
    void begin();
    void on_succeeded();
    void on_failed(const QString& message);
    void log_line(const QString& text) const;

    QPointer<GoogleOAuthClient> oauth_;
    std::function<void(const QString&)> log_action_;
    QLabel* status_ = nullptr;
    QPushButton* sign_in_button_ = nullptr;
    bool running_ = false;
};

} // namespace qv
