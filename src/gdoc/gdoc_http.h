#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace qv {

struct GdocConfig;

struct GdocReply {
    int status = 0; // 0 when no answer arrived
    QByteArray body;
    QString content_type; // as sent, lower case; empty when none was sent
    // A transport failure, a time-out, an answer cut short (a broken
    // connection, fewer bytes than its Content-Length) or one over the size
    // limit, in words. A cut answer is never handed on as an answer.
    QString error;
    bool timed_out = false;
    bool answered() const { return error.isEmpty(); }
};

// The Google link's HTTP exchanges, asynchronous on Qt's network access
// manager: nothing waits on the user-interface thread. Every exchange ends in
// exactly one call of its handler, on this object's thread, after the answer,
// a transport failure or the time-out (the whole exchange, answered or not).
// Nothing of a request or its answer is logged here: requests carry tokens.
class GdocHttp : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const GdocReply&)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    GdocHttp(const GdocConfig& config, QObject* parent = nullptr);

    // The largest answer a GET takes by default; a longer one is abandoned
    // as soon as it is announced or passes the limit.
    static constexpr qint64 MAX_BODY_BYTES = 10 * 1024 * 1024;

    void get(const QUrl& url, const Headers& headers, int timeout_ms, Handler done,
             qint64 max_body_bytes = MAX_BODY_BYTES);
    void post_form(const QUrl& url, const QUrlQuery& form, int timeout_ms, Handler done);

    static QString timeout_message();
    static QString too_large_message(qint64 limit);

private:
    void track(QNetworkReply* reply, int timeout_ms, Handler done, qint64 max_body_bytes);
    QNetworkRequest request_for(const QUrl& url) const;

    QNetworkAccessManager* manager_;
    QList<QByteArray> extra_ca_pem_;
};

} // namespace qv
