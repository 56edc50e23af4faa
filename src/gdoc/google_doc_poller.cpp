#include "gdoc/google_doc_poller.h"

namespace qv {

GoogleDocPoller::GoogleDocPoller(GoogleDocFetcher* fetcher, QObject* parent)
    : QObject(parent), fetcher_(fetcher) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &GoogleDocPoller::poll);
}

// The first request leaves after one full interval, not at once. Calling stop() first raises the
// generation, so answers from the earlier run are dropped.
void GoogleDocPoller::start(const DocRef& doc, bool signed_in, int interval_ms) {
    stop();
    doc_ = doc;
    signed_in_ = signed_in;
    interval_ms_ = interval_ms;
    running_ = true;
    timer_.start(interval_ms_);
}

void GoogleDocPoller::stop() {
    running_ = false;
    ++generation_;
    timer_.stop();
}

void GoogleDocPoller::poll() {
    if (!running_) {
        return;
    }
    const quint64 generation = generation_;
    auto done = [this, generation](const QString& html, const QString& error) {
        if (generation != generation_ || !running_) {
            return;
        }
        if (!html.isEmpty()) {
            Q_EMIT new_content(html);
        } else {
            Q_EMIT fetch_failed(error.isEmpty() ? QStringLiteral("No document came back") : error);
        }
        if (running_ && generation == generation_) {
            timer_.start(interval_ms_);
        }
    };
    if (signed_in_) {
        fetcher_->fetch_doc_html_via_export(doc_, done);
    } else {
        fetcher_->fetch_public(doc_, done);
    }
}

} // namespace qv
