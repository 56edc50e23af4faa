#include "prompt/readable_colour.h"

#include <cmath>

namespace qv {

namespace {

double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(from.redF() * (1 - t) + to.redF() * t,
                            from.greenF() * (1 - t) + to.greenF() * t,
                            from.blueF() * (1 - t) + to.blueF() * t);
}

} // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_on(const QColor& text, const QColor& background) {
    if (!text.isValid() || !background.isValid() ||
        contrast_ratio(text, background) >= READABLE_CONTRAST) {
        return text;
    }
    // Towards whichever end contrasts more with the background.
    const QColor target =
        contrast_ratio(Qt::white, background) >= contrast_ratio(Qt::black, background)
            ? QColor(Qt::white)
            : QColor(Qt::black);
    // White or grey text simply becomes black or white; a colour keeps its
    // hue as long as it can (a dark blue link turns light blue).
    if (text.hslSaturationF() < 0.2) {
        return target;
    }
    for (int step = 1; step < 10; ++step) {
        const QColor candidate = mixed(text, target, step / 10.0);
        // Whole 8-bit channels, as the HTML writes them.
        const QColor written(candidate.rgb());
        if (contrast_ratio(written, background) >= READABLE_CONTRAST) {
            return written;
        }
    }
    return target;
}

} // namespace qv
