/*
 * Computes start-up rectangles from a screen area by integer arithmetic alone, without touching a
 * window. The main window's rectangle is taken from the three-way split, with a fixed share of the
 * area as fallback.
 */
#include "ui/startup_geometry.h"

namespace qv {

std::optional<QMap<QString, QRect>> compute_startup_thirds_rects(const QRect& g) {
    if (!g.isValid()) {
        return std::nullopt;
    }
    const int third_w = g.width() / 3;
    const int h = g.height() / 2;
    // An area less than 3 wide or 2 high would give empty rectangles.
    if (third_w <= 0 || h <= 0) {
        return std::nullopt;
    }
    QMap<QString, QRect> rects;
    rects.insert(QStringLiteral("edit"), QRect(g.x(), g.y(), third_w, h));
    rects.insert(QStringLiteral("prompt"), QRect(g.x() + third_w, g.y(), third_w, h));
    // The last third takes the division's remainder: a width of 1000 gives 333, 333 and 334,
    // leaving no gap at the right edge.
    rects.insert(QStringLiteral("tour"),
                 QRect(g.x() + 2 * third_w, g.y(), g.width() - 2 * third_w, h));
    return rects;
}

QRect startup_main_window_rect(const QRect& available) {
    if (const auto thirds = compute_startup_thirds_rects(available)) {
        return thirds->value(QStringLiteral("edit"));
    }
    // Integer parts of 37.5 % and 50 % of the available area.
    const int w = int(available.width() * 0.375);
    const int h = int(available.height() * 0.5);
    return QRect(available.x(), available.y(), w, h);
}

} // namespace qv
