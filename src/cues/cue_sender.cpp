/*
 * Delivers a cue to its target, either as one OSC datagram over UDP or as an HTTP request. send
 * checks the target's settings and picks the route; host lookups and HTTP replies finish later on
 * the event loop, so the outcome is reported through signals and not by a return value. Both
 * routes end in failed or succeeded, which share failing_ to log a target's change of state
 * instead of every attempt.
 */
#include "cues/cue_sender.h"

#include "app/log.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUdpSocket>
#include <QUrl>

#include <lo/lo.h>

#include <cstdlib>
#include <memory>

namespace qv {

// Returns an empty array on failure and gives the reason through error, which may be null.
QByteArray encode_osc_cue(const CueTarget& target, const QString& cue_name, QString* error) {
    const std::optional<QList<QVariant>> args = parse_osc_arguments(target.arguments, cue_name);
    if (!args) {
        if (error) {
            *error = QStringLiteral("the arguments don't parse");
        }
        return {};
    }
    // The smart pointer frees the liblo message on every return path below.
    std::unique_ptr<std::remove_pointer_t<lo_message>, void (*)(lo_message)> msg(lo_message_new(),
                                                                                 lo_message_free);
    if (!msg) {
        if (error) {
            *error = QStringLiteral("out of memory");
        }
        return {};
    }
    for (const QVariant& v : *args) {
        // Compared as int because QVariant::Type has no enumerator for float, while QMetaType
        // does.
        switch (int(v.type())) {
        case QMetaType::Int:
            lo_message_add_int32(msg.get(), v.toInt());
            break;
        case QMetaType::Float:
            lo_message_add_float(msg.get(), v.toFloat());
            break;
        default:
            lo_message_add_string(msg.get(), v.toString().toUtf8().constData());
            break;
        }
    }
    const QByteArray path = target.address.toUtf8();
    size_t size = 0;
    // Given no buffer, liblo allocates one with malloc; it is copied into out and must be released
    // with free.
    void* bytes = lo_message_serialise(msg.get(), path.constData(), nullptr, &size);
    if (!bytes) {
        if (error) {
            *error = QStringLiteral("liblo could not encode the message");
        }
        return {};
    }
    QByteArray out(static_cast<const char*>(bytes), int(size));
    std::free(bytes);
    return out;
}

CueSender::CueSender(QObject* parent)
    : QObject(parent), udp_(new QUdpSocket(this)), http_(new QNetworkAccessManager(this)) {}

void CueSender::send(const CueTarget& target, const QString& cue_name) {
    const QString problem = target.problem();
    if (!problem.isEmpty()) {
        failed(target.name, problem);
        return;
    }
    if (target.kind == CueTarget::Kind::Osc) {
        send_osc(target, cue_name);
    } else {
        send_http(target, cue_name);
    }
}

void CueSender::send_osc(const CueTarget& target, const QString& cue_name) {
    QString error;
    const QByteArray datagram = encode_osc_cue(target, cue_name, &error);
    // An encoded message holds at least its path and type tags, so empty can only mean failure.
    if (datagram.isEmpty()) {
        failed(target.name, error);
        return;
    }
    const QString host = target.host.trimmed();
    QHostAddress address;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        address = QHostAddress(QHostAddress::LocalHost);
    } else {
        // Parses literal addresses only; a host name gives a null address and goes on to the
        // lookup.
        address = QHostAddress(host);
    }
    if (!address.isNull()) {
        send_datagram(target.name, datagram, address, target.port);
        return;
    }
    // A name: looked up on Qt's resolver threads, sent when it answers.
    QPointer<CueSender> self(this);
    // Name and port are copied because target is a reference that may be gone when the lookup
    // answers.
    const QString name = target.name;
    const int port = target.port;
    QHostInfo::lookupHost(host, this, [self, name, datagram, port](const QHostInfo& info) {
        if (!self) {
            return;
        }
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            self->failed(name, QStringLiteral("host not found (%1)").arg(info.errorString()));
            return;
        }
        self->send_datagram(name, datagram, info.addresses().constFirst(), port);
    });
}

void CueSender::send_datagram(const QString& target_name, const QByteArray& datagram,
                              const QHostAddress& address, int port) {
    const qint64 sent = udp_->writeDatagram(datagram, address, quint16(port));
    // Success here means that the system accepted the whole datagram; UDP gives no sign that it
    // arrived.
    if (sent != datagram.size()) {
        failed(target_name, udp_->errorString());
        return;
    }
    succeeded(target_name);
}

void CueSender::send_http(const CueTarget& target, const QString& cue_name) {
    QNetworkRequest request{QUrl(target.url)};
    request.setTransferTimeout(http_timeout_ms);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    const QByteArray body = expand_http_body(target.body, cue_name).toUtf8();
    if (!body.isEmpty()) {
        const QString trimmed = target.body.trimmed();
        // Judged from the first character of the unexpanded body after trimming, so a cue name
        // filled in later can't change the content type. A body such as [1, 2] goes out as JSON.
        // An empty body gets no content type.
        const bool json =
            trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          json ? QStringLiteral("application/json")
                               : QStringLiteral("text/plain; charset=utf-8"));
    }
    QNetworkReply* reply = http_->sendCustomRequest(request, target.method.toLatin1(), body);
    const QString name = target.name;
    connect(reply, &QNetworkReply::finished, this, [this, reply, name] {
        // Deferred because the reply is still emitting its signal and is read below.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            // The status is 0 when no HTTP response came, as on a timeout, and Qt's own error text
            // is used then; a 404 gives "HTTP 404".
            failed(name, status > 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString());
            return;
        }
        succeeded(name);
    });
}

// Emits attempted for every failure, but logs and emits target_failed only for the first in a row.
// The name is the key, so targets sharing a name share this state.
void CueSender::failed(const QString& target_name, const QString& reason) {
    Q_EMIT attempted(target_name, false);
    if (failing_.contains(target_name)) {
        return;
    }
    failing_.insert(target_name);
    log(QStringLiteral("[CUE] Cue target not answering: %1 (%2)").arg(target_name, reason));
    Q_EMIT target_failed(target_name, reason);
}

void CueSender::succeeded(const QString& target_name) {
    // remove returns true only if the target had been failing, so the recovery is logged once and
    // a later failure is announced anew.
    if (failing_.remove(target_name)) {
        log(QStringLiteral("[CUE] Cue target answering again: %1").arg(target_name));
    }
    Q_EMIT attempted(target_name, true);
    Q_EMIT delivered(target_name);
}

} // namespace qv
