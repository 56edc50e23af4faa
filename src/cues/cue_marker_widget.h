#pragma once

#include "markers/mark_badge.h"

#include <QPointer>

namespace qv {

class CueMarkerManager;

// The pill of one cue beside its line: the cue's name and its target in a
// violet rounded rectangle (stand markers use their presets' colours), the
// text white in a dark rim. A press selects it.
class CueMarkerWidget : public MarkBadge {
    Q_OBJECT
public:
    static constexpr int MAX_WIDTH_PX = 200;
    static constexpr int INNER_MARGIN_PX = 10;

    CueMarkerWidget(const QString& name, const QString& target, int height_px,
                    CueMarkerManager* manager, QWidget* parent);

    QPointer<CueMarkerManager> manager;
    QString cue_name;
    QString target;
    // Drawn dashed while its target is not in the settings' list.
    bool target_missing = false;

    QString label_text() const;
    void update_geometry();

protected:
    void paint_body(QPainter& p, const QRectF& r) override;
    QString badge_text(const QRectF& r) const override;
    QFont badge_font() const override;
    double rim_width() const override { return 3.0; }
    void mousePressEvent(QMouseEvent* event) override;

private:
    int height_px_;
    QString elided_;
};

} // namespace qv
