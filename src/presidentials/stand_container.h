#pragma once

#include <QFrame>
#include <QString>

class QMimeData;

namespace qv {

inline const QString STAND_DRAG_MIME = QStringLiteral("application/x-quorvelith-stand");

// One stand's column in the stands panel. It knows its stand id (also as the
// "stand_id" property) and accepts another stand dropped on it. The panel
// starts no such drag itself: QDrag::exec would spin a nested event loop, so
// reordering by hand is the horizontal swap gesture.
class StandContainer : public QFrame {
    Q_OBJECT
public:
    explicit StandContainer(int stand_id, QWidget* parent = nullptr);
    int stand_id() const { return stand_id_; }

    // The stand id a drag payload names, or 0.
    static int dragged_stand_id(const QMimeData* mime);

Q_SIGNALS:
    // Move `dragged_id` before this stand, or after it.
    void stand_dropped(int dragged_id, int target_id, bool after);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool accepts(const QMimeData* mime) const;
    void restore_style();

    int stand_id_;
    QString style_before_drag_;
    bool highlighted_ = false;
};

} // namespace qv
