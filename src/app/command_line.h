#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// The document named on the command line: the first argument after the
// program's name that is not an option ("--" ends the options). Empty when
// there is none.
QString startup_file_argument(const QStringList& arguments);

// The primary named by `--standby HOST:PORT` (or `--standby=HOST:PORT`):
// its host (an IPv6 address in brackets or not) and port. Nothing when the
// option is absent or its value is not a host and a port from 1 to 65535.
struct StandbyTarget {
    QString host;
    quint16 port = 0;
};
std::optional<StandbyTarget> standby_argument(const QStringList& arguments);
std::optional<StandbyTarget> parse_standby_target(const QString& text);

} // namespace qv
