#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

namespace qv {

// One outline: a rectangle and its colour.
struct CoachOutline {
    QRect rect;
    QColor colour;
    bool operator==(const CoachOutline& other) const {
        return rect == other.rect && colour == other.colour;
    }
};

// A transparent layer over the whole of a window that draws pulsing rounded
// frames around the widgets a tour step talks about. It lets every mouse
// event through and never takes focus, so the window works as usual below.
class CoachOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int GROW = 2;
    // The visible width of the outline.
    static constexpr int BAND = 6;
    static constexpr int RADIUS = 10;

    explicit CoachOverlay(QWidget* parent, bool embedded = true);

    // Rectangles in global screen coordinates; invalid pairs are dropped.
    void set_circles(const QList<CoachOutline>& global_outlines);
    // The outlines in the overlay's own coordinates.
    const QList<CoachOutline>& outlines() const { return outlines_; }
    // Covers the parent's whole area.
    void sync_to_parent();

    // The stroke alpha for a time since creation: once a second between half
    // and full opacity.
    static int pulse_alpha(double seconds_since_creation);

    // Where an outline of `target` is drawn in an overlay of `area`: a band
    // around the target, outside it so the widget stays whole, or along its
    // inner edge when the outside does not fit (a whole window). `inner` is
    // the part the band leaves out.
    struct Band {
        QRect outer;
        QRect inner;
    };
    static Band band_for(const QRect& target, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The pixels the outlines cover: all a pulse needs to repaint.
    QRegion outline_region() const;
    int alpha_ = -1;
    QList<CoachOutline> outlines_;
    double created_at_;
};

} // namespace qv
