#pragma once

#include "presidentials/presidential_poles.h"

#include "markers/mark_badge.h"

#include <QPointer>

#include <optional>

namespace qv {

class PresidentialMarkerManager;

// The pill that shows one stand marker beside the script: a translucent
// rounded rectangle in its preset's colour with the preset's name in white
// with a dark outline. Its manager places it; a click or press selects it.
class PresidentialMarkerWidget : public MarkBadge {
    Q_OBJECT
public:
    static constexpr int EDIT_PILL_FILL_ALPHA = 55;
    static constexpr int EDIT_PILL_SELECTED_ALPHA = 85;
    static constexpr int EDIT_PILL_BORDER_ALPHA = 90;
    static constexpr int MAX_WIDTH_PX = 220;
    static constexpr int INNER_MARGIN_PX = 12;

    PresidentialMarkerWidget(const QString& preset_id, int size_px,
                             PresidentialMarkerManager* manager, QWidget* parent,
                             const std::optional<PresetStyle>& style = std::nullopt);

    QPointer<PresidentialMarkerManager> manager;
    QString preset_id;
    int stand_id = 1;
    int height_in = 0;
    int size_px = 32;

    void set_style(const std::optional<PresetStyle>& style);
    const std::optional<PresetStyle>& style() const { return style_; }
    void update_tooltip();
    void update_label_geometry();

    // What the pill shows and draws with, for the manager and for tests.
    QString label_text() const;
    QString elided_label() const { return elided_; }
    QFont label_font() const;
    QColor base_color() const;
    PresetStyle style_in_effect() const;
    int fill_alpha() const;

protected:
    void paint_body(QPainter& p, const QRectF& r) override;
    QString badge_text(const QRectF& r) const override;
    QFont badge_font() const override { return label_font(); }
    // The dark rim keeps the white name readable on every preset colour.
    double rim_width() const override { return 3.0; }
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::optional<PresetStyle> style_;
    QString elided_;
};

} // namespace qv
