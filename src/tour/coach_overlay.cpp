/*
 * Paints pulsing frames on a see-through layer above the parent window. set_circles converts
 * screen rectangles to local ones and asks for a repaint; paintEvent then fits the layer to its
 * parent and draws the frames with an opacity taken from the time since construction. No timer
 * runs here, so the pulse moves on only when a repaint happens.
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
        // paintEvent calls this too, so an unchanged geometry must not set off another resize.
        if (geometry() != wanted) {
            setGeometry(wanted);
        }
    }
}

void CoachOverlay::set_circles(const QList<CoachOutline>& global_outlines) {
    outlines_.clear();
    for (const CoachOutline& outline : global_outlines) {
        if (!outline.rect.isValid() || !outline.colour.isValid()) {
            continue;
        }
        // Only the corner needs mapping; the size is the same in both systems.
        outlines_.append(
            {QRect(mapFromGlobal(outline.rect.topLeft()), outline.rect.size()), outline.colour});
    }
    update();
}

// 0 s gives 191, 0.25 s the peak of 255 and 0.75 s the low of 128.
int CoachOverlay::pulse_alpha(double seconds) {
    const double phase = std::fmod(seconds, 1.0);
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
    const int alpha = pulse_alpha(monotonic() - created_at_);

    QList<QRect> grown;
    for (const CoachOutline& outline : outlines_) {
        grown.append(outline.rect.adjusted(-GROW, -GROW, GROW, GROW));
    }
    for (int i = 0; i < outlines_.size(); ++i) {
        // Only the inner half of the stroke shows, and overlapping outlines
        // keep out of each other's inside.
        QPainterPath clip;
        // The pen is centred on this edge, so the clip cuts off the outer 6 of its 12 pixels.
        clip.addRect(grown.at(i));
        for (int j = 0; j < grown.size(); ++j) {
            if (j != i && grown.at(j).intersects(grown.at(i))) {
                QPainterPath other;
                other.addRect(grown.at(j));
                clip = clip.subtracted(other);
            }
        }
        // Other outlines cover this one completely, so nothing of it is left to draw.
        if (clip.isEmpty()) {
            continue;
        }
        QColor colour = outlines_.at(i).colour;
        colour.setAlpha(alpha);
        QPen pen(colour, PEN_WIDTH, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.save();
        p.setClipPath(clip);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(grown.at(i), RADIUS, RADIUS);
        p.restore();
    }
}

} // namespace qv
