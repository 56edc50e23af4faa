/*
 * Supplies the program's identity and environment: version, window titles, paths of shipped files,
 * tooltip style and UI scale. Most functions compute their result from their arguments, while the
 * version and the paths also ask the platform layer. The demo flag is shared state that the
 * command-line step sets, so that step has to run before anything reads the flag.
 */
#include "app/app_info.h"

#include "app/log.h"
#include "platform/os_info.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace qv {

const bool IS_MAC = platform::is_mac();
bool ENABLE_DEBUG_LOGGING = false;
bool DEMO_TYPEWRITER_ENABLED = false;
const QString CURRENT_VERSION = QStringLiteral("1.1.3");
const QString DEFAULT_VERSION = QString();

// Detection runs on the first call and its result is kept for the life of the process.
const QString& APP_VERSION() {
    static const QString version = detect_app_version(DEFAULT_VERSION);
    return version;
}

QString app_title_prefix(const QString& version) {
    const QString v = version.trimmed();
    return v.isEmpty() ? QStringLiteral("Quorvelith") : QStringLiteral("Quorvelith v") + v;
}

// "Untitled" becomes "Quorvelith v1.1.3 - Untitled[*]".
QString document_window_title(const QString& document_name) {
    return app_title_prefix() + QStringLiteral(" - ") + document_name + QStringLiteral("[*]");
}

void apply_demo_cli_flags(std::vector<std::string>& args) {
    // std::remove moves the kept arguments forward in their order and returns the new end; if that
    // equals end(), no flag was present. The flag is only ever switched on here, never off.
    const auto it = std::remove(args.begin(), args.end(), std::string("--demo"));
    if (it != args.end()) {
        DEMO_TYPEWRITER_ENABLED = true;
        args.erase(it, args.end());
    }
}

// Any failure ends in the default, so asking for the version cannot throw out of the lookup. A
// blank bundle version counts as none.
QString detect_app_version(const QString& def) {
    try {
        if (!platform::is_mac()) {
            return def;
        }
        const auto v = platform::bundle_version();
        return v && !v->trimmed().isEmpty() ? v->trimmed() : def;
    } catch (...) {
        return def;
    }
}

QString resource_path(const QString& relative_path) {
    // Installed: <prefix>/bin/quorvelith with files in <prefix>/share/quorvelith.
    const QString exe = platform::executable_path();
    // For /usr/bin/quorvelith this tries /usr/share/quorvelith. Only the folder is checked, so a
    // missing file inside it still yields a path there.
    if (!exe.isEmpty()) {
        const QDir installed(QFileInfo(exe).dir().filePath(QStringLiteral("../share/quorvelith")));
        if (installed.exists()) {
            return QDir::cleanPath(installed.absoluteFilePath(relative_path));
        }
    }
    // Unpackaged: the program's own files in its source tree.
    return QDir::cleanPath(
        QDir(QStringLiteral(QV_SOURCE_DIR "/resources")).absoluteFilePath(relative_path));
}

QString tooltip_style_sheet(double app_point_size, const QString& family) {
    // A 10 pt font gives 9.0 pt; a 5 pt font would give 4.5 and is raised to 6.0.
    const double size = std::max(6.0, 0.9 * app_point_size);
    return QStringLiteral("QToolTip { background-color: black; color: white; "
                          "border: 1px solid white; font-size: %1pt; padding: 1px; "
                          "font-family: \"%2\"; }")
        .arg(QString::number(size, 'f', 1), family);
}

// Only a null pointer means unset. An empty or blank string fails the conversion and throws, while
// " 2 " is trimmed and gives 2.
double parse_ui_scale(const char* value) {
    if (!value) {
        return 1.5;
    }
    bool ok = false;
    const double scale = QString::fromUtf8(value).trimmed().toDouble(&ok);
    if (!ok) {
        throw std::invalid_argument(std::string("could not convert string to float: '") + value +
                                    "'");
    }
    return scale;
}

} // namespace qv
