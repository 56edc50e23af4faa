/*
 * Paints a rounded, translucent panel in three layers: a dark base, a repeating pattern and a thin
 * light outline. The pattern is drawn into a small image the first time it is asked for, and
 * paintEvent then uses that image as a brush. The base and pattern are clipped to the rounded
 * path, and the same path is stroked afterwards as the border.
 */
#include "tour/tour_wallpaper_panel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

namespace {

constexpr double OPACITY = 2.4;

// The product is cut to a whole number, so 18 gives 43 (from 43.2). A base of 107 or more would
// pass 255 and is held there.
int scaled_alpha(int base) {
    return std::clamp(int(base * OPACITY), 0, 255);
}

QImage build_tile() {
    const int size = TourWallpaperPanel::TILE_SIZE;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(0, 0, 0, scaled_alpha(35)));

    const QColor purple(160, 110, 255);
    const QColor green(80, 240, 170);
    p.setPen(Qt::NoPen);
    for (int y = 6; y <= 54; y += 12) {
        for (int x = 6; x <= 54; x += 12) {
            QColor dot = ((x / 12 + y / 12) % 2 == 0) ? purple : green;
            // The comparison must run before the alpha is set: it works because dot still has
            // purple's full alpha here.
            dot.setAlpha(dot == purple ? scaled_alpha(55) : scaled_alpha(45));
            p.setBrush(dot);
            p.drawEllipse(QPointF(x, y), 1.6, 1.6);
        }
    }
    p.setBrush(Qt::NoBrush);
    QColor line = purple;
    line.setAlpha(scaled_alpha(25));
    p.setPen(QPen(line, 1));
    // Lines start as far right as 112 because they lean left: the one from 112 enters the tile at
    // x = 64, y = 48 and fills the lower right corner. As 64 is a multiple of 16, the lines meet
    // across tile borders.
    for (int i = -64; i <= 112; i += 16) {
        p.drawLine(QPointF(i, 0), QPointF(i - 64, 64));
    }
    line = green;
    line.setAlpha(scaled_alpha(18));
    p.setPen(QPen(line, 1));
    for (int i = 0; i <= 126; i += 18) {
        p.drawLine(QPointF(i, 0), QPointF(i + 64, 64));
    }
    return image;
}

} // namespace

TourWallpaperPanel::TourWallpaperPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

const QImage& TourWallpaperPanel::tile() {
    static const QImage image = build_tile();
    return image;
}

void TourWallpaperPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1 px outline on whole pixels; without it the outer half
    // would fall outside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), RADIUS, RADIUS);
    p.save();
    p.setClipPath(path);
    p.fillRect(rect(), QColor(10, 10, 10, 90));
    p.fillRect(rect(), QBrush(tile()));
    // The clip must go before the outline is drawn, or it would cut off the outer half of the
    // stroke.
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace qv
