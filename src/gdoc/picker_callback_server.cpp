/*
 * Receives the chosen document from the picker page on one loopback path, answers with a short
 * page and passes the file id and resource key on through delivery_. The handler runs on the
 * server's thread. start() has to come before callback_url(), which is built from the bound port.
 */
#include "gdoc/picker_callback_server.h"

#include <httplib.h>

namespace qv {

PickerCallbackServer::PickerCallbackServer(QObject* context, ResultFn on_result)
    : delivery_(context, std::move(on_result)) {
    server_.server().set_logger({});
    server_.server().Get("/picker_callback", [this](const httplib::Request& req,
                                                    httplib::Response& res) {
        Result result;
        result.file_id = QString::fromStdString(req.get_param_value("fileId"));
        // Both spellings of the parameter are accepted, the camel-case one first; with neither
        // present the key is empty.
        result.resource_key = QString::fromStdString(req.has_param("resourceKey")
                                                         ? req.get_param_value("resourceKey")
                                                         : req.get_param_value("resourcekey"));
        // A key is no use without its file, so it is dropped, yet the empty result is still
        // delivered.
        if (result.file_id.isEmpty()) {
            result.resource_key.clear();
            res.status = 400;
            res.set_content("<html><body><h2>Missing file ID.</h2></body></html>", "text/html");
        } else {
            res.set_content("<html><body><h2>Document selected.</h2><p>You can close this window "
                            "and return to Quorvelith.</p></body></html>",
                            "text/html");
        }
        delivery_.deliver(result);
    });
    // httplib also calls this for the 400 set above; the test for 404 keeps that answer's own text
    // from being replaced.
    server_.server().set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 404) {
            res.set_content("<html><body><h2>Not found.</h2></body></html>", "text/html");
        }
    });
}

int PickerCallbackServer::start() {
    return server_.start(0);
}

void PickerCallbackServer::stop() {
    server_.stop();
}

QString PickerCallbackServer::callback_url() const {
    return QStringLiteral("http://127.0.0.1:%1/picker_callback").arg(server_.port());
}

} // namespace qv
