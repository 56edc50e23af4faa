/*
 * Emits clicked() as the left button goes down, without waiting for the release, then passes each
 * press on to QLabel.
 */
#include "presidentials/zivadirivav_status_label.h"

#include <QMouseEvent>

namespace qv {

ZivaDirivavStatusLabel::ZivaDirivavStatusLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void ZivaDirivavStatusLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Q_EMIT clicked();
    }
    QLabel::mousePressEvent(event);
}

} // namespace qv
