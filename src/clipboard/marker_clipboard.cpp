/*
 * Translates between marker lists and the program's clipboard formats, and works out where pasted
 * markers and presets land. The attach functions write JSON sorted by offset, or tagged HTML; the
 * extract functions convert loose values and answer undecodable JSON with an empty result and a
 * log line. For a paste, is_internal_clip picks the path, foreign_plain_text serves data from
 * elsewhere, and reconcile_pasted_markers merges a clip's presets into the library and turns
 * offsets into document positions. No state is kept between calls, but the library passed in is
 * changed in place.
 */
#include "clipboard/marker_clipboard.h"

#include "app/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMimeData>
#include <QSet>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

// Throws on malformed JSON, so that each reader handles its decode failures in one catch. A
// document that is not an array comes back as an object.
QJsonValue parse_payload(const QMimeData* source, const QString& format) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(source->data(format), &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::runtime_error(error.errorString().toStdString());
    }
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// A JSON value as an integer: numbers truncated, integer text converted.
std::optional<int> to_int(const QJsonValue& v) {
    // Clamped before the cast, since an out-of-range conversion to int is undefined: 12.9 gives
    // 12, -12.9 gives -12 and 5e12 gives 1000000000.
    if (v.isDouble() && std::isfinite(v.toDouble())) {
        return int(std::clamp(std::trunc(v.toDouble()), -1.0e9, 1.0e9));
    }
    if (v.isBool()) {
        return v.toBool() ? 1 : 0;
    }
    if (v.isString()) {
        bool ok = false;
        // The whole trimmed text has to be an integer: " 42 " gives 42, while "4.5" gives no value
        // and leaves the default to the caller.
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    return std::nullopt;
}

// Key for comparing how two presets look. Color case is ignored, the control character keeps shape
// and color from running together, and a missing shape equals an empty one.
QString style_key(const PresetStyle& style) {
    return style.shape.value_or(QString()) + QLatin1Char('\x1f') + style.color.toLower();
}

// Joins name, style and heights so that one string comparison covers the whole preset. QMap
// iterates in key order, so equal heights give equal text however the map was filled.
QString signature(const QString& name, const PresetStyle& style, const QMap<int, int>& heights) {
    QString out = name + QLatin1Char('\x1e') + style_key(style);
    for (auto it = heights.begin(); it != heights.end(); ++it) {
        out += QStringLiteral("\x1e%1=%2").arg(it.key()).arg(it.value());
    }
    return out;
}

QJsonObject style_json(const PresetStyle& style) {
    return QJsonObject{
        {QStringLiteral("shape"), style.shape ? QJsonValue(*style.shape) : QJsonValue()},
        {QStringLiteral("color"), style.color}};
}

// A shape that is not a string, such as the JSON null style_json writes for a missing one, leaves
// the shape unset, so an absent shape survives the round trip.
PresetStyle style_from_json(const QJsonValue& v) {
    PresetStyle style;
    const QJsonObject obj = v.toObject();
    if (obj.value(QStringLiteral("shape")).isString()) {
        style.shape = obj.value(QStringLiteral("shape")).toString();
    }
    style.color = normalize_preset_color(obj.value(QStringLiteral("color")));
    return style;
}

// Turns a clip offset into a document position. The limit keeps it inside the pasted text, and a
// limit of 0 means no such cap: start 100, offset 55 and limit 40 give 140, or 130 if the document
// is only 130 long.
int place(int insert_start, int offset, int limit, int document_length) {
    int pos = insert_start + offset;
    if (limit != 0) {
        pos = std::min(pos, insert_start + limit);
    }
    return std::clamp(pos, 0, std::max(0, document_length));
}

} // namespace

bool attach_trusted_html_fragment(QMimeData* mime_data, const QString& fragment_html) {
    if (!mime_data) {
        return false;
    }
    mime_data->setData(MIME_TRUSTED_HTML,
                       (TRUSTED_FRAGMENT_COMMENT + QLatin1Char('\n') + fragment_html).toUtf8());
    return true;
}

// Undoes attach_trusted_html_fragment: removes the tag comment and the whitespace before the HTML.
// The tag is optional on reading. An empty result makes paste fall back to the plain text.
QString extract_trusted_html_fragment(const QMimeData* source) {
    if (!source || !source->hasFormat(MIME_TRUSTED_HTML)) {
        return QString();
    }
    QString payload = QString::fromUtf8(source->data(MIME_TRUSTED_HTML));
    const int at = payload.indexOf(TRUSTED_FRAGMENT_COMMENT);
    if (at >= 0) {
        payload.remove(at, TRUSTED_FRAGMENT_COMMENT.size());
    }
    int lead = 0;
    while (lead < payload.size() && payload.at(lead).isSpace()) {
        ++lead;
    }
    return payload.mid(lead);
}

bool attach_bookmark_metadata(QMimeData* mime_data, const QList<BookmarkClipEntry>& entries) {
    if (!mime_data || entries.isEmpty()) {
        return false;
    }
    QList<BookmarkClipEntry> sorted = entries;
    // Sorts a copy, since the caller's list is const; entries at the same position keep their
    // order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const BookmarkClipEntry& a, const BookmarkClipEntry& b) {
                         return a.relative_pos < b.relative_pos;
                     });
    QJsonArray list;
    for (const BookmarkClipEntry& e : sorted) {
        list.append(QJsonObject{{QStringLiteral("relative_pos"), e.relative_pos},
                                {QStringLiteral("name"), cut_bookmark_name(e.name, 200)},
                                {QStringLiteral("is_custom"), e.is_custom}});
    }
    mime_data->setData(MIME_BOOKMARKS, QJsonDocument(list).toJson(QJsonDocument::Compact));
    return true;
}

QList<BookmarkClipEntry> extract_bookmark_metadata(const QMimeData* source) {
    QList<BookmarkClipEntry> out;
    if (!source || !source->hasFormat(MIME_BOOKMARKS)) {
        return out;
    }
    try {
        const QJsonValue payload = parse_payload(source, MIME_BOOKMARKS);
        // A wrong top-level shape is thrown into the same catch as broken JSON, so both are logged
        // and give an empty list. A single item that is not an object is merely skipped, and its
        // neighbours survive.
        if (!payload.isArray()) {
            throw std::runtime_error("not a list");
        }
        for (const QJsonValue& item : payload.toArray()) {
            if (!item.isObject()) {
                continue;
            }
            const QJsonObject rec = item.toObject();
            BookmarkClipEntry e;
            // A missing or unreadable position becomes 0. A negative one passes through here and
            // is bounded when the paste clamps it to the document.
            e.relative_pos = to_int(rec.value(QStringLiteral("relative_pos"))).value_or(0);
            const QJsonValue name = rec.value(QStringLiteral("name"));
            e.name = name.isString() && !name.toString().isEmpty() ? name.toString()
                                                                   : QStringLiteral("Unnamed");
            // Cut on reading as well as on writing, because the payload may not come from
            // attach_bookmark_metadata.
            e.name = cut_bookmark_name(e.name, 200);
            // Going through QVariant accepts more than a JSON boolean: the number 1 counts as
            // true, while "false", "0" and a missing value count as false.
            e.is_custom = rec.value(QStringLiteral("is_custom")).toVariant().toBool();
            out << e;
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("Failed to decode bookmark metadata: %1")
                .arg(QString::fromUtf8(e.what())));
        return {};
    }
    return out;
}

// Writes each marker as an offset and a preset id, and each preset in use once with its name,
// style and heights, so that a library without it can rebuild it. Markers using A, B, A give three
// marker entries and two presets.
bool attach_presidential_metadata(QMimeData* mime_data,
                                  const QList<PresidentialMarkerClip>& markers,
                                  const PresetLibrary& presets,
                                  std::optional<int> selection_length) {
    if (!mime_data || markers.isEmpty()) {
        return false;
    }
    QList<PresidentialMarkerClip> sorted = markers;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PresidentialMarkerClip& a, const PresidentialMarkerClip& b) {
                         return a.offset < b.offset;
                     });
    QJsonArray marker_list;
    QJsonArray preset_list;
    QSet<QString> seen;
    for (const PresidentialMarkerClip& m : sorted) {
        marker_list.append(QJsonObject{{QStringLiteral("offset"), m.offset},
                                       {QStringLiteral("preset_id"), m.preset_id}});
        if (seen.contains(m.preset_id)) {
            continue;
        }
        seen.insert(m.preset_id);
        const Preset* p = presets.get_preset_by_id(m.preset_id);
        // The marker stays in the list although its preset can't be described; on paste it is
        // placed only if the receiving library knows the id.
        if (!p) {
            continue;
        }
        QJsonObject heights;
        for (auto it = p->heights.begin(); it != p->heights.end(); ++it) {
            // JSON keys are text, so stand numbers are written as strings and converted back by
            // the reader.
            heights.insert(QString::number(it.key()), it.value());
        }
        preset_list.append(QJsonObject{{QStringLiteral("preset_id"), p->preset_id},
                                       {QStringLiteral("name"), p->name},
                                       {QStringLiteral("style"), style_json(p->style)},
                                       {QStringLiteral("heights"), heights}});
    }
    // An unknown selection length is written as null, which reads back as no value and makes the
    // paste use the inserted length as its limit.
    const QJsonObject doc{{QStringLiteral("version"), PRESIDENTIAL_CLIP_VERSION},
                          {QStringLiteral("markers"), marker_list},
                          {QStringLiteral("presets"), preset_list},
                          {QStringLiteral("selection_length"),
                           selection_length ? QJsonValue(*selection_length) : QJsonValue()}};
    mime_data->setData(MIME_PRESIDENTIAL_MARKERS,
                       QJsonDocument(doc).toJson(QJsonDocument::Compact));
    return true;
}

std::optional<PresidentialClip> extract_presidential_metadata(const QMimeData* source) {
    if (!source || !source->hasFormat(MIME_PRESIDENTIAL_MARKERS)) {
        return std::nullopt;
    }
    try {
        const QJsonValue payload = parse_payload(source, MIME_PRESIDENTIAL_MARKERS);
        PresidentialClip clip;
        QJsonArray markers;
        // A bare array holds markers only, without presets or a selection length. It counts as
        // version 2, as does an object without a readable version; reconcile_pasted_markers picks
        // its path by this number.
        if (payload.isArray()) {
            clip.version = 2;
            markers = payload.toArray();
        } else {
            const QJsonObject obj = payload.toObject();
            clip.version = to_int(obj.value(QStringLiteral("version"))).value_or(2);
            markers = obj.value(QStringLiteral("markers")).toArray();
            clip.selection_length = to_int(obj.value(QStringLiteral("selection_length")));
            for (const QJsonValue& item : obj.value(QStringLiteral("presets")).toArray()) {
                if (!item.isObject()) {
                    continue;
                }
                const QJsonObject rec = item.toObject();
                ClipPreset p;
                // Ids are accepted as text or number, so 7 becomes "7". A missing id becomes
                // empty, and the preset is then passed over when the clip is reconciled.
                p.preset_id = rec.value(QStringLiteral("preset_id")).toVariant().toString();
                p.name = rec.value(QStringLiteral("name")).toString();
                if (p.name.isEmpty()) {
                    p.name = DEFAULT_PRESET_NAME;
                }
                p.style = style_from_json(rec.value(QStringLiteral("style")));
                const QJsonObject heights = rec.value(QStringLiteral("heights")).toObject();
                for (auto it = heights.begin(); it != heights.end(); ++it) {
                    bool ok = false;
                    const int stand = it.key().trimmed().toInt(&ok);
                    const auto value = to_int(it.value());
                    // A height is kept only if both stand and value are integers; one bad pair
                    // does not cost the preset its other heights.
                    if (ok && value) {
                        p.heights.insert(stand, *value);
                    }
                }
                clip.presets << p;
            }
        }
        for (const QJsonValue& item : markers) {
            if (!item.isObject()) {
                continue;
            }
            const QJsonObject rec = item.toObject();
            ClipMarker m;
            m.offset = std::max(0, to_int(rec.value(QStringLiteral("offset"))).value_or(0));
            m.preset_id = rec.value(QStringLiteral("preset_id")).toVariant().toString();
            // Stand and height matter only for clips below the current version; newer markers take
            // their heights from the preset.
            m.stand_id = to_int(rec.value(QStringLiteral("stand_id"))).value_or(1);
            m.height_in = to_int(rec.value(QStringLiteral("height_in"))).value_or(0);
            clip.markers << m;
        }
        return clip;
    } catch (const std::exception& e) {
        log(QStringLiteral("Failed to decode presidential marker metadata: %1")
                .arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
}

QString foreign_plain_text(const QMimeData* source) {
    if (!source) {
        return QString();
    }
    const QString text = source->hasText() ? source->text() : QString();
    if (!source->hasHtml()) {
        return text;
    }
    const QString html = source->html();
    // Text that differs from the markup is taken as the real plain text. If it is empty or merely
    // repeats the HTML source, the HTML is rendered to text instead, so tags don't end up in the
    // script.
    if (!text.isEmpty() && text.trimmed() != html.trimmed()) {
        return text;
    }
    QString plain = QTextDocumentFragment::fromHtml(html).toPlainText();
    // Paragraph and line separators of the fragment become line feeds.
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    plain.replace(QChar::Nbsp, QLatin1Char(' '));
    return plain;
}

// One matching format is enough, and only the formats' presence is tested, not their contents. A
// damaged marker payload thus still takes the internal path and pastes its text.
bool is_internal_clip(const QMimeData* source) {
    return source &&
           (source->hasFormat(MIME_INTERNAL) || source->hasFormat(MIME_BOOKMARKS) ||
            source->hasFormat(MIME_PRESIDENTIAL_MARKERS) || source->hasFormat(MIME_TRUSTED_HTML));
}

// Returns positions paired with ids that exist in the library. New presets are appended in memory
// only; presets_added tells the caller to save them and refresh what depends on them.
PastedMarkerPlacement reconcile_pasted_markers(PresetLibrary& library, const PresidentialClip& clip,
                                               int insert_start, int inserted_length,
                                               int document_length) {
    PastedMarkerPlacement out;
    // The copied selection's length takes precedence over the inserted length. Whichever is used,
    // 0 switches the cap off in place().
    const int limit = clip.selection_length.value_or(inserted_length);
    // Looks already taken, extended as presets are added, so that two presets arriving in one clip
    // don't end up with the same style either.
    QSet<QString> used;
    for (const Preset& p : library.presets) {
        used.insert(style_key(p.style));
    }
    if (clip.version >= PRESIDENTIAL_CLIP_VERSION) {
        QMap<QString, QString> id_map;
        for (const ClipPreset& incoming : clip.presets) {
            if (incoming.preset_id.isEmpty()) {
                continue;
            }
            const QMap<int, int> heights = normalize_heights(incoming.heights);
            const Preset* existing = library.get_preset_by_id(incoming.preset_id);
            // Same id and same content means the preset is already here, so the id maps to itself.
            // The same id with other content is a different preset and gets a new id below,
            // leaving the library's own one unchanged.
            if (existing && signature(existing->name, existing->style, existing->heights) ==
                                signature(incoming.name, incoming.style, heights)) {
                id_map.insert(incoming.preset_id, incoming.preset_id);
                continue;
            }
            PresetStyle style = incoming.style;
            // A look already in use is swapped for a free one. If none is left the preset is not
            // added, and its markers use a library preset with the same id or are dropped.
            if (used.contains(style_key(style))) {
                const auto next = library.next_unused_preset_style();
                if (!next) {
                    continue;
                }
                style = *next;
            }
            // Has to be decided before the append, which may move the list's elements and leave
            // existing dangling. If "a1" is taken by a different preset, the map then leads from
            // "a1" to the new id.
            const QString id = existing ? new_preset_id() : incoming.preset_id;
            library.presets.append(library.create_preset(incoming.name, heights, style, id));
            used.insert(style_key(style));
            id_map.insert(incoming.preset_id, id);
            out.presets_added = true;
        }
        for (const ClipMarker& m : clip.markers) {
            // The mapped id comes first, because after a clash the library's preset with the old
            // id is a different one. The direct lookup serves markers whose preset was not in the
            // clip or could not be added.
            QString id = id_map.value(m.preset_id);
            if (id.isEmpty() && library.get_preset_by_id(m.preset_id)) {
                id = m.preset_id;
            }
            if (id.isEmpty()) {
                continue;
            }
            out.markers << std::make_pair(place(insert_start, m.offset, limit, document_length),
                                          id);
        }
        return out;
    }
    // Older data carried one stand height per marker: each offset becomes a
    // preset holding every height set up to there.
    QList<ClipMarker> markers = clip.markers;
    // Stable, so when two entries set the same stand at one offset, the later one in the payload
    // wins.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const ClipMarker& a, const ClipMarker& b) { return a.offset < b.offset; });
    QMap<int, int> running;
    int n = 0;
    // Each round consumes all markers at one offset, and running is never cleared. Stand 1 at 40
    // and stand 2 at 42 on offset 5, then stand 1 at 44 on offset 9, give a preset {1: 40, 2: 42}
    // at 5 and {1: 44, 2: 42} at 9.
    for (int i = 0; i < markers.size();) {
        const int offset = markers.at(i).offset;
        for (; i < markers.size() && markers.at(i).offset == offset; ++i) {
            running.insert(markers.at(i).stand_id, markers.at(i).height_in);
        }
        // When the free styles run out, the remaining offsets get no marker, while those already
        // placed stay.
        const auto style = library.next_unused_preset_style();
        if (!style) {
            break;
        }
        ++n;
        const Preset preset =
            library.create_preset(QStringLiteral("Legacy Paste %1").arg(n), running, style);
        // Appended before the next round, so that the search for an unused style can take this
        // preset's style into account.
        library.presets.append(preset);
        out.presets_added = true;
        out.markers << std::make_pair(place(insert_start, offset, limit, document_length),
                                      preset.preset_id);
    }
    return out;
}

} // namespace qv
