#pragma once

#include <QString>
#include <QUrl>

namespace qv {

// Where the Google services live and which OAuth client signs in. These are
// deployment settings: a JSON file named by QUORVELITH_GOOGLE_CONFIG (the
// fields at the top level or in a "web" section) and environment variables
// that override it. The endpoints default to Google's documented ones; there
// is no built-in client id or secret.
struct GdocConfig {
    QString client_id;
    QString client_secret;
    QString auth_uri = QStringLiteral("https://accounts.google.com/o/oauth2/auth");
    QString token_uri = QStringLiteral("https://oauth2.googleapis.com/token");
    QString docs_url = QStringLiteral("https://docs.google.com");
    QString drive_url = QStringLiteral("https://www.googleapis.com");
    // Extra certificate authorities to trust (PEM), for a private deployment
    // of the services; the system's authorities stay trusted as well.
    QString ca_certificates_file;
    QString scope = QStringLiteral("https://www.googleapis.com/auth/drive.file");

    // Time-outs of the exchanges, in milliseconds.
    int public_export_timeout_ms = 15000;
    int signed_in_timeout_ms = 30000;
    int token_timeout_ms = 30000;
    int sign_in_timeout_ms = 180000;

    static GdocConfig from_environment();

    // Empty when sign-in can run; otherwise why not, in words for the user.
    QString sign_in_unavailable_reason() const;
    bool sign_in_available() const { return sign_in_unavailable_reason().isEmpty(); }

    // Credentials travel only over TLS, or to this computer's own loopback
    // address.
    static bool is_acceptable_endpoint(const QUrl& url);
};

} // namespace qv
