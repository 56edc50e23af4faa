/*
 * Sends blocking HTTP requests and reports how they ended. A request is checked, split into origin
 * and path, registered in the shared Impl so that stop() on another thread can reach it, then sent
 * through a client built for that one call. Whatever the outcome, send() hands the request and
 * response to the process-wide observer before it returns.
 */
#include "net/http_client.h"

#include <QUrl>

#include <httplib.h>

#include <atomic>

namespace qv {

namespace {
std::mutex g_observer_mutex;
HttpObserver g_observer;

void notify_observer(const HttpRequest& request, const HttpResponse& response) {
    // The copy lets the observer run outside the lock, so it may call set_http_observer() itself
    // without a deadlock.
    HttpObserver observer;
    {
        std::lock_guard<std::mutex> lock(g_observer_mutex);
        observer = g_observer;
    }
    if (observer) {
        observer(request, response);
    }
}
} // namespace

void set_http_observer(HttpObserver observer) {
    std::lock_guard<std::mutex> lock(g_observer_mutex);
    g_observer = std::move(observer);
}

struct HttpClient::Impl {
    std::mutex mutex;
    httplib::Client* in_flight = nullptr;
    std::atomic<bool> stopped{false};
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

void HttpClient::stop() {
    // The flag is set before the lock is taken: a send() that locks later sees it, and one that
    // registered earlier is found through in_flight.
    impl_->stopped.store(true);
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->in_flight) {
        impl_->in_flight->stop();
    }
}

HttpResponse HttpClient::send(const HttpRequest& request) {
    HttpResponse response;
    const QUrl url(request.url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        response.error = QStringLiteral("invalid URL");
        notify_observer(request, response);
        return response;
    }
    const int default_port = scheme == QLatin1String("https") ? 443 : 80;
    const std::string origin = QStringLiteral("%1://%2:%3")
                                   .arg(scheme, url.host(), QString::number(url.port(default_port)))
                                   .toStdString();
    QString target = url.path(QUrl::FullyEncoded);
    if (target.isEmpty()) {
        target = QStringLiteral("/");
    }
    if (url.hasQuery()) {
        target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    }

    httplib::Client client(origin);
    // The time-out is split into whole seconds and the rest in microseconds: 2500 ms gives 2 and
    // 500000.
    const time_t seconds = request.timeout_ms / 1000;
    const time_t micros = (request.timeout_ms % 1000) * 1000;
    client.set_connection_timeout(seconds, micros);
    client.set_read_timeout(seconds, micros);
    client.set_write_timeout(seconds, micros);
    // A redirect comes back as the answer itself, so its 3xx status makes ok() false.
    client.set_follow_location(false);
    httplib::Headers headers;
    for (const auto& [name, value] : request.headers) {
        headers.emplace(name.toStdString(), value.toStdString());
    }
    {
        // Checked under the lock, so a stop() cannot slip in before the
        // request is registered.
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->stopped.load()) {
            response.error = QStringLiteral("stopped");
        } else {
            impl_->in_flight = &client;
        }
    }
    if (!response.error.isEmpty()) {
        notify_observer(request, response);
        return response;
    }
    const std::string path = target.toStdString();
    // The lock is not held during the exchange, or stop() would wait for the very request it
    // should end.
    httplib::Result result =
        request.method == "POST"
            ? client.Post(path, headers, request.body.toStdString(),
                          request.content_type.isEmpty() ? "application/octet-stream"
                                                         : request.content_type.constData())
            : client.Get(path, headers);
    {
        // The client is local to this call, so its pointer is cleared under the lock before it is
        // destroyed.
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->in_flight = nullptr;
    }
    if (result) {
        response.status = result->status;
        response.body = QByteArray::fromStdString(result->body);
    } else {
        response.error = QString::fromStdString(httplib::to_string(result.error()));
    }
    notify_observer(request, response);
    return response;
}

} // namespace qv
