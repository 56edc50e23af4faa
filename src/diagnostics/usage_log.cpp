// The usage log: the ring's events and a snapshot of the system, zipped.
#include "diagnostics/diagnostics_manager.h"

#include "app/app_info.h"
#include "diagnostics/usage_log_writer.h"
#include "platform/os_info.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <stdexcept>

namespace qv {

namespace {

// A JSON value whose object members keep the order they were added in
// (QJsonObject sorts its keys; the snapshot's order is part of its format).
struct OrderedJson {
    QJsonValue scalar;
    std::vector<std::pair<QString, OrderedJson>> members;
    // Tells an object without members, written as {}, from a default-constructed value, which is
    // written as null.
    bool is_object = false;

    OrderedJson() = default;
    // Any value QJsonValue accepts (texts, numbers, bools, null).
    template <typename T> OrderedJson(const T& v) : scalar(QJsonValue(v)) {}
    // Members are written in the order of m, and duplicate names are not merged.
    static OrderedJson object(std::vector<std::pair<QString, OrderedJson>> m) {
        OrderedJson o;
        o.members = std::move(m);
        o.is_object = true;
        return o;
    }
};

// Also used for member names, so that quotes and control characters in them are escaped by the
// same rules as in values.
QByteArray scalar_json(const QJsonValue& value) {
    // A one-element array is the shortest way to Qt's scalar encoding.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets: the number 5 is encoded as "[5]" and leaves "5".
    return text.mid(1, text.size() - 2);
}

// Appends value to out, calling itself for nested objects. level is the depth of the object being
// written; the caller has already placed the text before it, so the opening brace gets no indent.
void write_ordered(QByteArray& out, const OrderedJson& value, int level) {
    if (!value.is_object) {
        out += scalar_json(value.scalar);
        return;
    }
    if (value.members.empty()) {
        out += "{}";
        return;
    }
    // Members sit one step of two spaces deeper than their object: at level 0 they get 2 spaces,
    // and those of a nested rectangle at level 1 get 4, with its closing brace at 2.
    const QByteArray indent(2 * (level + 1), ' ');
    out += "{\n";
    for (size_t i = 0; i < value.members.size(); ++i) {
        out += indent;
        out += scalar_json(value.members[i].first);
        out += ": ";
        write_ordered(out, value.members[i].second, level + 1);
        // The last member gets no comma, since JSON does not allow a trailing one.
        out += i + 1 < value.members.size() ? ",\n" : "\n";
    }
    out += QByteArray(2 * level, ' ') + '}';
}

OrderedJson rect_json(const QRect& r) {
    return OrderedJson::object({{QStringLiteral("x"), r.x()},
                                {QStringLiteral("y"), r.y()},
                                {QStringLiteral("w"), r.width()},
                                {QStringLiteral("h"), r.height()}});
}

QString platform_description() {
    // Passing the four texts in one arg() call fills all places at once, so a "%1" inside a value
    // would not be replaced again.
    return QStringLiteral("%1-%2-%3 (%4)")
        .arg(QSysInfo::kernelType(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture(),
             QSysInfo::prettyProductName());
}

} // namespace

// Joins the buffered events, one per line and without a final newline. The lock is held for the
// whole copy, so the result is one consistent state of the ring.
QByteArray ZevavavuzAzevDiagnosticsManager::events_jsonl() const {
    std::lock_guard<std::mutex> lock(mutex_);
    QByteArray out;
    out.reserve(int(total_bytes_));
    for (const Entry& e : ring_) {
        if (!out.isEmpty()) {
            out += '\n';
        }
        out += e.json;
    }
    return out;
}

QByteArray ZevavavuzAzevDiagnosticsManager::snapshot_json(const QString& request_id,
                                                          const QString& note,
                                                          const QString& reason) const {
    DiagnosticsSnapshotState state;
    if (snapshot_provider_) {
        // Called before mutex_ is taken: the mutex is not recursive, so a provider that came back
        // into a locking method of this class would otherwise deadlock. Without a provider the
        // default state is used.
        state = snapshot_provider_();
    }
    const auto hw_model = platform::hardware_model();
    qint64 events_in_buffer = 0;
    {
        // Held just long enough to read the size; building the snapshot below needs no lock on the
        // ring.
        std::lock_guard<std::mutex> lock(mutex_);
        events_in_buffer = qint64(ring_.size());
    }
    const OrderedJson snapshot = OrderedJson::object({
        {QStringLiteral("session_id"), session_id_},
        {QStringLiteral("request_id"), request_id},
        {QStringLiteral("created"), diagnostics_timestamp(QDateTime::currentMSecsSinceEpoch())},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("note"), note},
        {QStringLiteral("app_version"), CURRENT_VERSION},
        {QStringLiteral("window_geometry"), rect_json(state.window_geometry)},
        {QStringLiteral("prompt_geometry"),
         state.prompt_geometry ? rect_json(*state.prompt_geometry) : OrderedJson()},
        {QStringLiteral("current_file"),
         state.current_file.isEmpty() ? QJsonValue() : QJsonValue(state.current_file)},
        {QStringLiteral("prompt_on_external"), state.prompt_on_external},
        {QStringLiteral("screens"), int(QGuiApplication::screens().size())},
        {QStringLiteral("platform"), platform_description()},
        {QStringLiteral("hw_model"), hw_model ? QJsonValue(*hw_model) : QJsonValue()},
        {QStringLiteral("cpu_arch"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("hostname"), QSysInfo::machineHostName()},
        {QStringLiteral("runtime_version"), QStringLiteral("Qt %1").arg(QLatin1String(qVersion()))},
        {QStringLiteral("queue_size"), 0},
        {QStringLiteral("events_in_buffer"), events_in_buffer},
        {QStringLiteral("crash_payload"), false},
    });
    QByteArray out;
    write_ordered(out, snapshot, 0);
    return out;
}

// Writes the package to a new temporary file and returns its path along with the ids. The same
// request id goes into the snapshot, which ties the two together. Throws when the file cannot be
// created or written; on success the file stays on disk and removing it is left to the caller.
UsageLogPackage ZevavavuzAzevDiagnosticsManager::package_payload(const QString& note,
                                                                 const QString& reason) {
    UsageLogPackage package;
    package.request_id = QUuid::createUuid().toString(QUuid::Id128);
    package.session_id = session_id_;
    package.reason = reason;
    package.note = note;

    QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/quorvelith_usage_XXXXXX.zip"));
    // Without this the file would be deleted when temp goes out of scope, before the caller could
    // use the returned path.
    temp.setAutoRemove(false);
    if (!temp.open()) {
        throw std::runtime_error("cannot create a temporary file: " +
                                 temp.errorString().toStdString());
    }
    package.zip_path = temp.fileName();
    // The temporary file served to claim a unique name; it is closed so that the archive can be
    // written through its path.
    temp.close();
    try {
        write_zip_file(
            package.zip_path,
            {{QStringLiteral("events.jsonl.gz"), gzip_compress(events_jsonl())},
             {QStringLiteral("snapshot.json"), snapshot_json(package.request_id, note, reason)}});
    } catch (...) {
        // No half-written archive is left behind, and the original exception still reaches the
        // caller.
        QFile::remove(package.zip_path);
        throw;
    }
    return package;
}

} // namespace qv
