/*
 * Keeps system-wide hotkeys in step with the program's shortcuts. update_shortcuts() turns key
 * sequences into platform combinations and fills combinations_, which the monitor is started with,
 * and lookup_, which leads from a reported combination back to its action. The monitor is meant to
 * run only while enabled_ is set and suspended_ is not; set_active(), set_suspended() and
 * update_shortcuts() start and stop it by that rule. A reported combination ends as the
 * action_triggered() signal.
 */
#include "hotkeys/global_hotkey_manager.h"

#include "app/app_info.h"
#include "app/log.h"
#include "hotkeys/hotkey_rules.h"

#include <QTimer>

#include <algorithm>

namespace qv {

GlobalHotkeyManager::GlobalHotkeyManager(QObject* parent, Logger logger,
                                         std::unique_ptr<platform::GlobalKeyMonitor> monitor)
    : QObject(parent), monitor_(monitor ? std::move(monitor) : platform::make_global_key_monitor()),
      logger_(std::move(logger)) {}

GlobalHotkeyManager::~GlobalHotkeyManager() {
    // The monitor's callback holds this object's address, so it is stopped before the members go
    // away.
    if (monitor_) {
        monitor_->stop();
    }
}

void GlobalHotkeyManager::log_line(const QString& text) const {
    if (logger_) {
        logger_(text);
    }
}

bool GlobalHotkeyManager::is_supported() const {
    return monitor_ && monitor_->supported();
}

QString GlobalHotkeyManager::failure_reason() const {
    return monitor_ ? monitor_->failure_reason() : QString();
}

// Turns the first chord of a sequence into the platform's form, or nothing when no key is left:
// "Ctrl+K, Ctrl+C" is cut to "Ctrl+K", which gives the key "K" and the modifier "Ctrl".
std::optional<platform::GlobalCombination>
GlobalHotkeyManager::normalise(const QKeySequence& sequence) {
    const QString text =
        sequence.toString(QKeySequence::PortableText).section(QLatin1Char(','), 0, 0).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QStringList parts = text.split(QLatin1Char('+'));
    const QString raw_key = parts.takeLast().trimmed();
    if (raw_key.isEmpty()) {
        return std::nullopt;
    }
    const QString upper_key = raw_key.toUpper();
    // Names are looked up in upper case, and aliases share one result: Esc and Escape give
    // "Escape", Enter and Return give "Return".
    static const QHash<QString, QString> keys{
        {QStringLiteral("SPACE"), QStringLiteral("Space")},
        {QStringLiteral("TAB"), QStringLiteral("Tab")},
        {QStringLiteral("ESC"), QStringLiteral("Escape")},
        {QStringLiteral("ESCAPE"), QStringLiteral("Escape")},
        {QStringLiteral("RETURN"), QStringLiteral("Return")},
        {QStringLiteral("ENTER"), QStringLiteral("Return")},
        {QStringLiteral("BACKSPACE"), QStringLiteral("Backspace")},
        {QStringLiteral("DELETE"), QStringLiteral("Delete")},
        {QStringLiteral("UP"), QStringLiteral("Up")},
        {QStringLiteral("DOWN"), QStringLiteral("Down")},
        {QStringLiteral("LEFT"), QStringLiteral("Left")},
        {QStringLiteral("RIGHT"), QStringLiteral("Right")},
    };
    platform::GlobalCombination combination;
    if (keys.contains(upper_key)) {
        combination.key = keys.value(upper_key);
    } else if (raw_key.size() == 1 && raw_key.at(0).isLetterOrNumber()) {
        combination.key = upper_key;
    } else {
        // Other names, such as F5, go through unchanged.
        combination.key = raw_key;
    }
    static const QHash<QString, QString> modifiers{
        {QStringLiteral("CTRL"), QStringLiteral("Ctrl")},
        {QStringLiteral("CONTROL"), QStringLiteral("Ctrl")},
        {QStringLiteral("CMD"), QStringLiteral("Ctrl")},
        {QStringLiteral("COMMAND"), QStringLiteral("Ctrl")},
        {QStringLiteral("ALT"), QStringLiteral("Alt")},
        {QStringLiteral("OPTION"), QStringLiteral("Alt")},
        {QStringLiteral("SHIFT"), QStringLiteral("Shift")},
        {QStringLiteral("META"), QStringLiteral("Meta")},
    };
    for (const QString& part : parts) {
        const QString name = part.trimmed();
        const QString mapped = modifiers.value(name.toUpper(), name);
        // Tested after the mapping, because different names can become the same modifier, as Cmd
        // and Ctrl do.
        if (!combination.modifiers.contains(mapped)) {
            combination.modifiers << mapped;
        }
    }
    // Sorting gives the same keys the same list whatever order they were written in: Ctrl and Alt
    // become Alt, Ctrl.
    std::sort(combination.modifiers.begin(), combination.modifiers.end());
    // The label is for display and is built from the original sequence, not from the mapped names;
    // the portable text stands in when no label comes out.
    const HotkeyParts named = hotkey_parts_from_sequence(sequence, IS_MAC);
    combination.label = format_hotkey_compact(named.modifiers, named.key);
    if (combination.label.isEmpty()) {
        combination.label = text;
    }
    return combination;
}

void GlobalHotkeyManager::update_shortcuts(const QMap<QString, QKeySequence>& mapping) {
    lookup_.clear();
    combinations_.clear();
    // QMap iterates in ascending key order, so which action wins a shared combination does not
    // depend on how the map was filled.
    for (auto it = mapping.begin(); it != mapping.end(); ++it) {
        const auto combination = normalise(it.value());
        if (!combination) {
            continue;
        }
        // A later action with the same combination wins.
        if (!lookup_.contains(combination->identity())) {
            combinations_ << *combination;
        }
        lookup_.insert(combination->identity(), it.key());
    }
    // A running monitor has to be stopped first, since start_monitor() returns early for one and
    // the new combinations would not reach it. While disabled or suspended the lists are only
    // stored for the next start. monitor_ cannot be null here, because enabled_ is set only after
    // is_supported() passed.
    if (enabled_ && !suspended_) {
        monitor_->stop();
        if (!start_monitor()) {
            // Clearing the flag lets a later set_active(true) try again instead of returning early
            // as already active.
            enabled_ = false;
            log_line(QStringLiteral("Failed to activate global hotkeys: %1")
                         .arg(failure_reason().isEmpty() ? QStringLiteral("unknown error")
                                                         : failure_reason()));
        }
    }
}

bool GlobalHotkeyManager::start_monitor() {
    if (!is_supported()) {
        return false;
    }
    if (monitor_->running()) {
        return true;
    }
    return monitor_->start(combinations_,
                           [this](const platform::GlobalCombination& c) { on_combination(c); });
}

// Returns whether the requested state holds. A request to enable on an unsupported platform fails
// without touching enabled_, and repeating the current state does nothing.
bool GlobalHotkeyManager::set_active(bool enabled) {
    if (enabled && !is_supported()) {
        const QString reason = failure_reason();
        log_line(QStringLiteral("Global hotkeys unavailable: %1")
                     .arg(reason.isEmpty() ? QStringLiteral("unsupported platform") : reason));
        return false;
    }
    if (enabled == enabled_) {
        return true;
    }
    if (enabled) {
        // While suspended, enabling is only noted and counts as started; set_suspended(false)
        // starts the monitor later and clears enabled_ if that fails.
        const bool started = suspended_ || start_monitor();
        enabled_ = started;
        if (started) {
            log_line(QStringLiteral("Activated global hotkeys"));
        } else {
            const QString reason = failure_reason();
            log_line(QStringLiteral("Failed to activate global hotkeys: %1")
                         .arg(reason.isEmpty() ? QStringLiteral("unknown error") : reason));
        }
        return started;
    }
    if (monitor_) {
        monitor_->stop();
    }
    enabled_ = false;
    log_line(QStringLiteral("Deactivated global hotkeys"));
    return true;
}

void GlobalHotkeyManager::set_suspended(bool suspended) {
    if (suspended == suspended_) {
        return;
    }
    suspended_ = suspended;
    // While disabled the new suspension state is just remembered, for set_active() to respect.
    if (!enabled_) {
        return;
    }
    if (suspended) {
        // enabled_ stays set during the suspension, which is how resuming knows to start the
        // monitor again.
        monitor_->stop();
        return;
    }
    if (!start_monitor()) {
        enabled_ = false;
        log_line(QStringLiteral("Failed to activate global hotkeys: %1")
                     .arg(failure_reason().isEmpty() ? QStringLiteral("unknown error")
                                                     : failure_reason()));
    }
}

// Combinations without an entry in lookup_ are ignored. The action's name is copied into the
// queued call, so rebuilding the map before it runs does no harm, and the timer's context drops
// the call if this object is destroyed first.
void GlobalHotkeyManager::on_combination(const platform::GlobalCombination& combination) {
    const auto it = lookup_.constFind(combination.identity());
    if (it == lookup_.constEnd()) {
        return;
    }
    // The action runs from the event loop, after the system's callback returned.
    QTimer::singleShot(0, this, [this, action = it.value()] { Q_EMIT action_triggered(action); });
}

} // namespace qv
