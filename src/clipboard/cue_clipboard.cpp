/*
 * Stores the cues of a selection as a compact JSON array under one mime format and reads such an
 * array back. The reader treats the bytes as outside input: it bounds offsets and text lengths and
 * returns what it can use in text order.
 */
#include "clipboard/cue_clipboard.h"

#include "app/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

#include <algorithm>

namespace qv {

namespace {

// Names longer than this are cut: a pasted payload is outside input.
constexpr int MAX_NAME = 200;

} // namespace

bool attach_cue_metadata(QMimeData* mime_data, const QList<CueClip>& cues) {
    if (!mime_data || cues.isEmpty()) {
        return false;
    }
    QJsonArray list;
    for (const CueClip& c : cues) {
        list.append(QJsonObject{{QStringLiteral("offset"), c.offset},
                                {QStringLiteral("name"), c.name},
                                {QStringLiteral("target"), c.target}});
    }
    mime_data->setData(MIME_CUE_MARKERS, QJsonDocument(list).toJson(QJsonDocument::Compact));
    return true;
}

QList<CueClip> extract_cue_metadata(const QMimeData* source) {
    QList<CueClip> out;
    if (!source || !source->hasFormat(MIME_CUE_MARKERS)) {
        return out;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(source->data(MIME_CUE_MARKERS), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        log(QStringLiteral("Failed to decode cue metadata: %1")
                .arg(error.error != QJsonParseError::NoError ? error.errorString()
                                                             : QStringLiteral("not a list")));
        return out;
    }
    for (const QJsonValue& item : doc.array()) {
        // An item that is not an object reads as an empty one here, so it ends up with an empty
        // target and is left out.
        const QJsonObject rec = item.toObject();
        CueClip c;
        // Clamped as a double before the cast, since converting a value beyond int's range is
        // undefined: 5e12 becomes 1000000000, and a missing or non-numeric offset reads as 0.
        c.offset = std::max(
            0, int(std::clamp(rec.value(QStringLiteral("offset")).toDouble(), 0.0, 1.0e9)));
        c.name = rec.value(QStringLiteral("name")).toString().left(MAX_NAME);
        c.target = rec.value(QStringLiteral("target")).toString().left(MAX_NAME);
        if (!c.target.isEmpty()) {
            out << c;
        }
    }
    // Stable, so cues that share an offset keep their order from the payload.
    std::stable_sort(out.begin(), out.end(),
                     [](const CueClip& a, const CueClip& b) { return a.offset < b.offset; });
    return out;
}

} // namespace qv
