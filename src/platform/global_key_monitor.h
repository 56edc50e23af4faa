#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qv::platform {

// One system-wide key combination in the hotkey layer's own names: the key
// ("L", "Space", "Up", "F5") and the modifiers among "Ctrl", "Alt", "Meta"
// and "Shift", sorted (as in Qt: on macOS "Ctrl" is the Command key and
// "Meta" the Control key). `label` is how the user knows the combination.
struct GlobalCombination {
    QString key;
    QStringList modifiers;
    QString label;

    // The lookup identity: key and modifier set, not the label.
    QString identity() const { return key + QLatin1Char('|') + modifiers.join(QLatin1Char('+')); }
};

// Watches key presses that go to other applications. One implementation per
// platform: AppKit's global event monitor on macOS (it sees every key-down
// and leaves the filtering to the caller), a passive key grab on the X11 root
// window elsewhere (it sees only the combinations it was started with).
class GlobalKeyMonitor {
public:
    using Handler = std::function<void(const GlobalCombination&)>;

    virtual ~GlobalKeyMonitor() = default;

    // Whether this system lets the program watch keys at all.
    virtual bool supported() const = 0;
    // Why the monitor is unsupported or why the last start failed; empty
    // when neither.
    virtual QString failure_reason() const = 0;
    // Starts watching for the combinations; the handler runs on the main
    // thread. False (with a failure reason) when the system refused; nothing
    // is left watching then.
    virtual bool start(const QList<GlobalCombination>& combinations, Handler handler) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

std::unique_ptr<GlobalKeyMonitor> make_global_key_monitor();

// Why X11 key grabs cannot serve on this desktop (empty when they can):
// a Wayland session, or no X display named. Pure, so tests can call it.
QString x11_unavailable_reason(const QString& qt_platform, const QString& session_type,
                               const QString& wayland_display, const QString& x_display);

} // namespace qv::platform
