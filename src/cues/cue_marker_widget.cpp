/*
 * Sizes and paints the pill of one cue and passes presses on to the manager. update_geometry
 * shortens the label once and stores it in elided_, which painting then reads, so it has to be
 * called again after a change to the name, target or target_missing.
 */
#include "cues/cue_marker_widget.h"

#include "cues/cue_marker_manager.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

const QColor CUE_COLOR(124, 58, 237);

} // namespace

CueMarkerWidget::CueMarkerWidget(const QString& name, const QString& target_name, int height_px,
                                 CueMarkerManager* owner, QWidget* parent)
    : MarkBadge(parent), manager(owner), cue_name(name), target(target_name),
      height_px_(height_px) {
    setObjectName(QStringLiteral("cue_marker_pill"));
    update_geometry();
}

QString CueMarkerWidget::label_text() const {
    const QString name = cue_name.isEmpty() ? QStringLiteral("Cue") : cue_name;
    return QStringLiteral("%1 \u2192 %2").arg(name, target);
}

QFont CueMarkerWidget::badge_font() const {
    QFont f = font();
    f.setBold(true);
    // Scales with the pill within 8 to 11 points: a height of 22 gives 8.8, cut to 8, and 28 gives
    // 11.
    f.setPointSize(std::max(8, std::min(11, int(height_px_ * 0.4))));
    return f;
}

void CueMarkerWidget::update_geometry() {
    const QFontMetrics fm(badge_font());
    const QString full = label_text();
    // Leaves 180 pixels for text, so text and both margins stay within the 200 pixel limit.
    elided_ = fm.elidedText(full, Qt::ElideRight, MAX_WIDTH_PX - 2 * INNER_MARGIN_PX);
    setFixedSize(std::min(MAX_WIDTH_PX, fm.horizontalAdvance(elided_) + 2 * INNER_MARGIN_PX),
                 height_px_);
    setToolTip(target_missing
                   ? QStringLiteral("Cue \"%1\": target \"%2\" is not in Settings > Cue Targets")
                         .arg(cue_name, target)
                   : QStringLiteral("Cue \"%1\" fires %2").arg(cue_name, target));
    // A change of target_missing may leave the size as it was, so the repaint is requested
    // explicitly.
    update();
}

void CueMarkerWidget::paint_body(QPainter& p, const QRectF& r) {
    QColor fill = CUE_COLOR;
    fill.setAlpha((selected || hovered) ? 150 : 95);
    QColor border = CUE_COLOR;
    border.setAlpha(200);
    QPen pen(border, 1.5);
    if (target_missing) {
        pen.setStyle(Qt::DashLine);
        // Takes over the alpha chosen above, so hovering and selection still show on a grey pill.
        fill = QColor(120, 120, 120, fill.alpha());
    }
    p.setPen(pen);
    p.setBrush(fill);
    const double radius = r.height() / 2.6;
    p.drawRoundedRect(r, radius, radius);
}

QString CueMarkerWidget::badge_text(const QRectF&) const {
    return elided_;
}

void CueMarkerWidget::mousePressEvent(QMouseEvent* event) {
    if (manager && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        manager->select_widget(this);
    }
    QPushButton::mousePressEvent(event);
}

} // namespace qv
