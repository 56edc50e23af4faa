/*
 * Runs the scroll and bookmark actions from three inputs: shortcuts bound to the two windows,
 * system-wide hotkeys passed in by name, and a key filter for the three scroll hotkeys and Escape.
 * Whatever the input, scroll actions end in the ScrollManager, bookmark actions in the callbacks
 * set from outside, and each handled action is logged with its origin.
 * register_main_window_actions() has to run first, because it creates the hotkey manager that
 * binding the prompt's shortcuts relies on.
 */
#include "scroll/in_app_shortcuts.h"

#include "app/log.h"
#include "hotkeys/hotkey_manager.h"
#include "hotkeys/hotkey_rules.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qv {

namespace {
// The keypad modifier is not in the mask, so a key on the numeric keypad compares equal to the
// same key elsewhere.
constexpr int MODIFIER_MASK =
    Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
// Shift is left out because Shift with a key still types text, while these modifiers normally mark
// a command.
constexpr int STRONG_MODIFIERS = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
} // namespace

InAppShortcuts::InAppShortcuts(ScrollManager* scroll, PromptState* state, AppServices* services,
                               QWidget* main_window, PromptWindow* prompt_window, QObject* parent)
    : QObject(parent), scroll_(scroll), state_(state), services_(services),
      main_window_(main_window), prompt_window_(prompt_window) {}

void InAppShortcuts::register_main_window_actions() {
    hotkey_manager = new HotkeyManager(main_window_);
    hotkey_manager->load_from_settings(HotkeyManager::default_table());
    bind(main_window_, false, main_shortcuts_);
}

void InAppShortcuts::scroll_action(const QString& action, const QString& log_text) {
    scroll_->trigger_action(action, QStringLiteral("keyboard"));
    services_->log_action(log_text);
}

// Creates the six shortcuts on one window and appends them to `into`, the list later used to
// enable, disable or remove them. `prompt` selects the log wording and the reach of the bookmark
// shortcuts.
void InAppShortcuts::bind(QWidget* on, bool prompt, QList<QShortcut*>& into) {
    const QMap<QString, QKeySequence> defs = HotkeyManager::default_table();
    const QString via = prompt ? QStringLiteral("prompt shortcut") : QStringLiteral("shortcut");
    // Bookmarks are application-wide on the main window, window-wide on the
    // prompt; the prompt's own binding wins while the prompt is active, so
    // one press runs the action once.
    const auto bookmark_context = prompt ? Qt::WindowShortcut : Qt::ApplicationShortcut;
    // The callbacks are members looked up at the key press, not copied when binding, so shortcuts
    // can be bound before the callbacks are set. An empty one is not called.
    auto run_bookmark = [this](const std::function<void()>& action) {
        if (action) {
            action();
        }
    };
    into << hotkey_manager->register_action(
        QStringLiteral("increase_speed"), defs.value(QStringLiteral("increase_speed")),
        [this, via] {
            scroll_action(QStringLiteral("increase"),
                          QStringLiteral("Increased scroll speed via %1").arg(via));
        },
        on, Qt::WindowShortcut);
    into << hotkey_manager->register_action(
        QStringLiteral("decrease_speed"), defs.value(QStringLiteral("decrease_speed")),
        [this, via] {
            scroll_action(QStringLiteral("decrease"),
                          QStringLiteral("Decreased scroll speed via %1").arg(via));
        },
        on, Qt::WindowShortcut);
    // One key both pauses and resumes: it calls the toggle, and the log text follows from what the
    // toggle did.
    into << hotkey_manager->register_action(
        QStringLiteral("stop_scrolling"), defs.value(QStringLiteral("stop_scrolling")),
        [this, via] { toggle_pause_scrolling(QStringLiteral("keyboard"), via); }, on,
        Qt::WindowShortcut);
    QShortcut* create = hotkey_manager->register_action(
        QStringLiteral("create_bookmark"), defs.value(QStringLiteral("create_bookmark")),
        [this, via, run_bookmark] {
            run_bookmark(create_bookmark);
            services_->log_action(QStringLiteral("Created bookmark via %1").arg(via));
        },
        on, bookmark_context);
    QShortcut* next = hotkey_manager->register_action(
        QStringLiteral("next_bookmark"), defs.value(QStringLiteral("next_bookmark")),
        [this, via, run_bookmark] {
            run_bookmark(next_bookmark);
            services_->log_action(QStringLiteral("Navigated to next bookmark via %1").arg(via));
        },
        on, bookmark_context);
    QShortcut* prev = hotkey_manager->register_action(
        QStringLiteral("previous_bookmark"), defs.value(QStringLiteral("previous_bookmark")),
        [this, via, run_bookmark] {
            run_bookmark(previous_bookmark);
            services_->log_action(QStringLiteral("Navigated to previous bookmark via %1").arg(via));
        },
        on, bookmark_context);
    into << create << next << prev;
}

void InAppShortcuts::set_prompt_shortcuts() {
    // The old shortcuts go first. Two enabled shortcuts with the same keys in one window are
    // ambiguous to Qt, and neither would then fire its normal activation.
    for (QShortcut* s : prompt_shortcuts_) {
        hotkey_manager->unregister_shortcut(s);
    }
    prompt_shortcuts_.clear();
    if (prompt_window_) {
        bind(prompt_window_, true, prompt_shortcuts_);
    }
    services_->log_action(QStringLiteral("Set prompt window shortcuts"));
}

void InAppShortcuts::set_shortcuts_enabled(bool enabled) {
    for (QShortcut* s : main_shortcuts_ + prompt_shortcuts_) {
        s->setEnabled(enabled);
    }
}

// While a field records a new hotkey, the bound shortcuts are off, so pressing a combination
// already in use reaches the field instead of running its action. The key filter steps aside
// separately, through is_capture_field().
void InAppShortcuts::on_hotkey_capture_active(bool active) {
    set_shortcuts_enabled(!active);
}

// Returns true when scrolling resumed and false when it paused.
bool InAppShortcuts::toggle_pause_scrolling(const QString& source, const QString& context) {
    const bool resumed = scroll_->toggle_pause(source);
    services_->log_action(
        QStringLiteral("%1 scrolling via %2")
            .arg(resumed ? QStringLiteral("Resumed") : QStringLiteral("Paused"), context));
    return resumed;
}

// Takes the short names "increase", "decrease" and "stop", unlike the "increase_speed" style ids
// used for binding. A name that matches no branch does nothing and logs nothing.
void InAppShortcuts::handle_global_hotkey(const QString& action) {
    if (action == QLatin1String("increase")) {
        scroll_action(action, QStringLiteral("Increased scroll speed via global hotkey"));
    } else if (action == QLatin1String("decrease")) {
        scroll_action(action, QStringLiteral("Decreased scroll speed via global hotkey"));
    } else if (action == QLatin1String("stop")) {
        toggle_pause_scrolling(QStringLiteral("keyboard"), QStringLiteral("global hotkey"));
    } else if (action == QLatin1String("create_bookmark")) {
        if (create_bookmark) {
            create_bookmark();
        }
        services_->log_action(QStringLiteral("Created bookmark via global hotkey"));
    } else if (action == QLatin1String("next_bookmark")) {
        if (next_bookmark) {
            next_bookmark();
        }
        services_->log_action(QStringLiteral("Navigated to next bookmark via global hotkey"));
    } else if (action == QLatin1String("previous_bookmark")) {
        if (previous_bookmark) {
            previous_bookmark();
        }
        services_->log_action(QStringLiteral("Navigated to previous bookmark via global hotkey"));
    }
}

bool InAppShortcuts::is_capture_field(const QWidget* w) {
    if (!w) {
        return false;
    }
    // The property lets a widget of any class mark itself as a capture field; the class names
    // below are the fallback.
    if (w->property("is_hotkey_capture").toBool()) {
        return true;
    }
    // className() includes the namespace, which is why the first test looks at the end of the
    // name: "qv::HotkeyCaptureEdit" matches too.
    const QString cls = QString::fromLatin1(w->metaObject()->className());
    return cls.endsWith(QLatin1String("HotkeyCaptureEdit")) ||
           cls == QLatin1String("QKeySequenceEdit") || cls.contains(QLatin1String("KeySequence")) ||
           cls.contains(QLatin1String("Shortcut"));
}

// Tells whether plain keys should go to the widget as typing. Read-only text fields don't count,
// and neither does a null widget, because each qobject_cast then gives null. A spin box always
// counts.
bool InAppShortcuts::is_editable(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) {
        return !text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) {
        return !plain->isReadOnly();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        return combo->isEditable();
    }
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

bool InAppShortcuts::handle_key_press(QObject*, QKeyEvent* event) {
    QWidget* focus = QApplication::focusWidget();
    // Tested before everything else, so a capture field also receives Escape and the current
    // scroll hotkeys.
    if (is_capture_field(focus)) {
        return false;
    }
    // Escape is taken only while the prompt is on an external screen or a window is full screen;
    // otherwise it continues below and can still reach dialogs and other widgets.
    if (event->key() == Qt::Key_Escape &&
        (state_->on_external() || (prompt_window_ && prompt_window_->isFullScreen()) ||
         main_window_->isFullScreen())) {
        Q_EMIT exit_full_screen_requested();
        return true;
    }
    if (!hotkey_manager) {
        return false;
    }
    // Key and modifiers share one integer, the form the configured chord has, so a single
    // comparison covers both.
    const int pressed = event->key() | int(event->modifiers() & MODIFIER_MASK);
    struct Action {
        const char* id;
        int kind; // 0 increase, 1 decrease, 2 stop
    };
    static const Action actions[] = {
        {"increase_speed", 0}, {"decrease_speed", 1}, {"stop_scrolling", 2}};
    auto run = [this](int kind, const QString& context) {
        if (kind == 0) {
            scroll_action(QStringLiteral("increase"),
                          QStringLiteral("Increased scroll speed via %1").arg(context));
        } else if (kind == 1) {
            scroll_action(QStringLiteral("decrease"),
                          QStringLiteral("Decreased scroll speed via %1").arg(context));
        } else {
            toggle_pause_scrolling(QStringLiteral("keyboard"), context);
        }
    };
    const bool editable = is_editable(focus);
    for (const Action& a : actions) {
        const int configured =
            first_chord(hotkey_manager->hotkeys.value(QString::fromLatin1(a.id)));
        // Zero stands for no usable chord, so that action is skipped.
        if (configured == 0) {
            continue;
        }
        const int configured_mods = configured & MODIFIER_MASK;
        // Outside text fields the press must match the hotkey exactly, modifiers included, and a
        // hotkey without modifiers works as it is.
        if (!editable) {
            if (pressed == configured) {
                run(a.kind, QStringLiteral("global shortcut"));
                return true;
            }
            continue;
        }
        // In a text field an exact match counts only with Ctrl, Alt or Meta in the hotkey, so a
        // plain or Shift hotkey keeps typing or moving the cursor.
        if (pressed == configured && (configured_mods & STRONG_MODIFIERS)) {
            run(a.kind, QStringLiteral("global shortcut (typing-safe)"));
            return true;
        }
        // Gives such weak hotkeys a way to work while typing: add Ctrl or Meta. With Up
        // configured, Up alone moves the cursor and Ctrl+Up runs the action. Only the key is
        // compared here, so a configured Shift+Up is reached by Ctrl+Up as well.
        if ((event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
            !(configured_mods & STRONG_MODIFIERS) &&
            event->key() == (configured & ~MODIFIER_MASK)) {
            run(a.kind, QStringLiteral("Cmd/Ctrl+key (typing-safe)"));
            return true;
        }
    }
    return false;
}

bool InAppShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Returning true keeps the press from the focused widget. Qt tries shortcuts before it
        // delivers a KeyPress, so a press that fired a bound shortcut doesn't run its action again
        // here.
        if (handle_key_press(watched, static_cast<QKeyEvent*>(event))) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv
