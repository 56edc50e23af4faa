/*
 * Stops the program on a macOS release older than a required year. enforce_min_os_year collects
 * the OS facts, turns them into a refusal text, and shows, logs and exits only if that text is
 * non-empty. An absent year means accepted, so a system that cannot be placed in the release table
 * is let through. The environment and the platform are read only in the argument-free mac_os_info,
 * which leaves the decision itself to functions of their arguments.
 */
#include "app/os_check.h"

#include "app/app_info.h"
#include "app/log.h"
#include "platform/os_info.h"

#include <cstdlib>
#include <cstring>

namespace qv {

std::optional<std::pair<int, QString>> os_release_for_major(int major) {
    switch (major) {
    case 11:
        return std::make_pair(2020, QStringLiteral("Big Sur"));
    case 12:
        return std::make_pair(2021, QStringLiteral("Monterey"));
    case 13:
        return std::make_pair(2022, QStringLiteral("Ventura"));
    case 14:
        return std::make_pair(2023, QStringLiteral("Sonoma"));
    case 15:
        return std::make_pair(2024, QStringLiteral("Sequoia"));
    default:
        return std::nullopt;
    }
}

QString os_name_for_year(int year) {
    // The bounds repeat the majors of the table above, so a release added there is found here only
    // once the upper bound is raised too.
    for (int major = 11; major <= 15; ++major) {
        const auto release = os_release_for_major(major);
        if (release && release->first == year) {
            return release->second;
        }
    }
    return QStringLiteral("macOS");
}

OsInfo mac_os_info(bool is_mac, bool allow_old, const std::optional<QString>& product_version) {
    OsInfo info;
    info.name = QStringLiteral("macOS");
    if (!is_mac || allow_old) {
        return info;
    }
    if (!product_version) {
        return info;
    }
    info.version = product_version->trimmed();
    bool ok = false;
    // Only the part before the first dot counts: "14.5" gives 14, hence 2023 and Sonoma. If it is
    // not a number, the year stays absent while the version text is kept.
    const int major = info.version.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    if (!ok) {
        return info;
    }
    if (const auto release = os_release_for_major(major)) {
        info.year = release->first;
        info.name = release->second;
    }
    return info;
}

OsInfo mac_os_info() {
    const char* allow = std::getenv("QUORVELITH_ALLOW_OLD_OS");
    const bool allow_old = allow && std::strcmp(allow, "1") == 0;
    const bool is_mac = platform::is_mac();
    return mac_os_info(is_mac, allow_old,
                       is_mac && !allow_old ? platform::product_version() : std::nullopt);
}

QString min_os_refusal_message(const OsInfo& info, int min_year) {
    // The year is tested before it is dereferenced, and an equal year passes: with a minimum of
    // 2022, Ventura is accepted and Monterey (2021) refused.
    if (!info.year || *info.year >= min_year) {
        return QString();
    }
    QString current = QStringLiteral("macOS %1 (OS year %2)").arg(info.name).arg(*info.year);
    if (!info.version.isEmpty()) {
        current += QStringLiteral(", version ") + info.version;
    }
    const QString required = QStringLiteral("macOS %1 (OS year %2) or newer")
                                 .arg(os_name_for_year(min_year))
                                 .arg(min_year);
    return QStringLiteral("Quorvelith requires %1.\n\nThis Mac is running %2.\n\n"
                          "Please update the OS or use a different Mac.")
        .arg(required, current);
}

void show_blocking_dialog(const QString& title, const QString& message) {
    bool shown = false;
    try {
        shown = platform::is_mac() && platform::show_blocking_alert(title, message);
    } catch (...) {
        // A throwing alert counts as not shown, so the message still reaches the log below.
        shown = false;
    }
    if (!shown) {
        log_sep(QStringLiteral(" "), QStringLiteral("\n"), true,
                QStringLiteral("%1: %2").arg(title, message));
    }
}

void enforce_min_os_year(int min_year) {
    const QString message = min_os_refusal_message(mac_os_info(), min_year);
    if (message.isEmpty()) {
        return;
    }
    show_blocking_dialog(QStringLiteral("Quorvelith"), message);
    log_sep(QStringLiteral(" "), QStringLiteral("\n"), true, message);
    // This ends the process without unwinding, so destructors of the callers' local objects do not
    // run.
    std::exit(1);
}

} // namespace qv
