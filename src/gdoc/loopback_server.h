#pragma once

#include "net/http_server_thread.h"

#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace qv {

// An HTTP server on 127.0.0.1 only, answering on its own thread until it is
// stopped. Handlers run on that thread: they may touch only what is safe to
// share and hand results to the user-interface thread through queued calls.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& server() { return *server_; }

    // Binds (port 0: one the operating system chooses) and starts serving.
    // Returns the port, or -1 when the address could not be bound.
    int start(int port = 0);
    // Stops serving and joins the thread (quick: the listener wakes at once).
    void stop();
    bool running() const { return thread_.running(); }
    int port() const { return port_; }

private:
    std::unique_ptr<httplib::Server> server_;
    HttpServerThread thread_;
    int port_ = -1;
};

} // namespace qv
