/*
 * Runs the loopback end of the browser sign-in: one GET handler turns the redirect's query into a
 * code or an error, answers the browser with a small page and passes the result to delivery_. The
 * handler runs on the server's thread. start() must have succeeded before redirect_uri() is used,
 * since the port is known only after binding.
 */
#include "gdoc/oauth_callback_server.h"

#include <QTimer>

#include <httplib.h>

namespace qv {

namespace {

const char* kStateMismatch = "<html><body><h2>State mismatch.</h2></body></html>";
const char* kComplete = "<html><body><h2>Authentication complete.</h2><p>You can return to "
                        "Quorvelith.</p></body></html>";
const char* kFailed = "<html><body><h2>Authorization failed.</h2></body></html>";
const char* kUnknown = "<html><body><h2>Unknown response.</h2></body></html>";

} // namespace

OAuthCallbackServer::OAuthCallbackServer(QString expected_state, QObject* context,
                                         ResultFn on_result)
    : delivery_(context, std::move(on_result)), expected_state_(std::move(expected_state)) {
    // With no request logger, the server does not write out query strings, which carry the code
    // and the state.
    server_.server().set_logger({});
    server_.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        OAuthCallbackResult result;
        const QString state = req.has_param("state")
                                  ? QString::fromStdString(req.get_param_value("state"))
                                  : QString();
        // The state is checked before anything else, so a redirect with a wrong or absent state
        // yields only state_mismatch and its code is not read.
        if (state != expected_state_) {
            result.error = QStringLiteral("state_mismatch");
            res.status = 400;
            res.set_content(kStateMismatch, "text/html");
        } else if (req.has_param("code")) {
            result.code = QString::fromStdString(req.get_param_value("code"));
            res.set_content(kComplete, "text/html");
        } else if (req.has_param("error")) {
            result.error = QString::fromStdString(req.get_param_value("error"));
            res.set_content(kFailed, "text/html");
        } else {
            // The state was right but neither parameter came, so the result goes out with both
            // fields empty.
            res.set_content(kUnknown, "text/html");
        }
        delivery_.deliver(result);
    });
}

OAuthCallbackServer::~OAuthCallbackServer() {
    stop();
}

int OAuthCallbackServer::start() {
    return server_.start(0);
}

void OAuthCallbackServer::stop() {
    server_.stop();
}

QString OAuthCallbackServer::redirect_uri() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_.port());
}

} // namespace qv
