/*
 * Parses raw request bytes, judges Host headers and builds each HTTP reply as one byte array.
 * parse_head() looks at the bytes received so far and tells whether to wait, refuse or go on;
 * answer() then needs that head and the complete body. It routes by path, with the pairing form
 * handled ahead of the session check because that is where a session begins. Codes, sessions and
 * waits live in the RemotePairing passed in, and replies are put together by response(), which
 * adds the common headers.
 */
#include "remote/remote_pages.h"

#include "remote/remote_pairing.h"

#include <QFile>
#include <QHostAddress>
#include <QUrlQuery>

#include <cmath>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void init_remote_resources() {
    Q_INIT_RESOURCE(remote);
}

namespace qv {

namespace {

const QByteArray CSP_PAGE = QByteArrayLiteral(
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'");
// Inline styles are allowed here because a browser without a session gets the 401 form in place of
// /remote.css. Scripts fall under default-src 'none' and do not run.
const QByteArray CSP_PAIR = QByteArrayLiteral(
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'self'; "
    "frame-ancestors 'none'");

QByteArray reason_for(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

bool HttpRequestHead::is_websocket_upgrade() const {
    // Connection is a list, for example "keep-alive, Upgrade", so it is searched, while Upgrade
    // must be exactly "websocket" in any case.
    return headers.value("upgrade").trimmed().toLower() == "websocket" &&
           headers.value("connection").toLower().contains("upgrade");
}

QString HttpRequestHead::cookie(const QByteArray& name) const {
    for (const QByteArray& part : headers.value("cookie").split(';')) {
        // For "a=1; qv_remote=abc" the second part starts with a space, hence the trimming. Only
        // the first '=' divides, so a value may contain more of them, and the first cookie of that
        // name wins.
        const int eq = part.indexOf('=');
        if (eq > 0 && part.left(eq).trimmed() == name) {
            return QString::fromLatin1(part.mid(eq + 1).trimmed());
        }
    }
    return QString();
}

// An absent result with status 0 means more bytes are needed: call again with the longer buffer,
// since nothing is kept between calls. With any other status the request is to be answered with
// that status. Bytes after the blank line are not looked at.
std::optional<HttpRequestHead> RemotePages::parse_head(const QByteArray& bytes, int* error_status) {
    *error_status = 0;
    const int end = bytes.indexOf("\r\n\r\n");
    if (end < 0) {
        // With 8192 bytes and no blank line yet, the head could only end beyond the limit, so
        // there is no point in waiting.
        if (bytes.size() >= MAX_HEAD_BYTES) {
            *error_status = 431;
        }
        return std::nullopt;
    }
    // Catches a long head that arrived complete in one buffer and so passed the test above.
    if (end + 4 > MAX_HEAD_BYTES) {
        *error_status = 431;
        return std::nullopt;
    }
    // Splitting at '\n' leaves a '\r' on the lines, which the trimming removes. A doubled space in
    // the request line yields an empty fourth part and is refused.
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    const QList<QByteArray> request_line = lines.first().trimmed().split(' ');
    if (request_line.size() != 3 || !request_line.at(2).startsWith("HTTP/1.")) {
        *error_status = 400;
        return std::nullopt;
    }
    HttpRequestHead head;
    head.method = request_line.at(0);
    const QByteArray target = request_line.at(1);
    const int q = target.indexOf('?');
    head.path = q < 0 ? target : target.left(q);
    head.query = q < 0 ? QByteArray() : target.mid(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0) {
            *error_status = 400;
            return std::nullopt;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Two Host headers name two computers: which one is meant is anyone's
        // guess, so neither is taken.
        if (name == "host" && head.headers.contains(name)) {
            *error_status = 400;
            return std::nullopt;
        }
        // Repeated headers are joined the way HTTP allows for lists.
        head.headers[name] =
            head.headers.contains(name) ? head.headers[name] + ", " + value : value;
    }
    // The body is measured by Content-Length alone; a chunked body would end somewhere else.
    if (head.headers.contains("transfer-encoding")) {
        *error_status = 400;
        return std::nullopt;
    }
    bool ok = true;
    head.content_length = head.headers.contains("content-length")
                              ? head.headers.value("content-length").toInt(&ok)
                              : 0;
    // Repeated lengths were joined above to something like "5, 5", which toInt() rejects, as it
    // does an empty value or one too large for an int. Those get 400, while a readable 2000 gets
    // 413 below.
    if (!ok || head.content_length < 0) {
        *error_status = 400;
        return std::nullopt;
    }
    if (head.content_length > MAX_BODY_BYTES) {
        *error_status = 413;
        return std::nullopt;
    }
    // The offset at which the body starts. For "GET / HTTP/1.1" and a blank line, end is 14 and
    // head_size 18.
    head.head_size = end + 4;
    return head;
}

namespace {

// Four decimal numbers 0..255 without leading zeros: the only IPv4 form a
// phone or browser writes. "0", "2130706433" and "127.1" also parse as
// addresses, but are not names of this computer a page would use honestly.
bool is_dotted_quad(const QByteArray& host) {
    const QList<QByteArray> parts = host.split('.');
    if (parts.size() != 4) {
        return false;
    }
    for (const QByteArray& part : parts) {
        // At most three characters, all checked to be digits, so toInt() below can neither
        // overflow nor accept a sign.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith('0'))) {
            return false;
        }
        for (const char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        if (part.toInt() > 255) {
            return false;
        }
    }
    return true;
}

// A ".local" name: labels of letters, digits and inner hyphens.
bool is_local_name(const QByteArray& host) {
    if (!host.endsWith(".local") || host.size() > 253) {
        return false;
    }
    const QList<QByteArray> labels = host.split('.');
    for (const QByteArray& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-')) {
            return false;
        }
        for (const char c : label) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
                return false;
            }
        }
    }
    return true;
}

bool is_port(const QByteArray& port) {
    // Refusing a leading zero also rules out port 0. Five digits fit an int, so 99999 reaches the
    // range test and fails there.
    if (port.isEmpty() || port.size() > 5 || port.startsWith('0')) {
        return false;
    }
    for (const char c : port) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return port.toInt() <= 65535;
}

} // namespace

bool RemotePages::host_allowed(const QByteArray& host_header) {
    const QByteArray host = host_header.trimmed().toLower();
    QByteArray name = host;
    if (host.startsWith('[')) {
        const int end = host.indexOf(']');
        // Covers a missing bracket (-1) and the empty "[]" (1). For "[::1]:8080" end is 4, the
        // literal "::1" and the rest ":8080".
        if (end <= 1) {
            return false;
        }
        const QByteArray rest = host.mid(end + 1);
        if (!rest.isEmpty() && !(rest.startsWith(':') && is_port(rest.mid(1)))) {
            return false;
        }
        const QByteArray literal = host.mid(1, end - 1);
        for (const char c : literal) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.')) {
                return false; // no zone ids, nothing but the address
            }
        }
        QHostAddress address;
        return address.setAddress(QString::fromLatin1(literal)) &&
               address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    // The first colon counts, so an IPv6 address without brackets leaves a port part like ":1" and
    // is refused.
    const int colon = host.indexOf(':');
    if (colon >= 0) {
        if (!is_port(host.mid(colon + 1))) {
            return false;
        }
        name = host.left(colon);
    }
    return name == "localhost" || is_local_name(name) || is_dotted_quad(name);
}

// Names and values in `extra` are written as they are, after the fixed headers, so they must hold
// no line breaks and cannot replace a fixed header, only repeat it. The length counts bytes, so
// the body must already be encoded.
QByteArray RemotePages::response(int status, const QByteArray& content_type, const QByteArray& body,
                                 const QMap<QByteArray, QByteArray>& extra) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason_for(status) + "\r\n";
    out += "Content-Type: " + content_type + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
           "Referrer-Policy: no-referrer\r\nX-Frame-Options: DENY\r\nConnection: close\r\n";
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        out += it.key() + ": " + it.value() + "\r\n";
    }
    out += "\r\n";
    out += body;
    return out;
}

QByteArray RemotePages::resource(const QString& name) {
    // A function static, so the registration runs once, before the first file is opened.
    static const bool initialised = (init_remote_resources(), true);
    Q_UNUSED(initialised);
    QFile f(QStringLiteral(":/remote/") + name);
    // A file that cannot be opened gives an empty body; the caller's status stays as it is.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray RemotePages::pair_page(int status, const QString& notice) {
    QByteArray page = resource(QStringLiteral("pair.html"));
    page.replace("{{notice}}", notice.toHtmlEscaped().toUtf8());
    QMap<QByteArray, QByteArray> extra{{"Content-Security-Policy", CSP_PAIR}};
    // HTTP requires this header with a 401; the 429 page goes without it.
    if (status == 401) {
        extra.insert("WWW-Authenticate", "Pairing realm=\"Quorvelith remote\"");
    }
    return response(status, "text/html; charset=utf-8", page, extra);
}

QByteArray RemotePages::answer(const HttpRequestHead& head, const QByteArray& body,
                               RemotePairing* pairing, const QString& peer) {
    const bool paired = pairing->session_valid(head.cookie(SESSION_COOKIE));
    if (head.path == "/pair") {
        if (head.method != "POST") {
            return response(405, "text/plain; charset=utf-8", "Method not allowed\n",
                            {{"Allow", "POST"}});
        }
        // Forms encode a space as '+'.
        const QUrlQuery form(QString::fromUtf8(body).replace(QLatin1Char('+'), QLatin1Char(' ')));
        // The code is shown as two groups of three; the space is optional.
        const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded)
                                 .remove(QLatin1Char(' '))
                                 .trimmed();
        // "123 456" arrives as "code=123+456" and is compared as "123456". The peer selects whose
        // failures are counted.
        const RemotePairing::Result result = pairing->check(peer, code);
        if (result.outcome == RemotePairing::Outcome::Accepted) {
            // Without an expiry the cookie lasts for the browser's session. HttpOnly hides it from
            // scripts, and SameSite=Strict keeps it off requests that other sites start.
            const QByteArray cookie = SESSION_COOKIE + '=' + pairing->open_session().toLatin1() +
                                      "; Path=/; HttpOnly; SameSite=Strict";
            // 303 turns the POST into a GET of "/", so reloading the page does not send the code
            // again.
            return response(303, "text/plain; charset=utf-8", "Paired\n",
                            {{"Location", "/"}, {"Set-Cookie", cookie}});
        }
        if (result.outcome == RemotePairing::Outcome::Limited) {
            // Rounded up, so 3.2 s left reads as 4 and a client that waits as told is not early.
            const int wait = int(std::ceil(result.retry_after));
            QByteArray page = pair_page(
                429, QStringLiteral("Too many wrong codes. Try again in %1 s.").arg(wait));
            // pair_page() takes no extra headers, so this one is inserted into the finished text.
            // The searched line must match the one in response() exactly; if that changes,
            // Retry-After silently disappears.
            page.replace("Connection: close\r\n",
                         "Connection: close\r\nRetry-After: " + QByteArray::number(wait) + "\r\n");
            return page;
        }
        return pair_page(401, QStringLiteral("Wrong code. Look at the program's settings."));
    }
    if (head.path == "/favicon.ico") {
        return response(204, "image/x-icon", QByteArray()); // browsers ask; nothing to show
    }
    if (head.method != "GET") {
        return response(405, "text/plain; charset=utf-8", "Method not allowed\n",
                        {{"Allow", "GET"}});
    }
    // Comes before the paths are compared, so without a session an unknown path gets the same 401
    // as a known one.
    if (!paired) {
        return pair_page(401, QString());
    }
    if (head.path == "/" || head.path == "/index.html") {
        return response(200, "text/html; charset=utf-8", resource(QStringLiteral("index.html")),
                        {{"Content-Security-Policy", CSP_PAGE}});
    }
    if (head.path == "/remote.js") {
        return response(200, "text/javascript; charset=utf-8",
                        resource(QStringLiteral("remote.js")));
    }
    if (head.path == "/remote.css") {
        return response(200, "text/css; charset=utf-8", resource(QStringLiteral("remote.css")));
    }
    return response(404, "text/plain; charset=utf-8", "Not found\n");
}

} // namespace qv
