/*
 * Runs queued network jobs on one thread in the order they were posted. post() and run() meet at
 * queue_ under mutex_; shutdown() sets closing_, waits on idle_ for the queue to drain and joins
 * the thread. The worker leaves only when closing_ is set and the queue is empty.
 */
#include "diagnostics/telemetry_sender.h"

#include "app/log.h"

#include <chrono>

namespace qv {

// worker_ is declared last, so the members run() uses exist before the thread starts.
TelemetrySender::TelemetrySender() : worker_([this] { run(); }) {}

TelemetrySender::~TelemetrySender() {
    shutdown(0);
}

void TelemetrySender::post(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closing_) {
            return;
        }
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void TelemetrySender::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) {
                return; // closing and drained
            }
            job = std::move(queue_.front());
            queue_.pop_front();
            // Set under the same lock as the pop, so shutdown() cannot mistake a job in hand for a
            // drained queue.
            busy_ = true;
        }
        try {
            job(client_);
        } catch (const std::exception& e) {
            log(QStringLiteral("[ANALYTICS] send failed: %1").arg(QString::fromUtf8(e.what())));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

bool TelemetrySender::shutdown(int budget_ms) {
    bool drained = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (joined_) {
            return queue_.empty();
        }
        closing_ = true;
        wake_.notify_all();
        drained = idle_.wait_for(lock, std::chrono::milliseconds(std::max(0, budget_ms)),
                                 [this] { return queue_.empty() && !busy_; });
        if (!drained) {
            queue_.clear();
        }
    }
    if (!drained) {
        // Called without the lock, which the worker needs to clear busy_ before it can be joined.
        client_.stop();
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    joined_ = true;
    return drained;
}

} // namespace qv
