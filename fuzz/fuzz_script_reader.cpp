// Feeds arbitrary bytes to the script file reader: decoding, the DOCUMENT
// unwrapping, the app-data and legacy bookmark blocks, the HTML branch's
// normalisation and the typed reading of the block. A block that was read
// must write back as JSON that reads again.

#include "documents/app_data.h"
#include "documents/mime_detection.h"
#include "documents/script_file_format.h"

#include <QJsonDocument>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check_block(const QJsonObject& block) {
    qv::AppData data;
    try {
        data = qv::parse_app_data(block);
    } catch (const qv::AppDataError&) {
        return; // a refused block is a correct outcome
    }
    const QString json = qv::app_data_to_json(data, true);
    QJsonParseError error;
    const QJsonDocument again = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !again.isObject()) {
        std::abort();
    }
    qv::parse_app_data(again.object());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qv::script_file;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString text = decode_file_bytes(bytes);
    for (const char* ext : {".qvlith", ".txt"}) {
        const ReadResult r = read_script_text(
            text, QLatin1String(ext), [](const QByteArray& d) { return qv::sniff_mime_type(d); });
        if (r.elements.settings) {
            check_block(*r.elements.settings);
        }
    }
    // The writer's steps on the same text must not fail either.
    compose_saved_text(QStringLiteral(".qvlith"), FORMAT_QVLITH, text, text, QStringLiteral("{}"),
                       QStringLiteral("f.qvlith"));
    return 0;
}
