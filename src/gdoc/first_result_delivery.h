#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <utility>

namespace qv {

// Hands the first result a loopback handler produces to the user-interface
// thread, queued on `context`; later results (a reload, a favicon request)
// are dropped. Safe to call from the server's thread. Nothing is delivered
// once `context` is gone.
template <typename Result> class FirstResultDelivery {
public:
    using ResultFn = std::function<void(const Result&)>;

    FirstResultDelivery(QObject* context, ResultFn on_result)
        : context_(context), on_result_(std::move(on_result)) {}

    void deliver(const Result& result) {
        if (delivered_.exchange(true)) {
            return;
        }
        QPointer<QObject> ctx = context_;
        ResultFn fn = on_result_;
        QMetaObject::invokeMethod(
            context_,
            [ctx, fn, result] {
                if (ctx) {
                    fn(result);
                }
            },
            Qt::QueuedConnection);
    }

private:
    QObject* context_;
    ResultFn on_result_;
    std::atomic<bool> delivered_{false};
};

} // namespace qv
