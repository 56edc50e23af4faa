/*
 * Runs one document selection at a time, from access token to browser page to the returned file.
 * run gets a token, signing in first if there is none to use or refresh, and with_token then
 * starts the callback server and the page server before opening the browser. The selection, the
 * time-out and the failures all end in finish, which tears down and reports the outcome. The
 * callback server object doubles as the sign that a selection is in progress.
 */
#include "gdoc/gdoc_picker.h"

#include "app/log.h"
#include "gdoc/google_oauth_client.h"
#include "gdoc/picker_callback_server.h"
#include "gdoc/picker_page_server.h"

#include <QDesktopServices>
#include <QPointer>

namespace qv {

GdocPicker::GdocPicker(GoogleOAuthClient* oauth, PickerPageServer* pages, QObject* parent)
    : QObject(parent), oauth_(oauth), pages_(pages) {
    open_browser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        log(QStringLiteral("Google Picker selection timed out"));
        finish({std::nullopt, QStringLiteral("Google Picker"),
                QStringLiteral("Timed out waiting for Google Picker.\n\nCheck that your browser "
                               "opened the Picker page and that google_picker.html is being served "
                               "on port %1.")
                    .arg(page_port)});
    });
}

GdocPicker::~GdocPicker() = default;

void GdocPicker::run(DoneFn done) {
    // A second call during a selection is ignored and its handler is dropped without being called.
    if (running()) {
        return;
    }
    done_ = std::move(done);
    callback_ =
        std::make_unique<PickerCallbackServer>(this, [this](const PickerCallbackServer::Result& r) {
            log(QStringLiteral("Google Picker returned doc_id='%1', resource_key=%2")
                    .arg(r.file_id, r.resource_key.isEmpty()
                                        ? QStringLiteral("None")
                                        : QStringLiteral("'%1'").arg(r.resource_key)));
            // An empty file id gives an outcome with neither document nor warning text, so it
            // reads as a cancellation, not as a failure.
            finish({r.file_id.isEmpty() ? std::nullopt
                                        : std::optional<DocRef>(DocRef{r.file_id, r.resource_key}),
                    QString(), QString()});
        });
    auto token_failed = [this](const QString& error) {
        log(QStringLiteral("Google Picker aborted: %1").arg(error));
        finish({std::nullopt, QStringLiteral("Google sign-in required"),
                QStringLiteral("Please sign in to Google from Quorvelith before connecting to a "
                               "document.\n\nDetails: %1")
                    .arg(error)});
    };
    // Token and sign-in replies may arrive after this object is gone. Each reply checks the
    // guarded pointer before it uses take_token or token_failed, since the latter holds a plain
    // this.
    QPointer<GdocPicker> self(this);
    auto take_token = [self, token_failed] {
        self->oauth_->get_access_token(
            [self, token_failed](const QString& token, const QString& e) {
                if (!self) {
                    return;
                }
                if (e.isEmpty()) {
                    self->with_token(token);
                } else {
                    token_failed(e);
                }
            });
    };
    if (oauth_->has_valid_token() || oauth_->has_refresh_token()) {
        take_token();
        return;
    }
    oauth_->interactive_login([self, take_token, token_failed](const QString& error) {
        if (!self) {
            return;
        }
        if (error.isEmpty()) {
            take_token();
        } else {
            token_failed(error);
        }
    });
}

void GdocPicker::with_token(const QString& token) {
    // The callback server must be listening before callback_url() is read below, because the page
    // needs that address to send the browser back.
    if (!callback_ || callback_->start() < 0) {
        finish({std::nullopt, QStringLiteral("Google Picker"),
                QStringLiteral("Could not listen for the Google Picker on this computer.")});
        return;
    }
    if (!pages_->ensure_running(page_port)) {
        log(QStringLiteral("Failed to start picker static server on 127.0.0.1:%1").arg(page_port));
        finish({std::nullopt, QStringLiteral("Google Picker"),
                QStringLiteral("Could not start local picker server on port %1.\nPlease quit and "
                               "try again.")
                    .arg(page_port)});
        return;
    }
    const QString callback = callback_->callback_url();
    // The logged address comes from a separate method because the one opened below is built with
    // the access token.
    log(QStringLiteral("Opening Google Picker at ") + pages_->loggable_page_url(callback));
    // The time limit starts only here, so time spent signing in does not count against it; the
    // default of 300000 ms is five minutes.
    timeout_.start(timeout_ms);
    open_browser(QUrl(pages_->page_url(callback, token), QUrl::StrictMode));
}

void GdocPicker::finish(const Outcome& outcome) {
    timeout_.stop();
    if (callback_) {
        callback_->stop();
        callback_.reset();
    }
    // The handler is moved out and the callback server is already gone when it is called, so it
    // may start a new run() at once. A finish with no handler left only cleans up.
    DoneFn done = std::move(done_);
    done_ = nullptr;
    if (done) {
        done(outcome);
    }
}

} // namespace qv
