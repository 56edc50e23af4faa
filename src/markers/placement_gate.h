#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QTextEdit;

namespace qv {

// Which marks can be placed beside their text without laying the whole
// script out. Qt lays a freshly loaded document out a slice at a time
// between events; asking for the place of a character further down lays
// everything up to it out at once (for a 400,000-character script, most of
// the cost of opening it). A mark is placeable when its block has been laid
// out already, or when it lies on the visible page (laid out for painting
// anyway); the others wait, and `advanced` says when the layout has moved
// on so the manager can place them.
class PlacementGate : public QObject {
    Q_OBJECT
public:
    explicit PlacementGate(QTextEdit* edit, QObject* parent = nullptr);

    // Starts a placement pass: finds the last character of the visible page.
    void begin_pass();
    // Whether the mark at `position` can be placed in this pass; a refusal
    // is remembered, and the pass's end waits for the layout to go on.
    bool placeable(int position);
    // Ends the pass. When a mark had to wait, `advanced` is emitted once the
    // document's layout has grown (coalesced: once per turn of the loop).
    void end_pass();

    // Whether a mark waited in the last pass.
    bool waiting() const { return waiting_; }

Q_SIGNALS:
    void advanced();

private:
    void watch_layout();
    void on_layout_grew();

    QPointer<QTextEdit> edit_;
    int visible_end_ = -1;
    bool deferred_ = false;
    bool waiting_ = false;
    bool advance_queued_ = false;
    QMetaObject::Connection watching_;
};

} // namespace qv
