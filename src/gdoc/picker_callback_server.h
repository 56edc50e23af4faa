#pragma once

#include "gdoc/first_result_delivery.h"
#include "gdoc/loopback_server.h"

#include <QObject>
#include <QString>

#include <functional>

namespace qv {

// The one-shot server the picker page sends the browser back to with the
// chosen document: GET /picker_callback?fileId=...&resourceKey=... on
// 127.0.0.1. The first answer on that path is handed to `on_result` on the
// thread of `context`; other paths get 404 and change nothing.
class PickerCallbackServer {
public:
    struct Result {
        QString file_id; // empty: nothing chosen
        QString resource_key;
    };
    using ResultFn = std::function<void(const Result&)>;

    PickerCallbackServer(QObject* context, ResultFn on_result);
    int start();
    void stop();
    QString callback_url() const;

private:
    // Declared before the server, so the server's thread is stopped first.
    FirstResultDelivery<Result> delivery_;
    LoopbackServer server_;
};

} // namespace qv
