#pragma once

#include "gdoc/google_doc_fetcher.h"

#include <QObject>
#include <QTimer>

namespace qv {

// Polls a connected document: one export request, then `interval_ms` of
// quiet after its answer, then the next, so the period is the request time
// plus the interval. A failed round is reported; the next round tries again. Runs on
// the user-interface thread without blocking it: the requests are
// asynchronous.
class GoogleDocPoller : public QObject {
    Q_OBJECT
public:
    GoogleDocPoller(GoogleDocFetcher* fetcher, QObject* parent = nullptr);

    // `signed_in`: fetch with the OAuth client's token (never opening the
    // browser) instead of the public export.
    void start(const DocRef& doc, bool signed_in, int interval_ms = 5000);
    void stop();
    bool running() const { return running_; }
    int interval_ms() const { return interval_ms_; }

Q_SIGNALS:
    void new_content(const QString& html);
    // A round brought no document: a transport failure, a cut or refused answer.
    void fetch_failed(const QString& reason);

private:
    void poll();

    GoogleDocFetcher* fetcher_;
    QTimer timer_;
    DocRef doc_;
    bool signed_in_ = false;
    bool running_ = false;
    int interval_ms_ = 5000;
    // A stopped or restarted poll ignores the answer of its last request.
    quint64 generation_ = 0;
};

} // namespace qv
