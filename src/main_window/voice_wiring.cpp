/*
 * Ties voice following to the main window's controls. The menu entry, toolbar button and hotkey
 * share one checkable action, whose trigger switches VoiceFollow; the remote switches it through a
 * callback of its own. State comes back by signals: show_state() spreads it to the action, the
 * remote's publisher and the scroll panel, and explain() reports a refusal. After each switch
 * settle_toggle() brings the check mark in line with what really happened.
 */
#include "main_window/voice_wiring.h"

#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "hotkeys/hotkey_manager.h"
#include "main_window/flow_layout.h"
#include "main_window/remote_wiring.h"
#include "main_window/toolbar.h"
#include "remote/remote_state_publisher.h"
#include "scroll/scroll_controls_dialog.h"
#include "voice/voice_follow.h"
#include "voice/voice_settings_dialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolButton>

namespace qv {

namespace {
const QString TOOLTIP = QStringLiteral("Follow Voice: the prompt scrolls as you speak");
}

// The window, prompts and hotkeys are used without a test and must be set; the remote, toolbar,
// bookmarks and scroll panel may be absent.
VoiceWiring::VoiceWiring(const Parts& parts) : QObject(parts.window), parts_(parts) {
    QMainWindow* app = parts.window;
    follow_ = new VoiceFollow(parts.scroll, *parts.prompts, this);
    toggle_ = new QAction(QStringLiteral("Follow Voice"), app);
    toggle_->setObjectName(QStringLiteral("follow_voice_action"));
    toggle_->setCheckable(true);
    toggle_->setToolTip(TOOLTIP);
    // Listens to triggered, not toggled: setChecked() emits only the latter, so show_state() and
    // the others can correct the check mark without switching the follower again.
    connect(toggle_, &QAction::triggered, this, [this](bool on) {
        log(QStringLiteral("[UI] Follow Voice toggled %1").arg(on ? "on" : "off"));
        follow_->set_active(on);
        settle_toggle();
    });
    if (RemoteWiring* remote = parts.remote) {
        // The remote, the HTTP API and OSC switch it as the toggle does.
        remote->set_voice_follow([this](std::optional<bool> on) -> std::optional<QString> {
            // No value means flip, and waiting for the model counts as on: a flip while starting()
            // is true gives wanted = false and cancels the wait.
            const bool wanted = on.value_or(!(follow_->active() || follow_->starting()));
            follow_->set_active(wanted);
            const bool now = follow_->active() || follow_->starting();
            settle_toggle();
            // Waiting for the script's model is not a failure: it follows
            // once the model is built.
            if (wanted && !now) {
                return QStringLiteral("Voice follow could not start on this computer.");
            }
            return std::nullopt;
        });
    }

    auto* menu = new QMenu(QStringLiteral("Voice"), app->menuBar());
    menu->setObjectName(QStringLiteral("voice_menu"));
    // Before Help, which stays last.
    QAction* before = nullptr;
    // The text must match exactly. Without a match `before` stays null and insertMenu() appends
    // the menu at the end.
    for (QAction* a : app->menuBar()->actions()) {
        if (a->text() == QLatin1String("Help")) {
            before = a;
        }
    }
    app->menuBar()->insertMenu(before, menu);
    menu->addAction(toggle_);
    QAction* settings = menu->addAction(QStringLiteral("Voice Follow Settings…"));
    connect(settings, &QAction::triggered, this, [this] {
        // Closing deletes the dialog, so dialog_ must read null afterwards for the next click to
        // build a new one. While it is open, a click only brings it forward.
        if (!dialog_) {
            dialog_ = new VoiceSettingsDialog(follow_, parts_.window);
            dialog_->setAttribute(Qt::WA_DeleteOnClose);
        }
        dialog_->show();
        dialog_->raise();
    });

    if (Toolbar* toolbar = parts.toolbar; toolbar && toolbar->flow_layout) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("follow_voice_button"));
        // The button mirrors the action's check mark and tooltip, so updating toggle_ is enough
        // for both.
        button->setDefaultAction(toggle_);
        toolbar->flow_layout->addWidget(button);
    }

    parts.hotkeys->register_action(
        QStringLiteral("follow_voice"),
        HotkeyManager::default_table().value(QStringLiteral("follow_voice")),
        [this] { toggle_->trigger(); }, app, Qt::ApplicationShortcut);

    if (BookmarkManager* bookmarks = parts.bookmarks) {
        connect(bookmarks, &BookmarkManager::bookmark_selected, this,
                [this] { follow_->detach_by(QStringLiteral("bookmark")); });
    }
    // Connected before the command-line start below, so that no signal it emits is missed.
    connect(follow_, &VoiceFollow::active_changed, this, &VoiceWiring::show_state);
    connect(follow_, &VoiceFollow::unavailable, this, &VoiceWiring::explain);
    if (QCoreApplication::arguments().contains(QStringLiteral("--follow-voice"))) {
        log(QStringLiteral("Voice follow: --follow-voice: on once the script is loaded"));
        follow_->start_when_script_loaded();
    }
}

void VoiceWiring::show_state(bool on, const QString& detached_by) {
    toggle_->setChecked(on);
    if (RemoteWiring* remote = parts_.remote) {
        remote->publisher()->set_voice_follow(on, detached_by);
    }
    // The panel is asked for at each change because it may come and go.
    if (ScrollControlsDialog* panel =
            parts_.scroll_controls_panel ? parts_.scroll_controls_panel() : nullptr) {
        panel->set_voice_follow(on);
    }
    // With detached_by "bookmark" this reads "detached by bookmark; click to follow again"; an
    // empty value restores the usual text.
    toggle_->setToolTip(detached_by.isEmpty()
                            ? TOOLTIP
                            : QStringLiteral("Follow Voice: detached by %1; click to follow again")
                                  .arg(detached_by));
}

void VoiceWiring::settle_toggle() {
    // Switching on or off reports itself through active_changed, and a
    // refusal through explain(); what is left is the wait for the model.
    if (follow_->starting()) {
        show_state(true, QString());
    } else {
        // Only the check mark is set. A refused click has already checked the action, and this
        // clears it; calling show_state() instead would replace the reason explain() puts in the
        // tooltip.
        toggle_->setChecked(follow_->active());
    }
}

void VoiceWiring::explain(const QString& reason) {
    toggle_->setChecked(false);
    if (RemoteWiring* remote = parts_.remote) {
        remote->publisher()->set_voice_follow(false, QString());
    }
    toggle_->setToolTip(QStringLiteral("Follow Voice is unavailable: %1").arg(reason));
    // Not modal: the show goes on while the operator reads it.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Follow Voice"),
                                QStringLiteral("Voice follow cannot start.\n\n%1").arg(reason),
                                QMessageBox::Ok, parts_.window);
    box->setObjectName(QStringLiteral("voice_unavailable_box"));
    // No pointer to the box is kept, so it has to delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

} // namespace qv
