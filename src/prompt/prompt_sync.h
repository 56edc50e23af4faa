#pragma once

#include "text/text_differ.h"

#include <QObject>
#include <QScrollBar>
#include <QString>

#include <optional>

namespace qv {

class TeleprompterApp;

// Keeps the prompt a transformed copy of the editor: the debounced rebuild,
// the scroll placement that holds the reading position across rebuilds, the
// margins, zoom and inversion, and the mappings between editor and prompt
// scroll positions while they are linked.
class PromptSync : public QObject {
    Q_OBJECT
public:
    explicit PromptSync(TeleprompterApp* app);

    static constexpr int SCAN_AHEAD_MAX = 200;
    static constexpr int ANCHOR_LEN_MAX = 64;
    static constexpr int ANCHOR_LEN_MIN = 12;

    bool _force_prompt_scroll_recalc_on_next_update = false;
    std::optional<double> _last_prompt_effective_scale;
    std::optional<int> _last_prompt_zoom_percent;
    bool _returning_from_external = false;
    bool margin_updates_suppressed = false;
    bool linked = false;

    static int calculate_debounce_time(int text_length);

    void text_changed_slot();
    void update_prompt_from_edit();
    void update_prompt_html();
    void ensure_left_margin_for_play_marker();
    double _get_prompt_zoom_scale_factor();
    void update_zoom_from_spin(int value);
    void adjust_zoom(int target_lines);
    void on_invert_colors_toggled(bool checked);
    void on_lock_toggled(bool checked);
    void sync_edit_to_prompt_scroll(int value);
    void sync_edit_to_prompt();
    void sync_prompt_to_edit();
    static double get_relative_scroll(const QScrollBar* bar);

    // The last rebuild's placement strategy (for tests and diagnostics).
    QString last_placement() const { return last_placement_; }

    // Editor-to-prompt screen-density factor from two device pixel ratios.
    static double density_factor(double editor_ratio, double prompt_ratio);

private:
    int map_prompt_to_edit(int prompt_pos);
    int map_edit_to_prompt(int edit_pos);
    void sync_edit_to(const QString& label);
    TeleprompterApp* app_;
    TextDiffer prompt_edit_differ_;
    QString last_placement_;
    QMetaObject::Connection lock_connection_;
};

} // namespace qv
