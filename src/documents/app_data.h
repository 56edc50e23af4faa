#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qv {

// A font family as a font list shows it to the user: without the foundry Qt
// adds to a family installed more than once ("C059 [UKWN]" is "C059").
QString listed_family_name(const QString& family);

// An app-data block that can't be applied (a required field is missing).
class AppDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BookmarkData {
    int pos = 0;
    QString name;
    bool is_custom = false;
    bool operator==(const BookmarkData& o) const {
        return pos == o.pos && name == o.name && is_custom == o.is_custom;
    }
};

struct LineSpacingData {
    QString type; // "fixed" or "custom"
    double value = 1.0;
};

struct EyelineData {
    bool enabled = true;
    double center_x_percent = 50;
    double y_slider_value = 50;
    double width_percent = 50;
    double height_percent = 50;
    QString color;
    int alpha = 255;
    QString shape = QStringLiteral("play_left");
    int play_marker_scale = 100;
};

struct MarkerData {
    int pos = 0;
    QString preset_id;
};

// A cue: where, its name and the name of its target in the settings.
struct CueData {
    int pos = 0;
    QString name;
    QString target;
    bool operator==(const CueData& o) const {
        return pos == o.pos && name == o.name && target == o.target;
    }
};

// The older marker form: one stand height per record.
struct LegacyMarkerData {
    int pos = 0;
    int stand_id = 1;
    int height_in = 0;
};

// The document's presentation settings and markers as a file carries them.
// An absent value leaves the program's state as it is.
struct AppData {
    std::optional<QList<BookmarkData>> bookmarks;
    int current_index = -1;
    std::optional<int> zoom;
    std::optional<QString> font_family;
    std::optional<double> font_size;
    std::optional<LineSpacingData> line_spacing;
    std::optional<bool> invert;
    std::optional<bool> black_screen;
    std::optional<double> edit_scroll_ratio;
    std::optional<double> prompt_scroll_ratio;
    std::optional<int> left_margin;
    std::optional<int> right_margin;
    std::optional<EyelineData> eyeline;
    std::optional<QString> page_bg_color;
    // Present as null: written when no display font was chosen.
    std::optional<QString> display_font;
    std::optional<QList<MarkerData>> presidential_markers;
    std::optional<QList<LegacyMarkerData>> legacy_markers;
    std::optional<QJsonArray> presidential_presets;
    // Written only when there are cues, so files without them read as
    // before in older versions.
    std::optional<QList<CueData>> cue_markers;
};

// Reads a parsed block. Values of the wrong type count as absent; a present
// eyeline record without one of its first seven fields, a bookmark without
// pos, name or is_custom, or a line spacing without type or value throws
// AppDataError.
AppData parse_app_data(const QJsonObject& block);

// The block's JSON text, keys in the file's order, non-ASCII characters as
// \uXXXX escapes. Without `with_markers` the bookmark and marker lists are
// written empty, current_index as 0 and the cues left out.
QString app_data_to_json(const AppData& data, bool with_markers);

// A JSON string literal with non-ASCII characters escaped, and "</" written
// as "<\/" so no value can close the script element around the block.
QString json_string_literal(const QString& text);

} // namespace qv
