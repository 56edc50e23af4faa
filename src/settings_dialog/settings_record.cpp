/*
 * Compares settings snapshots and finds hotkeys held by more than one field. Detection groups the
 * fields under a key-plus-modifiers identity, keeps the groups in order of first appearance and
 * hands them to the message builder, which writes one line per group. No state is kept between
 * calls.
 */
#include "settings_dialog/settings_record.h"

#include "hotkeys/hotkey_rules.h"

#include <QMap>

#include <algorithm>

namespace qv {

bool SettingsRecord::operator==(const SettingsRecord& o) const {
    // A field added to the record must be compared here too, or an edit to it alone would not
    // count as a change.
    return hotkeys == o.hotkeys && scroll_speed == o.scroll_speed &&
           global_hotkeys == o.global_hotkeys && eyeline_focus == o.eyeline_focus &&
           alpha == o.alpha && color == o.color && eyeline_shape == o.eyeline_shape &&
           play_marker_size == o.play_marker_size &&
           play_marker_position == o.play_marker_position && left_margin == o.left_margin &&
           right_margin == o.right_margin && flip_prompt_vertical == o.flip_prompt_vertical &&
           flip_prompt_horizontal == o.flip_prompt_horizontal;
}

QList<DuplicateHotkey> find_duplicate_hotkeys(const QList<HotkeyField>& fields, bool mac) {
    QList<DuplicateHotkey> groups;
    QMap<QString, int> group_of;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].sequence.isEmpty()) {
            continue;
        }
        const HotkeyParts parts = hotkey_parts_from_sequence(fields[i].sequence, mac);
        if (!parts.key) {
            continue;
        }
        // Sorted so that the order in which modifiers are listed cannot split one combination into
        // two groups.
        QStringList mods = parts.modifiers;
        std::sort(mods.begin(), mods.end());
        const QString identity = *parts.key + QLatin1Char('|') + mods.join(QLatin1Char('+'));
        if (!group_of.contains(identity)) {
            group_of.insert(identity, groups.size());
            groups.append({format_hotkey_compact(parts.modifiers, parts.key), {}, {}});
        }
        DuplicateHotkey& group = groups[group_of.value(identity)];
        group.fields << i;
        group.labels << fields[i].label;
    }
    // Single-field groups go only now, since group_of holds positions that an earlier erase would
    // shift. With fields 0 and 4 equal and 2 different, {0, 4} stays and {2} goes.
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [](const DuplicateHotkey& g) { return g.fields.size() < 2; }),
                 groups.end());
    return groups;
}

QString duplicate_hotkeys_message(const QList<DuplicateHotkey>& duplicates) {
    QStringList lines{QStringLiteral("Each hotkey must be unique."),
                      QStringLiteral("The following shortcut(s) are duplicated:")};
    for (const DuplicateHotkey& d : duplicates) {
        lines << d.compact_text + QStringLiteral(": ") + d.labels.join(QStringLiteral(", "));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace qv
