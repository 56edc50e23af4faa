#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace qv {

extern const bool IS_MAC;
extern bool ENABLE_DEBUG_LOGGING;
extern bool DEMO_TYPEWRITER_ENABLED;
inline constexpr int MIN_SUPPORTED_OS_YEAR = 2021;
extern const QString CURRENT_VERSION;
extern const QString DEFAULT_VERSION;
// The version read from the application bundle (Part of the tour's
// new-version card); DEFAULT_VERSION off macOS.
const QString& APP_VERSION();

// "Quorvelith v1.1.3", or "Quorvelith" for an empty version.
QString app_title_prefix(const QString& version = CURRENT_VERSION);
// The main window's title for a document name ("Untitled" or a file's base
// name), with the placeholder Qt turns into the unsaved-changes mark.
QString document_window_title(const QString& document_name);

// Removes every "--demo" from args and sets DEMO_TYPEWRITER_ENABLED when one
// was there.
void apply_demo_cli_flags(std::vector<std::string>& args);

QString detect_app_version(const QString& def);

// Absolute path of a read-only file shipped with the program.
QString resource_path(const QString& relative_path);

// The application-wide tooltip style sheet for a font of that size and family.
QString tooltip_style_sheet(double app_point_size, const QString& family);

// QUORVELITH_UI_SCALE as a number ("1.5" when unset). Throws
// std::invalid_argument when the value is not a number.
double parse_ui_scale(const char* value);

} // namespace qv
