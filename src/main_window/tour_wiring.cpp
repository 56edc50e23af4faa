/*
 * Connects the product tour to the running main window. The tour asks for its targets by name, and
 * the callbacks from tour_targets() turn each name into a live widget at the moment of asking, so
 * dialogs created after start-up can still be found. install_tour() gives these callbacks to the
 * manager, then hooks up the restart action, full-screen changes and two toolbar buttons, and
 * finally arms the timer for the automatic start. Optional parts are tested before use: a missing
 * one yields a null widget, an empty list or a skipped connection.
 */
#include "main_window/tour_wiring.h"

#include "app/app_info.h"
#include "bookmarks/bookmark_dialog.h"
#include "bookmarks/bookmark_manager.h"
#include "main_window/presidentials_host.h"
#include "main_window/settings_wiring.h"
#include "main_window/toolbar.h"
#include "presidentials/presidentials_dialog.h"
#include "prompt/display_manager.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_controls_dialog.h"
#include "scroll/scroll_controls_placement.h"
#include "settings_dialog/hotkey_capture_edit.h"
#include "settings_dialog/no_wheel_slider.h"
#include "settings_dialog/shortcut_settings_dialog.h"
#include "tour/tour_manager.h"
#include "tour/tour_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace qv {

namespace {

constexpr int AUTO_START_DELAY_MS = 300;

// Maps a target name to the toolbar's control, or null when the name is unknown or the control was
// not created. The names are keys of their own and need not match the members:
// "line_spacing_container" gives line_spacing_combo and "diagnostics_button" gives support_button.
// Renaming a key here breaks the lookup for whoever asks by the old name.
QWidget* toolbar_widget(Toolbar* t, const QString& name) {
    if (!t) {
        return nullptr;
    }
    // Rebuilt on each call because it holds the pointers of this particular toolbar; a static
    // table would keep whatever they were at the first lookup.
    const QHash<QString, QWidget*> controls = {
        {QStringLiteral("prompt_zoom_spin"), t->zoom_spin},
        {QStringLiteral("display_font_combo"), t->display_font_combo},
        {QStringLiteral("font_size_combo"), t->font_size_combo},
        {QStringLiteral("bold_button"), t->bold_button},
        {QStringLiteral("italic_button"), t->italic_button},
        {QStringLiteral("underline_button"), t->underline_button},
        {QStringLiteral("text_color_button"), t->text_color_button},
        {QStringLiteral("highlight_color_button"), t->highlight_button},
        {QStringLiteral("alignment_button"), t->align_button},
        {QStringLiteral("line_spacing_container"), t->line_spacing_combo},
        {QStringLiteral("remove_formatting_button"), t->remove_formatting_button},
        {QStringLiteral("bookmarks_button"), t->bookmarks_button},
        {QStringLiteral("lock_button"), t->lock_button},
        {QStringLiteral("indicate_prompt_button"), t->indicate_prompt_button},
        {QStringLiteral("invert_colors_button"), t->invert_button},
        {QStringLiteral("black_screen_button"), t->black_screen_button},
        {QStringLiteral("full_screen_button"), t->full_screen_button},
        {QStringLiteral("external_monitor_button"), t->external_monitor_button},
        {QStringLiteral("connect_button"), t->connect_button},
        {QStringLiteral("presidentials_button"), t->presidentials_button},
        {QStringLiteral("shortcut_settings_button"), t->settings_button},
        {QStringLiteral("diagnostics_button"), t->support_button},
    };
    return controls.value(name);
}

QWidget* settings_widget(ShortcutSettingsDialog* d, const QString& name) {
    if (!d) {
        return nullptr;
    }
    // The position in this list is the key into hotkey_fields, so the order must match the order
    // of the dialog's fields. For example "stop_scrolling_edit" is at 2 and returns
    // hotkey_fields.value(2). The list can be static because it holds only text, no pointers into
    // a dialog.
    static const QStringList hotkeys = {
        QStringLiteral("increase_speed_edit"), QStringLiteral("decrease_speed_edit"),
        QStringLiteral("stop_scrolling_edit"), QStringLiteral("create_bookmark_edit"),
        QStringLiteral("next_bookmark_edit"),  QStringLiteral("previous_bookmark_edit")};
    const int hotkey = hotkeys.indexOf(name);
    if (hotkey >= 0) {
        return d->hotkey_fields.value(hotkey);
    }
    const QHash<QString, QWidget*> controls = {
        {QStringLiteral("global_hotkeys_checkbox"), d->global_switch},
        {QStringLiteral("scroll_speed_spin"), d->sensitivity},
        {QStringLiteral("left_margin_slider"), d->left_margin},
        {QStringLiteral("right_margin_slider"), d->right_margin},
        {QStringLiteral("eyeline_focus_checkbox"), d->eyeline_box},
        {QStringLiteral("eyeline_controls_widget"), d->eyeline_group},
        {QStringLiteral("scroll_speed_label"), d->sensitivity_label},
        {QStringLiteral("left_margin_label"), d->left_margin_label},
        {QStringLiteral("right_margin_label"), d->right_margin_label},
    };
    return controls.value(name);
}

BookmarkDialog* bookmark_dialog_of(const TourParts& parts) {
    return parts.bookmarks ? parts.bookmarks->bookmark_dialog.data() : nullptr;
}

// Each callback captures its own copy of the parts, so they stay usable after the caller's
// TourParts is gone. The copy is shallow: the objects pointed to must still outlive the callbacks'
// use of them.
TourTargets tour_targets(const TourParts& parts) {
    TourTargets targets;
    // Calling an empty std::function throws, hence the test first; without the function the answer
    // is false.
    targets.sample_shown = [parts] { return parts.sample_shown && parts.sample_shown(); };
    targets.widget = [parts](const QString& name) -> QWidget* {
        if (name == QLatin1String("main_window")) {
            return parts.window;
        }
        if (name == QLatin1String("scroll_controls")) {
            return parts.scroll_controls ? parts.scroll_controls->panel() : nullptr;
        }
        if (name == QLatin1String("bookmark_dialog")) {
            return bookmark_dialog_of(parts);
        }
        if (name == QLatin1String("prompt_tracks_checkbox")) {
            BookmarkDialog* dialog = bookmark_dialog_of(parts);
            return dialog ? dialog->prompt_tracks_checkbox : nullptr;
        }
        // Fetched anew for every lookup, so the result follows the dialog as it exists now; null
        // simply means that no settings target can be found.
        ShortcutSettingsDialog* settings = parts.settings ? parts.settings->dialog() : nullptr;
        if (name == QLatin1String("settings_dialog")) {
            return settings;
        }
        // A null from the toolbar falls through to the settings dialog. "left_margin_slider" is
        // not a toolbar key, so it is found by settings_widget(). The two tables share no names; a
        // name added to both would resolve to the toolbar control whenever that exists.
        if (QWidget* w = toolbar_widget(parts.toolbar, name)) {
            return w;
        }
        return settings_widget(settings, name);
    };
    targets.prompt_windows = [parts] {
        QList<QWidget*> windows;
        if (parts.prompt_windows) {
            for (PromptWindow* w : parts.prompt_windows()) {
                windows << w;
            }
        }
        return windows;
    };
    targets.ensure_scroll_controls_visible = [parts] {
        if (parts.scroll_controls) {
            parts.scroll_controls->ensure_scroll_controls_visible_default();
        }
    };
    targets.toggle_bookmark_dialog = [parts] {
        if (parts.bookmarks) {
            parts.bookmarks->toggle_bookmark_dialog(WindowFocus::Leave);
        }
    };
    targets.open_settings = [parts] {
        if (parts.settings) {
            parts.settings->open_shortcut_settings(WindowFocus::Leave);
        }
    };
    return targets;
}

// The version stored when the tour is finished and compared at start-up.
QString version_text() {
    // Trimming only decides whether the version counts as blank: "  " falls back to
    // CURRENT_VERSION, while any other text is returned as it stands, surrounding spaces included.
    return APP_VERSION().trimmed().isEmpty() ? CURRENT_VERSION : APP_VERSION();
}

} // namespace

TourManager* install_tour(const TourParts& parts) {
    auto* tour = new TourManager(parts.window, tour_targets(parts), version_text(), parts.window);
    if (parts.restart_action) {
        QObject::connect(parts.restart_action, &QAction::triggered, tour,
                         &TourManager::restart_tour);
    }
    if (parts.displays) {
        QObject::connect(parts.displays, &DisplayManager::tour_restack_requested, tour,
                         [tour] { tour->ensure_tour_stack(QStringLiteral("full_screen")); });
    }
    // Panels opened while the tour runs come above its card.
    auto suppress_later = [tour](std::function<QWidget*()> panel) {
        // The zero delay lets the click finish first, so a panel opened by another slot of the
        // same click is already up whatever order the slots were connected in. The panel is passed
        // as a function for the same reason, since it may not exist yet at the click. With the
        // tour as context, the call is dropped if the tour is destroyed meanwhile.
        QTimer::singleShot(0, tour, [tour, panel] {
            QWidget* w = panel();
            // A click that closed the panel ends here, with nothing to raise.
            if (w && w->isVisible()) {
                tour->suppress_tour_on_top_for(w);
            }
        });
    };
    if (Toolbar* toolbar = parts.toolbar) {
        if (toolbar->bookmarks_button) {
            QObject::connect(toolbar->bookmarks_button, &QToolButton::clicked, tour,
                             [parts, suppress_later] {
                                 suppress_later([parts] { return bookmark_dialog_of(parts); });
                             });
        }
        if (toolbar->presidentials_button && parts.presidentials) {
            PresidentialsHost* host = parts.presidentials;
            QObject::connect(toolbar->presidentials_button, &QToolButton::clicked, tour,
                             [host, suppress_later] {
                                 suppress_later(
                                     [host]() -> QWidget* { return host->presidentials_dialog(); });
                             });
        }
    }
    // Uses the same version text as the manager above, so both work from one value, and runs
    // before the automatic start is armed.
    tour_settings::maybe_show_updated_card(parts.window, version_text());
    // The timer needs a running event loop, so even when installed during start-up the tour cannot
    // begin before control is back in that loop.
    QTimer::singleShot(AUTO_START_DELAY_MS, tour, &TourManager::maybe_start_product_tour);
    return tour;
}

} // namespace qv
