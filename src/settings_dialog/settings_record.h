#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// What the settings dialog shows, compared with the last applied state to
// tell whether there is anything to apply. Hotkeys are kept as their text.
struct SettingsRecord {
    QStringList hotkeys; // in field order
    int scroll_speed = 0;
    bool global_hotkeys = false;
    bool eyeline_focus = false;
    int alpha = 0; // the transparency slider
    QString color;
    QString eyeline_shape;
    int play_marker_size = 0;
    int play_marker_position = 0;
    int left_margin = 0;
    int right_margin = 0;
    bool flip_prompt_vertical = false;
    bool flip_prompt_horizontal = false;

    bool operator==(const SettingsRecord& o) const;
    bool operator!=(const SettingsRecord& o) const { return !(*this == o); }
};

// One hotkey field as duplicate detection sees it.
struct HotkeyField {
    QString label; // without its colon
    QKeySequence sequence;
};

// A combination held by two or more fields.
struct DuplicateHotkey {
    QString compact_text; // e.g. "Control+Meta+Alt+L"
    QList<int> fields;    // indexes into the fields, in field order
    QStringList labels;
};

// Fields with an empty sequence or one without a key name are skipped; the
// rest are compared by key name and modifier set.
QList<DuplicateHotkey> find_duplicate_hotkeys(const QList<HotkeyField>& fields, bool mac);

// The text of the "Duplicate Hotkeys" warning.
QString duplicate_hotkeys_message(const QList<DuplicateHotkey>& duplicates);

} // namespace qv
