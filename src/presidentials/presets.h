#pragma once

#include "presidentials/presidential_poles.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace qv {

inline const QString PRESETS_JSON_KEY = QStringLiteral("presidentials/presets_json");
inline const QString PREZ_SCHEMA_VERSION_KEY = QStringLiteral("presidentials/schema_version");
inline constexpr int PREZ_SCHEMA_VERSION = 1;
inline const QString PRESET_STYLES_EXHAUSTED_TITLE = QStringLiteral("Presidentials");
inline const QString PRESET_STYLES_EXHAUSTED_TEXT =
    QStringLiteral("All preset styles are already in use.");
inline const QString DEFAULT_PRESET_NAME = QStringLiteral("Preset");

// A named set of stand heights (whole inches 0..24 per stand id) with one of
// the catalogue styles. Stands absent from `heights` have no height here.
struct Preset {
    QString preset_id;
    QString name;
    PresetStyle style;
    QMap<int, int> heights;
};

// A new random preset id (a UUID in its 36-character form).
QString new_preset_id();

int clamp_stand_height(int inches);

// A colour as stored: text stays as it is, a list of at least three numbers
// becomes "#rrggbb", anything else is unusable (empty).
QString normalize_preset_color(const QJsonValue& color);

// Keeps entries whose key and value both convert to integers, the value
// clamped to 0..24.
QMap<int, int> normalize_heights(const QVariantMap& heights);
QMap<int, int> normalize_heights(const QMap<int, int>& heights);

// The user's presets and the operations on them. The marker manager owns one
// and adds what markers need around these (tooltips, missing markers).
// Presets are stored in the app store and written back after every change.
class PresetLibrary {
public:
    QList<Preset> presets;

    Preset create_preset(const QString& name, const QMap<int, int>& heights,
                         const std::optional<PresetStyle>& style = std::nullopt,
                         const QString& preset_id = QString()) const;
    Preset create_preset(const QString& name, const QVariantMap& heights,
                         const std::optional<PresetStyle>& style = std::nullopt,
                         const QString& preset_id = QString()) const;

    // First match in list order, or null.
    Preset* get_preset_by_id(const QString& preset_id);
    const Preset* get_preset_by_id(const QString& preset_id) const;

    // A copy of the first pool style that no preset uses, or none.
    std::optional<PresetStyle> next_unused_preset_style() const;

    // "Preset {n}" with the smallest n >= 1 that no preset's name uses.
    QString next_preset_name() const;

    // The panel's "Make Preset": next free style, next free name, the given
    // heights; appended and saved. Null when every style is in use (the
    // caller shows PRESET_STYLES_EXHAUSTED_TEXT).
    Preset* make_preset(const QMap<int, int>& stand_heights);

    // Named presets first in the given order, then the rest in their order.
    void reorder_presets(const QStringList& ordered_ids);

    // Removes every preset with that id and saves; returns how many went.
    int delete_preset(const QString& preset_id);

    // The trimmed name, or the old one when blank. Saves.
    bool rename_preset(const QString& preset_id, const QString& text);

    // An edited height: not an integer gives 0, then clamped. Saves.
    bool set_preset_height(const QString& preset_id, int stand_id, const QVariant& value);

    QJsonObject serialize_global_presets() const;
    static QList<Preset> load_global_presets(const QJsonValue& document);
    // Parses stored text; anything unreadable gives no presets.
    static QList<Preset> load_presets_json(const QString& text);

    void load_global_presets_from_settings();
    void save_global_prez_schema() const;
};

} // namespace qv
