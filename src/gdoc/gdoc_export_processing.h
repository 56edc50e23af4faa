#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <optional>

namespace qv {

// The heavy steps of the Google link (parsing, normalising, fingerprinting
// an export of up to several megabytes), as pure functions of copied values
// so they run on a worker thread. Their log lines are collected and replayed
// by the caller on the interface thread.

// What connecting needs of the first export.
struct GdocConnectPreparation {
    int non_standard_count = 0;
    QStringList count_log;
    QString raw; // after GdocHtmlNormaliser::preserve_empty_lines
    std::optional<QString> processed;
    QString error; // when processed is empty
    QStringList normalise_log;
    QString fingerprint;
    bool has_text = false;
    QString title; // GdocConnection::title_target
};
GdocConnectPreparation prepare_gdoc_connect(const QString& html);

// One poll's export against the version shown and the one held.
struct GdocPollInput {
    QString incoming;
    QString current_raw;
    QString held_raw; // empty when nothing is held
    double scale = 1.0;
};
struct GdocPollResult {
    enum class Kind { SameAsShown, SameAsHeld, Failed, Processed };
    Kind kind = Kind::Failed;
    QString raw;
    QString processed;
    QString error;
    QStringList log;
    QString fingerprint;
    bool has_text = false;
    QString scaled; // processed with the list sizes scaled for the editor
    double scale = 1.0;
};
GdocPollResult process_gdoc_poll(const GdocPollInput& in);

// The processed HTML of a held change scaled again for a new zoom.
QString rescale_gdoc_html(const QString& processed, double scale);

// Runs work on Qt's thread pool and hands its result to done on context's
// thread; nothing is called once context is gone.
template <typename R>
void run_off_interface_thread(QObject* context, std::function<R()> work,
                              std::function<void(const R&)> done) {
    auto* watcher = new QFutureWatcher<R>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
        const R result = watcher->result();
        watcher->deleteLater();
        done(result);
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace qv
