/*
 * Reads a document reference out of pasted text, fetches that document's HTML export with or
 * without sign-in, and looks up its name through Drive. The public route sends no token, and
 * resolve sorts its answer into HTML, sign-in needed, not found or a failure message. The
 * signed-in routes first get an access token from the OAuth client, then send the request. A first
 * 401 makes them refresh the token and run once more, with the retried flag stopping a further
 * round. Results arrive through callbacks.
 */
#include "gdoc/google_doc_fetcher.h"

#include "app/log.h"
#include "gdoc/gdoc_config.h"
#include "gdoc/gdoc_export_check.h"
#include "gdoc/gdoc_http.h"
#include "gdoc/google_oauth_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace qv {

// Accepts a bare ID of at least 20 characters or an http(s) link; other text gives nothing. A link
// whose path is /document/u/1/d/AbC123/edit with resourcekey=k1 in its query gives ID AbC123 and
// key k1. The ID in a link may be shorter than 20, since the path already marks it as one.
std::optional<DocRef> parse_doc_link(const QString& text) {
    const QString t = text.trimmed();
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_-]{20,}$"));
    if (bare.match(t).hasMatch()) {
        return DocRef{t, QString()};
    }
    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return std::nullopt;
    }
    static const QRegularExpression path(
        QStringLiteral("/document/(?:u/\\d+/)?d/([A-Za-z0-9_-]+)"));
    const auto m = path.match(url.path());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QUrlQuery q(url);
    // Query names are matched by case, so both spellings are tried; the lower-case one wins when
    // it has a value.
    QString key = q.queryItemValue(QStringLiteral("resourcekey"), QUrl::FullyDecoded);
    if (key.isEmpty()) {
        key = q.queryItemValue(QStringLiteral("resourceKey"), QUrl::FullyDecoded);
    }
    return DocRef{m.captured(1), key};
}

GoogleDocFetcher::GoogleDocFetcher(GdocHttp* http, GoogleOAuthClient* oauth, QObject* parent)
    : QObject(parent), http_(http), oauth_(oauth) {}

// The export path is appended to the path of the configured base, so a base with a path of its own
// keeps it. The resource key is sent along only when the link carried one.
QUrl GoogleDocFetcher::export_url(const DocRef& doc) const {
    QUrl url(oauth_->config().docs_url);
    url.setPath(url.path() + QStringLiteral("/document/d/%1/export")
                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(doc.doc_id))));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("html"));
    if (!doc.resource_key.isEmpty()) {
        q.addQueryItem(QStringLiteral("resourcekey"), doc.resource_key);
    }
    url.setQuery(q);
    return url;
}

// Tries the export without a token. HTML, sign-in needed and not found are told apart by kind;
// other outcomes leave kind at its default and put the reason in message. The callback captures
// copies of doc and done, because it runs after this call has returned.
void GoogleDocFetcher::resolve(const DocRef& doc, ResolveFn done) {
    http_->get(export_url(doc), {}, oauth_->config().public_export_timeout_ms,
               [doc, done](const GdocReply& reply) {
                   DocResolution r;
                   if (!reply.answered()) {
                       // The time-out text is already a full sentence for the user, so it goes out
                       // without the prefix.
                       r.message = reply.timed_out
                                       ? reply.error
                                       : QStringLiteral("Network error while fetching document: %1")
                                             .arg(reply.error);
                       done(r);
                       return;
                   }
                   const QString body = QString::fromUtf8(reply.body);
                   // The export check runs on a 200 alone; for other statuses the status itself
                   // decides below.
                   const QString refusal =
                       reply.status == 200
                           ? GdocExportCheck::refusal(reply.body, reply.content_type)
                           : QString();
                   if (reply.status == 200) {
                       // The hint is tested before the refusal, so a page that has both leads to
                       // sign-in and not to a failure message.
                       if (body.toLower().contains(QLatin1String("make public"))) {
                           log(QStringLiteral("Detected restricted Google Doc via hint text; "
                                              "requesting authentication"));
                           r.kind = DocResolution::Kind::NeedsSignIn;
                       } else if (!refusal.isEmpty()) {
                           log(QStringLiteral("[GDOC] Google Doc %1 refused: %2")
                                   .arg(doc.doc_id, refusal));
                           r.message = QStringLiteral("Failed to fetch document: %1").arg(refusal);
                       } else {
                           r.kind = DocResolution::Kind::Html;
                           r.html = body;
                       }
                   } else if (reply.status == 401 || reply.status == 403) {
                       log(QStringLiteral("Google Doc %1 requires authentication (HTTP %2)")
                               .arg(doc.doc_id)
                               .arg(reply.status));
                       r.kind = DocResolution::Kind::NeedsSignIn;
                   } else if (reply.status == 404) {
                       log(QStringLiteral("Google Doc %1 not found (HTTP 404)").arg(doc.doc_id));
                       r.kind = DocResolution::Kind::NotFound;
                   } else {
                       r.message =
                           QStringLiteral("Failed to fetch document: HTTP %1").arg(reply.status);
                   }
                   done(r);
               });
}

// Hands on either the HTML with an empty error, or an empty string with the reason. Unlike resolve
// it does not single out sign-in: a 403 comes back as the text HTTP 403.
void GoogleDocFetcher::fetch_public(const DocRef& doc, HtmlFn done) {
    http_->get(
        export_url(doc), {}, oauth_->config().public_export_timeout_ms,
        [done](const GdocReply& reply) {
            if (reply.answered() && reply.status == 200) {
                const QString refusal = GdocExportCheck::refusal(reply.body, reply.content_type);
                done(refusal.isEmpty() ? QString::fromUtf8(reply.body) : QString(), refusal);
            } else {
                done(QString(),
                     reply.answered() ? QStringLiteral("HTTP %1").arg(reply.status) : reply.error);
            }
        });
}

void GoogleDocFetcher::fetch_doc_html_via_export(const DocRef& doc, HtmlFn done) {
    export_with_token(doc, false, std::move(done));
}

// One signed-in attempt. The retried flag is false on the first call and true after a refresh, so
// a second 401 ends in the general failure message instead of another refresh. The callbacks hold
// this, so the fetcher must outlive the exchange.
void GoogleDocFetcher::export_with_token(const DocRef& doc, bool retried, HtmlFn done) {
    // Checked on the complete address before a token is asked for, so no token goes out to an
    // endpoint the configuration does not accept.
    if (!GdocConfig::is_acceptable_endpoint(export_url(doc))) {
        done(QString(), oauth_->config().sign_in_unavailable_reason());
        return;
    }
    oauth_->get_access_token([this, doc, retried, done](const QString& token,
                                                        const QString& error) {
        if (!error.isEmpty()) {
            done(QString(), error);
            return;
        }
        const GdocHttp::Headers headers = {{"Authorization", "Bearer " + token.toUtf8()}};
        http_->get(
            export_url(doc), headers, oauth_->config().signed_in_timeout_ms,
            [this, doc, retried, done](const GdocReply& reply) {
                // Comes before the status tests, because an answer that was cut short can still
                // carry status 200.
                if (!reply.answered()) {
                    done(QString(), reply.error);
                    return;
                }
                // The refresh must succeed before the second attempt, which then asks for the
                // access token again; a failed refresh ends the fetch with its own error.
                if (reply.status == 401 && !retried) {
                    oauth_->refresh_access_token([this, doc, done](const QString& refresh_error) {
                        if (!refresh_error.isEmpty()) {
                            done(QString(), refresh_error);
                            return;
                        }
                        export_with_token(doc, true, done);
                    });
                    return;
                }
                if (reply.status == 403) {
                    done(QString(),
                         QStringLiteral("Google Docs access denied for this account. Please make "
                                        "sure the signed-in Google account has permission to view "
                                        "this document."));
                } else if (reply.status == 404) {
                    done(QString(),
                         QStringLiteral("Google Docs document not found (HTTP 404). The link or "
                                        "document ID may be incorrect, or the document may have "
                                        "been removed."));
                } else if (reply.status != 200) {
                    // At most the first 300 bytes of the answer are quoted, which keeps the
                    // message short when the server sends a whole page.
                    done(QString(), QStringLiteral("Failed to fetch HTML export for Google Doc "
                                                   "(%1): %2")
                                        .arg(reply.status)
                                        .arg(QString::fromUtf8(reply.body.left(300))));
                } else {
                    const QString refusal =
                        GdocExportCheck::refusal(reply.body, reply.content_type);
                    done(refusal.isEmpty() ? QString::fromUtf8(reply.body) : QString(), refusal);
                }
            });
    });
}

// The name is optional to the caller: failures give nothing, with no reason attached. With an
// empty ID, or neither a valid token nor a refresh token, it ends here without a request.
void GoogleDocFetcher::fetch_doc_name_via_drive(const QString& file_id, NameFn done) {
    if (file_id.isEmpty() || (!oauth_->has_valid_token() && !oauth_->has_refresh_token())) {
        done(std::nullopt);
        return;
    }
    drive_with_token(file_id, false, std::move(done));
}

// Follows the same pattern as export_with_token: get a token, ask, and on a first 401 refresh and
// ask once more with retried set.
void GoogleDocFetcher::drive_with_token(const QString& file_id, bool retried, NameFn done) {
    oauth_->get_access_token([this, file_id, retried, done](const QString& token,
                                                            const QString& error) {
        if (!error.isEmpty()) {
            done(std::nullopt);
            return;
        }
        QUrl url(oauth_->config().drive_url);
        url.setPath(url.path() + QStringLiteral("/drive/v3/files/%1")
                                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(file_id))));
        QUrlQuery q;
        // Limits the answer to the name, the one field read below.
        q.addQueryItem(QStringLiteral("fields"), QStringLiteral("name"));
        q.addQueryItem(QStringLiteral("supportsAllDrives"), QStringLiteral("true"));
        url.setQuery(q);
        const GdocHttp::Headers headers = {{"Authorization", "Bearer " + token.toUtf8()}};
        http_->get(url, headers, oauth_->config().signed_in_timeout_ms,
                   [this, file_id, retried, done](const GdocReply& reply) {
                       if (reply.answered() && reply.status == 401 && !retried) {
                           oauth_->refresh_access_token([this, file_id, done](const QString& e) {
                               if (!e.isEmpty()) {
                                   done(std::nullopt);
                                   return;
                               }
                               drive_with_token(file_id, true, done);
                           });
                           return;
                       }
                       // By now a 401 is from the second attempt, and it ends here like other
                       // failures.
                       if (!reply.answered() || reply.status != 200) {
                           done(std::nullopt);
                           return;
                       }
                       QJsonParseError perr;
                       const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &perr);
                       // Reading before the parse check does no harm: broken JSON gives an empty
                       // document, so the name is empty too. A name made of spaces is trimmed to
                       // nothing and counts as missing.
                       const QString name =
                           doc.object().value(QLatin1String("name")).toString().trimmed();
                       if (perr.error != QJsonParseError::NoError || name.isEmpty()) {
                           done(std::nullopt);
                       } else {
                           done(name);
                       }
                   });
    });
}

} // namespace qv
