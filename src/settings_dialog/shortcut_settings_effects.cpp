/*
 * Carries edits made in the settings dialog to the shared prompt state, the prompt windows and the
 * settings store. The live handlers push flips, margins and the eyeline into the state as the user
 * edits, and store nothing themselves. Apply checks the hotkeys for duplicates, hands them over,
 * stores the choices and then takes a new snapshot. Closing a changed dialog without applying
 * writes the values in live_ back into the same state and windows, so the moment of the snapshot
 * decides what a later close returns to.
 */
#include "settings_dialog/shortcut_settings_dialog.h"

#include "app/app_info.h"
#include "app/log.h"
#include "app/settings.h"
#include "hotkeys/global_hotkey_manager.h"
#include "hotkeys/hotkey_manager.h"
#include "prompt/eyeline_geometry.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_window.h"
#include "settings_dialog/hotkey_capture_edit.h"
#include "settings_dialog/no_wheel_slider.h"
#include "state/app_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QMessageBox>
#include <QScrollArea>
#include <QSpinBox>

#include <algorithm>

// The settings dialog's effects on the program: what changes live while it
// is open, what Apply stores, and what Close puts back.
namespace qv {

namespace {

// Log lines of the apply step carry the time in front.
void apply_log(const QString& text) {
    log(QStringLiteral("[%1] apply_settings: %2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 text));
}

} // namespace

void ShortcutSettingsDialog::on_flip_changed() {
    if (!context_.state) {
        return;
    }
    const Flips flips{flip_vertical->isChecked(), flip_horizontal->isChecked()};
    context_.state->set_flips(flips);
    for (PromptWindow* pw : prompt_windows()) {
        pw->repaint_views();
    }
    log_action(
        QStringLiteral("Prompt flip (live): vertical=%1, horizontal=%2")
            .arg(detail::to_log_text(flips.vertical), detail::to_log_text(flips.horizontal)));
}

// Both margins are sent together although one slider moved; the flag only picks which of them the
// log line names.
void ShortcutSettingsDialog::on_margin_changed(bool left) {
    if (!context_.state) {
        return;
    }
    // The prompt windows follow the state's margins.
    context_.state->set_margins({left_margin->value(), right_margin->value()});
    log_action(QStringLiteral("Changed %1 margin to %2")
                   .arg(left ? QStringLiteral("left") : QStringLiteral("right"))
                   .arg(left ? left_margin->value() : right_margin->value()));
}

// Reads the whole eyeline anew from the controls, so it does not matter which of them changed. The
// dialog's own rows are updated before the state is tested, which keeps the page right even
// without a state.
void ShortcutSettingsDialog::on_eyeline_changed() {
    const bool enabled = eyeline_box->isChecked();
    const bool play_left = current_shape() == QLatin1String("play_left");
    enable_position_row(play_left);
    // isVisibleTo tells whether the group would show if the page did, so the test also holds while
    // the dialog is still hidden. The page height is worked out again only when the group really
    // appears or goes.
    if (eyeline_group->isVisibleTo(scroll_area->widget()) != enabled) {
        eyeline_group->setVisible(enabled);
        update_page_height();
    }
    if (!context_.state) {
        return;
    }
    // Set only after the last early return, so the flag cannot stay on. It covers the state and
    // window updates below; the margin for the play marker is then settled once, from the finished
    // eyeline.
    if (context_.prompt_sync) {
        context_.prompt_sync->margin_updates_suppressed = true;
    }
    // Starting from the state's eyeline keeps the fields that have no control here, such as the
    // width and height percentages.
    Eyeline e = context_.state->eyeline();
    e.focus = enabled;
    e.shape = current_shape();
    e.marker_scale = indicator_size->value();
    e.y_slider_value = position->value();
    e.color = color_;
    // The slider counts transparency and alpha counts opacity, so they run in opposite directions:
    // a slider at 55 gives alpha 200.
    e.alpha = std::clamp(255 - transparency->value(), 0, 255);
    const QList<PromptWindow*> windows = prompt_windows();
    // The state has room for one rectangle, so with several windows the last one with a size
    // decides it. With the eyeline off, or no window sized yet, the earlier rectangle stays.
    for (PromptWindow* pw : windows) {
        if (enabled && pw->width() > 0 && pw->height() > 0) {
            e.rect = eyeline_rect_on(e, pw->size());
        }
    }
    context_.state->set_eyeline(e);
    for (PromptWindow* pw : windows) {
        if (enabled) {
            // Each window gets a rectangle worked out for its own size, since windows may differ.
            // One without a size cannot give a result and takes the state's rectangle.
            const QRect r =
                pw->width() > 0 && pw->height() > 0 ? eyeline_rect_on(e, pw->size()) : e.rect;
            pw->set_eyeline_focus(true, r.x(), r.y(), r.width(), r.height(), e.color, e.alpha);
        } else {
            pw->set_eyeline_focus(false, -1, -1, -1, -1, e.color, e.alpha);
        }
        pw->repaint_views();
    }
    if (context_.prompt_sync) {
        context_.prompt_sync->margin_updates_suppressed = false;
        context_.prompt_sync->ensure_left_margin_for_play_marker();
    }
    log_action(QStringLiteral("Updated eyeline in real time: enabled=%1, color=%2, alpha=%3")
                   .arg(detail::to_log_text(enabled), e.color)
                   .arg(e.alpha));
}

// Returns false before anything is changed when the state or hotkey manager is missing or two
// hotkeys clash. Margins and flips are not stored here; on_apply_clicked does that after this
// succeeds.
bool ShortcutSettingsDialog::apply_settings() {
    if (!context_.state || !context_.hotkeys) {
        apply_log(QStringLiteral("Invalid self or parent, aborting"));
        return false;
    }
    if (!validate_no_duplicate_hotkeys(true)) {
        return false;
    }
    PromptState* state = context_.state;
    QMap<QString, QKeySequence> mapping;
    // Pairs action and field by position, so both lists must keep the same order and hold at least
    // HOTKEY_COUNT entries.
    for (int i = 0; i < HOTKEY_COUNT; ++i) {
        mapping.insert(hotkey_action_ids().at(i), hotkey_fields[i]->keySequence());
    }
    context_.hotkeys->update_hotkeys(mapping);

    state->set_scroll_sensitivity(sensitivity->value());
    auto store = app_settings();
    scroll_sensitivity_to_settings(*store, sensitivity->value());

    // A failed switch does not stop the apply: nothing is returned, and the steps below still run.
    switch_global_hotkeys(global_switch->isChecked(), true);

    Eyeline e = state->eyeline();
    e.focus = eyeline_box->isChecked();
    e.color = color_;
    e.alpha = std::clamp(255 - transparency->value(), 0, 255);
    e.shape = current_shape();
    e.marker_scale = indicator_size->value();
    e.write_settings(*store);

    const QList<PromptWindow*> windows = prompt_windows();
    if (!windows.isEmpty()) {
        // The first window is the reference: its pixel rectangle is turned back into percentages,
        // so a region moved on the prompt reaches the state.
        PromptWindow* first = windows.first();
        const std::optional<QRect> geometry = first->get_eyeline_geometry();
        if (geometry && first->width() > 0 && first->height() > 0) {
            const EyelinePercentages p = eyeline_percentages(*geometry, first->size());
            e.center_x_percent = p.center_x;
            e.y_slider_value = p.y_slider;
            e.width_percent = p.width;
            e.height_percent = p.height;
            e.rect = *geometry;
            apply_log(QStringLiteral("Synced geometry x=%1, y=%2, width=%3, height=%4")
                          .arg(geometry->x())
                          .arg(geometry->y())
                          .arg(geometry->width())
                          .arg(geometry->height()));
        } else if (geometry) {
            apply_log(QStringLiteral("Invalid prompt window dimensions, skipping geometry sync"));
        } else {
            apply_log(QStringLiteral("No valid eyeline geometry, skipping sync"));
        }
        state->set_eyeline(e);
        for (PromptWindow* pw : windows) {
            // Each window keeps the rectangle it already has; only focus, colour and alpha are
            // renewed. A window without one passes -1 for all four values.
            const QRect r = pw->get_eyeline_geometry().value_or(QRect(-1, -1, -1, -1));
            if (e.focus) {
                pw->set_eyeline_focus(true, r.x(), r.y(), r.width(), r.height(), e.color, e.alpha);
            } else {
                pw->set_eyeline_focus(false, r.x(), r.y(), r.width(), r.height(), e.color, e.alpha);
            }
        }
    } else {
        state->set_eyeline(e);
        apply_log(QStringLiteral("No prompt windows available, skipping eyeline update"));
    }

    if (context_.prompt_sync) {
        context_.prompt_sync->ensure_left_margin_for_play_marker();
        context_.prompt_sync->update_prompt_html();
    }
    Q_EMIT settings_applied();
    log_action(QStringLiteral("Settings applied from dialog"));
    return true;
}

// Duplicates are caught here with one message; apply_settings repeats the check because it can
// also be called alone. After a failure the dialog stays open and the old snapshot remains.
void ShortcutSettingsDialog::on_apply_clicked(bool close_after) {
    if (!validate_no_duplicate_hotkeys(true)) {
        return;
    }
    if (!apply_settings()) {
        return;
    }
    {
        auto store = app_settings();
        Margins{left_margin->value(), right_margin->value()}.to_settings(*store);
        Flips{flip_vertical->isChecked(), flip_horizontal->isChecked()}.to_settings(*store);
    }
    // Must follow a successful apply, or a later close would undo the values just stored.
    take_snapshot();
    if (close_after) {
        // accept() does not pass through reject(), so nothing is put back.
        accept();
    }
}

void ShortcutSettingsDialog::restore_live_values() {
    PromptState* state = context_.state;
    if (!state) {
        return;
    }
    state->set_flips(live_.flips);
    state->set_margins(live_.margins);
    // Only what the dialog changes goes back; a drag of the region on the
    // prompt while the dialog was open stays.
    Eyeline e = state->eyeline();
    e.focus = live_.eyeline.focus;
    e.shape = live_.eyeline.shape;
    e.marker_scale = live_.eyeline.marker_scale;
    e.y_slider_value = live_.eyeline.y_slider_value;
    e.color = live_.eyeline.color;
    e.alpha = live_.eyeline.alpha;
    for (PromptWindow* pw : prompt_windows()) {
        // The rectangle follows from the restored shape, scale and position, so it is computed
        // only after those are back in place.
        if (e.focus && pw->width() > 0 && pw->height() > 0) {
            e.rect = eyeline_rect_on(e, pw->size());
        }
    }
    state->set_eyeline(e);
    for (PromptWindow* pw : prompt_windows()) {
        pw->apply_eyeline(e);
        pw->repaint_views();
    }
    // Both functions are optional and are tested before use. The switch is touched only if it
    // differs from the snapshot, and false keeps this change out of the store.
    if (context_.set_global_hotkeys_enabled && context_.global_hotkeys_enabled &&
        context_.global_hotkeys_enabled() != live_.global) {
        context_.set_global_hotkeys_enabled(live_.global, false);
    }
}

// Qt also comes here for the Escape key and the window's close button, so those undo live changes
// too.
void ShortcutSettingsDialog::reject() {
    if (dirty_) {
        restore_live_values();
        log_action(QStringLiteral("Closed settings without saving; live changes undone"));
    }
    QDialog::reject();
}

} // namespace qv
