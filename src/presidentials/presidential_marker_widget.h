#pragma once

#include "presidentials/presidential_poles.h"

#include <QPointer>
#include <QPushButton>

#include <optional>

namespace qv {

class PresidentialMarkerManager;

// The pill that shows one stand marker beside the script: a translucent
// rounded rectangle in its preset's colour with the preset's name in white
// with a dark outline. Its manager places it; a click or press selects it.
class PresidentialMarkerWidget : public QPushButton {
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
    bool selected = false;
    bool hovered = false;

    void set_style(const std::optional<PresetStyle>& style);
    const std::optional<PresetStyle>& style() const { return style_; }
    void set_selected(bool on);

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
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<PresetStyle> style_;
    QString elided_;
};

} // namespace qv
