#include "platform/os_info.h"

#if !defined(Q_OS_MACOS) && !defined(__APPLE__)

#include <unistd.h>

#include <climits>

namespace qv::platform {

bool is_mac() {
    return false;
}

std::optional<QString> product_version() {
    return std::nullopt;
}

// There is no system alert to rely on before Qt exists; the caller logs.
bool show_blocking_alert(const QString&, const QString&) {
    return false;
}

QString executable_path() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) {
        return QString();
    }
    return QString::fromLocal8Bit(buf, int(n));
}

std::optional<QString> bundle_version() {
    return std::nullopt;
}

std::optional<QString> hardware_model() {
    return std::nullopt;
}

} // namespace qv::platform

#endif
