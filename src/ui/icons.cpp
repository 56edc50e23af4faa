/*
 * Loads embedded SVG drawings and turns them into icons sized for a screen's pixel density. The
 * bytes from icon_svg can be passed to create_icon, which puts the colour into the SVG text,
 * renders it to a square canvas, optionally crops it, scales it to the target and marks the pixmap
 * with the device pixel ratio. Resource registration happens before an icon file is opened and can
 * be requested separately for other users of the resource paths.
 */
#include "ui/icons.h"

#include "app/log.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

// Resources of a static library are registered only when referenced.
static void qv_init_icon_resources() {
    // The static initialiser runs the registration once, however often the function is called. The
    // function stands outside namespace qv because Q_INIT_RESOURCE can't be used inside a
    // namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

namespace qv {

namespace {

// Rounds to the nearest pixel; the floor of 1 keeps a tiny or zero size from producing a null
// image.
int to_px(double v) {
    return std::max(1, int(std::nearbyint(v)));
}

} // namespace

void ensure_icon_resources() {
    qv_init_icon_resources();
}

QByteArray icon_svg(const QString& name) {
    qv_init_icon_resources();
    QFile f(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!f.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("[UI] icon not found:"), name);
        return {};
    }
    return f.readAll();
}

double icon_device_pixel_ratio(const QWidget* window) {
    double ratio = 1.0;
    try {
        QScreen* screen = nullptr;
        // The native handle exists only once the top-level window has been created, so a widget
        // that was not shown yet usually ends up with the primary screen.
        if (window && window->window() && window->window()->windowHandle()) {
            screen = window->window()->windowHandle()->screen();
        }
        if (!screen) {
            screen = QGuiApplication::primaryScreen();
        }
        if (screen) {
            ratio = screen->devicePixelRatio();
        }
    } catch (...) {
        ratio = 1.0;
    }
    return std::max(1.0, ratio);
}

QImage trim_transparent(const QImage& image, int alpha_threshold, int margin_px) {
    if (image.isNull()) {
        return image;
    }
    // In this format each pixel is a 32-bit QRgb with plain alpha, which the cast of the scan line
    // below relies on.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // The box starts inside out, so the first visible pixel sets all four sides. If right is still
    // -1 after the scan, no pixel passed the threshold.
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) > alpha_threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return image;
    }
    // QRect includes both corner points: visible columns 10 to 13 with a margin of 2 become 8 to
    // 15, 8 px wide. The intersection cuts off any margin beyond the image.
    const QRect box = QRect(QPoint(left, top), QPoint(right, bottom))
                          .adjusted(-margin_px, -margin_px, margin_px, margin_px)
                          .intersected(image.rect());
    return image.copy(box);
}

QIcon create_icon(const QByteArray& svg_data, const QColor& color, int size_px, double oversample,
                  bool tight, const QWidget* window) {
    icon_audit(QStringLiteral("ICON EMBEDDED: create_icon size=%1 oversample=%2")
                   .arg(size_px)
                   .arg(oversample));
    const double ratio = icon_device_pixel_ratio(window);
    // For size 24, ratio 1.5 and oversample 2, the target is 36 px and the canvas 72 px. An
    // oversample below 1 counts as 1, so the drawing isn't rendered smaller than the target.
    const int target_px = to_px(size_px * ratio);
    const int render_px = to_px(size_px * ratio * std::max(1.0, oversample));

    // The drawings paint in currentColor; the requested colour replaces it.
    const QColor ink = color.isValid() ? color : QColor(Qt::black);
    QByteArray svg = svg_data;
    // The colour goes in as #rrggbb, without its alpha. This has to precede the renderer, which
    // parses the text when it is constructed.
    svg.replace("currentColor", ink.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);

    QImage canvas(render_px, render_px, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the canvas is read or copied.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (color.isValid()) {
            p.setPen(color);
        }
        renderer.render(&p, QRectF(0, 0, render_px, render_px));
    }

    QImage result;
    if (tight) {
        // The crop is rarely square, yet both sides are stretched to the target: a 40 x 20 crop
        // becomes 36 x 36 in the example above.
        result = trim_transparent(canvas, 5, 2)
                     .scaled(target_px, target_px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (render_px != target_px) {
        result =
            canvas.scaled(target_px, target_px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        result = canvas;
    }
    QPixmap pixmap = QPixmap::fromImage(result);
    // Makes a 36 px pixmap at ratio 1.5 count as 24 logical pixels; without it the icon would be
    // laid out at 36.
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}

QIcon create_icon(const QString& svg_text, const QColor& color, int size_px, double oversample,
                  bool tight, const QWidget* window) {
    return create_icon(svg_text.toUtf8(), color, size_px, oversample, tight, window);
}

} // namespace qv
