/*
 * Sends GET and form POST requests through one network access manager and hands each result to a
 * callback. Both kinds are built in request_for, which sets the redirect rule and any extra
 * certificate authorities, and then go to track. There a timer owned by the reply limits the whole
 * exchange, and the finished signal turns the reply into a GdocReply. The certificate file is read
 * once, at construction.
 */
#include "gdoc/gdoc_http.h"

#include "app/log.h"
#include "gdoc/gdoc_config.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace qv {

GdocHttp::GdocHttp(const GdocConfig& config, QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    if (!config.ca_certificates_file.isEmpty()) {
        QFile file(config.ca_certificates_file);
        if (file.open(QIODevice::ReadOnly)) {
            // The whole file becomes one entry; fromData later takes each PEM certificate in it.
            // If the file cannot be opened, the list stays empty and requests keep the default TLS
            // setup.
            extra_ca_pem_.append(file.readAll());
        } else {
            log(QStringLiteral("[GDOC] Could not read the extra certificate authorities"),
                config.ca_certificates_file);
        }
    }
}

QString GdocHttp::timeout_message() {
    return QStringLiteral("Google did not answer in time. Check the network connection and try "
                          "again.");
}

QNetworkRequest GdocHttp::request_for(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!extra_ca_pem_.isEmpty()) {
        // Starting from the default configuration adds the extra authorities to the system's own
        // instead of replacing them.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        auto cas = ssl.caCertificates();
        for (const QByteArray& pem : extra_ca_pem_) {
            cas += QSslCertificate::fromData(pem, QSsl::Pem);
        }
        ssl.setCaCertificates(cas);
        request.setSslConfiguration(ssl);
    }
    return request;
}

void GdocHttp::get(const QUrl& url, const Headers& headers, int timeout_ms, Handler done) {
    QNetworkRequest request = request_for(url);
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    track(manager_->get(request), timeout_ms, std::move(done));
}

void GdocHttp::post_form(const QUrl& url, const QUrlQuery& form, int timeout_ms, Handler done) {
    QNetworkRequest request = request_for(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    track(manager_->post(request, form.toString(QUrl::FullyEncoded).toUtf8()), timeout_ms,
          std::move(done));
}

void GdocHttp::track(QNetworkReply* reply, int timeout_ms, Handler done) {
    auto timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        // Must be set before abort(), which emits finished at once: the handler below reads this
        // mark to tell a time-out from other failures.
        reply->setProperty("qv_timed_out", true);
        reply->abort();
    });
    timer->start(std::max(1, timeout_ms));
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        GdocReply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        if (reply->property("qv_timed_out").toBool()) {
            out.timed_out = true;
            // The status line may have arrived before the limit, for example a 200 with a slow
            // body, so the status is reset to 0.
            out.status = 0;
            out.error = timeout_message();
        } else if (out.status == 0 && reply->error() != QNetworkReply::NoError) {
            // Qt also reports an error for HTTP failures. A 404 has a status, so error stays empty
            // and answered() is true; callers then judge by status.
            out.error = reply->errorString();
        }
        done(out);
    });
}

} // namespace qv
