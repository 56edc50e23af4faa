#include "diagnostics/diagnostics_manager.h"

#include "app/log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

#include <atomic>

namespace qv {

namespace {
std::atomic<ZevavavuzAzevDiagnosticsManager*> g_active{nullptr};

QString random_hex32() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString utc_timestamp(const QDateTime& t) {
    const qint64 ms = t.time().msec();
    QString text = t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (ms != 0) {
        text += QStringLiteral(".%1").arg(ms * 1000, 6, 10, QLatin1Char('0'));
    }
    return text + QLatin1Char('Z');
}
} // namespace

ZevavavuzAzevDiagnosticsManager::ZevavavuzAzevDiagnosticsManager(QObject* host_app)
    : QObject(host_app), session_id_(random_hex32()) {
    g_active.store(this);
    set_log_recorder([](const QString& message) {
        if (auto* recorder = g_active.load()) {
            recorder->record_event(QStringLiteral("debug_log"),
                                   QJsonObject{{QStringLiteral("message"), message}}, false);
        }
    });
}

ZevavavuzAzevDiagnosticsManager::~ZevavavuzAzevDiagnosticsManager() {
    ZevavavuzAzevDiagnosticsManager* self = this;
    if (g_active.compare_exchange_strong(self, nullptr)) {
        set_log_recorder(nullptr);
    }
}

ZevavavuzAzevDiagnosticsManager* ZevavavuzAzevDiagnosticsManager::active() {
    return g_active.load();
}

void ZevavavuzAzevDiagnosticsManager::record_event(const QString& category,
                                                   const QJsonObject& payload, bool active) {
    try {
        const QDateTime now_utc = QDateTime::currentDateTimeUtc();
        const double now =
            wall_clock_ ? wall_clock_() : double(now_utc.toMSecsSinceEpoch()) / 1000.0;
        QJsonObject record;
        record.insert(QStringLiteral("session_id"), session_id_);
        record.insert(QStringLiteral("request_id"), random_hex32());
        record.insert(QStringLiteral("category"), category);
        record.insert(QStringLiteral("timestamp"), utc_timestamp(now_utc));
        record.insert(QStringLiteral("payload"), payload);
        QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
        std::lock_guard<std::mutex> lock(mutex_);
        total_bytes_ += json.size() + 1;
        ring_.push_back(Entry{now, std::move(record), std::move(json), active});
        trim_locked(now);
    } catch (...) {
        // Not through the log: the log records into this ring.
        detail::report_lost_log_line("diagnostics");
    }
}

void ZevavavuzAzevDiagnosticsManager::trim_locked(double now) {
    auto drop_front = [this] {
        total_bytes_ -= ring_.front().json.size() + 1;
        ring_.pop_front();
    };
    while (!ring_.empty() && now - ring_.front().wall_time > BUFFER_SECONDS) {
        drop_front();
    }
    if (total_bytes_ <= MAX_RING_BYTES) {
        return;
    }
    // Too large: passive events go first, oldest first, then active ones.
    for (auto it = ring_.begin(); it != ring_.end() && total_bytes_ > MAX_RING_BYTES;) {
        if (!it->active) {
            total_bytes_ -= it->json.size() + 1;
            it = ring_.erase(it);
        } else {
            ++it;
        }
    }
    while (!ring_.empty() && total_bytes_ > MAX_RING_BYTES) {
        drop_front();
    }
}

std::deque<ZevavavuzAzevDiagnosticsManager::Entry> ZevavavuzAzevDiagnosticsManager::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ring_;
}

qint64 ZevavavuzAzevDiagnosticsManager::total_bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_bytes_;
}

} // namespace qv
