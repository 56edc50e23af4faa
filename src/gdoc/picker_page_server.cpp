/*
 * Serves the picker page at a single loopback path. The page is read from the Qt resource once, at
 * construction, and requests on the server's thread only read that copy. ensure_running() has to
 * succeed before page_url() is used, because the address holds the bound port.
 */
#include "gdoc/picker_page_server.h"

#include "app/log.h"

#include <QFile>
#include <QUrl>

#include <httplib.h>

// Resources of a static library are registered only when referenced.
static void qv_init_picker_resources() {
    // The static local makes the registration run once however often page() is called. The
    // function stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(picker);
        return true;
    }();
    (void)done;
}

namespace qv {

PickerPageServer::PickerPageServer() : page_(page()) {
    server_.server().set_logger({});
    // Only this exact path; everything else, traversal attempts included,
    // falls through to 404.
    server_.server().Get(page_path(), [this](const httplib::Request&, httplib::Response& res) {
        // The page's address carries the token in its query, so the browser is told to store no
        // copy and to send no referrer.
        res.set_header("Cache-Control", "no-store");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_content(page_.constData(), size_t(page_.size()), "text/html; charset=utf-8");
    });
}

QByteArray PickerPageServer::page() {
    qv_init_picker_resources();
    QFile file(QStringLiteral(":/picker/google_picker.html"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PickerPageServer::ensure_running(int port) {
    // Once the server runs, the port argument is ignored and the first port stays.
    if (server_.running()) {
        return true;
    }
    if (server_.start(port) < 0) {
        log(QStringLiteral("[Picker] ERROR: could not start server on 127.0.0.1:%1").arg(port));
        return false;
    }
    log(QStringLiteral("[Picker] Serving the built-in picker page at http://127.0.0.1:%1%2")
            .arg(server_.port())
            .arg(QLatin1String(page_path())));
    return true;
}

QString PickerPageServer::loggable_page_url(const QString& callback) const {
    return QStringLiteral("http://127.0.0.1:%1%2?callback=%3")
        .arg(server_.port())
        .arg(QLatin1String(page_path()))
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(callback, ":/?&=")));
}

QString PickerPageServer::page_url(const QString& callback, const QString& token) const {
    return loggable_page_url(callback) + QStringLiteral("&token=") +
           QString::fromLatin1(QUrl::toPercentEncoding(token));
}

} // namespace qv
