#pragma once

#include "gdoc/loopback_server.h"

#include <QByteArray>
#include <QString>

namespace qv {

// Serves the one page that runs Google's file picker in the browser, from
// the copy built into the program, on 127.0.0.1. No other path answers: no
// directory is served, so no other file can be reached.
class PickerPageServer {
public:
    static constexpr int DEFAULT_PORT = 8000;
    static const char* page_path() { return "/google_picker.html"; }

    PickerPageServer();

    // Starts once and keeps serving for the life of the object; true when it
    // serves. A port held by another program gives false.
    bool ensure_running(int port = DEFAULT_PORT);
    int port() const { return server_.port(); }
    // The page's address with the callback and the token in its query.
    QString page_url(const QString& callback, const QString& token) const;
    // The same address with the token left out, for the log.
    QString loggable_page_url(const QString& callback) const;

    static QByteArray page();

private:
    LoopbackServer server_;
    QByteArray page_;
};

} // namespace qv
