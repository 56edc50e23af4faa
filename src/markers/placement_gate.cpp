/*
 * Lets marks be placed without forcing layout of a whole long document. A pass runs begin_pass(),
 * placeable() for the positions, then end_pass(); if a position was refused, advanced() is emitted
 * after the layout grows, so that a new pass can run.
 */
#include "markers/placement_gate.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

namespace qv {

PlacementGate::PlacementGate(QTextEdit* edit, QObject* parent)
    : QObject(parent), edit_(edit) {}

void PlacementGate::begin_pass() {
    deferred_ = false;
    visible_end_ = -1;
    if (!edit_) {
        return;
    }
    const QWidget* vp = edit_->viewport();
    // Hit-testing the bottom corner lays out only down to it.
    visible_end_ =
        edit_->cursorForPosition(QPoint(vp->width() - 1, vp->height() - 1)).position();
}

bool PlacementGate::placeable(int position) {
    if (!edit_) {
        return false;
    }
    if (position <= visible_end_) {
        return true;
    }
    const QTextBlock block = edit_->document()->findBlock(position);
    // A position with no block passes, since waiting would never give it one; a block without
    // lines is not laid out yet.
    if (!block.isValid() || (block.layout() && block.layout()->lineCount() > 0)) {
        return true;
    }
    deferred_ = true;
    return false;
}

void PlacementGate::end_pass() {
    waiting_ = deferred_;
    if (waiting_) {
        watch_layout();
    } else if (watching_) {
        // Disconnecting also empties the handle, so watch_layout() can connect again later.
        disconnect(watching_);
    }
}

void PlacementGate::watch_layout() {
    if (watching_ || !edit_) {
        return;
    }
    watching_ = connect(edit_->document()->documentLayout(),
                        &QAbstractTextDocumentLayout::documentSizeChanged, this,
                        &PlacementGate::on_layout_grew);
}

void PlacementGate::on_layout_grew() {
    // Several size changes before the timer fires give one advanced().
    if (advance_queued_) {
        return;
    }
    advance_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        advance_queued_ = false;
        if (waiting_) {
            Q_EMIT advanced();
        }
    });
}

} // namespace qv
