/*
 * Starts and joins the thread of a server's accept loop, with an atomic flag marking the loop's
 * return.
 */
#include "net/http_server_thread.h"

#include <httplib.h>

namespace qv {

HttpServerThread::~HttpServerThread() {
    stop();
}

void HttpServerThread::start(httplib::Server& server) {
    stop();
    server_ = &server;
    // Cleared before the thread starts; a true left from an earlier run would end stop()'s wait
    // too early.
    loop_returned_ = false;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        loop_returned_ = true;
    });
}

void HttpServerThread::stop() {
    if (!thread_.joinable()) {
        return;
    }
    while (!server_->is_running() && !loop_returned_.load()) {
        std::this_thread::yield();
    }
    server_->stop();
    thread_.join();
}

} // namespace qv
