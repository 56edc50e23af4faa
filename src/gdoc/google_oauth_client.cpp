/*
 * Obtains and keeps the OAuth tokens for reading Google documents. A sign-in runs from
 * interactive_login() through the browser to on_callback(), then exchange_code(), and ends in
 * finish_login(), which reports the outcome. After that get_access_token() serves the stored
 * token, or renews it with the refresh token without opening a browser. Both token requests end in
 * store_tokens(), the one place where tokens are written. The mutex covers the tokens and their
 * expiry but not login_, whose presence marks a sign-in in progress. Throughout, an empty error
 * string means success.
 */
#include "gdoc/google_oauth_client.h"

#include "app/log.h"
#include "gdoc/gdoc_http.h"
#include "gdoc/oauth_callback_server.h"
#include "gdoc/pkce.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

namespace qv {

QString oauth_log_prefix() {
    return QStringLiteral("[%1] OAuth:")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Everything one sign-in needs until it ends. The verifier, the state and the redirect address
// belong together, so they are created and discarded as a unit.
struct GoogleOAuthClient::Login {
    PkcePair pkce;
    QString state;
    std::unique_ptr<OAuthCallbackServer> server;
    QTimer timeout;
    DoneFn done;
};

GoogleOAuthClient::GoogleOAuthClient(const GdocConfig& config, GdocHttp* http, QObject* parent)
    : QObject(parent), config_(config), http_(http) {
    open_browser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Seconds, with fractions, to match expires_in; a replacement clock must use the same unit.
    wall_clock = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };
}

// A sign-in still open is dropped without calling its done handler.
GoogleOAuthClient::~GoogleOAuthClient() {
    if (login_) {
        login_->server->stop();
    }
}

// A token whose expiry equals the current time already counts as expired. The clock is a
// replaceable function and is therefore called before the lock is taken.
bool GoogleOAuthClient::has_valid_token() const {
    const double now = wall_clock();
    std::lock_guard<std::mutex> guard(lock_);
    return !access_token_.isEmpty() && now < expiry_;
}

QString GoogleOAuthClient::current_access_token() const {
    // Copied under the lock and handed on outside it: a handler may well ask
    // the client again.
    std::lock_guard<std::mutex> guard(lock_);
    return access_token_;
}

bool GoogleOAuthClient::has_refresh_token() const {
    std::lock_guard<std::mutex> guard(lock_);
    return !refresh_token_.isEmpty();
}

// Returns an empty string on success. Without expires_in a lifetime of 3600 s is assumed, which
// gives 3570 s of use; an answer of 20 is clamped to 0, so that token is expired at once. Without
// an access token nothing is changed and the earlier tokens stay.
QString GoogleOAuthClient::store_tokens(const QJsonObject& token_data) {
    const int expires_in = token_data.contains(QLatin1String("expires_in"))
                               ? token_data.value(QLatin1String("expires_in")).toVariant().toInt()
                               : 3600;
    const QString access = token_data.value(QLatin1String("access_token")).toString();
    if (access.isEmpty()) {
        return QStringLiteral("Token response missing access_token.");
    }
    const QString refresh = token_data.value(QLatin1String("refresh_token")).toString();
    const double now = wall_clock();
    std::lock_guard<std::mutex> guard(lock_);
    access_token_ = access;
    // An answer to a refresh request often carries no new refresh token. Overwriting the old one
    // with an empty string would force a new sign-in at the next expiry.
    if (!refresh.isEmpty()) {
        refresh_token_ = refresh;
    }
    // Counted as expired 30 s before Google's time, so a request never
    // leaves with a token that runs out on the way.
    expiry_ = now + std::max(0, expires_in - 30);
    return QString();
}

// done may run before this method returns, when the token is still valid or no refresh token
// exists, and otherwise after the network answer. Callers must be ready for both.
void GoogleOAuthClient::get_access_token(TokenFn done) {
    if (has_valid_token()) {
        done(current_access_token(), QString());
        return;
    }
    if (!has_refresh_token()) {
        done(QString(), QStringLiteral("Google sign-in is required to read this document."));
        return;
    }
    refresh_access_token([this, done](const QString& error) {
        if (!error.isEmpty()) {
            done(QString(), error);
            return;
        }
        done(current_access_token(), QString());
    });
}

void GoogleOAuthClient::refresh_access_token(DoneFn done) {
    // Copied in its own block so that the lock is released before done or the request runs. The
    // mutex is not recursive, and a handler that asked for a token while it was held would
    // deadlock.
    QString refresh;
    {
        std::lock_guard<std::mutex> guard(lock_);
        refresh = refresh_token_;
    }
    if (refresh.isEmpty()) {
        done(QStringLiteral("No refresh token available; please sign in again."));
        return;
    }
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), refresh);
    form.addQueryItem(QStringLiteral("client_id"), config_.client_id);
    form.addQueryItem(QStringLiteral("client_secret"), config_.client_secret);
    http_->post_form(QUrl(config_.token_uri), form, config_.token_timeout_ms,
                     [this, done](const GdocReply& reply) {
                         if (!reply.answered()) {
                             done(reply.timed_out
                                      ? GdocHttp::timeout_message()
                                      : QStringLiteral("Refresh failed (%1).").arg(reply.error));
                             return;
                         }
                         if (reply.status != 200) {
                             done(QStringLiteral("Refresh failed (%1).").arg(reply.status));
                             return;
                         }
                         // A body that is not a JSON object parses to an empty one, so
                         // store_tokens() reports it as a missing access token.
                         done(store_tokens(QJsonDocument::fromJson(reply.body).object()));
                     });
}

QUrl GoogleOAuthClient::authorization_url(const QString& redirect_uri, const QString& challenge,
                                          const QString& state) const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    q.addQueryItem(QStringLiteral("client_id"), config_.client_id);
    q.addQueryItem(QStringLiteral("redirect_uri"), redirect_uri);
    q.addQueryItem(QStringLiteral("scope"), config_.scope);
    // Offline access asks Google for a refresh token, and the forced consent prompt makes it issue
    // one again even if the user has agreed before. Without it, a repeated sign-in could yield
    // only a short-lived access token.
    q.addQueryItem(QStringLiteral("access_type"), QStringLiteral("offline"));
    q.addQueryItem(QStringLiteral("include_granted_scopes"), QStringLiteral("true"));
    q.addQueryItem(QStringLiteral("prompt"), QStringLiteral("consent"));
    // Only the hash of the verifier passes through the browser. The verifier itself follows in
    // exchange_code(), which lets Google check that both requests come from the same client.
    q.addQueryItem(QStringLiteral("code_challenge"), challenge);
    q.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    q.addQueryItem(QStringLiteral("state"), state);
    QUrl url(config_.auth_uri);
    // Form encoding: "+" and other reserved characters in values are escaped.
    QString query = url.query(QUrl::FullyEncoded);
    // QUrlQuery leaves a literal "+" alone, and a server decoding the query as a form would read
    // it as a space: "a+b" has to travel as "a%2Bb".
    const QString ours =
        q.toString(QUrl::FullyEncoded).replace(QLatin1Char('+'), QStringLiteral("%2B"));
    // Parameters already present in the configured address are kept and ours are appended after
    // "&".
    url.setQuery(query.isEmpty() ? ours : query + QLatin1Char('&') + ours, QUrl::StrictMode);
    return url;
}

// One sign-in at a time: a second call gets an error through its own done, and the first keeps
// waiting. Once login_ exists, each failure here goes through finish_login() so that the server
// and the timer are released.
void GoogleOAuthClient::interactive_login(DoneFn done) {
    if (!sign_in_available()) {
        done(sign_in_unavailable_reason());
        return;
    }
    if (login_) {
        done(QStringLiteral("A Google sign-in is already waiting for the browser."));
        return;
    }
    login_ = std::make_unique<Login>();
    login_->pkce = make_pkce_pair();
    login_->state = make_oauth_state();
    login_->done = std::move(done);
    // The server is given the same state value that goes into the browser address, tying the
    // callback to this sign-in.
    login_->server = std::make_unique<OAuthCallbackServer>(
        login_->state, this, [this](const OAuthCallbackResult& r) { on_callback(r); });
    // A negative result means it could not listen. The redirect address is read only after a
    // successful start.
    if (login_->server->start() < 0) {
        finish_login(QStringLiteral("Could not listen for the Google sign-in on this computer."));
        return;
    }
    const QString redirect = login_->server->redirect_uri();
    const QUrl url = authorization_url(redirect, login_->pkce.challenge, login_->state);
    log(QStringLiteral("%1 opening browser for scopes=%2 redirect=%3")
            .arg(oauth_log_prefix(), config_.scope, redirect));
    // Armed before the browser opens, this limits only the wait for the callback; the token
    // request afterwards has its own timeout.
    login_->timeout.setSingleShot(true);
    connect(&login_->timeout, &QTimer::timeout, this, [this] {
        log(QStringLiteral("%1 timed out waiting for callback (>%2s)")
                .arg(oauth_log_prefix())
                .arg(config_.sign_in_timeout_ms / 1000));
        finish_login(QStringLiteral("Timed out waiting for Google authorization."));
    });
    login_->timeout.start(config_.sign_in_timeout_ms);
    if (!open_browser(url)) {
        finish_login(QStringLiteral("Could not open the web browser for Google sign-in."));
    }
}

// Unlike finish_login(), this never calls the done handler, so the caller that cancels must update
// its own state.
void GoogleOAuthClient::cancel_login() {
    if (login_) {
        login_->server->stop();
        login_.reset();
    }
}

// Ends the waiting but keeps login_, because the exchange still needs the verifier and the
// redirect address. A callback after the sign-in has ended is ignored.
void GoogleOAuthClient::on_callback(const OAuthCallbackResult& result) {
    if (!login_) {
        return;
    }
    login_->timeout.stop();
    login_->server->stop();
    if (!result.error.isEmpty()) {
        finish_login(QStringLiteral("Authorization failed: %1").arg(result.error));
        return;
    }
    if (result.code.isEmpty()) {
        finish_login(QStringLiteral("Authorization code missing from response."));
        return;
    }
    log(QStringLiteral("%1 exchanging authorization code for tokens").arg(oauth_log_prefix()));
    exchange_code(result.code);
}

// Requires login_ to be set. OAuth demands the same redirect address here as in the authorization
// request, so redirect_uri() must still return it although the server has been stopped by now.
void GoogleOAuthClient::exchange_code(const QString& code) {
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    form.addQueryItem(QStringLiteral("code"), code);
    form.addQueryItem(QStringLiteral("client_id"), config_.client_id);
    form.addQueryItem(QStringLiteral("client_secret"), config_.client_secret);
    form.addQueryItem(QStringLiteral("redirect_uri"), login_->server->redirect_uri());
    form.addQueryItem(QStringLiteral("code_verifier"), login_->pkce.verifier);
    log(QStringLiteral("%1 POST %2 for token exchange").arg(oauth_log_prefix(), config_.token_uri));
    http_->post_form(
        QUrl(config_.token_uri), form, config_.token_timeout_ms, [this](const GdocReply& reply) {
            // The sign-in may have been cancelled while the request was under way; its answer is
            // then dropped and no tokens are stored.
            if (!login_) {
                return;
            }
            if (!reply.answered()) {
                finish_login(reply.timed_out
                                 ? GdocHttp::timeout_message()
                                 : QStringLiteral("Token exchange failed (%1).").arg(reply.error));
                return;
            }
            log(QStringLiteral("%1 token endpoint status=%2")
                    .arg(oauth_log_prefix())
                    .arg(reply.status));
            if (reply.status != 200) {
                // Only Google's error fields are logged: the rest of an
                // answer is not ours to copy into the diagnostics record.
                const QJsonObject err = QJsonDocument::fromJson(reply.body).object();
                log(QStringLiteral("%1 token exchange error=%2 description=%3")
                        .arg(oauth_log_prefix(), err.value(QLatin1String("error")).toString(),
                             err.value(QLatin1String("error_description")).toString()));
                finish_login(QStringLiteral("Token exchange failed (%1).").arg(reply.status));
                return;
            }
            const QJsonObject data = QJsonDocument::fromJson(reply.body).object();
            const QString error = store_tokens(data);
            if (error.isEmpty()) {
                // Records only whether a refresh token is held, never a token itself.
                log(QStringLiteral("Token OK; has_refresh=%1")
                        .arg(detail::to_log_text(has_refresh_token())));
            }
            finish_login(error);
        });
}

// The handler is moved out and login_ reset before it is called, so it already sees the sign-in as
// over and may start another at once. Resetting afterwards would destroy that new one.
void GoogleOAuthClient::finish_login(const QString& error) {
    if (!login_) {
        return;
    }
    login_->server->stop();
    DoneFn done = std::move(login_->done);
    login_.reset();
    if (done) {
        done(error);
    }
}

} // namespace qv
