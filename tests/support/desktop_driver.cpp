/*
 * Finds and steers windows on an X display by running the xdotool program through the server
 * object behind x_. A caller gets a window's id from window() and passes it to title() or focus();
 * key() and type() name no window, so the focus has to be set before them.
 */
#include "support/desktop_driver.h"

#include "support/xvfb_server.h"

#include <QDeadlineTimer>
#include <QTest>

namespace qvtest {

QString DesktopDriver::xdotool(const QStringList& args, int timeout_ms) const {
    return x_->run(QStringLiteral("xdotool"), args, timeout_ms);
}

QString DesktopDriver::window(const QString& title_regex, int timeout_ms) const {
    // A search fails outright when a window it inspects closes under it (a
    // dialog going away), so it is repeated until the deadline.
    QDeadlineTimer deadline(timeout_ms);
    // The search runs at least once, even with a timeout of zero, and the deadline is looked at
    // only between searches.
    do {
        const QString found = xdotool({"search", "--onlyvisible", "--name", title_regex}, 5000);
        if (!found.isEmpty()) {
            // Several windows may match, one id to a line; the first is taken.
            return found.section('\n', 0, 0);
        }
        QTest::qWait(100);
    } while (!deadline.hasExpired());
    return QString();
}

bool DesktopDriver::absent(const QString& title_regex) const {
    return xdotool({"search", "--onlyvisible", "--name", title_regex}, 5000).isEmpty();
}

QString DesktopDriver::title(const QString& id) const {
    return xdotool({"getwindowname", id});
}

QString DesktopDriver::titles() const {
    QStringList out;
    const QStringList ids =
        xdotool({"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        const QString name = title(id);
        if (!name.isEmpty()) {
            out << name;
        }
    }
    return QStringLiteral("windows: ") + out.join(QStringLiteral(" | "));
}

void DesktopDriver::focus(const QString& id) const {
    xdotool({"windowfocus", "--sync", id});
}

void DesktopDriver::key(const QString& keys) const {
    xdotool({"key", "--clearmodifiers", keys});
}

void DesktopDriver::type(const QString& text) const {
    xdotool({"type", "--delay", "20", text});
}

} // namespace qvtest
