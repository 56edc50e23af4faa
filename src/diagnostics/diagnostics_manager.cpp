/*
 * Keeps a ring of JSON event records in memory, limited by age and size, and fills it from the
 * log, the HTTP client and direct calls. Constructing a manager makes it the current one in
 * g_active, through which the log and HTTP hooks find it. The record_ methods build a payload and
 * end in record_event(), which writes the JSON without the lock, appends it under mutex_ and trims
 * the ring. The active flag given there decides which events are given up last when space runs
 * out.
 */
#include "diagnostics/diagnostics_manager.h"

#include "app/clock.h"
#include "app/log.h"
#include "diagnostics/redaction.h"
#include "net/http_client.h"
#include "platform/thread_stacks.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QScrollBar>
#include <QTextEdit>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

namespace qv {

namespace {
// The current recorder, or null. It does not own the object; the constructor sets it and the
// destructor clears it. Being atomic, it can be read by the hooks without taking a lock.
std::atomic<ZevavavuzAzevDiagnosticsManager*> g_active{nullptr};

// Request ids only tell events apart; a per-thread generator keeps recording
// free of system calls and of a shared lock.
QString random_hex32() {
    // Seeded once per thread, from two 32-bit draws joined into one 64-bit seed.
    thread_local std::mt19937_64 engine{[] {
        std::random_device device;
        return (std::uint64_t(device()) << 32) ^ device();
    }()};
    static constexpr char digits[] = "0123456789abcdef";
    QString out(32, Qt::Uninitialized);
    QChar* data = out.data();
    // Two 64-bit values give 16 digits each, lowest four bits first: a value ending in 0x1f starts
    // its half with "f1".
    for (int half = 0; half < 2; ++half) {
        std::uint64_t bits = engine();
        for (int i = 0; i < 16; ++i, bits >>= 4) {
            data[half * 16 + i] = QLatin1Char(digits[bits & 0xf]);
        }
    }
    return out;
}

// Writes text as a quoted JSON string. run marks the first byte not yet copied: for a"b, the quote
// makes the loop append a and then \", and the append after the loop adds b.
void append_json_string(QByteArray& out, const QString& text) {
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    const char* run = utf8.constData();
    const char* const end = run + utf8.size();
    // Plain runs are copied whole; only quotes, backslashes and control
    // characters are escaped.
    for (const char* p = run; p < end; ++p) {
        // Unsigned, because bytes of 0x80 and above from UTF-8 would be negative in a signed char
        // and fall under the control character test.
        const auto c = static_cast<unsigned char>(*p);
        if (c != '"' && c != '\\' && c >= 0x20) {
            continue;
        }
        out.append(run, int(p - run));
        run = p + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        }
    }
    // Copies what follows the last escape, or the whole text if nothing was escaped.
    out.append(run, int(end - run));
    out += '"';
}

// Declared ahead because objects and values call each other for nested data.
void append_json_value(QByteArray& out, const QJsonValue& value);

// Compact JSON as Qt writes it (keys in QJsonObject's order, whole numbers
// without a fraction, non-ASCII as UTF-8), without building a QJsonDocument.
void append_json_object(QByteArray& out, const QJsonObject& object) {
    out += '{';
    bool first = true;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_json_string(out, it.key());
        out += ':';
        append_json_value(out, it.value());
    }
    out += '}';
}

void append_json_value(QByteArray& out, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(d)) {
            out += "null";
        } else if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0) {
            // Below 2^53 a whole double converts to qint64 exactly, so 3.0 is written as 3.
            // Fractions and larger values take the branch below, which writes the shortest digits
            // that read back as the same double.
            out += QByteArray::number(qint64(d));
        } else {
            out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        }
        break;
    }
    case QJsonValue::String:
        append_json_string(out, value.toString());
        break;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue& v : value.toArray()) {
            if (!first) {
                out += ',';
            }
            first = false;
            append_json_value(out, v);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object:
        append_json_object(out, value.toObject());
        break;
    }
}

QJsonValue optional_int(const std::optional<int>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

// The HTTP hook: every request of the program's HTTP client ends here.
void record_http_exchange(const HttpRequest& request, const HttpResponse& response) {
    // The observer stays installed after a recorder is destroyed, so null is a normal case here.
    auto* recorder = g_active.load();
    if (!recorder) {
        return;
    }
    QString preview;
    // For a response marked sensitive the preview stays empty, while method, URL and status are
    // still recorded. Otherwise the body is cut before decoding, so a large response costs no more
    // than the preview.
    if (!request.sensitive_response) {
        preview = QString::fromUtf8(
            response.body.left(ZevavavuzAzevDiagnosticsManager::NETWORK_BODY_PREVIEW_BYTES));
    }
    // A request counts as failed if the client reports an error text or the server answers 400 or
    // above; a 404 without error text is therefore a failure, a 302 without one is not.
    recorder->record_network_event(QString::fromLatin1(request.method), request.url,
                                   response.status, preview,
                                   !response.error.isEmpty() || response.status >= 400);
}
} // namespace

QString diagnostics_object_label(const QObject* object) {
    if (!object) {
        return QStringLiteral("None");
    }
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}

// Formats UTC time and leaves out the fraction when it is zero: 1500 gives
// 1970-01-01T00:00:01.500000Z and 1000 gives 1970-01-01T00:00:01Z. Milliseconds are multiplied by
// 1000 to fill six digits.
QString diagnostics_timestamp(qint64 msecs_since_epoch) {
    const std::time_t seconds = std::time_t(msecs_since_epoch / 1000);
    const int ms = int(msecs_since_epoch % 1000);
    std::tm utc{};
    // gmtime_r writes to the caller's struct, so threads recording at once do not share a static
    // buffer. tm_year counts from 1900 and tm_mon from 0, hence the additions below.
    gmtime_r(&seconds, &utc);
    char buffer[40];
    if (ms != 0) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ",
                      utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                      utc.tm_sec, ms * 1000);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                      utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    }
    return QString::fromLatin1(buffer);
}

ZevavavuzAzevDiagnosticsManager::ZevavavuzAzevDiagnosticsManager(QObject* host_app)
    : QObject(host_app), session_id_(random_hex32()) {
    // The newest manager takes over from an earlier one that still exists.
    g_active.store(this);
    // The lambda looks up g_active instead of capturing this, so it follows a change of recorder.
    // The message is redacted before it enters the ring.
    set_log_recorder([](const QString& message) {
        if (auto* recorder = g_active.load()) {
            recorder->record_event(
                QStringLiteral("debug_log"),
                QJsonObject{{QStringLiteral("message"), redact_secrets(message)}}, false);
        }
    });
    // Installed once for the process; it records through whichever recorder
    // is current and does nothing while none exists.
    static std::once_flag hook_installed;
    std::call_once(hook_installed, [] { set_http_observer(&record_http_exchange); });
}

// Gives up the current role only if this object still holds it; if a newer manager has taken over,
// its pointer and log hook are left alone. The exchange needs a local variable because it
// overwrites its first argument on failure.
ZevavavuzAzevDiagnosticsManager::~ZevavavuzAzevDiagnosticsManager() {
    ZevavavuzAzevDiagnosticsManager* self = this;
    if (g_active.compare_exchange_strong(self, nullptr)) {
        set_log_recorder(nullptr);
    }
}

ZevavavuzAzevDiagnosticsManager* ZevavavuzAzevDiagnosticsManager::active() {
    return g_active.load();
}

// Ids, timestamp and JSON are prepared before the lock is taken, so other threads wait only for
// the append and the trim. Events with active set outlast passive ones when the ring is too large,
// but age removes both alike.
void ZevavavuzAzevDiagnosticsManager::record_event(const QString& category,
                                                   const QJsonObject& payload, bool active) {
    try {
        const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
        // wall_clock_ replaces only the time used for ageing; the timestamp text still comes from
        // the system clock.
        const double now = wall_clock_ ? wall_clock_() : double(now_ms) / 1000.0;
        const QString request_id = random_hex32();
        const QString timestamp = diagnostics_timestamp(now_ms);
        // Written by hand: the record's keys keep their documented order.
        QByteArray json;
        json.reserve(192);
        json += "{\"session_id\":";
        append_json_string(json, session_id_);
        json += ",\"request_id\":";
        append_json_string(json, request_id);
        json += ",\"category\":";
        append_json_string(json, category);
        json += ",\"timestamp\":";
        append_json_string(json, timestamp);
        json += ",\"payload\":";
        append_json_object(json, payload);
        json += '}';
        std::lock_guard<std::mutex> lock(mutex_);
        // The size must be read before json is moved into the ring. Each entry counts as its
        // length plus one, and trim_locked() has to subtract the same amount or the total drifts.
        total_bytes_ += json.size() + 1;
        ring_.push_back(Entry{now, std::move(json), active});
        // Trimming after the append keeps the limits true whenever the lock is free. An event
        // larger than the whole size limit is itself dropped here.
        trim_locked(now);
    } catch (const std::exception& e) {
        // Deliberately not logged: the log itself records here.
        std::fprintf(stderr, "diagnostics: event lost: %s\n", e.what());
    }
}

// The caller must hold mutex_; taking it again here would deadlock, since std::mutex is not
// recursive. Age is dealt with first, then size.
void ZevavavuzAzevDiagnosticsManager::trim_locked(double now) {
    auto drop_front = [this] {
        total_bytes_ -= ring_.front().json.size() + 1;
        ring_.pop_front();
    };
    // Looks only at the front, as entries stand in order of arrival, and stops at the first one
    // young enough. An entry exactly BUFFER_SECONDS old stays.
    while (!ring_.empty() && now - ring_.front().wall_time > BUFFER_SECONDS) {
        drop_front();
    }
    if (total_bytes_ <= MAX_RING_BYTES) {
        return;
    }
    // Too large: passive events go first, oldest first, then active ones.
    // Active events ahead of the dropped passive ones move up to close the
    // gap, so the common case (passive events at the front) costs little.
    qint64 excess = total_bytes_ - MAX_RING_BYTES;
    // Compacts in place: it scans and out marks the next slot to keep. With passive P and active A
    // in the order P1 A1 P2 A2, and both P needed to cover the excess, A1 moves to slot 0, the
    // scan stops at A2, and slots 1 and 2 are erased, leaving A1 A2.
    auto out = ring_.begin();
    auto it = ring_.begin();
    for (; it != ring_.end() && excess > 0; ++it) {
        if (!it->active) {
            excess -= it->json.size() + 1;
            total_bytes_ -= it->json.size() + 1;
            continue;
        }
        // Skips moving an entry onto itself while nothing has been dropped yet.
        if (out != it) {
            *out = std::move(*it);
        }
        ++out;
    }
    // Entries from it onwards were not examined and stay as they are. If nothing was dropped, the
    // range is empty.
    ring_.erase(out, it);
    // Only active events left and still too large: the oldest go.
    while (!ring_.empty() && total_bytes_ > MAX_RING_BYTES) {
        drop_front();
    }
}

// Parses the stored text anew on each call. The resulting object has its own key order; the order
// written by record_event() exists only in json.
QJsonObject ZevavavuzAzevDiagnosticsManager::Entry::record() const {
    return QJsonDocument::fromJson(json).object();
}

// Returns a copy, so the caller can walk it without the lock while recording goes on. The
// QByteArray contents are shared, not duplicated.
std::deque<ZevavavuzAzevDiagnosticsManager::Entry> ZevavavuzAzevDiagnosticsManager::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ring_;
}

qint64 ZevavavuzAzevDiagnosticsManager::total_bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_bytes_;
}

// Returns true if at least interval has passed since the last accepted call. A refused call leaves
// last unchanged, so frequent calls cannot postpone the next acceptance: with interval 1 and
// acceptance at 10.0, a call at 10.5 is refused and one at 11.0 accepted.
bool ZevavavuzAzevDiagnosticsManager::throttle(double& last, double interval) {
    const double now = monotonic();
    if (now - last < interval) {
        return false;
    }
    last = now;
    return true;
}

void ZevavavuzAzevDiagnosticsManager::record_window_state(const QString& reason,
                                                          const QRect& geometry) {
    record_event(QStringLiteral("window_state"),
                 QJsonObject{{QStringLiteral("reason"), reason},
                             {QStringLiteral("geometry"),
                              QJsonObject{{QStringLiteral("x"), geometry.x()},
                                          {QStringLiteral("y"), geometry.y()},
                                          {QStringLiteral("w"), geometry.width()},
                                          {QStringLiteral("h"), geometry.height()}}}},
                 false);
}

void ZevavavuzAzevDiagnosticsManager::record_monitor_status(const QJsonObject& payload) {
    record_event(QStringLiteral("monitor_status"), payload, false);
}

void ZevavavuzAzevDiagnosticsManager::record_prompt_state(QTextEdit* edit_widget,
                                                          QTextEdit* prompt_widget) {
    // The editor is tested first, so a call without one does not use up the interval.
    if (!edit_widget || !throttle(last_prompt_state_, PROMPT_STATE_INTERVAL)) {
        return;
    }
    // One cursor copy serves both position and selection, which is recorded as a length, 0 when
    // nothing is selected.
    const QTextCursor cursor = edit_widget->textCursor();
    QJsonObject payload{
        {QStringLiteral("edit_cursor"), cursor.position()},
        {QStringLiteral("edit_selection"), cursor.selectionEnd() - cursor.selectionStart()},
        {QStringLiteral("edit_scroll"), edit_widget->verticalScrollBar()->value()},
        {QStringLiteral("prompt_scroll"),
         prompt_widget ? QJsonValue(prompt_widget->verticalScrollBar()->value()) : QJsonValue()},
        {QStringLiteral("prompt_visible"), prompt_widget && prompt_widget->isVisible()},
        {QStringLiteral("doc_length"), edit_widget->document()->characterCount()}};
    record_event(QStringLiteral("prompt_state"), payload, false);
}

void ZevavavuzAzevDiagnosticsManager::record_crash_prompt_state(QTextEdit* edit_widget,
                                                                QTextEdit* prompt_widget) {
    // Unlike record_prompt_state() this is not throttled, so a snapshot taken just before does not
    // suppress the one for the crash.
    if (!edit_widget) {
        return;
    }
    QJsonObject payload{
        {QStringLiteral("edit_cursor"), edit_widget->textCursor().position()},
        {QStringLiteral("edit_scroll"), edit_widget->verticalScrollBar()->value()},
        {QStringLiteral("edit_doc_length"), edit_widget->document()->characterCount()},
        {QStringLiteral("prompt_cursor"),
         prompt_widget ? QJsonValue(prompt_widget->textCursor().position()) : QJsonValue()},
        {QStringLiteral("prompt_scroll"),
         prompt_widget ? QJsonValue(prompt_widget->verticalScrollBar()->value()) : QJsonValue()},
        {QStringLiteral("prompt_doc_length"),
         prompt_widget ? QJsonValue(prompt_widget->document()->characterCount()) : QJsonValue()},
        {QStringLiteral("prompt_visible"), prompt_widget && prompt_widget->isVisible()}};
    // Recorded as active, so passive events make room before this one does.
    record_event(QStringLiteral("prompt_state"), payload, true);
}

void ZevavavuzAzevDiagnosticsManager::record_network_event(const QString& method,
                                                           const QString& url, int status,
                                                           const QString& body_preview,
                                                           bool error) {
    // Redaction happens here, before record_event(), because the ring holds finished JSON text.
    record_event(QStringLiteral("network_call"),
                 QJsonObject{{QStringLiteral("method"), method},
                             {QStringLiteral("url"), redact_url(url)},
                             {QStringLiteral("status"), status},
                             {QStringLiteral("body"), redact_secrets(body_preview)},
                             {QStringLiteral("error"), error}},
                 false);
}

void ZevavavuzAzevDiagnosticsManager::record_error(const QString& message) {
    record_event(QStringLiteral("error"),
                 QJsonObject{{QStringLiteral("message"), redact_secrets(message)}}, false);
}

void ZevavavuzAzevDiagnosticsManager::record_crash_payload(const QJsonObject& exception_payload) {
    // Builds a new object from three fields, so other keys in exception_payload do not reach the
    // ring. A missing message becomes an empty string.
    QJsonObject payload{
        {QStringLiteral("type"), exception_payload.value(QStringLiteral("type"))},
        {QStringLiteral("message"),
         redact_secrets(exception_payload.value(QStringLiteral("message")).toString())},
        {QStringLiteral("traceback"), exception_payload.value(QStringLiteral("traceback"))}};
    record_event(QStringLiteral("unhandled_exception"), payload, true);
}

void ZevavavuzAzevDiagnosticsManager::record_action(const QString& text) {
    record_event(QStringLiteral("action_log"),
                 QJsonObject{{QStringLiteral("text"), redact_secrets(text)}}, false);
}

void ZevavavuzAzevDiagnosticsManager::record_scroll_sync(const ScrollSync& sync) {
    try {
        // The order of inserts decides which value wins for a repeated key: source and scroll
        // values replace those from context, and extra replaces them all.
        QJsonObject payload = sync.context;
        payload.insert(QStringLiteral("source"), sync.source);
        // Points into sync, which outlives the array, so the loop can treat the four values alike.
        const std::pair<const char*, const std::optional<int>*> values[] = {
            {"old_prompt_scroll", &sync.old_prompt_scroll},
            {"new_prompt_scroll", &sync.new_prompt_scroll},
            {"old_edit_scroll", &sync.old_edit_scroll},
            {"new_edit_scroll", &sync.new_edit_scroll}};
        for (const auto& [name, value] : values) {
            // An absent value leaves its key out instead of writing null.
            if (*value) {
                payload.insert(QLatin1String(name), optional_int(*value));
            }
        }
        for (auto it = sync.extra.begin(); it != sync.extra.end(); ++it) {
            payload.insert(it.key(), it.value());
        }
        record_event(QStringLiteral("scroll_sync"), payload, false);
        // Checked after the scroll_sync event is recorded, so the flag holds back only the jump
        // events. A missing flag reads as false.
        if (sync.extra.value(QStringLiteral("suspicious_jump_suppressed")).toBool()) {
            return;
        }
        // A jump starts below position 5 and ends within the top 5: 120 to 0 counts, 120 to 6 and
        // 4 to 0 do not. If either value is absent there is no jump.
        auto jumped = [](const std::optional<int>& from, const std::optional<int>& to) {
            return from && to && *from > 5 && *to <= 5;
        };
        const std::pair<const char*, bool> targets[] = {
            {"prompt", jumped(sync.old_prompt_scroll, sync.new_prompt_scroll)},
            {"edit", jumped(sync.old_edit_scroll, sync.new_edit_scroll)}};
        for (const auto& [target, hit] : targets) {
            if (!hit) {
                continue;
            }
            // A fresh copy for each target, since both views can jump in one sync and each then
            // gets its own event.
            QJsonObject jump = payload;
            jump.insert(QStringLiteral("jump_to_top_detected"), true);
            jump.insert(QStringLiteral("jump_target"), QLatin1String(target));
            // The stack is taken only for a detected jump, on the thread that called this method,
            // so it shows what led to the scroll.
            jump.insert(QStringLiteral("stack"), platform::current_thread_stack());
            record_event(QStringLiteral("scroll_jump"), jump, false);
        }
    } catch (const std::exception& e) {
        // Goes to stderr because a log message would come back into this recorder through the log
        // hook.
        std::fprintf(stderr, "diagnostics: scroll sync lost: %s\n", e.what());
    }
}

void ZevavavuzAzevDiagnosticsManager::set_snapshot_provider(
    std::function<DiagnosticsSnapshotState()> provider) {
    snapshot_provider_ = std::move(provider);
}

} // namespace qv
