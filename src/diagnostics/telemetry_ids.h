#pragma once

#include <QSettings>
#include <QString>

#include <array>

namespace qv {

// The pseudonym word lists; their order is part of the pseudonym.
extern const std::array<const char*, 30> ANON_ADJECTIVES;
extern const std::array<const char*, 30> ANON_ANIMALS;

// The first 12 lower-case hex digits of the SHA-256 of text's UTF-8 bytes;
// a null text gives a null text. Errors are reported by this hash only.
QString hash12(const QString& text);
// hash12 of a formatted stack or traceback text; null for none.
QString stack_hash(const QString& traceback);

// "Adjective Animal NNN" from the SHA-256 of the install id.
QString generate_anon_slug(const QString& install_id);

// The install id in "analytics/install_id" (created on first use) and the
// pseudonym in "analytics/anon_slug" (computed once, then kept).
QString get_or_create_install_id(QSettings& settings);
QString get_or_create_anon_slug(QSettings& settings, const QString& install_id);

} // namespace qv
