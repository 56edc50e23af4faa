#pragma once

#include "gdoc/first_result_delivery.h"
#include "gdoc/loopback_server.h"

#include <QObject>
#include <QString>

#include <functional>

namespace qv {

// What the browser brought back to the sign-in's redirect address.
struct OAuthCallbackResult {
    QString code;
    QString error;
};

// The one-shot server that receives the browser after Google's consent page.
// Every GET, whatever its path, is checked against the expected state; the
// first answer is handed to `on_result` on the thread of `context`.
class OAuthCallbackServer {
public:
    using ResultFn = std::function<void(const OAuthCallbackResult&)>;

    OAuthCallbackServer(QString expected_state, QObject* context, ResultFn on_result);
    ~OAuthCallbackServer();

    // The port, or -1 when no loopback port could be bound.
    int start();
    void stop();
    // "http://127.0.0.1:{port}", no path: the redirect address.
    QString redirect_uri() const;

private:
    // Declared before the server, so the server's thread is stopped first.
    FirstResultDelivery<OAuthCallbackResult> delivery_;
    QString expected_state_;
    LoopbackServer server_;
};

} // namespace qv
