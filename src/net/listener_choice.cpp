/*
 * Reads and writes three settings under a group prefix, checking the port only on the way in.
 */
#include "net/listener_choice.h"

#include "app/settings.h"

namespace qv {

ListenerChoice ListenerChoice::read(const QString& group, quint16 default_port) {
    auto settings = app_settings();
    ListenerChoice c;
    c.enabled = _coerce_bool(settings->value(group + QStringLiteral("/enabled")), false);
    int port = 0;
    // The conversion comes first because it fills `port` for the range tests; a stored 80 converts
    // but lies below 1024, so the default port is taken.
    c.port = coerce_int(settings->value(group + QStringLiteral("/port")), &port) && port >= 1024 &&
                     port <= 65535
                 ? quint16(port)
                 : default_port;
    c.allow_network = _coerce_bool(settings->value(group + QStringLiteral("/allow_network")), false);
    return c;
}

void ListenerChoice::write(const QString& group) const {
    auto settings = app_settings();
    settings->setValue(group + QStringLiteral("/enabled"), enabled);
    settings->setValue(group + QStringLiteral("/port"), int(port));
    settings->setValue(group + QStringLiteral("/allow_network"), allow_network);
}

} // namespace qv
