/*
 * Reads two things from the raw argument list: the document to open and the host and port given to
 * `--standby`. Each scan starts at index 1, after the program's name, and stops looking for
 * options at "--". The two must agree on the forms of `--standby`: one skips the option's value,
 * the other hands it to the parser.
 */
#include "app/command_line.h"

#include <QRegularExpression>

namespace qv {

QString startup_file_argument(const QStringList& arguments) {
    bool options_ended = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (!options_ended && a == QLatin1String("--")) {
            options_ended = true;
            continue;
        }
        // Only the two-word form needs the skip; `--standby=host:1` is a single argument and is
        // passed over by the dash test below.
        if (!options_ended && a == QLatin1String("--standby")) {
            ++i; // its value is not a file
            continue;
        }
        if (!options_ended && a.startsWith(QLatin1Char('-'))) {
            continue;
        }
        if (!a.isEmpty()) {
            return a;
        }
    }
    return QString();
}

std::optional<StandbyTarget> parse_standby_target(const QString& text) {
    const QString t = text.trimmed();
    // The last colon splits, so `[::1]:8080` and `::1:8080` both give host `::1` and port 8080.
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
        return std::nullopt;
    }
    QString host = t.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    bool ok = false;
    const uint port = t.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535 || host.isEmpty() ||
        host.contains(QRegularExpression(QStringLiteral("[\\s/?#@]")))) {
        return std::nullopt;
    }
    return StandbyTarget{host, quint16(port)};
}

std::optional<StandbyTarget> standby_argument(const QStringList& arguments) {
    const QString prefix = QStringLiteral("--standby=");
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--")) {
            break;
        }
        // The first `--standby` decides, even when its value turns out malformed. As the last
        // argument it has no value and the scan simply ends.
        if (a == QLatin1String("--standby") && i + 1 < arguments.size()) {
            return parse_standby_target(arguments.at(i + 1));
        }
        if (a.startsWith(prefix)) {
            return parse_standby_target(a.mid(prefix.size()));
        }
    }
    return std::nullopt;
}

} // namespace qv
