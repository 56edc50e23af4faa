#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace qv {

struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    QByteArray body;
    QByteArray content_type;
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeout_ms = 2000;
    // The answer carries credentials (an OAuth token endpoint): the
    // diagnostics hook records no preview of its body.
    bool sensitive_response = false;
};

struct HttpResponse {
    int status = 0; // 0 when no answer arrived
    QByteArray body;
    QString error; // empty on an answer, whatever its status
    bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
};

// The program's HTTP client: one blocking request at a time, with connect,
// read and write time-outs. It blocks, so it is used on worker threads only.
// stop() may be called from another thread to abandon a request in flight.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpResponse send(const HttpRequest& request);
    // Abandons the request in flight (if any) and every later one.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Every exchange of every HttpClient passes through this observer once it
// ends, answered or failed; the diagnostics recorder installs it.
using HttpObserver = std::function<void(const HttpRequest&, const HttpResponse&)>;
void set_http_observer(HttpObserver observer);

} // namespace qv
