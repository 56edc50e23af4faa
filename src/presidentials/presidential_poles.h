#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace qv {

// The stands feature as a whole is shown only when this is 1. The stand motor
// link is created and opened either way.
inline constexpr int SHOW_PRESIDENTIALS_UI = 1;

// Shape and colour of a marker or preset. An absent shape is allowed; an
// empty colour means no usable colour.
struct PresetStyle {
    std::optional<QString> shape;
    QString color;

    bool operator==(const PresetStyle& other) const {
        return shape == other.shape && color == other.color;
    }
    bool operator!=(const PresetStyle& other) const { return !(*this == other); }
    bool is_empty() const { return !shape.has_value() && color.isEmpty(); }
};

// One motorised pole of the fixed catalogue. Plain character data, so the
// table is a compile-time constant and free of start-up ordering issues.
struct PresidentialPole {
    int stand_id;
    const char* id;
    const char* name;
    const char* shape;
    const char* color;

    QString pole_id() const { return QString::fromLatin1(id); }
    QString pole_name() const { return QString::fromLatin1(name); }
    PresetStyle mark() const {
        return PresetStyle{QString::fromLatin1(shape), QString::fromLatin1(color)};
    }
};

inline constexpr std::array<PresidentialPole, 15> PRESIDENTIAL_POLES = {{
    {1, "presidential_01", "Presidential Pole 01", "square", "#1E88E5"},
    {2, "presidential_02", "Presidential Pole 02", "triangle_up", "#43A047"},
    {3, "presidential_03", "Presidential Pole 03", "diamond", "#FB8C00"},
    {4, "presidential_04", "Presidential Pole 04", "triangle_down", "#8E24AA"},
    {5, "presidential_05", "Presidential Pole 05", "diamond", "#00ACC1"},
    {6, "presidential_06", "Presidential Pole 06", "pentagon", "#7E57C2"},
    {7, "presidential_07", "Presidential Pole 07", "hexagon", "#FDD835"},
    {8, "presidential_08", "Presidential Pole 08", "octagon", "#7CB342"},
    {9, "presidential_09", "Presidential Pole 09", "star_5", "#00897B"},
    {10, "presidential_10", "Presidential Pole 10", "star_6", "#3949AB"},
    {11, "presidential_11", "Presidential Pole 11", "cross", "#6D4C41"},
    {12, "presidential_12", "Presidential Pole 12", "plus", "#546E7A"},
    {13, "presidential_13", "Presidential Pole 13", "x_mark", "#C0CA33"},
    {14, "presidential_14", "Presidential Pole 14", "chevron", "#4DB6AC"},
    {15, "presidential_15", "Presidential Pole 15", "teardrop", "#FFA726"},
}};

inline constexpr int PRESIDENTIAL_STAND_COUNT = int(PRESIDENTIAL_POLES.size());

// Catalogue lookups, built once when the program loads (after the check below).
extern const QHash<int, const PresidentialPole*> PRESIDENTIAL_POLES_BY_STAND_ID;
extern const QHash<QString, const PresidentialPole*> PRESIDENTIAL_POLES_BY_ID;

// The fifteen catalogue styles, in catalogue order.
extern const QList<PresetStyle> PRESET_STYLE_POOL;

// Style of a marker whose preset no longer exists.
inline const PresetStyle MISSING_PRESET_STYLE{QStringLiteral("circle"), QStringLiteral("#9e9e9e")};

// Looks a row up by stand id; a value that is not an integer gives null.
const PresidentialPole* get_presidential_pole_by_stand_id(const QVariant& stand_id);
const PresidentialPole* get_presidential_pole_by_id(const QString& pole_id);

// "Stand A".."Stand Z" for 1..26, "Stand {n}" otherwise; non-integers count as 0.
QString stand_id_to_default_name(const QVariant& stand_id);
QString stand_id_to_default_name(int stand_id);

// Checks a pole table for the rules the catalogue must obey (fifteen rows,
// unique stand ids, pole ids and colours, parseable colours). Returns the
// failure message, or an empty text when the table is sound.
QString check_presidential_poles(const QList<PresidentialPole>& rows);

} // namespace qv
