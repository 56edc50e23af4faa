#pragma once

#include "net/http_server_thread.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
struct Response;
} // namespace httplib

namespace qvtest {

// A stand-in for Google's sign-in, token, Docs export and Drive services on
// 127.0.0.1, over HTTPS with a certificate made for the run (openssl). The
// consent page checks the client and the S256 challenge and sends the
// browser on to the redirect address; the token endpoint issues tokens only
// for a code whose verifier matches its challenge.
class GoogleStandIn {
public:
    struct Doc {
        QString html;
        bool is_public = true;
        // A restricted document answers the public export with a 200 page
        // carrying Google's "Make public" hint instead of 401.
        bool hint_page = false;
        int public_status = 0; // forced status of the public export, 0: none
        QString drive_name;
        bool stall = false; // accept the request and never answer
        // How the export answers with a 200 (both publicly and signed in):
        // the whole page; half of it under a Content-Length of the whole,
        // then the connection closes; the page as application/octet-stream;
        // random bytes as text/html; no bytes at all.
        enum class Answer { Whole, CutShort, WrongType, Garbage, NoBytes };
        Answer answer = Answer::Whole;
    };
    enum class TokenMode { Normal, ServerError, GarbageJson };

    GoogleStandIn();
    ~GoogleStandIn();

    bool ok() const { return port_ > 0; }
    QString error() const { return error_; }
    QString base_url() const;
    QString ca_file() const { return cert_path_; }
    QString client_id() const { return QStringLiteral("stand-in-client.apps"); }

    void set_doc(const QString& id, const Doc& doc);
    void set_doc_html(const QString& id, const QString& html);
    void set_token_mode(TokenMode mode);
    // Access tokens issued so far stop working (Google's answer is 401).
    void revoke_access_tokens();
    void set_access_token_lifetime(int seconds);

    // Counts of what arrived.
    int consent_requests() const;
    int code_exchanges() const;
    int refreshes() const;
    int exports(const QString& id) const;
    QStringList issued_secrets() const; // every token, code and verifier seen

    // Plays the user's browser: opens the consent URL (must be ours), follows
    // the redirect to the program's loopback callback and returns the
    // callback's status. `state_override` replaces the state parameter
    // (nullptr: keep it).
    int play_browser(const QString& consent_url, const QString* state_override = nullptr,
                     QString* page = nullptr) const;

private:
    void install_routes();
    static void serve_export(const Doc& doc, httplib::Response& res);
    bool bearer_ok(const std::string& header) const;

    QTemporaryDir dir_;
    QString cert_path_, key_path_;
    std::unique_ptr<httplib::Server> server_;
    qv::HttpServerThread thread_;
    int port_ = -1;
    QString error_;

    mutable std::mutex mutex_;
    std::condition_variable release_;
    bool stopping_ = false;
    QMap<QString, Doc> docs_;
    QMap<QString, QString> code_challenge_; // code -> challenge
    QMap<QString, QString> code_redirect_;  // code -> redirect
    QStringList access_tokens_;
    QStringList refresh_tokens_;
    QStringList secrets_;
    TokenMode token_mode_ = TokenMode::Normal;
    int lifetime_ = 3600;
    int consent_ = 0, exchanges_ = 0, refreshes_ = 0, serial_ = 0;
    QMap<QString, int> exports_;
};

} // namespace qvtest
