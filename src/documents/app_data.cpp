/*
 * Converts the settings block of a document between JSON and AppData. Reading goes key by key: an
 * optional setting that is missing or of the wrong type mostly stays absent, while an incomplete
 * bookmark, line spacing or eyeline record throws AppDataError and abandons the whole parse.
 * Writing builds the text by hand through OrderedRecord, which keeps the keys in a fixed order,
 * and fills absent settings with defaults. The two directions are not exact mirrors: presets and
 * legacy markers are read but not written, and a default written for an absent setting generally
 * reads back as a present value.
 */
#include "documents/app_data.h"

#include "text/json_string.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

// Only a bracketed part at the very end goes, together with the spaces around it: "Name [abc]"
// gives "Name", but "Name [abc] Two" is unchanged.
QString listed_family_name(const QString& family) {
    // Qt lists a family installed from several foundries as "Name [Foundry]".
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*$"));
    return QString(family).remove(foundry);
}

namespace {

// Whole-number JSON values far outside int range would overflow.
std::optional<int> to_int(const QJsonValue& v) {
    // A missing key yields an undefined value, which is not a double either, so callers get
    // "absent" for missing and mistyped values alike.
    if (!v.isDouble()) {
        return std::nullopt;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    // The cast drops any fraction towards zero: 2.9 gives 2 and -2.9 gives -2. It is defined only
    // because the range was checked first.
    return int(d);
}

std::optional<double> to_number(const QJsonValue& v) {
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        return std::nullopt;
    }
    return v.toDouble();
}

QString required_missing(const QString& what, const QString& key) {
    return QStringLiteral("%1 has no '%2'").arg(what, key);
}

// Tells a missing key from one with a wrong type, so that the error text names the actual problem.
// "what" is the record's name as it appears in that text.
double required_number(const QJsonObject& rec, const QString& key, const QString& what) {
    if (!rec.contains(key)) {
        throw AppDataError(required_missing(what, key).toStdString());
    }
    const auto n = to_number(rec.value(key));
    if (!n) {
        throw AppDataError(
            QStringLiteral("%1 field '%2' is not a number").arg(what, key).toStdString());
    }
    return *n;
}

EyelineData parse_eyeline(const QJsonObject& rec) {
    const QString what = QStringLiteral("eyeline");
    EyelineData e;
    // These keys must all exist before any value is read. "shape" and "play_marker_scale" are not
    // in the list, and without them the defaults of EyelineData stay in force.
    for (const char* key : {"enabled", "center_x_percent", "y_slider_value", "width_percent",
                            "height_percent", "color", "alpha"}) {
        if (!rec.contains(QLatin1String(key))) {
            throw AppDataError(required_missing(what, QLatin1String(key)).toStdString());
        }
    }
    // Going through QVariant accepts more than true and false: the number 1 counts as true, and
    // the texts "false", "0" and "" count as false.
    e.enabled = rec.value(QStringLiteral("enabled")).toVariant().toBool();
    e.center_x_percent = required_number(rec, QStringLiteral("center_x_percent"), what);
    e.y_slider_value = required_number(rec, QStringLiteral("y_slider_value"), what);
    e.width_percent = required_number(rec, QStringLiteral("width_percent"), what);
    e.height_percent = required_number(rec, QStringLiteral("height_percent"), what);
    e.color = rec.value(QStringLiteral("color")).toString();
    // Clamped as a double before the cast, so 300 gives 255, -5 gives 0 and a huge number cannot
    // overflow the int.
    e.alpha = int(std::clamp(required_number(rec, QStringLiteral("alpha"), what), 0.0, 255.0));
    const QString shape = rec.value(QStringLiteral("shape")).toString();
    if (!shape.isEmpty()) {
        e.shape = shape;
    }
    if (const auto scale = to_int(rec.value(QStringLiteral("play_marker_scale")))) {
        e.play_marker_scale = *scale;
    }
    return e;
}

// One bad entry rejects the whole list by throwing, unlike parse_markers, which skips entries it
// cannot use. The error text carries the entry's index, counted from 0.
QList<BookmarkData> parse_bookmarks(const QJsonArray& list) {
    QList<BookmarkData> out;
    for (int i = 0; i < list.size(); ++i) {
        // An entry that is not an object becomes an empty one here and so fails the key check
        // below on "pos".
        const QJsonObject rec = list.at(i).toObject();
        const QString what = QStringLiteral("bookmark %1").arg(i);
        for (const char* key : {"pos", "name", "is_custom"}) {
            if (!rec.contains(QLatin1String(key))) {
                throw AppDataError(required_missing(what, QLatin1String(key)).toStdString());
            }
        }
        const auto pos = to_number(rec.value(QStringLiteral("pos")));
        if (!pos) {
            throw AppDataError(QStringLiteral("%1 has no numeric 'pos'").arg(what).toStdString());
        }
        // The position is limited to one billion either way so that the cast to int stays in
        // range; 5e9 becomes 1000000000. The name passes through QVariant, so a number stored as a
        // name is kept as its text.
        out << BookmarkData{int(std::clamp(*pos, -1e9, 1e9)),
                            rec.value(QStringLiteral("name")).toVariant().toString(),
                            rec.value(QStringLiteral("is_custom")).toVariant().toBool()};
    }
    return out;
}

// Accepts two record forms and fills exactly one of the two marker lists in out. A single entry
// with a non-empty "preset_id" makes the whole list count as the preset form.
void parse_markers(const QJsonArray& list, AppData& out) {
    bool any_preset = false;
    for (const QJsonValue& v : list) {
        if (!v.toObject().value(QStringLiteral("preset_id")).toString().isEmpty()) {
            any_preset = true;
        }
    }
    // An empty list counts as the preset form, so presidential_markers becomes present but empty
    // and legacy_markers is left alone.
    if (any_preset || list.isEmpty()) {
        QList<MarkerData> markers;
        for (const QJsonValue& v : list) {
            const QJsonObject rec = v.toObject();
            const auto pos = to_int(rec.value(QStringLiteral("pos")));
            const QString preset = rec.value(QStringLiteral("preset_id")).toString();
            // In a mixed list the entries without a preset are dropped: of {pos 5, preset_id "a"}
            // and {pos 9, stand_id 2}, only the marker at 5 is kept.
            if (pos && !preset.isEmpty()) {
                markers << MarkerData{*pos, preset};
            }
        }
        out.presidential_markers = markers;
        return;
    }
    QList<LegacyMarkerData> legacy;
    for (const QJsonValue& v : list) {
        const QJsonObject rec = v.toObject();
        const auto pos = to_int(rec.value(QStringLiteral("pos")));
        if (!pos) {
            continue;
        }
        // Only the position is essential in this form; a missing or unusable stand becomes 1 and a
        // missing height becomes 0.
        legacy << LegacyMarkerData{*pos, to_int(rec.value(QStringLiteral("stand_id"))).value_or(1),
                                   to_int(rec.value(QStringLiteral("height_in"))).value_or(0)};
    }
    // app_data_to_json does not write this list, so markers in this form survive a save only if
    // they are first turned into presidential_markers.
    out.legacy_markers = legacy;
}

QString number_text(double v) {
    // JSON has no notation for infinity or NaN, and writing one would make the whole block
    // unreadable.
    if (!std::isfinite(v)) {
        return QStringLiteral("0");
    }
    // Below 1e15 a whole double converts to qint64 exactly, so 30 is written as "30.0". Larger
    // whole numbers take the general form below.
    if (v == std::floor(v) && std::abs(v) < 1e15) {
        // Whole numbers that are doubles keep a fraction so they read back as
        // numbers of the same kind.
        return QString::number(qint64(v)) + QStringLiteral(".0");
    }
    // Seventeen significant digits are enough for a double to read back as the identical value, at
    // the price of longer text: 0.1 becomes 0.10000000000000001.
    return QString::number(v, 'g', 17);
}

// Builds a JSON record with its keys in the order they are added.
class OrderedRecord {
public:
    // json_value must already be JSON text, since it is inserted unchanged; only the key is quoted
    // and escaped here. Adding the same key twice would write it twice.
    OrderedRecord& add(const QString& key, const QString& json_value) {
        parts_ << json_string_literal(key) + QStringLiteral(": ") + json_value;
        return *this;
    }
    QString text() const {
        return QLatin1Char('{') + parts_.join(QStringLiteral(", ")) + QLatin1Char('}');
    }

private:
    QStringList parts_;
};

QString bool_text(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// OrderedRecord uses this for keys as well as values, so the rule below covers each string that
// app_data_to_json writes. A text such as "a</b" comes out as "a<\/b".
QString json_string_literal(const QString& text) {
    // The block sits in a script element, which the first "</script" ends
    // whatever JSON is inside: "<\/" reads back as "</".
    return json_ascii_string(text).replace(QLatin1String("</"), QLatin1String("<\\/"));
}

// Fields whose keys are absent keep their AppData defaults, so the caller can tell "not stored"
// from a stored value. Any AppDataError from a helper passes straight through, and no partly
// filled result is returned.
AppData parse_app_data(const QJsonObject& block) {
    AppData d;
    // The current index has meaning only with a bookmark list, so it is ignored when "bookmarks"
    // is missing. A "bookmarks" value that is not an array reads as an empty list, and an unusable
    // index becomes -1.
    if (block.contains(QStringLiteral("bookmarks"))) {
        d.bookmarks = parse_bookmarks(block.value(QStringLiteral("bookmarks")).toArray());
        d.current_index = to_int(block.value(QStringLiteral("current_index"))).value_or(-1);
    }
    d.zoom = to_int(block.value(QStringLiteral("zoom")));
    if (block.value(QStringLiteral("font_family")).isString()) {
        d.font_family = listed_family_name(block.value(QStringLiteral("font_family")).toString());
    }
    d.font_size = to_number(block.value(QStringLiteral("font_size")));
    if (block.contains(QStringLiteral("line_spacing"))) {
        const QJsonObject rec = block.value(QStringLiteral("line_spacing")).toObject();
        for (const char* key : {"type", "value"}) {
            if (!rec.contains(QLatin1String(key))) {
                throw AppDataError(
                    required_missing(QStringLiteral("line_spacing"), QLatin1String(key))
                        .toStdString());
            }
        }
        // Both keys must exist, but their types are treated leniently: a type that is not a string
        // becomes empty text and a value that is not a number becomes 1.0.
        d.line_spacing =
            LineSpacingData{rec.value(QStringLiteral("type")).toString(),
                            to_number(rec.value(QStringLiteral("value"))).value_or(1.0)};
    }
    // Pairs each key with the field it fills. Only real JSON booleans are taken, so a 1 or a
    // "true" leaves the field absent, in contrast to the eyeline's "enabled".
    for (auto [key, target] : {std::pair{"invert", &d.invert}, {"black_screen", &d.black_screen}}) {
        const QJsonValue v = block.value(QLatin1String(key));
        if (v.isBool()) {
            *target = v.toBool();
        }
    }
    d.edit_scroll_ratio = to_number(block.value(QStringLiteral("edit_scroll_ratio")));
    d.prompt_scroll_ratio = to_number(block.value(QStringLiteral("prompt_scroll_ratio")));
    d.left_margin = to_int(block.value(QStringLiteral("left_margin")));
    d.right_margin = to_int(block.value(QStringLiteral("right_margin")));
    // Presence alone triggers the strict parse: an "eyeline" of null turns into an empty object
    // and throws for its first missing key.
    if (block.contains(QStringLiteral("eyeline"))) {
        d.eyeline = parse_eyeline(block.value(QStringLiteral("eyeline")).toObject());
    }
    if (block.value(QStringLiteral("page_bg_color")).isString()) {
        d.page_bg_color = block.value(QStringLiteral("page_bg_color")).toString();
    }
    if (block.value(QStringLiteral("display_font")).isString()) {
        d.display_font = block.value(QStringLiteral("display_font")).toString();
    }
    // Kept as raw JSON, with no check of the entries.
    if (block.value(QStringLiteral("presidential_presets")).isArray()) {
        d.presidential_presets = block.value(QStringLiteral("presidential_presets")).toArray();
    }
    if (block.value(QStringLiteral("presidential_markers")).isArray()) {
        parse_markers(block.value(QStringLiteral("presidential_markers")).toArray(), d);
    }
    if (block.value(QStringLiteral("cue_markers")).isArray()) {
        QList<CueData> cues;
        for (const QJsonValue& v : block.value(QStringLiteral("cue_markers")).toArray()) {
            const QJsonObject rec = v.toObject();
            const auto pos = to_int(rec.value(QStringLiteral("pos")));
            const QString target = rec.value(QStringLiteral("target")).toString();
            // A cue without a place or a target has nothing to fire.
            if (pos && !target.isEmpty()) {
                cues << CueData{*pos, rec.value(QStringLiteral("name")).toString(), target};
            }
        }
        // Set even if every entry was dropped, so an empty list here means that the key existed.
        d.cue_markers = cues;
    }
    return d;
}

// With with_markers false, the bookmarks and presidential markers are written as empty lists, the
// current index as 0, and the cue markers are left out, while the layout and display settings are
// written as usual.
QString app_data_to_json(const AppData& d, bool with_markers) {
    OrderedRecord r;
    r.add(QStringLiteral("version"), QStringLiteral("1"));
    QStringList bookmarks;
    if (with_markers && d.bookmarks) {
        for (const BookmarkData& b : *d.bookmarks) {
            // The record is a temporary that lives until the end of this statement; text() returns
            // its own string, so nothing refers to the record afterwards.
            bookmarks << OrderedRecord()
                             .add(QStringLiteral("pos"), QString::number(b.pos))
                             .add(QStringLiteral("name"), json_string_literal(b.name))
                             .add(QStringLiteral("is_custom"), bool_text(b.is_custom))
                             .text();
        }
    }
    // Written even when empty. parse_app_data reads "current_index" only if this key exists.
    r.add(QStringLiteral("bookmarks"),
          QLatin1Char('[') + bookmarks.join(QStringLiteral(", ")) + QLatin1Char(']'));
    r.add(QStringLiteral("current_index"), QString::number(with_markers ? d.current_index : 0));
    // An absent setting gets a fixed default from here on, such as zoom 200 and font size 30.0, so
    // the written block always has these keys.
    r.add(QStringLiteral("zoom"), QString::number(d.zoom.value_or(200)));
    r.add(QStringLiteral("font_family"), json_string_literal(d.font_family.value_or(QString())));
    r.add(QStringLiteral("font_size"), number_text(d.font_size.value_or(30.0)));
    const LineSpacingData spacing =
        d.line_spacing.value_or(LineSpacingData{QStringLiteral("fixed"), 1.0});
    r.add(QStringLiteral("line_spacing"),
          OrderedRecord()
              .add(QStringLiteral("type"), json_string_literal(spacing.type))
              .add(QStringLiteral("value"), number_text(spacing.value))
              .text());
    r.add(QStringLiteral("invert"), bool_text(d.invert.value_or(false)));
    r.add(QStringLiteral("black_screen"), bool_text(d.black_screen.value_or(false)));
    r.add(QStringLiteral("edit_scroll_ratio"), number_text(d.edit_scroll_ratio.value_or(0.0)));
    r.add(QStringLiteral("prompt_scroll_ratio"), number_text(d.prompt_scroll_ratio.value_or(0.0)));
    r.add(QStringLiteral("left_margin"), QString::number(d.left_margin.value_or(0)));
    r.add(QStringLiteral("right_margin"), QString::number(d.right_margin.value_or(0)));
    // A default eyeline stands in for an absent one, which keeps all the keys that parse_eyeline
    // insists on in the output.
    const EyelineData e = d.eyeline.value_or(EyelineData{});
    r.add(QStringLiteral("eyeline"),
          OrderedRecord()
              .add(QStringLiteral("enabled"), bool_text(e.enabled))
              .add(QStringLiteral("center_x_percent"), number_text(e.center_x_percent))
              .add(QStringLiteral("y_slider_value"), number_text(e.y_slider_value))
              .add(QStringLiteral("width_percent"), number_text(e.width_percent))
              .add(QStringLiteral("height_percent"), number_text(e.height_percent))
              .add(QStringLiteral("color"), json_string_literal(e.color))
              .add(QStringLiteral("alpha"), QString::number(e.alpha))
              .add(QStringLiteral("shape"), json_string_literal(e.shape))
              .add(QStringLiteral("play_marker_scale"), QString::number(e.play_marker_scale))
              .text());
    r.add(QStringLiteral("page_bg_color"),
          json_string_literal(d.page_bg_color.value_or(QString())));
    // Null is not a string, so an absent display font reads back as absent. The font family and
    // page colour above are written as empty strings and read back as present but empty.
    r.add(QStringLiteral("display_font"),
          d.display_font ? json_string_literal(*d.display_font) : QStringLiteral("null"));
    QStringList markers;
    if (with_markers && d.presidential_markers) {
        for (const MarkerData& m : *d.presidential_markers) {
            markers << OrderedRecord()
                           .add(QStringLiteral("pos"), QString::number(m.pos))
                           .add(QStringLiteral("preset_id"), json_string_literal(m.preset_id))
                           .text();
        }
    }
    r.add(QStringLiteral("presidential_markers"),
          QLatin1Char('[') + markers.join(QStringLiteral(", ")) + QLatin1Char(']'));
    // Unlike the lists above, this key is omitted when there are no cues, so an empty cue list
    // reads back as absent.
    if (with_markers && d.cue_markers && !d.cue_markers->isEmpty()) {
        QStringList cues;
        for (const CueData& c : *d.cue_markers) {
            cues << OrderedRecord()
                        .add(QStringLiteral("pos"), QString::number(c.pos))
                        .add(QStringLiteral("name"), json_string_literal(c.name))
                        .add(QStringLiteral("target"), json_string_literal(c.target))
                        .text();
        }
        r.add(QStringLiteral("cue_markers"),
              QLatin1Char('[') + cues.join(QStringLiteral(", ")) + QLatin1Char(']'));
    }
    return r.text();
}

} // namespace qv
