#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace qv {

// What the zoom and aspect state line reports about one screen.
struct ScreenState {
    QString name;
    QRect geometry;
    QRect available;
    double device_pixel_ratio = 1.0;
};

// The display state behind "ZOOM/ASPECT DEBUG" lines; absent values could
// not be read.
struct ZoomAspectState {
    int zoom = 0;
    bool prompt_on_external = false;
    int screens = 0;
    std::optional<int> prompt_lines; // absent: reading it failed ("error")
    std::optional<QRect> prompt_geometry;
    std::optional<ScreenState> prompt_screen;
    std::optional<int> editor_lines;
    std::optional<QRect> editor_geometry;
    std::optional<ScreenState> editor_screen;
    std::optional<ScreenState> external_screen;
};

// "ZOOM/ASPECT DEBUG [label] zoom=200%, mode=…; prompt_lines=…; editor_lines=…;
// external_screen=…": groups separated by "; ", pairs by ", ", geometries as
// "WxH@(x,y)", aspect ratios as width / height to 4 decimals (None for a
// zero height), unreadable values as None.
QString zoom_aspect_state_line(const QString& label, const ZoomAspectState& state);

} // namespace qv
