#pragma once

#include <QString>

class QWidget;

namespace qv {

// The tour's keys in the user store: whether it starts on launch, how often
// it has started by itself, and the version it was last finished or closed
// for (which also drives the "updated" message).
namespace tour_settings {

bool get_tour_auto_start_enabled();
void set_tour_auto_start_enabled(bool enabled);
int get_tour_autostart_count();
// Adds one and returns the new count.
int increment_tour_autostart_count();
QString last_seen_version();
void mark_tour_seen(const QString& version);

// The text of the "updated" message, or empty when none is due: only when
// both versions are known and differ.
QString updated_message(const QString& previous_version, const QString& new_version);

// At start-up: when the stored version differs from the running one, shows
// the "Quorvelith Updated" box (without waiting for it) and stores the new
// version. The first run shows nothing. Returns the box when one is shown.
QWidget* maybe_show_updated_card(QWidget* parent, const QString& current_version);

} // namespace tour_settings

} // namespace qv
