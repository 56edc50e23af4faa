/*
 * Sizes, colours and labels the pill of one marker. update_label_geometry fits the preset's name
 * to the width limit, keeps the shortened text and fixes the widget's size; painting then uses
 * that stored text. Names and styles come from the manager's preset list at the time of the call,
 * so the manager must ask for a new measurement after a rename. The manager pointer can be null,
 * and lookups then fall back to plain defaults.
 */
#include "presidentials/presidential_marker_widget.h"

#include "presidentials/presidential_marker_manager.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qv {

PresidentialMarkerWidget::PresidentialMarkerWidget(const QString& id, int size,
                                                   PresidentialMarkerManager* owner,
                                                   QWidget* parent,
                                                   const std::optional<PresetStyle>& style)
    : MarkBadge(parent), manager(owner), preset_id(id), size_px(size), style_(style) {
    setObjectName(QStringLiteral("presidential_marker"));
    setStyleSheet(QStringLiteral("border: none; background-color: transparent; color: white;"));
    QFont f = parent ? parent->font() : font();
    f.setBold(true);
    setFont(f);
    // The clicked signal also covers activation by keyboard, which mousePressEvent does not see.
    connect(this, &QPushButton::clicked, this, [this] {
        if (manager) {
            manager->select_widget(this);
        }
    });
    // Must follow setFont(), since the width is measured with the widget's font.
    update_label_geometry();
    update_tooltip();
}

// An empty style hands the look back to the preset. The size is left alone, so a caller whose
// label changes too must also call update_label_geometry.
void PresidentialMarkerWidget::set_style(const std::optional<PresetStyle>& style) {
    style_ = style;
    update_tooltip();
    update();
}

// The first source that applies wins: the style set on the pill, the preset's, the stand's pole,
// then the default.
PresetStyle PresidentialMarkerWidget::style_in_effect() const {
    if (style_) {
        return *style_;
    }
    if (manager && !preset_id.isEmpty()) {
        if (const Preset* preset = manager->presets.get_preset_by_id(preset_id)) {
            return preset->style;
        }
    }
    if (const PresidentialPole* pole = get_presidential_pole_by_stand_id(stand_id)) {
        return pole->mark();
    }
    return PresetStyle{};
}

QColor PresidentialMarkerWidget::base_color() const {
    const QColor c(style_in_effect().color);
    return c.isValid() ? c : QColor(0, 170, 0);
}

// A preset without a name reads "Missing" too, just like one that is not in the list.
QString PresidentialMarkerWidget::label_text() const {
    if (!manager || preset_id.isEmpty()) {
        return QStringLiteral("Preset");
    }
    const Preset* preset = manager->presets.get_preset_by_id(preset_id);
    if (!preset || preset->name.isEmpty()) {
        return QStringLiteral("Missing");
    }
    return preset->name;
}

// The size follows the pill's height but stays within 10 to 12 points: 32 px gives 11.52, rounded
// to 12, while 20 px gives 7.2, raised to 10.
QFont PresidentialMarkerWidget::label_font() const {
    QFont f = font();
    f.setBold(true);
    const double wanted = std::max(10.0, std::min(12.0, size_px * 0.36));
    f.setPointSize(std::max(9, int(std::nearbyint(wanted))));
    return f;
}

int PresidentialMarkerWidget::fill_alpha() const {
    return (selected || hovered) ? EDIT_PILL_SELECTED_ALPHA : EDIT_PILL_FILL_ALPHA;
}

void PresidentialMarkerWidget::update_label_geometry() {
    const QFontMetrics fm(label_font());
    const QString full = label_text();
    // The text may take 220 - 2 * 12 = 196 px. A name 100 px wide gives a pill of 124.
    elided_ = fm.elidedText(full, Qt::ElideRight, MAX_WIDTH_PX - 2 * INNER_MARGIN_PX);
    // A name cut short fills the widest pill, whatever the glyphs left over.
    const int w = elided_ != full ? MAX_WIDTH_PX
                                  : std::max(2 * INNER_MARGIN_PX,
                                             fm.horizontalAdvance(elided_) + 2 * INNER_MARGIN_PX);
    setFixedSize(w, size_px);
    update();
}

void PresidentialMarkerWidget::update_tooltip() {
    QString tip;
    if (manager && !preset_id.isEmpty()) {
        tip = manager->build_preset_tooltip(preset_id);
    }
    setToolTip(tip.isEmpty() ? QString::number(stand_id) : tip);
}

// Selects on press, before the button is released, and covers the right button, which does not
// trigger clicked. The base call keeps normal clicks working.
void PresidentialMarkerWidget::mousePressEvent(QMouseEvent* event) {
    if (manager && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        manager->select_widget(this);
    }
    QPushButton::mousePressEvent(event);
}

void PresidentialMarkerWidget::paint_body(QPainter& p, const QRectF& r) {
    const QColor base = base_color();
    QColor fill = base;
    fill.setAlpha(fill_alpha());
    QColor border = base;
    border.setAlpha(EDIT_PILL_BORDER_ALPHA);
    p.setPen(QPen(border, 1.5));
    p.setBrush(fill);
    const double radius = r.height() / 2.6;
    p.drawRoundedRect(r, radius, radius);
}

// The stored text matches the fixed width; eliding to the rectangle is only for when none is
// stored.
QString PresidentialMarkerWidget::badge_text(const QRectF& r) const {
    if (!elided_.isEmpty()) {
        return elided_;
    }
    return QFontMetrics(label_font()).elidedText(label_text(), Qt::ElideRight, int(r.width()));
}

} // namespace qv
