#pragma once

#include <QMap>
#include <QRect>
#include <QString>

#include <optional>

namespace qv {

// The available area split into three side-by-side rectangles of half its
// height: "edit", "prompt" and "tour". Absent for an unusable area.
std::optional<QMap<QString, QRect>> compute_startup_thirds_rects(const QRect& available);

// The main window's start-up rectangle: the "edit" third, or 37.5 % by 50 %
// of the area at its top-left corner when the thirds are absent.
QRect startup_main_window_rect(const QRect& available);

} // namespace qv
