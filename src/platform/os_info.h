#pragma once

#include <QString>

#include <optional>

namespace qv::platform {

// True on macOS builds.
bool is_mac();

// The macOS product version ("14.4.1") as `sw_vers -productVersion` reports
// it, or nothing when the tool is absent or fails. Off macOS always nothing.
std::optional<QString> product_version();

// A blocking alert that works before any Qt object exists. Returns false when
// no system alert could be shown (the caller then logs the message).
bool show_blocking_alert(const QString& title, const QString& message);

// Path of the running executable, or empty when it cannot be resolved.
QString executable_path();

// The bundle's short version (Info.plist two folders above the executable),
// or nothing off macOS or when it cannot be read.
std::optional<QString> bundle_version();

// The hardware model identifier ("MacBookPro18,3") from the kernel's
// hw.model; nothing off macOS, on failure or when empty.
std::optional<QString> hardware_model();

} // namespace qv::platform
