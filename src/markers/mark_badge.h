#pragma once

#include <QPushButton>

class QPainter;

namespace qv {

// What every mark's badge beside the script shares: a flat button without
// focus that shows whether it is selected or under the mouse, and paints its
// body (each kind its own shape) with its text in white inside a dark rim,
// readable on every colour.
class MarkBadge : public QPushButton {
    Q_OBJECT
public:
    explicit MarkBadge(QWidget* parent, const QString& text = {});

    bool selected = false;
    bool hovered = false;

    void set_selected(bool on);

protected:
    // The shape inside `r` (the badge's rect less a 2 px margin).
    virtual void paint_body(QPainter& p, const QRectF& r) = 0;
    // The text drawn centred in `r`, its font and the width of its rim.
    virtual QString badge_text(const QRectF& r) const = 0;
    virtual QFont badge_font() const = 0;
    virtual double rim_width() const = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace qv
