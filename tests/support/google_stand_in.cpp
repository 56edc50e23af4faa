#include "support/google_stand_in.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>

#include <httplib.h>

#include <cstdint>

namespace qvtest {

namespace {

// PKCE wants base64url without padding: a 32-byte SHA-256 digest gives 44 base64 characters ending
// in one '=', so 43 remain, the length the consent route insists on.
QString b64url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A missing parameter gives a null string, so a check against a required value fails just as it
// does for a wrong one.
QString param(const httplib::Request& req, const char* name) {
    return req.has_param(name) ? QString::fromStdString(req.get_param_value(name)) : QString();
}

} // namespace

// Each step that fails sets error_ and returns early with port_ not above 0, which is what ok()
// reads. Callers must check ok() before using the URL.
GoogleStandIn::GoogleStandIn() {
    cert_path_ = dir_.filePath(QStringLiteral("cert.pem"));
    key_path_ = dir_.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   key_path_, QStringLiteral("-out"), cert_path_, QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE")});
    // An openssl that could not be started ends up here too, because waitForFinished returns false
    // when no process is running.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        error_ =
            QStringLiteral("openssl failed: ") + QString::fromUtf8(openssl.readAllStandardError());
        return;
    }
    server_ = std::make_unique<httplib::SSLServer>(cert_path_.toUtf8().constData(),
                                                   key_path_.toUtf8().constData());
    if (!server_->is_valid()) {
        error_ = QStringLiteral("TLS server could not load the certificate");
        return;
    }
    install_routes();
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        error_ = QStringLiteral("could not bind");
        return;
    }
    thread_.start(*server_);
}

GoogleStandIn::~GoogleStandIn() {
    {
        // Setting the flag under the mutex keeps a stalled handler from missing the wake-up
        // between testing the flag and going to sleep.
        std::lock_guard<std::mutex> g(mutex_);
        stopping_ = true;
    }
    // Stalled exports must wake before the server is stopped, or their handlers would still be
    // blocked in the wait.
    release_.notify_all();
    thread_.stop();
}

QString GoogleStandIn::base_url() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port_);
}

void GoogleStandIn::set_doc(const QString& id, const Doc& doc) {
    std::lock_guard<std::mutex> g(mutex_);
    docs_[id] = doc;
}

// An unknown id gets a new entry with the defaults, thus a public document; a known one keeps its
// other settings.
void GoogleStandIn::set_doc_html(const QString& id, const QString& html) {
    std::lock_guard<std::mutex> g(mutex_);
    docs_[id].html = html;
}

void GoogleStandIn::set_token_mode(TokenMode mode) {
    std::lock_guard<std::mutex> g(mutex_);
    token_mode_ = mode;
}

// Refresh tokens stay valid, so a client can get a new access token without another consent.
void GoogleStandIn::revoke_access_tokens() {
    std::lock_guard<std::mutex> g(mutex_);
    access_tokens_.clear();
}

// The number is only reported as expires_in in later token answers. bearer_ok looks at the list of
// issued tokens and no clock, so a test that wants a token refused calls revoke_access_tokens().
void GoogleStandIn::set_access_token_lifetime(int seconds) {
    std::lock_guard<std::mutex> g(mutex_);
    lifetime_ = seconds;
}

int GoogleStandIn::consent_requests() const {
    std::lock_guard<std::mutex> g(mutex_);
    return consent_;
}
int GoogleStandIn::code_exchanges() const {
    std::lock_guard<std::mutex> g(mutex_);
    return exchanges_;
}
int GoogleStandIn::refreshes() const {
    std::lock_guard<std::mutex> g(mutex_);
    return refreshes_;
}
int GoogleStandIn::exports(const QString& id) const {
    std::lock_guard<std::mutex> g(mutex_);
    return exports_.value(id);
}
QStringList GoogleStandIn::issued_secrets() const {
    std::lock_guard<std::mutex> g(mutex_);
    return secrets_;
}

// The caller must hold mutex_; locking it here again would deadlock, as std::mutex is not
// recursive. 7 is the length of "Bearer ", so "Bearer access-3" is looked up as "access-3", and an
// empty header fails on the prefix.
bool GoogleStandIn::bearer_ok(const std::string& header) const {
    const QString h = QString::fromStdString(header);
    return h.startsWith(QLatin1String("Bearer ")) && access_tokens_.contains(h.mid(7));
}

void GoogleStandIn::serve_export(const Doc& doc, httplib::Response& res) {
    const std::string page = doc.html.toStdString();
    switch (doc.answer) {
    case Doc::Answer::Whole:
        res.set_content(page, "text/html; charset=utf-8");
        return;
    case Doc::Answer::WrongType:
        res.set_content(page, "application/octet-stream");
        return;
    case Doc::Answer::NoBytes:
        res.set_content(std::string(), "text/html; charset=utf-8");
        return;
    case Doc::Answer::Garbage: {
        std::string bytes(4096, '\0');
        // The fixed start value makes the bytes the same in every answer, so a failure can be
        // repeated. It must not be 0, since shifts and xors would then yield only zeros.
        std::uint32_t x = 0x9e3779b9u;
        for (char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x & 0xff);
        }
        res.set_content(bytes, "text/html; charset=utf-8");
        return;
    }
    case Doc::Answer::CutShort:
        // Half the page goes out under the whole page's length; failing the
        // provider then makes the server drop the connection.
        res.set_content_provider(page.size(), "text/html; charset=utf-8",
                                 [page](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The provider runs after serve_export has returned, hence
                                     // its own copy of page. For a page of 1000 bytes the first
                                     // call writes 500, and the next comes with offset 500 and
                                     // fails.
                                     if (offset == 0) {
                                         sink.write(page.data(), page.size() / 2);
                                         return true;
                                     }
                                     return false;
                                 });
        return;
    }
}

void GoogleStandIn::install_routes() {
    server_->set_logger({});
    server_->Get("/o/oauth2/auth", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> g(mutex_);
        // Counted before the checks, so refused consent requests are included.
        ++consent_;
        const QString redirect = param(req, "redirect_uri");
        if (param(req, "client_id") != client_id() || param(req, "response_type") != "code" ||
            param(req, "code_challenge_method") != "S256" ||
            param(req, "code_challenge").size() != 43 ||
            !redirect.startsWith(QLatin1String("http://127.0.0.1:"))) {
            res.status = 400;
            res.set_content("bad consent request", "text/plain");
            return;
        }
        // Codes and both kinds of token draw on one counter, so no number is used twice: a first
        // sign-in on a fresh object yields code-1, refresh-2 and access-3.
        const QString code = QStringLiteral("code-%1").arg(++serial_);
        secrets_ << code;
        // Kept under the code until the token route compares them with the verifier and redirect
        // address it is sent.
        code_challenge_[code] = param(req, "code_challenge");
        code_redirect_[code] = redirect;
        QUrl back(redirect);
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("code"), code);
        q.addQueryItem(QStringLiteral("state"), param(req, "state"));
        back.setQuery(q);
        res.status = 302;
        res.set_header("Location", back.toString(QUrl::FullyEncoded).toStdString());
    });
    server_->Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> g(mutex_);
        // The forced failures come before any counting or code lookup, so a code sent meanwhile is
        // not used up and still works once the mode is Normal again.
        if (token_mode_ == TokenMode::ServerError) {
            res.status = 500;
            res.set_content("{\"error\":\"backend_error\"}", "application/json");
            return;
        }
        if (token_mode_ == TokenMode::GarbageJson) {
            res.set_content("<html>not json{", "application/json");
            return;
        }
        const QString grant = param(req, "grant_type");
        if (param(req, "client_id") != client_id()) {
            res.status = 401;
            res.set_content("{\"error\":\"invalid_client\"}", "application/json");
            return;
        }
        QString refresh;
        if (grant == QLatin1String("authorization_code")) {
            ++exchanges_;
            const QString code = param(req, "code");
            const QString verifier = param(req, "code_verifier");
            secrets_ << verifier;
            // take() removes the entry, so a code is spent by its first exchange even when that
            // fails; a second try finds an empty challenge and gets invalid_grant.
            const QString expected = code_challenge_.take(code);
            const QString redirect = code_redirect_.take(code);
            const QString derived =
                b64url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
            if (expected.isEmpty() || derived != expected ||
                redirect != param(req, "redirect_uri")) {
                res.status = 400;
                res.set_content("{\"error\":\"invalid_grant\"}", "application/json");
                return;
            }
            // Only the code grant fills refresh. After a refresh grant it stays empty, the answer
            // leaves the field out and the client goes on using its old refresh token.
            refresh = QStringLiteral("refresh-%1").arg(++serial_);
            refresh_tokens_ << refresh;
            secrets_ << refresh;
        } else if (grant == QLatin1String("refresh_token")) {
            ++refreshes_;
            if (!refresh_tokens_.contains(param(req, "refresh_token"))) {
                res.status = 400;
                res.set_content("{\"error\":\"invalid_grant\"}", "application/json");
                return;
            }
        } else {
            res.status = 400;
            return;
        }
        const QString access = QStringLiteral("access-%1").arg(++serial_);
        access_tokens_ << access;
        secrets_ << access;
        QString body =
            QStringLiteral("{\"access_token\":\"%1\",\"expires_in\":%2").arg(access).arg(lifetime_);
        if (!refresh.isEmpty()) {
            body += QStringLiteral(",\"refresh_token\":\"%1\"").arg(refresh);
        }
        // The closing brace comes last because the refresh token is optional:
        // {"access_token":"access-3","expires_in":3600,"refresh_token":"refresh-2"}.
        res.set_content((body + QLatin1Char('}')).toStdString(), "application/json");
    });
    server_->Get(R"(/document/d/([^/]+)/export)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     // A unique_lock, because the stall below has to give up the mutex while it
                     // waits.
                     std::unique_lock<std::mutex> g(mutex_);
                     const QString id = QString::fromStdString(req.matches[1]);
                     // Unknown, stalled and refused requests count as well.
                     ++exports_[id];
                     if (!docs_.contains(id)) {
                         res.status = 404;
                         return;
                     }
                     const Doc doc = docs_.value(id);
                     if (doc.stall) {
                         // Waiting releases mutex_, so other routes and the setters keep working;
                         // only the destructor ends the wait.
                         release_.wait(g, [this] { return stopping_; });
                         return;
                     }
                     const bool signed_in = req.has_header("Authorization");
                     // A token that was sent is judged first: a bad one gets 401 even for a public
                     // document, and a good one skips public_status and is_public.
                     if (signed_in && !bearer_ok(req.get_header_value("Authorization"))) {
                         res.status = 401;
                         return;
                     }
                     if (!signed_in && doc.public_status) {
                         res.status = doc.public_status;
                         return;
                     }
                     if (!signed_in && !doc.is_public) {
                         if (doc.hint_page) {
                             res.set_content("<html><body>Ask the owner to Make Public or "
                                             "sign in</body></html>",
                                             "text/html");
                         } else {
                             res.status = 401;
                         }
                         return;
                     }
                     if (param(req, "format") != QLatin1String("html")) {
                         res.status = 400;
                         return;
                     }
                     serve_export(doc, res);
                 });
    server_->Get(
        R"(/drive/v3/files/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> g(mutex_);
            // Unlike the export, this route wants a token for public documents too, and it answers
            // 401 before it tells whether the id exists.
            if (!bearer_ok(req.get_header_value("Authorization"))) {
                res.status = 401;
                return;
            }
            const QString id = QString::fromStdString(req.matches[1]);
            if (!docs_.contains(id)) {
                res.status = 404;
                return;
            }
            res.set_content(
                QStringLiteral("{\"name\":\"%1\"}").arg(docs_.value(id).drive_name).toStdString(),
                "application/json");
        });
}

// Returns the callback's status, or the consent page's own status if that was not a redirect.
// Negative results are -1 for a URL that is not this server's, -2 for no answer from the consent
// page and -3 for none from the callback.
int GoogleStandIn::play_browser(const QString& consent_url, const QString* state_override,
                                QString* page) const {
    const QUrl url(consent_url);
    if (url.port() != port_ || url.host() != QLatin1String("127.0.0.1")) {
        return -1;
    }
    httplib::SSLClient google("127.0.0.1", port_);
    google.set_ca_cert_path(cert_path_.toUtf8().constData());
    google.enable_server_certificate_verification(true);
    const std::string target =
        (url.path() + QLatin1Char('?') + url.query(QUrl::FullyEncoded)).toStdString();
    auto consent = google.Get(target.c_str());
    if (!consent || consent->status != 302) {
        return consent ? consent->status : -2;
    }
    QUrl back(QString::fromStdString(consent->get_header_value("Location")));
    // A null pointer leaves state alone, a null string removes the parameter, and other strings,
    // the empty one included, replace it.
    if (state_override) {
        QUrlQuery q(back);
        q.removeAllQueryItems(QStringLiteral("state"));
        if (!state_override->isNull()) {
            q.addQueryItem(QStringLiteral("state"), *state_override);
        }
        back.setQuery(q);
    }
    httplib::Client program("127.0.0.1", back.port());
    const QString path = back.path().isEmpty() ? QStringLiteral("/") : back.path();
    const std::string cb =
        (back.hasQuery() ? path + QLatin1Char('?') + back.query(QUrl::FullyEncoded) : path)
            .toStdString();
    auto answer = program.Get(cb.c_str());
    if (!answer) {
        return -3;
    }
    if (page) {
        *page = QString::fromStdString(answer->body);
    }
    return answer->status;
}

} // namespace qvtest
