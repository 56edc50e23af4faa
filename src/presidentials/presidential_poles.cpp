/*
 * Builds the lookups over the built-in pole table and holds the check for the catalogue's rules.
 * The maps and the style pool are namespace-level constants filled at program start, and a table
 * that fails the check prints its message and aborts the program there. The maps point into the
 * constant table, so a returned row stays valid for the whole run and must not be deleted. Static
 * objects in other source files must not rely on these constants during their own start-up, since
 * C++ does not fix that order.
 */
#include "presidentials/presidential_poles.h"

#include "app/settings.h"

#include <QColor>
#include <QSet>

#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

QList<PresidentialPole> builtin_rows() {
    return QList<PresidentialPole>(PRESIDENTIAL_POLES.begin(), PRESIDENTIAL_POLES.end());
}

// The built-in table is checked before any lookup is built from it; a broken
// table is a programming error that must not reach the stands.
const QList<PresidentialPole>& checked_rows() {
    // A function-local static runs its initialiser once, so both map builders share a single
    // check.
    static const QList<PresidentialPole> rows = [] {
        const QList<PresidentialPole> all = builtin_rows();
        const QString error = check_presidential_poles(all);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            std::abort();
        }
        return all;
    }();
    return rows;
}

QHash<int, const PresidentialPole*> build_by_stand_id() {
    // Called for the check alone; the pointers below go to PRESIDENTIAL_POLES itself, not to the
    // checked copy.
    checked_rows();
    QHash<int, const PresidentialPole*> map;
    for (const PresidentialPole& row : PRESIDENTIAL_POLES) {
        map.insert(row.stand_id, &row);
    }
    return map;
}

QHash<QString, const PresidentialPole*> build_by_id() {
    checked_rows();
    QHash<QString, const PresidentialPole*> map;
    for (const PresidentialPole& row : PRESIDENTIAL_POLES) {
        map.insert(row.pole_id(), &row);
    }
    return map;
}

// Does no check of its own: constants in one source file are initialised in the order they are
// defined, so the two maps have already run it.
QList<PresetStyle> build_style_pool() {
    QList<PresetStyle> pool;
    for (const PresidentialPole& row : PRESIDENTIAL_POLES) {
        pool.append(row.mark());
    }
    return pool;
}

} // namespace

const QHash<int, const PresidentialPole*> PRESIDENTIAL_POLES_BY_STAND_ID = build_by_stand_id();
const QHash<QString, const PresidentialPole*> PRESIDENTIAL_POLES_BY_ID = build_by_id();
const QList<PresetStyle> PRESET_STYLE_POOL = build_style_pool();

// Stops at the first failure, so a table with several faults reports one at a time.
QString check_presidential_poles(const QList<PresidentialPole>& rows) {
    if (rows.size() != 15) {
        return QStringLiteral("Expected 15 presidential poles, found %1").arg(rows.size());
    }
    QSet<int> stand_ids;
    QSet<QString> pole_ids;
    QSet<QString> colors;
    for (const PresidentialPole& row : rows) {
        const QString pole_id = QString::fromUtf8(row.id ? row.id : "");
        const QString color = QString::fromUtf8(row.color ? row.color : "").trimmed();
        // Lower case makes "#1E88E5" and "#1e88e5" count as the same colour.
        const QString color_key = color.toLower();
        if (stand_ids.contains(row.stand_id)) {
            return QStringLiteral("Duplicate presidential pole stand_id: %1").arg(row.stand_id);
        }
        if (pole_ids.contains(pole_id)) {
            return QStringLiteral("Duplicate presidential pole id: %1").arg(pole_id);
        }
        if (colors.contains(color_key)) {
            return QStringLiteral("Duplicate presidential pole color: %1").arg(color);
        }
        // One row may have an empty colour; a second one is already caught above as a duplicate.
        if (!color.isEmpty() && !QColor::isValidColor(color)) {
            return QStringLiteral("Invalid presidential pole color: %1").arg(color);
        }
        stand_ids.insert(row.stand_id);
        pole_ids.insert(pole_id);
        colors.insert(color_key);
    }
    return QString();
}

const PresidentialPole* get_presidential_pole_by_stand_id(const QVariant& stand_id) {
    int id = 0;
    if (!coerce_int(stand_id, &id)) {
        return nullptr;
    }
    return PRESIDENTIAL_POLES_BY_STAND_ID.value(id, nullptr);
}

const PresidentialPole* get_presidential_pole_by_id(const QString& pole_id) {
    return PRESIDENTIAL_POLES_BY_ID.value(pole_id, nullptr);
}

QString stand_id_to_default_name(int stand_id) {
    if (stand_id >= 1 && stand_id <= 26) {
        // Counts on from 'A': 1 gives "Stand A", 3 gives "Stand C", 26 gives "Stand Z", and 27
        // falls through to "Stand 27".
        return QStringLiteral("Stand ") + QChar(QLatin1Char(char('A' + stand_id - 1)));
    }
    return QStringLiteral("Stand %1").arg(stand_id);
}

QString stand_id_to_default_name(const QVariant& stand_id) {
    int id = 0;
    if (!coerce_int(stand_id, &id)) {
        // Zero lies outside 1..26, so a value that is no integer reads "Stand 0".
        id = 0;
    }
    return stand_id_to_default_name(id);
}

} // namespace qv
