/*
 * Ties the settings dialog to the system-wide hotkeys, the in-app shortcuts and the prompt. Global
 * hotkeys take their key sequences from the hotkey manager and send their actions to the in-app
 * shortcut handler. At most one dialog is tracked at a time; it receives its data and optional
 * panels through a context struct, and its signals lead back here to apply changes, pause the
 * hotkeys during key capture and restore them on closing. The switch for global hotkeys is held
 * here as well as in the stored settings.
 */
#include "main_window/settings_wiring.h"

#include "app/app_info.h"
#include "app/log.h"
#include "app/settings.h"
#include "hotkeys/global_hotkey_manager.h"
#include "hotkeys/hotkey_manager.h"
#include "cues/cue_targets_panel.h"
#include "outputs/outputs_panel.h"
#include "main_window/cue_wiring.h"
#include "main_window/remote_wiring.h"
#include "platform/accessibility.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_window.h"
#include "remote/remote_settings_panel.h"
#include "scroll/in_app_shortcuts.h"
#include "showcontrol/osc_settings_panel.h"
#include "settings_dialog/shortcut_settings_dialog.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "ui/window_placement.h"

#include <QJsonObject>
#include <QMessageBox>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace qv {

SettingsWiring::SettingsWiring(const Parts& parts) : QObject(parts.window), parts_(parts) {
    AppServices* services = parts.services;
    global_hotkeys_ = new GlobalHotkeyManager(
        this, [services](const QString& text) { services->log_action(text); });
    // A global hotkey ends in the same shortcut object as the in-app keys, so it needs no scroll
    // logic of its own.
    connect(global_hotkeys_, &GlobalHotkeyManager::action_triggered, parts.shortcuts,
            &InAppShortcuts::handle_global_hotkey);
    // An edited hotkey is passed on at once; otherwise the global side would keep listening for
    // the old combination.
    connect(parts.hotkeys, &HotkeyManager::hotkeys_changed, this,
            &SettingsWiring::refresh_global_hotkey_sequences);
}

ShortcutSettingsDialog* SettingsWiring::dialog() const {
    return dialog_;
}

// Maps three stored command ids to the shorter names the global manager uses, such as
// "increase_speed" to "increase". A command with no key is passed as an empty sequence, so all
// three names are present in each update.
void SettingsWiring::refresh_global_hotkey_sequences() {
    HotkeyManager* hotkeys = parts_.hotkeys;
    auto sequence = [hotkeys](const char* id) {
        return hotkeys->sequence_for(QString::fromLatin1(id)).value_or(QKeySequence());
    };
    global_hotkeys_->update_shortcuts({{QStringLiteral("increase"), sequence("increase_speed")},
                                       {QStringLiteral("decrease"), sequence("decrease_speed")},
                                       {QStringLiteral("stop"), sequence("stop_scrolling")}});
}

// The keys are refreshed first, so activation works with the current ones. The return value says
// whether the change worked, not whether the hotkeys are on: switching off successfully returns
// true and leaves global_hotkeys_enabled_ false.
bool SettingsWiring::set_global_hotkeys_enabled(bool enabled, bool persist) {
    refresh_global_hotkey_sequences();
    const bool success = global_hotkeys_->set_active(enabled);
    // Records what took effect, not what was asked: a request to enable that fails leaves this
    // false, and with persist set, false is also what gets stored.
    global_hotkeys_enabled_ = success && enabled;
    if (persist) {
        app_settings()->setValue(QStringLiteral("shortcuts/global_hotkeys_enabled"),
                                 global_hotkeys_enabled_);
    }
    return success;
}

void SettingsWiring::apply_stored_global_switch() {
    refresh_global_hotkey_sequences();
    const bool stored =
        _coerce_bool(app_settings()->value(QStringLiteral("shortcuts/global_hotkeys_enabled")));
    set_global_hotkeys_enabled(stored);
    // A stored "on" is applied a second time 100 ms later, whatever the first attempt returned.
    // The timer is bound to this object and does not fire if it is destroyed first.
    if (stored) {
        QTimer::singleShot(100, this, [this] { set_global_hotkeys_enabled(true); });
    }
}

// Turns the hotkeys off without writing the setting, so the user's choice is still there for
// apply_stored_global_switch at the next start.
void SettingsWiring::shutdown() {
    global_hotkeys_->set_active(false);
    global_hotkeys_enabled_ = false;
}

void SettingsWiring::open_accessibility_preferences() {
    const platform::AccessibilityPaneResult result = platform::open_accessibility_settings();
    // Belongs to the settings dialog while that is open, otherwise to the main window. open()
    // returns at once, so the box must be on the heap and delete itself when closed.
    auto box = [this](QMessageBox::Icon icon, const QString& text) {
        auto* b = new QMessageBox(icon, QStringLiteral("Accessibility"), text, QMessageBox::Ok,
                                  dialog_ ? static_cast<QWidget*>(dialog_) : parts_.window);
        b->setAttribute(Qt::WA_DeleteOnClose);
        b->open();
    };
    // Two different failures: the platform has no such pane, or it has one that could not be
    // opened. The log line below is reached only when the pane opened.
    if (!result.available) {
        box(QMessageBox::Information,
            QStringLiteral("Opening the macOS Accessibility settings is only available on macOS."));
        return;
    }
    if (!result.opened) {
        box(QMessageBox::Warning,
            QStringLiteral("Could not open System Settings: %1").arg(result.error));
        return;
    }
    parts_.services->log_action(
        QStringLiteral("Opened macOS Privacy & Security Accessibility pane"));
}

// A second call while the dialog is visible brings it to the front and does not build another. It
// takes the keyboard focus only when the caller asks for that.
void SettingsWiring::open_shortcut_settings(WindowFocus focus) {
    if (dialog_ && dialog_->isVisible()) {
        dialog_->raise();
        if (focus == WindowFocus::Take) {
            dialog_->activateWindow();
        }
        return;
    }
    SettingsDialogContext context;
    context.state = parts_.state;
    context.services = parts_.services;
    context.hotkeys = parts_.hotkeys;
    context.prompt_sync = parts_.prompt_sync;
    // Holds a pointer to the window list and copies the list at each call, so the dialog sees
    // prompts opened or closed after it was built.
    context.prompt_windows = [prompts = parts_.prompts] { return *prompts; };
    context.global_hotkeys = global_hotkeys_;
    // Asked through a callback because the switch can change while the dialog is open, for
    // instance when enabling fails.
    context.global_hotkeys_enabled = [this] { return global_hotkeys_enabled_; };
    context.set_global_hotkeys_enabled = [this](bool enabled, bool persist) {
        return set_global_hotkeys_enabled(enabled, persist);
    };
    context.open_accessibility_preferences = [this] { open_accessibility_preferences(); };
    // The getter may be unset or return null; the builder then stays empty in the context. The
    // same holds for the cue and output panels below. The builders keep raw pointers and run when
    // the dialog calls them, so those objects must outlive it.
    if (RemoteWiring* remote = parts_.remote ? parts_.remote() : nullptr) {
        context.build_remote_panel = [remote](QWidget* parent) -> QWidget* {
            // The remote control and, under it, OSC in: the ways other
            // equipment drives the prompt.
            auto* both = new QWidget(parent);
            auto* layout = new QVBoxLayout(both);
            // The container adds no margins of its own around the two panels it stacks.
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new RemoteSettingsPanel(remote->control(), both));
            if (remote->osc()) {
                layout->addWidget(new OscSettingsPanel(remote->osc(), both));
            }
            return both;
        };
    }
    if (CueWiring* cues = parts_.cues ? parts_.cues() : nullptr) {
        context.build_cue_targets_panel = [cues](QWidget* parent) -> QWidget* {
            return new CueTargetsPanel(cues->targets(), parent);
        };
    }
    if (OutputStore* outputs = parts_.outputs ? parts_.outputs() : nullptr) {
        context.build_outputs_panel = [outputs](QWidget* parent) -> QWidget* {
            return new OutputsPanel(outputs, parent);
        };
    }
    try {
        dialog_ = new ShortcutSettingsDialog(context, parts_.window);
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        parts_.services->log_action(
            QStringLiteral("Failed to open shortcut settings dialog: %1").arg(error));
        // The closing handler is not connected yet at this point, so its work of switching the
        // in-app shortcuts back on has to be done here, or they could stay off after a failed
        // start.
        parts_.shortcuts->set_shortcuts_enabled(true);
        dialog_ = nullptr;
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Settings"),
                                    QStringLiteral("Could not open settings dialog:\n") + error,
                                    QMessageBox::Ok, parts_.window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    // Closing destroys the dialog, so each opening builds a new one from current values.
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &ShortcutSettingsDialog::settings_applied, this,
            &SettingsWiring::apply_shortcut_settings);
    connect(dialog_, &ShortcutSettingsDialog::hotkey_capture_active, this,
            &SettingsWiring::on_hotkey_capture_active);
    connect(dialog_, &QDialog::finished, this, &SettingsWiring::on_settings_dialog_closed);
    const QSize wanted = dialog_->preferred_size();
    // A window without a screen gives a null rectangle, which is not valid, and the preferred size
    // is then used unchanged.
    const QRect available = parts_.window->screen() ? parts_.window->screen()->availableGeometry() : QRect();
    // The page scrolls when the screen is shorter than it; on a narrow
    // screen the hotkey fields shrink down to the dialog's minimum width.
    if (available.isValid()) {
        // With 1000 x 700 available, a wish of 1200 x 800 and a minimum width of 700, the result
        // is 900 x 630. With only 600 available in width, 540 falls below the minimum and the
        // width becomes 700.
        dialog_->resize(
            std::max(dialog_->minimumWidth(), std::min(wanted.width(), available.width() * 9 / 10)),
            std::min(wanted.height(), available.height() * 9 / 10));
    } else {
        dialog_->resize(wanted);
    }
    // Placed after the resize, so the position is worked out for the final size, and before
    // show(), so the dialog does not visibly jump.
    place_dialog_non_overlapping(dialog_, 10, {}, {}, focus == WindowFocus::Take);
    dialog_->show();
    parts_.services->log_action(QStringLiteral("Opened shortcut settings dialog"));
}

void SettingsWiring::on_hotkey_capture_active(bool active) {
    // Suspending, as done below, leaves global_hotkeys_enabled_ untouched, so the user's switch
    // survives the capture.
    parts_.shortcuts->on_hotkey_capture_active(active);
    // A key grab would take the combination being typed away from the field.
    global_hotkeys_->set_suspended(active);
}

// Also lifts the suspension, in case the dialog is closed while a hotkey field is still capturing.
// Clearing dialog_ lets the next opening build a new dialog.
void SettingsWiring::on_settings_dialog_closed(int) {
    parts_.shortcuts->set_shortcuts_enabled(true);
    global_hotkeys_->set_suspended(false);
    dialog_ = nullptr;
}

void SettingsWiring::apply_shortcut_settings() {
    // The sensitivity is read from the dialog's own control below, so there is nothing to apply
    // once it has gone.
    if (!dialog_) {
        return;
    }
    // Brings the global hotkeys back in line with the switch as it stands, on or off.
    global_hotkeys_->set_active(global_hotkeys_enabled_);
    PromptState* state = parts_.state;
    // The dialog stored the sensitivity already; the state follows it.
    state->set_scroll_sensitivity(dialog_->sensitivity->value());
    const Eyeline& eyeline = state->eyeline();
    // Every prompt window gets the same eyeline; the left margin is checked afterwards, when the
    // play marker's new settings are in place.
    for (PromptWindow* pw : *parts_.prompts) {
        pw->apply_eyeline(eyeline);
    }
    parts_.prompt_sync->ensure_left_margin_for_play_marker();
    parts_.services->log_action(QStringLiteral("Applied shortcut settings"));

    HotkeyManager* hotkeys = parts_.hotkeys;
    // Portable text spells a key the same way on each platform and in each language, so reported
    // values can be compared. A command without a key gives an empty string.
    auto text_of = [hotkeys](const char* id) {
        return hotkeys->sequence_for(QString::fromLatin1(id))
            .value_or(QKeySequence())
            .toString(QKeySequence::PortableText);
    };
    // The key argument names the field that holds the value: hotkeys use "value_safe", the
    // sensitivity uses "value_bucket". Four events go out on each apply, with no comparison
    // against earlier values.
    auto send = [this](const QString& name, const QString& key, const QString& value) {
        parts_.services->capture(
            QStringLiteral("setting changed"),
            QJsonObject{{QStringLiteral("setting_name"), name},
                        {key, value},
                        {QStringLiteral("method"), QStringLiteral("ui")},
                        {QStringLiteral("screen"), QStringLiteral("settings")}});
    };
    send(QStringLiteral("hotkey_speed_up"), QStringLiteral("value_safe"),
         text_of("increase_speed"));
    send(QStringLiteral("hotkey_speed_down"), QStringLiteral("value_safe"),
         text_of("decrease_speed"));
    send(QStringLiteral("hotkey_stop_scrolling"), QStringLiteral("value_safe"),
         text_of("stop_scrolling"));
    const int sensitivity = dialog_->sensitivity->value();
    send(QStringLiteral("scroll_speed_default"), QStringLiteral("value_bucket"),
         sensitivity < 3   ? QStringLiteral("1-3")
         : sensitivity < 7 ? QStringLiteral("4-7")
                           : QStringLiteral("8+"));
}

} // namespace qv
