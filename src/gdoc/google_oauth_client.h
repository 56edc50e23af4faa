#pragma once

#include "gdoc/gdoc_config.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QTimer;

namespace qv {

class GdocHttp;
class OAuthCallbackServer;
struct OAuthCallbackResult;

// Signs in to Google with the authorisation-code flow for installed programs
// (PKCE S256, the browser, a one-shot loopback callback) and keeps the tokens
// in memory only: never on disk, in a log line or in the diagnostics record.
// Every operation is asynchronous and reports once through its handler.
class GoogleOAuthClient : public QObject {
    Q_OBJECT
public:
    // An empty error means success.
    using DoneFn = std::function<void(const QString& error)>;
    using TokenFn = std::function<void(const QString& token, const QString& error)>;

    GoogleOAuthClient(const GdocConfig& config, GdocHttp* http, QObject* parent = nullptr);
    ~GoogleOAuthClient() override;

    const GdocConfig& config() const { return config_; }
    bool sign_in_available() const { return config_.sign_in_available(); }
    QString sign_in_unavailable_reason() const { return config_.sign_in_unavailable_reason(); }

    bool has_valid_token() const;
    bool has_refresh_token() const;
    bool sign_in_running() const { return login_ != nullptr; }

    // A usable token: the held one, or a refreshed one. Never opens the
    // browser; without any token it fails with a message asking to sign in.
    void get_access_token(TokenFn done);
    // Opens the browser on the consent page and waits (without blocking) for
    // the callback, then exchanges the code. One sign-in at a time.
    void interactive_login(DoneFn done);
    void cancel_login();
    void refresh_access_token(DoneFn done);

    // Takes a token endpoint answer; an empty result on success.
    QString store_tokens(const QJsonObject& token_data);

    // How the browser is opened and what time it is (wall clock, seconds);
    // tests play the browser and move time.
    std::function<bool(const QUrl&)> open_browser;
    std::function<double()> wall_clock;

    // The consent page address for the given redirect, challenge and state.
    QUrl authorization_url(const QString& redirect_uri, const QString& challenge,
                           const QString& state) const;

private:
    struct Login;
    void on_callback(const OAuthCallbackResult& result);
    void finish_login(const QString& error);
    QString current_access_token() const;
    void exchange_code(const QString& code);

    GdocConfig config_;
    GdocHttp* http_;
    mutable std::mutex lock_;
    QString access_token_;
    QString refresh_token_;
    double expiry_ = 0;
    std::unique_ptr<Login> login_;
};

// "[date time] OAuth:", the head of the sign-in's log lines.
QString oauth_log_prefix();

} // namespace qv
