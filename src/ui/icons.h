#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

class QWidget;

namespace qv {

// Registers the embedded icons (":/icons/...") for style sheets and loaders.
void ensure_icon_resources();

// The SVG drawing of an embedded icon (":/icons/{name}.svg"); empty when unknown.
QByteArray icon_svg(const QString& name);

// Device pixel ratio icons are rendered for: the window's screen, else the
// primary screen; at least 1.0.
double icon_device_pixel_ratio(const QWidget* window = nullptr);

// Renders an SVG drawing into an icon of size_px logical pixels at the
// screen's pixel density. Drawings paint in "currentColor", which becomes
// `color` (black when none is given). `oversample` renders larger first and
// scales down; `tight` crops transparent borders before scaling.
QIcon create_icon(const QByteArray& svg_data, const QColor& color = QColor(), int size_px = 24,
                  double oversample = 1.0, bool tight = false, const QWidget* window = nullptr);
QIcon create_icon(const QString& svg_text, const QColor& color = QColor(), int size_px = 24,
                  double oversample = 1.0, bool tight = false, const QWidget* window = nullptr);

// The image cropped to the pixels whose alpha exceeds the threshold, grown by
// margin_px on each side (within the image). Returned unchanged when nothing
// is visible.
QImage trim_transparent(const QImage& image, int alpha_threshold = 5, int margin_px = 2);

} // namespace qv
