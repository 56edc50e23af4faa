#pragma once

#include <QString>
#include <QStringList>

namespace qvtest {

class XvfbServer;

// Drives the real program's windows on a test X server with xdotool, as a
// user would: finds windows by title, focuses them, presses keys and types.
class DesktopDriver {
public:
    explicit DesktopDriver(const XvfbServer* x) : x_(x) {}

    QString xdotool(const QStringList& args, int timeout_ms = 10000) const;
    // The first window whose title matches `title_regex`, waiting for it up to
    // `timeout_ms`; empty when none came.
    QString window(const QString& title_regex, int timeout_ms = 30000) const;
    // True when no window matches `title_regex` right now.
    bool absent(const QString& title_regex) const;
    QString title(const QString& id) const;
    // The titles of all windows, for a failure message.
    QString titles() const;
    void focus(const QString& id) const;
    void key(const QString& keys) const;
    void type(const QString& text) const;

private:
    const XvfbServer* x_;
};

} // namespace qvtest
