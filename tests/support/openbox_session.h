#pragma once

#include <QProcess>
#include <QString>

namespace qvtest {

// openbox managing an X display for the life of the object, so windows get
// title bars, placement and focus as on a desktop.
class OpenboxSession {
public:
    OpenboxSession() = default;
    ~OpenboxSession();
    OpenboxSession(const OpenboxSession&) = delete;
    OpenboxSession& operator=(const OpenboxSession&) = delete;

    // Starts openbox on `display` and waits until it has taken the screen.
    // An empty result is success; otherwise it says what failed.
    QString start(const QString& display, int timeout_ms = 15000);
    void stop();

private:
    QProcess openbox_;
};

} // namespace qvtest
