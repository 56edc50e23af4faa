#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace qv {

struct OsInfo {
    std::optional<int> year;
    QString name;
    QString version;
};

// macOS major version to (release year, release name); nothing for majors
// outside the table.
std::optional<std::pair<int, QString>> os_release_for_major(int major);

// The release name for a year of the table, "macOS" otherwise.
QString os_name_for_year(int year);

// The OS facts as the minimum-OS check sees them. Off macOS, or when old
// systems are allowed, the year is absent.
OsInfo mac_os_info(bool is_mac, bool allow_old, const std::optional<QString>& product_version);
OsInfo mac_os_info();

// The refusal text, or an empty text when this system is accepted.
QString min_os_refusal_message(const OsInfo& info, int min_year);

// Shows the refusal and ends the process with status 1 when the running
// macOS is older than min_year.
void enforce_min_os_year(int min_year);

// A blocking alert before Qt exists; off macOS (or when the alert fails) the
// message is logged instead.
void show_blocking_dialog(const QString& title, const QString& message);

} // namespace qv
