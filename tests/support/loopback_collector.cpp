/*
 * One handler serves GET and POST on every path: it records the request, wakes waiting tests and
 * sends the answer set for the path or the default one. The handler and the test share requests,
 * answers and flags under one mutex, and one condition variable signals arrivals, held requests
 * and the release.
 */
#include "support/loopback_collector.h"

#include <httplib.h>

#include <chrono>

namespace qvtest {

LoopbackCollector::LoopbackCollector() : server_(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        // Copied under the lock and sent after it is dropped, so a later set_answer does not alter
        // a request already being held.
        Answer answer;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            requests_.append(Request{QByteArray::fromStdString(req.method),
                                     QString::fromStdString(req.path),
                                     QByteArray::fromStdString(req.body)});
            const auto it = answers_.find(QString::fromStdString(req.path));
            if (it != answers_.end()) {
                answer = it->second;
            }
            changed_.notify_all();
            if (answer.hang) {
                ++hanging_now_;
                changed_.notify_all();
                // The wait frees the mutex, so other requests still get in. released_ is never
                // reset: after release() hanging paths answer at once.
                changed_.wait(lock, [this] { return released_; });
                --hanging_now_;
            }
        }
        res.status = answer.status;
        res.set_content(answer.body.toStdString(), "application/json");
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_.start(*server_);
    // The socket listens from bind on; early connections wait in its backlog.
}

LoopbackCollector::~LoopbackCollector() {
    // Held handlers must be let go before the server is stopped.
    release();
    thread_.stop();
}

QString LoopbackCollector::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

void LoopbackCollector::set_answer(const QString& path, int status, const QByteArray& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the whole entry and so ends hanging for this path, whereas set_hanging keeps status
    // and body.
    answers_[path] = Answer{status, body, false};
}

void LoopbackCollector::set_hanging(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path].hang = true;
}

void LoopbackCollector::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

QList<LoopbackCollector::Request> LoopbackCollector::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

QList<LoopbackCollector::Request> LoopbackCollector::requests_to(const QString& path) const {
    QList<Request> out;
    // requests() locks and returns a copy, so this method must not hold the mutex itself.
    for (const Request& r : requests()) {
        if (r.path == path) {
            out.append(r);
        }
    }
    return out;
}

bool LoopbackCollector::wait_for_requests(int count, int timeout_ms) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts all requests since construction, not just new ones.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return requests_.size() >= count; });
}

bool LoopbackCollector::wait_for_hanging(int timeout_ms) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return hanging_now_ > 0; });
}

} // namespace qvtest
