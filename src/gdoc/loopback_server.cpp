#include "gdoc/loopback_server.h"

#include <httplib.h>

namespace qv {

LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()) {}

LoopbackServer::~LoopbackServer() {
    stop();
}

int LoopbackServer::start(int port) {
    if (running()) {
        return port_;
    }
    const char* host = "127.0.0.1";
    if (port == 0) {
        port_ = server_->bind_to_any_port(host);
    } else {
        port_ = server_->bind_to_port(host, port) ? port : -1;
    }
    if (port_ <= 0) {
        port_ = -1;
        return -1;
    }
    thread_.start(*server_);
    return port_;
}

void LoopbackServer::stop() {
    thread_.stop();
}

} // namespace qv
