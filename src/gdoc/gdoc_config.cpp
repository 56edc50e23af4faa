/*
 * Gathers the Google settings from an optional JSON file and then from environment variables, so a
 * variable wins over the file. A blank or absent value leaves the earlier one, or the default, in
 * place. The finished settings can then be asked why sign-in is not possible; an empty answer
 * means that nothing stands in its way here.
 */
#include "gdoc/gdoc_config.h"

#include "app/log.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv {

namespace {

// A missing key or a value that is not a string reads as empty, and so changes nothing.
void take(const QJsonObject& from, const char* key, QString* into) {
    const QString v = from.value(QLatin1String(key)).toString().trimmed();
    if (!v.isEmpty()) {
        *into = v;
    }
}

void take_env(const char* name, QString* into) {
    const QString v = qEnvironmentVariable(name).trimmed();
    if (!v.isEmpty()) {
        *into = v;
    }
}

} // namespace

GdocConfig GdocConfig::from_environment() {
    GdocConfig c;
    const QString path = qEnvironmentVariable("QUORVELITH_GOOGLE_CONFIG");
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
            // The keys may sit inside a "web" object or at the top level. Text that is not valid
            // JSON gives an empty object, from which nothing is taken.
            const QJsonObject web = root.contains(QLatin1String("web"))
                                        ? root.value(QLatin1String("web")).toObject()
                                        : root;
            take(web, "client_id", &c.client_id);
            take(web, "auth_uri", &c.auth_uri);
            take(web, "token_uri", &c.token_uri);
            take(web, "docs_url", &c.docs_url);
            take(web, "drive_url", &c.drive_url);
            take(web, "ca_certificates_file", &c.ca_certificates_file);
        } else {
            log(QStringLiteral("[GDOC] Could not read the Google configuration file"), path);
        }
    }
    take_env("QUORVELITH_GOOGLE_CLIENT_ID", &c.client_id);
    // The client secret is taken from the environment alone; the file's keys above do not include
    // it.
    take_env("QUORVELITH_GOOGLE_CLIENT_SECRET", &c.client_secret);
    take_env("QUORVELITH_GOOGLE_AUTH_URI", &c.auth_uri);
    take_env("QUORVELITH_GOOGLE_TOKEN_URI", &c.token_uri);
    take_env("QUORVELITH_GOOGLE_DOCS_URL", &c.docs_url);
    take_env("QUORVELITH_GOOGLE_DRIVE_URL", &c.drive_url);
    take_env("QUORVELITH_GOOGLE_CA_CERTIFICATES", &c.ca_certificates_file);
    return c;
}

QString GdocConfig::sign_in_unavailable_reason() const {
    if (client_id.isEmpty()) {
        return QStringLiteral("Google sign-in is unavailable: this installation has no Google "
                              "client id configured. Public documents can still be connected.");
    }
    // Every one of these receives a code or a token.
    for (const QString& endpoint : {auth_uri, token_uri, docs_url, drive_url}) {
        // An empty address is refused too, as an empty QUrl is not valid.
        if (!is_acceptable_endpoint(QUrl(endpoint))) {
            return QStringLiteral("Google sign-in is unavailable: the configured Google addresses "
                                  "must use https.");
        }
    }
    return QString();
}

bool GdocConfig::is_acceptable_endpoint(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    if (url.scheme() == QLatin1String("https")) {
        return true;
    }
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

} // namespace qv
