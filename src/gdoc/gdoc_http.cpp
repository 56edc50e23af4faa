/*
 * Sends GET and form POST requests through one network access manager and turns the finished reply
 * into a GdocReply for the handler. Both build their request in request_for, which sets the
 * redirect rule and any extra certificate authorities, then pass the reply to track. There a timer
 * and a size check can abort the transfer. They mark the reply with a property first, and the
 * finished slot reads those marks to choose the error.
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
    // The file is read once and kept as raw PEM, which request_for parses. An unreadable file is
    // logged and requests go on with the default authorities.
    if (!config.ca_certificates_file.isEmpty()) {
        QFile file(config.ca_certificates_file);
        if (file.open(QIODevice::ReadOnly)) {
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

QString GdocHttp::too_large_message(qint64 limit) {
    return QStringLiteral("The document is larger than %1 MB, more than a script can be.")
        .arg(limit / (1024 * 1024));
}

namespace {

// An answer with a 2xx status whose transfer failed, or that brought fewer
// bytes than it announced, is not the document: say why in words.
QString cut_short_reason(QNetworkReply* reply, int status, const QByteArray& body) {
    // Qt also reports an error for a status such as 404. Such answers leave here with no reason,
    // so they still reach the handler as answers.
    if (status < 200 || status >= 300) {
        return QString();
    }
    if (reply->error() != QNetworkReply::NoError) {
        return QStringLiteral("The answer was cut short (%1)").arg(reply->errorString());
    }
    // Content-Length counts the encoded bytes; Qt hands on decoded ones.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    bool ok = false;
    // Without the header ok is false and the length goes unchecked. With 5000 bytes announced and
    // 3200 received unencoded, the answer counts as cut.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && (encoding.isEmpty() || encoding == "identity") && body.size() < announced) {
        return QStringLiteral("The answer was cut short (%1 of %2 bytes)")
            .arg(body.size())
            .arg(announced);
    }
    return QString();
}

} // namespace

QNetworkRequest GdocHttp::request_for(const QUrl& url) const {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The extra authorities join the default ones instead of replacing them, so ordinary sites
    // still verify.
    if (!extra_ca_pem_.isEmpty()) {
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

void GdocHttp::get(const QUrl& url, const Headers& headers, int timeout_ms, Handler done,
                   qint64 max_body_bytes) {
    QNetworkRequest request = request_for(url);
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    track(manager_->get(request), timeout_ms, std::move(done), max_body_bytes);
}

void GdocHttp::post_form(const QUrl& url, const QUrlQuery& form, int timeout_ms, Handler done) {
    QNetworkRequest request = request_for(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    track(manager_->post(request, form.toString(QUrl::FullyEncoded).toUtf8()), timeout_ms,
          std::move(done), MAX_BODY_BYTES);
}

void GdocHttp::track(QNetworkReply* reply, int timeout_ms, Handler done, qint64 max_body_bytes) {
    auto timer = new QTimer(reply);
    timer->setSingleShot(true);
    // The mark must be set before abort, because abort makes the reply finish and the slot below
    // reads the mark.
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("qv_timed_out", true);
        reply->abort();
    });
    timer->start(std::max(1, timeout_ms));
    // An oversized answer is dropped while it arrives, before it fills memory.
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, max_body_bytes](qint64 received, qint64 total) {
                // While the length is unknown, total is -1 and the bytes received so far decide.
                if (received > max_body_bytes || total > max_body_bytes) {
                    reply->setProperty("qv_too_large", true);
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this, [reply, max_body_bytes, done = std::move(done)] {
        reply->deleteLater();
        GdocReply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.content_type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
        if (reply->property("qv_too_large").toBool()) {
            out.error = too_large_message(max_body_bytes);
            done(out);
            return;
        }
        out.body = reply->readAll();
        // A time-out overrides a status that had already arrived: after a 200 with the body still
        // coming, the handler gets status 0 and timed_out.
        if (reply->property("qv_timed_out").toBool()) {
            out.timed_out = true;
            out.status = 0;
            out.error = timeout_message();
        } else if (out.status == 0 && reply->error() != QNetworkReply::NoError) {
            out.error = reply->errorString();
        } else {
            out.error = cut_short_reason(reply, out.status, out.body);
        }
        // Partial bytes are dropped, but a cut answer keeps its status, possibly 200, so handlers
        // must test answered() before the status.
        if (!out.answered()) {
            out.body.clear();
        }
        done(out);
    });
}

} // namespace qv
