#pragma once

#include "prompt/prompt_patch.h"
#include "text/text_differ.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QString>

#include <optional>

class QTextEdit;
class QTimer;

namespace qv {

class AppServices;
class EditorPair;
class PromptState;
class PromptWindow;

// Keeps the prompt a transformed copy of the editor: the debounced rebuild,
// the scroll placement that holds the reading position across rebuilds, the
// margins, zoom and inversion, and the mappings between editor and prompt
// scroll positions while they are linked.
class PromptSync : public QObject {
    Q_OBJECT
public:
    // `edit_bar` and `prompt_bar` are the editor row's two scrollbars: the
    // editor's, and the one that mirrors the prompt's view.
    PromptSync(PromptState* state, AppServices* services, EditorPair* editors,
               PromptWindow* prompt_window, QScrollBar* edit_bar, QScrollBar* prompt_bar,
               QObject* parent = nullptr);

    static constexpr int SCAN_AHEAD_MAX = 200;
    static constexpr int ANCHOR_LEN_MAX = 64;
    static constexpr int ANCHOR_LEN_MIN = 12;

    bool margin_updates_suppressed = false;

    static int calculate_debounce_time(int text_length);
    // While the self-typing demo runs, the prompt follows each keystroke
    // within this time, and a pending rebuild is not pushed back by the next.
    static constexpr int DEMO_DEBOUNCE_MAX_MS = 60;
    void set_demo_typing_active(bool active) { demo_typing_active_ = active; }
    bool demo_typing_active() const { return demo_typing_active_; }

    void text_changed_slot();
    void update_prompt_from_edit();
    // Drops a rebuild the debounce timer still holds.
    void cancel_scheduled_update();
    bool update_scheduled() const;
    // The delay of the rebuild last scheduled.
    int update_delay_ms() const;
    // The whole rebuild of the prompt from the editor.
    void update_prompt_html();
    // A script just opened: the prompt is rebuilt with it and starts at its
    // top (the file's own place, if it keeps one, is restored after), with
    // no search for where the previous script was being read.
    void show_opened_script();
    // The debounced rebuild after typing: patches only the changed paragraphs
    // when it can, else rebuilds the whole prompt.
    void update_prompt_after_edit();
    // How the last rebuild was done: "patch" or "full" (tests, diagnostics).
    QString last_rebuild_kind() const { return last_rebuild_kind_; }
    // A rebuild that re-anchors the view on its top words even when the
    // visible text did not change (the zoom changed under it).
    void rebuild_recalculating_scroll();
    void ensure_left_margin_for_play_marker();
    double zoom_scale_factor();
    // Scale of the last rebuild (zoom times screen density).
    std::optional<double> last_effective_scale() const { return last_prompt_effective_scale_; }
    // While the prompt comes back from the external monitor, the density
    // factor is 1 (the screens' ratios are in flux).
    void set_returning_from_external(bool returning) { returning_from_external_ = returning; }
    // The character the next rebuild centres the view on (set by a zoom change).
    std::optional<int> pending_centre() const { return center_char_pos_; }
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

Q_SIGNALS:
    // The prompt shows newly built or patched text, placed and about to be
    // drawn (the editor's shade follows it).
    void rebuilt();

private:
    bool demo_typing_active_ = false;
    void rebuild(bool allow_patch);
    // Keeps the view's top line where it was after a patch of its document.
    void place_after_patch(QTextEdit* view, const PatchResult& patch, int old_top_pos,
                           int old_bottom_pos, int old_top_rect_y, int old_scroll,
                           const QString& top_words);
    // The words the view is re-anchored on: up to ANCHOR_LEN_MAX characters
    // from the first non-space at or after `from`.
    static QString anchor_words(const QString& text, int from);
    PromptBasis current_basis(double scale) const;
    int map_prompt_to_edit(int prompt_pos);
    int map_edit_to_prompt(int edit_pos);
    void sync_edit_to(const QString& label);
    PromptState* state_;
    AppServices* services_;
    EditorPair* editors_;
    QPointer<PromptWindow> prompt_window_;
    QPointer<QScrollBar> edit_bar_;
    QPointer<QScrollBar> prompt_bar_;
    QTimer* update_timer_ = nullptr;
    bool force_prompt_scroll_recalc_on_next_update_ = false;
    std::optional<double> last_prompt_effective_scale_;
    bool returning_from_external_ = false;
    std::optional<int> center_char_pos_;
    bool opened_script_ = false;
    TextDiffer prompt_edit_differ_;
    QString last_placement_;
    QString last_rebuild_kind_;
    // What the shown prompt was built from, and the editor's changes since.
    std::optional<PromptBasis> prompt_basis_;
    bool prompt_blocks_correspond_ = false;
    ChangedSpan changed_since_build_;
    QMetaObject::Connection lock_connection_;
};

} // namespace qv
