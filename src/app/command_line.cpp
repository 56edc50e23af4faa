/*
 * Scans the arguments once, starting after the program's name; with "-v", "--", "-a.txt" it
 * returns "-a.txt", because dashes lose their meaning after "--". Empty arguments are passed over.
 */
#include "app/command_line.h"

namespace qv {

QString startup_file_argument(const QStringList& arguments) {
    bool options_ended = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (!options_ended && a == QLatin1String("--")) {
            options_ended = true;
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

} // namespace qv
