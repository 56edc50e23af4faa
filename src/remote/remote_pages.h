#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace qv {

class RemotePairing;

// The head of one HTTP request as the remote page needs it.
struct HttpRequestHead {
    QByteArray method;
    QByteArray path;
    QByteArray query;
    // Header names in lower case.
    QMap<QByteArray, QByteArray> headers;
    int content_length = 0;
    // Bytes taken by the request line and headers, the blank line included.
    int head_size = 0;

    bool is_websocket_upgrade() const;
    // The value of one cookie, empty when absent.
    QString cookie(const QByteArray& name) const;
};

// The HTTP side of the remote control: the pairing form, the session cookie
// it hands out, and the control page with its script and style, all from
// the program's resources. A request without a valid session gets 401 and
// the form, nothing else.
class RemotePages {
public:
    static constexpr int MAX_HEAD_BYTES = 8192;
    static constexpr int MAX_BODY_BYTES = 1024;
    static inline const QByteArray SESSION_COOKIE = QByteArrayLiteral("qv_remote");

    // Parses the bytes received so far. Absent while the head is incomplete;
    // `error` is set (and the result absent) when the request is refused.
    static std::optional<HttpRequestHead> parse_head(const QByteArray& bytes, int* error_status);

    // Whether a Host header names this computer the way a phone or the
    // computer itself does, literally: a dotted IPv4 address, a bracketed
    // IPv6 address, "localhost" or a ".local" name, each with an optional
    // port. Other spellings of addresses ("127.1", "2130706433") are refused.
    // Any other name is a page of another site reaching the loopback
    // address through its own DNS (rebinding), refused.
    static bool host_allowed(const QByteArray& host);

    // The whole response to a complete request (head and body).
    static QByteArray answer(const HttpRequestHead& head, const QByteArray& body,
                             RemotePairing* pairing, const QString& peer);

    static QByteArray response(int status, const QByteArray& content_type, const QByteArray& body,
                               const QMap<QByteArray, QByteArray>& extra = {});

private:
    static QByteArray pair_page(int status, const QString& notice);
    static QByteArray resource(const QString& name);
};

} // namespace qv
