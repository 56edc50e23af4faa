/*
 * Turns a drag carrying another stand's id into a stand_dropped signal, without moving any widget
 * itself. An acceptable enter saves the style sheet and adds a dashed border, and a leave or a
 * drop puts the saved sheet back. The drop reads the payload again and refuses the column's own
 * id.
 */
#include "presidentials/stand_container.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace qv {

StandContainer::StandContainer(int stand_id, QWidget* parent)
    : QFrame(parent), stand_id_(stand_id) {
    setFrameShape(QFrame::StyledPanel);
    setProperty("stand_id", stand_id);
    setAcceptDrops(true);
}

int StandContainer::dragged_stand_id(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(STAND_DRAG_MIME)) {
        return 0;
    }
    bool ok = false;
    const int id = QString::fromUtf8(mime->data(STAND_DRAG_MIME)).trimmed().toInt(&ok);
    return ok && id > 0 ? id : 0;
}

bool StandContainer::accepts(const QMimeData* mime) const {
    const int id = dragged_stand_id(mime);
    return id > 0 && id != stand_id_;
}

void StandContainer::dragEnterEvent(QDragEnterEvent* event) {
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // A repeated enter must not save the sheet that already has the border, or restoring would
    // leave it on.
    if (!highlighted_) {
        style_before_drag_ = styleSheet();
        highlighted_ = true;
        setStyleSheet(style_before_drag_ + QStringLiteral("border: 1px dashed #6c6c6c;"));
    }
    event->acceptProposedAction();
}

void StandContainer::dragLeaveEvent(QDragLeaveEvent* event) {
    restore_style();
    QFrame::dragLeaveEvent(event);
}

void StandContainer::restore_style() {
    if (highlighted_) {
        highlighted_ = false;
        setStyleSheet(style_before_drag_);
    }
}

void StandContainer::dropEvent(QDropEvent* event) {
    restore_style();
    const int dragged = dragged_stand_id(event->mimeData());
    if (dragged <= 0 || dragged == stand_id_) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The exact middle counts as before: at width 100, x = 50 gives false and x = 51 gives true.
    const bool after = event->pos().x() > width() / 2;
    Q_EMIT stand_dropped(dragged, stand_id_, after);
}

} // namespace qv
