/*
 * Keeps the selected and hovered flags of a badge and repaints when they change; painting leaves
 * the body, text, font and rim to the subclass and does only the centring and outlining here.
 */
#include "markers/mark_badge.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace qv {

MarkBadge::MarkBadge(QWidget* parent, const QString& text) : QPushButton(text, parent) {
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void MarkBadge::set_selected(bool on) {
    if (selected != on) {
        selected = on;
        update();
    }
}

void MarkBadge::enterEvent(QEvent* event) {
    hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void MarkBadge::leaveEvent(QEvent* event) {
    hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void MarkBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    paint_body(p, r);

    const QFont f = badge_font();
    const QFontMetrics fm(f);
    const QString text = badge_text(r);
    const QRect bounds = fm.boundingRect(text);
    // Subtracting bounds.left() centres the ink itself: with centre 20, width 12 and left 1, x is
    // 13 and the glyphs span 14 to 26.
    const double x = r.center().x() - bounds.width() / 2.0 - bounds.left();
    const double y = r.center().y() + bounds.height() / 2.0 - fm.descent();
    QPainterPath path;
    path.addText(QPointF(x, y), f, text);
    // The rim goes first: the white fill then covers the stroke's inner half, leaving half of
    // rim_width() outside the letters.
    p.setPen(QPen(Qt::black, rim_width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
}

} // namespace qv
