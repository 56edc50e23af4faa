#pragma once

#include "net/http_server_thread.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace qvtest {

// An HTTP server on 127.0.0.1 (a free port) standing in for the analytics
// service, the session collector and the location services. It records every
// request and answers each path as told: a status and a body, or by holding
// the request until released.
class LoopbackCollector {
public:
    struct Request {
        QByteArray method;
        QString path;
        QByteArray body;
    };

    LoopbackCollector();
    ~LoopbackCollector();

    int port() const { return port_; }
    QString url(const QString& path) const;

    // Answer for a path (all others: 200 "{}").
    void set_answer(const QString& path, int status, const QByteArray& body);
    // Requests to path wait until release() (or destruction).
    void set_hanging(const QString& path);
    void release();

    QList<Request> requests() const;
    QList<Request> requests_to(const QString& path) const;
    // Waits until count requests have arrived (true) or timeout_ms passed.
    bool wait_for_requests(int count, int timeout_ms = 10000) const;
    // Waits until a request is being held by a hanging path.
    bool wait_for_hanging(int timeout_ms = 10000) const;

private:
    struct Answer {
        int status = 200;
        QByteArray body = "{}";
        bool hang = false;
    };

    std::unique_ptr<httplib::Server> server_;
    qv::HttpServerThread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<QString, Answer> answers_;
    QList<Request> requests_;
    bool released_ = false;
    int hanging_now_ = 0;
};

} // namespace qvtest
