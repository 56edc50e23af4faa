/*
 * Keeps the list of presets and converts it to and from JSON in the settings. Reading accepts
 * several forms of ids, colours and heights and reduces them to one, while writing produces a
 * single format. The methods that make, reorder, delete, rename or set a height save the whole
 * list at once; create_preset only builds a value and leaves the list alone. Exceptions stop here:
 * a failed load leaves an empty list, a failed save leaves the list in memory as it is.
 */
#include "presidentials/presets.h"

#include "app/log.h"
#include "app/settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// A JSON value as an integer the way stored presets are read: numbers are
// truncated (huge ones saturate, which the height clamp then handles),
// integer text converts, booleans count as 0/1, anything else fails.
std::optional<int> json_to_int(const QJsonValue& v) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d)) {
            return std::nullopt;
        }
        // Clamped before the cast, because converting a double outside the range of int is
        // undefined. 12.9 gives 12 and 1e12 gives 1000000000.
        return int(std::clamp(std::trunc(d), -1.0e9, 1.0e9));
    }
    if (v.isBool()) {
        return v.toBool() ? 1 : 0;
    }
    if (v.isString()) {
        bool ok = false;
        // The whole trimmed text must be an integer: " 12 " gives 12, while "12.5" and "12 in"
        // fail.
        const int value = v.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
    return std::nullopt;
}

// Ids and names are taken when they are non-empty text (a number is taken as
// its text, as a hand-edited store might hold).
QString json_text(const QJsonValue& v) {
    if (v.isString()) {
        return v.toString();
    }
    if (v.isDouble()) {
        // Seventeen significant digits tell any two doubles apart, so different numeric ids stay
        // different; 7 becomes "7".
        return QString::number(v.toDouble(), 'g', 17);
    }
    return QString();
}

// Text is kept even when empty; a null, missing or other value means no shape.
std::optional<QString> json_shape(const QJsonValue& v) {
    if (v.isString()) {
        return v.toString();
    }
    return std::nullopt;
}

// Reads heights either as an array, where index 0 is stand 1, or as an object keyed by stand
// number. An unreadable array entry becomes 0, since its place fixes the stand, while an
// unreadable object entry is skipped. Stands left out stay absent from the map and are written as
// 0 by serialize_global_presets.
QMap<int, int> heights_from_json(const QJsonValue& v) {
    QMap<int, int> heights;
    if (v.isArray()) {
        const QJsonArray arr = v.toArray();
        for (int i = 0; i < std::min(int(arr.size()), PRESIDENTIAL_STAND_COUNT); ++i) {
            heights.insert(i + 1, clamp_stand_height(json_to_int(arr.at(i)).value_or(0)));
        }
    } else if (v.isObject()) {
        const QJsonObject obj = v.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool ok = false;
            const int stand_id = it.key().trimmed().toInt(&ok);
            if (!ok || stand_id < 1 || stand_id > PRESIDENTIAL_STAND_COUNT) {
                continue;
            }
            const auto value = json_to_int(it.value());
            if (value) {
                heights.insert(stand_id, clamp_stand_height(*value));
            }
        }
    }
    return heights;
}

} // namespace

QString new_preset_id() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

int clamp_stand_height(int inches) {
    return std::clamp(inches, 0, 24);
}

// Text passes through unchecked, so the result need not be a valid colour. An array needs three
// leading numbers; each is clamped to 0..255 and written as two hex digits, so [0, 170, 300] gives
// "#00aaff". Further elements are ignored, and any other input gives an empty string.
QString normalize_preset_color(const QJsonValue& color) {
    if (color.isString()) {
        return color.toString();
    }
    if (color.isArray()) {
        const QJsonArray arr = color.toArray();
        if (arr.size() >= 3 && arr.at(0).isDouble() && arr.at(1).isDouble() &&
            arr.at(2).isDouble()) {
            QString out = QStringLiteral("#");
            for (int i = 0; i < 3; ++i) {
                const int channel = std::clamp(json_to_int(arr.at(i)).value_or(0), 0, 255);
                out += QStringLiteral("%1").arg(channel, 2, 16, QLatin1Char('0'));
            }
            return out.toLower();
        }
    }
    return QString();
}

// Drops a pair when its key or its value does not convert. Stand ids are not limited here, but
// serialize_global_presets writes only those from 1 to PRESIDENTIAL_STAND_COUNT.
QMap<int, int> normalize_heights(const QVariantMap& heights) {
    QMap<int, int> out;
    for (auto it = heights.begin(); it != heights.end(); ++it) {
        int stand_id = 0;
        int value = 0;
        if (!coerce_int(QVariant(it.key()), &stand_id) || !coerce_int(it.value(), &value)) {
            continue;
        }
        out.insert(stand_id, clamp_stand_height(value));
    }
    return out;
}

QMap<int, int> normalize_heights(const QMap<int, int>& heights) {
    QMap<int, int> out;
    for (auto it = heights.begin(); it != heights.end(); ++it) {
        out.insert(it.key(), clamp_stand_height(it.value()));
    }
    return out;
}

Preset PresetLibrary::create_preset(const QString& name, const QMap<int, int>& heights,
                                    const std::optional<PresetStyle>& style,
                                    const QString& preset_id) const {
    Preset p;
    // A given id is taken as it is, without a look for duplicates in the list.
    p.preset_id = preset_id.isEmpty() ? new_preset_id() : preset_id;
    p.name = name.isEmpty() ? DEFAULT_PRESET_NAME : name;
    p.style = style.value_or(PresetStyle{});
    p.heights = normalize_heights(heights);
    return p;
}

Preset PresetLibrary::create_preset(const QString& name, const QVariantMap& heights,
                                    const std::optional<PresetStyle>& style,
                                    const QString& preset_id) const {
    return create_preset(name, normalize_heights(heights), style, preset_id);
}

// Returns the first match as a pointer into the list. It must not be kept across calls that add,
// remove or reorder presets, as these can move or destroy the element.
Preset* PresetLibrary::get_preset_by_id(const QString& preset_id) {
    for (Preset& p : presets) {
        if (p.preset_id == preset_id) {
            return &p;
        }
    }
    return nullptr;
}

const Preset* PresetLibrary::get_preset_by_id(const QString& preset_id) const {
    // The cast only shares the loop above; that loop alters no preset, and the result is const
    // again.
    return const_cast<PresetLibrary*>(this)->get_preset_by_id(preset_id);
}

// Returns the first style of the pool that no preset has, so pool order is the order of
// assignment. The separator keeps shape and colour apart in the key, colours compare without case,
// and a missing shape counts the same as an empty one.
std::optional<PresetStyle> PresetLibrary::next_unused_preset_style() const {
    QSet<QString> used;
    for (const Preset& p : presets) {
        used.insert(p.style.shape.value_or(QString()) + QLatin1Char('\x1f') +
                    p.style.color.toLower());
    }
    for (const PresetStyle& style : PRESET_STYLE_POOL) {
        const QString key =
            style.shape.value_or(QString()) + QLatin1Char('\x1f') + style.color.toLower();
        if (!used.contains(key)) {
            return style;
        }
    }
    return std::nullopt;
}

QString PresetLibrary::next_preset_name() const {
    QSet<QString> names;
    for (const Preset& p : presets) {
        names.insert(p.name.trimmed());
    }
    // Finds the lowest free number: with "Preset 1" and "Preset 3" taken it returns "Preset 2".
    // The loop ends because a list of n names can block at most n candidates.
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("Preset %1").arg(n);
        if (!names.contains(candidate)) {
            return candidate;
        }
    }
}

Preset* PresetLibrary::make_preset(const QMap<int, int>& stand_heights) {
    const auto style = next_unused_preset_style();
    // Tested before anything changes, so a used-up pool gives null and leaves both list and
    // settings untouched.
    if (!style) {
        return nullptr;
    }
    presets.append(create_preset(next_preset_name(), stand_heights, style));
    save_global_prez_schema();
    return &presets.last();
}

// Moves the named presets to the front in the given order and keeps the others behind them in
// their old order, so none is lost. Unknown ids are ignored: A, B, C ordered by C, X, A becomes C,
// A, B.
void PresetLibrary::reorder_presets(const QStringList& ordered_ids) {
    if (ordered_ids.isEmpty()) {
        return;
    }
    QList<Preset> remaining = presets;
    QList<Preset> ordered;
    for (const QString& id : ordered_ids) {
        for (int i = 0; i < remaining.size(); ++i) {
            if (remaining.at(i).preset_id == id) {
                ordered.append(remaining.takeAt(i));
                // takeAt shifts the later elements, so the scan must stop here and start afresh
                // for the next id.
                break;
            }
        }
    }
    presets = ordered + remaining;
    save_global_prez_schema();
}

// Removes each preset with this id and returns how many went. The list is saved even when that is
// 0.
int PresetLibrary::delete_preset(const QString& preset_id) {
    const int before = presets.size();
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [&](const Preset& p) { return p.preset_id == preset_id; }),
                  presets.end());
    save_global_prez_schema();
    return before - presets.size();
}

bool PresetLibrary::rename_preset(const QString& preset_id, const QString& text) {
    Preset* p = get_preset_by_id(preset_id);
    if (!p) {
        return false;
    }
    const QString trimmed = text.trimmed();
    // Blank text keeps the old name and still counts as success; only an unknown id returns false.
    // A name field that is emptied while typing therefore does not blank the stored name.
    if (!trimmed.isEmpty()) {
        p->name = trimmed;
    }
    save_global_prez_schema();
    return true;
}

bool PresetLibrary::set_preset_height(const QString& preset_id, int stand_id,
                                      const QVariant& value) {
    Preset* p = get_preset_by_id(preset_id);
    if (!p) {
        return false;
    }
    int inches = 0;
    if (!coerce_int(value, &inches)) {
        // A value that does not convert counts as 0, whatever the failed call left in the
        // variable.
        inches = 0;
    }
    p->heights.insert(stand_id, clamp_stand_height(inches));
    save_global_prez_schema();
    return true;
}

QJsonObject PresetLibrary::serialize_global_presets() const {
    QJsonArray list;
    for (const Preset& p : presets) {
        QJsonObject obj;
        // An id made here goes only into the output; the preset in memory keeps its empty one.
        obj.insert(QStringLiteral("id"), p.preset_id.isEmpty() ? new_preset_id() : p.preset_id);
        obj.insert(QStringLiteral("name"), p.name.isEmpty() ? DEFAULT_PRESET_NAME : p.name);
        // The key is written even without a shape, as null, so the reader finds it here and does
        // not turn to a nested style object.
        obj.insert(QStringLiteral("shape"),
                   p.style.shape ? QJsonValue(*p.style.shape) : QJsonValue(QJsonValue::Null));
        obj.insert(QStringLiteral("color"), p.style.color);
        QJsonArray heights;
        // Writes one height for each stand, 0 where none is set, because the reader tells stands
        // apart by array position alone.
        for (int i = 0; i < PRESIDENTIAL_STAND_COUNT; ++i) {
            heights.append(clamp_stand_height(p.heights.value(i + 1, 0)));
        }
        obj.insert(QStringLiteral("heights"), heights);
        list.append(obj);
    }
    QJsonObject doc;
    doc.insert(QStringLiteral("version"), PREZ_SCHEMA_VERSION);
    doc.insert(QStringLiteral("presets"), list);
    return doc;
}

QList<Preset> PresetLibrary::load_global_presets(const QJsonValue& document) {
    QList<Preset> out;
    if (!document.isObject()) {
        return out;
    }
    const QJsonObject doc = document.toObject();
    // A document without a version is accepted; one with another version, or one that is not a
    // number, yields no presets.
    if (doc.contains(QStringLiteral("version"))) {
        const QJsonValue version = doc.value(QStringLiteral("version"));
        if (!version.isDouble() || version.toDouble() != double(PREZ_SCHEMA_VERSION)) {
            return out;
        }
    }
    const QJsonValue list = doc.value(QStringLiteral("presets"));
    if (!list.isArray()) {
        return out;
    }
    QSet<QString> seen_ids;
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject()) {
            continue;
        }
        const QJsonObject obj = item.toObject();
        // A missing or wrong-typed style gives an empty object, so the fallback lookups below
        // simply find nothing.
        const QJsonObject style = obj.value(QStringLiteral("style")).toObject();
        Preset p;
        p.preset_id = json_text(obj.value(QStringLiteral("id")));
        if (p.preset_id.isEmpty()) {
            p.preset_id = json_text(obj.value(QStringLiteral("preset_id")));
        }
        // Lookups stop at the first match, so a second preset with the same id could not be
        // reached. It gets a new id and is kept.
        if (p.preset_id.isEmpty() || seen_ids.contains(p.preset_id)) {
            p.preset_id = new_preset_id();
        }
        seen_ids.insert(p.preset_id);
        p.name = json_text(obj.value(QStringLiteral("name")));
        if (p.name.isEmpty()) {
            p.name = DEFAULT_PRESET_NAME;
        }
        // The outer key wins by being present, even when it holds null; the nested style is asked
        // only when the key is absent.
        const QJsonValue shape = obj.contains(QStringLiteral("shape"))
                                     ? obj.value(QStringLiteral("shape"))
                                     : style.value(QStringLiteral("shape"));
        p.style.shape = json_shape(shape);
        const QJsonValue color = obj.contains(QStringLiteral("color"))
                                     ? obj.value(QStringLiteral("color"))
                                     : style.value(QStringLiteral("color"));
        p.style.color = normalize_preset_color(color);
        p.heights = heights_from_json(obj.value(QStringLiteral("heights")));
        out.append(p);
    }
    return out;
}

QList<Preset> PresetLibrary::load_presets_json(const QString& text) {
    if (text.trimmed().isEmpty()) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return {};
    }
    return load_global_presets(doc.object());
}

void PresetLibrary::load_global_presets_from_settings() {
    try {
        auto settings = prez_settings();
        const QVariant raw = settings->value(PRESETS_JSON_KEY);
        // Only text or bytes are parsed; an absent key or a value of another type gives an empty
        // list.
        presets = raw.userType() == QMetaType::QString || raw.userType() == QMetaType::QByteArray
                      ? load_presets_json(raw.toString())
                      : QList<Preset>();
    } catch (...) {
        presets.clear();
    }
}

// Failures are logged and not passed on, so the return values of the methods that save describe
// the change to the list, not whether it reached the settings.
void PresetLibrary::save_global_prez_schema() const {
    try {
        const QJsonObject doc = serialize_global_presets();
        const QString text = QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
        auto settings = prez_settings();
        settings->setValue(PRESETS_JSON_KEY, text);
        // Taken from the document just written, so the separate version key agrees with the one
        // inside the JSON.
        settings->setValue(PREZ_SCHEMA_VERSION_KEY, doc.value(QStringLiteral("version")).toInt());
    } catch (...) {
        log(QStringLiteral("[PREZ] saving presets failed"));
    }
}

} // namespace qv
