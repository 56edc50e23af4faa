#pragma once

#include "platform/global_key_monitor.h"

#include <QHash>
#include <QKeySequence>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

// Turns key presses meant for other applications into the program's hotkey
// actions ("increase", "decrease", "stop", ...). The platform monitor does
// the watching; this class keeps the lookup, the on/off state and the log.
class GlobalHotkeyManager : public QObject {
    Q_OBJECT
public:
    using Logger = std::function<void(const QString&)>;

    // `logger` receives the action-log lines; a null monitor means the
    // platform's own.
    GlobalHotkeyManager(QObject* parent, Logger logger,
                        std::unique_ptr<platform::GlobalKeyMonitor> monitor = nullptr);
    ~GlobalHotkeyManager() override;

    bool is_supported() const;
    // Why global hotkeys are unavailable or failed last; empty when neither.
    QString failure_reason() const;
    // Action name -> key sequence. While active, the monitor restarts with
    // the new combinations.
    void update_shortcuts(const QMap<QString, QKeySequence>& mapping);
    bool set_active(bool enabled);
    bool is_active() const { return enabled_; }
    // While a hotkey field of the program listens, a key grab would take the
    // typed combination away from it: watching pauses and resumes after.
    void set_suspended(bool suspended);

    // The lookup form of a configured hotkey (from its portable text, first
    // combination only); none for an empty hotkey or one without a key.
    static std::optional<platform::GlobalCombination> normalise(const QKeySequence& sequence);

Q_SIGNALS:
    void action_triggered(const QString& action);

private:
    bool start_monitor();
    void on_combination(const platform::GlobalCombination& combination);
    void log_line(const QString& text) const;

    std::unique_ptr<platform::GlobalKeyMonitor> monitor_;
    Logger logger_;
    bool enabled_ = false;
    bool suspended_ = false;
    QHash<QString, QString> lookup_;
    QList<platform::GlobalCombination> combinations_;
};

} // namespace qv
