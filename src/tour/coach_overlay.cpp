/*
 * Draws pulsing rounded frames around given rectangles on a see-through layer above a window. The
 * caller hands global rectangles to set_circles again and again; each call maps them to local
 * coordinates, works out the alpha for that moment and, if something changed, schedules a repaint
 * of just the old and new frames. paintEvent then draws from the stored outlines_ and alpha_. Both
 * sides take their rectangles from band_for, so the area repainted matches the area drawn. There
 * is no timer here: the pulse moves only as long as set_circles keeps being called.
 */
#include "tour/coach_overlay.h"

#include "app/clock.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace qv {

CoachOverlay::CoachOverlay(QWidget* parent, bool embedded)
    : QWidget(parent), created_at_(monotonic()) {
    setObjectName(QStringLiteral("tour_coach_overlay"));
    if (!embedded) {
        // Without embedding the overlay is a window of its own, so it needs window flags to refuse
        // focus and let input through to whatever lies below.
        setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    sync_to_parent();
}

void CoachOverlay::sync_to_parent() {
    if (QWidget* p = parentWidget()) {
        const QRect wanted(QPoint(0, 0), p->size());
        if (geometry() != wanted) {
            setGeometry(wanted);
        }
    }
}

void CoachOverlay::set_circles(const QList<CoachOutline>& global_outlines) {
    QList<CoachOutline> wanted;
    for (const CoachOutline& outline : global_outlines) {
        if (!outline.rect.isValid() || !outline.colour.isValid()) {
            continue;
        }
        wanted.append(
            {QRect(mapFromGlobal(outline.rect.topLeft()), outline.rect.size()), outline.colour});
    }
    const int alpha = pulse_alpha(monotonic() - created_at_);
    // The alpha is part of the test because the pulse must go on while the rectangles stand still.
    if (wanted == outlines_ && alpha == alpha_) {
        return;
    }
    // Repainting the whole window under the overlay ten times a second cost
    // several percent of a core: only the outlines' bands change.
    QRegion dirty = outline_region();
    // The old region has to be taken before this assignment, or a frame that moved or vanished
    // would stay on screen.
    outlines_ = wanted;
    alpha_ = alpha;
    dirty += outline_region();
    update(dirty);
}

CoachOverlay::Band CoachOverlay::band_for(const QRect& target, const QRect& area) {
    const QRect grown = target.adjusted(-GROW, -GROW, GROW, GROW);
    const QRect outside = grown.adjusted(-BAND, -BAND, BAND, BAND);
    // A 50x20 target at 100,100 grows to 54x24 at 98,98, and its band reaches out to 66x36 at
    // 92,92. In a 400x300 area that fits. A target filling the area does not: its band runs from
    // -2 to 4 on each axis, so 4 of its 6 pixels show.
    if (area.contains(outside)) {
        return {outside, grown};
    }
    return {grown, grown.adjusted(BAND, BAND, -BAND, -BAND)};
}

QRegion CoachOverlay::outline_region() const {
    QRegion region;
    for (const CoachOutline& outline : outlines_) {
        const Band band = band_for(outline.rect, rect());
        // One pixel more for the antialiased edge.
        region += QRegion(band.outer.adjusted(-1, -1, 1, 1))
                      .subtracted(QRegion(band.inner.adjusted(1, 1, -1, -1)));
    }
    return region;
}

int CoachOverlay::pulse_alpha(double seconds) {
    const double phase = std::fmod(seconds, 1.0);
    // The sine is scaled to 0..1: 0 s gives 0.5 and alpha 191, 0.25 s gives 255, 0.75 s gives 128.
    const double a = 0.5 + 0.5 * std::sin(2.0 * M_PI * phase);
    return int(128 + 127 * a);
}

void CoachOverlay::paintEvent(QPaintEvent*) {
    sync_to_parent();
    if (outlines_.isEmpty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int alpha = alpha_ >= 0 ? alpha_ : pulse_alpha(monotonic() - created_at_);

    QList<Band> bands;
    QList<QRect> grown;
    for (const CoachOutline& outline : outlines_) {
        bands.append(band_for(outline.rect, rect()));
        grown.append(outline.rect.adjusted(-GROW, -GROW, GROW, GROW));
    }
    for (int i = 0; i < outlines_.size(); ++i) {
        // The band only, and overlapping outlines keep out of each other's
        // inside.
        QPainterPath clip;
        clip.addRect(bands.at(i).outer);
        QPainterPath inner;
        inner.addRect(bands.at(i).inner);
        clip = clip.subtracted(inner);
        for (int j = 0; j < grown.size(); ++j) {
            // The other target's grown rectangle is cut out, not its band, so two neighbouring
            // bands may still cross each other.
            if (j != i && grown.at(j).intersects(bands.at(i).outer)) {
                QPainterPath other;
                other.addRect(grown.at(j));
                clip = clip.subtracted(other);
            }
        }
        // A band lying wholly inside another outline's grown rectangle has nothing left to draw.
        if (clip.isEmpty()) {
            continue;
        }
        QColor colour = outlines_.at(i).colour;
        colour.setAlpha(alpha);
        // A stroke along the middle of the band, as wide as the band.
        const QRectF middle =
            QRectF(bands.at(i).outer).adjusted(BAND / 2.0, BAND / 2.0, -BAND / 2.0, -BAND / 2.0);
        // The middle line lies 3 pixels inside the outer rectangle, so the 6 pixel pen reaches
        // from the outer edge to the inner one.
        QPen pen(colour, BAND, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.save();
        p.setClipPath(clip);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(middle, RADIUS, RADIUS);
        p.restore();
    }
}

} // namespace qv
