#pragma once

#include "net/http_client.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qv {

// A worker thread that runs network jobs one after another, so that nothing
// the user interface does waits on the network. shutdown() lets queued jobs
// finish within a time budget and then abandons whatever is left.
class TelemetrySender {
public:
    using Job = std::function<void(HttpClient&)>;

    TelemetrySender();
    ~TelemetrySender(); // shutdown(0)
    TelemetrySender(const TelemetrySender&) = delete;
    TelemetrySender& operator=(const TelemetrySender&) = delete;

    // Queues a job; after shutdown jobs are dropped.
    void post(Job job);
    // Waits at most budget_ms for the queue to drain, then stops the request
    // in flight, drops the rest and joins the worker. Returns true when
    // everything queued was sent.
    bool shutdown(int budget_ms);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> queue_;
    bool busy_ = false;
    bool closing_ = false;
    bool joined_ = false;
    HttpClient client_;
    std::thread worker_;
};

} // namespace qv
