#pragma once

#include <atomic>
#include <thread>

namespace httplib {
class Server;
}

namespace qv {

// Runs a bound httplib::Server's accept loop on a thread of its own.
// httplib's own stop() does nothing until the loop has begun, so a stop that
// came right after the start would leave the loop running and the join
// waiting for ever; stop() here waits for the loop to begin (or to have
// ended by itself) first, which takes no longer than a thread's start.
class HttpServerThread {
public:
    HttpServerThread() = default;
    ~HttpServerThread(); // stop()
    HttpServerThread(const HttpServerThread&) = delete;
    HttpServerThread& operator=(const HttpServerThread&) = delete;

    // Starts listen_after_bind() for a server whose socket is bound.
    void start(httplib::Server& server);
    // Ends the loop and joins the thread; safe at any time, and again.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    httplib::Server* server_ = nullptr;
    std::atomic<bool> loop_returned_{false};
    std::thread thread_;
};

} // namespace qv
