#pragma once

#include "presidentials/presets.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>

class QGridLayout;
class QPushButton;

namespace qv {

// What a preset card asks of the stands panel.
struct PresetCardHost {
    // Width of that stand's slider (its column's minimum width).
    std::function<int(int)> stand_slider_width;
    // The stand's display name.
    std::function<QString(int)> stand_name;
    std::function<void(const QString& preset_id)> mark_at_cursor;
    std::function<void(const QString& preset_id)> delete_preset;
    std::function<void(const QString& preset_id, const QString& name)> rename_preset;
    std::function<void(const QString& preset_id, int stand_id, int inches)> set_height;
};

// One preset in the stands panel: its name, one height field per shown
// stand, "Mark at Cursor" and "Delete Preset", tinted with the preset's
// colour. A left press anywhere on it reports `clicked` before the pressed
// control acts.
class PresetCardWidget : public QFrame {
    Q_OBJECT
public:
    PresetCardWidget(const Preset& preset, const QList<int>& stand_order, const QFont& small_font,
                     PresetCardHost host, QWidget* parent = nullptr);

    QString preset_id() const { return preset_id_; }
    bool is_active() const { return active_; }
    const QMap<int, int>& heights() const { return heights_; }
    const QList<int>& stand_order() const { return order_; }

    void set_stand_order(const QList<int>& ids);
    void set_active(bool active);
    // Re-applies column widths and label elision, then the size.
    void sync_geometry_from_dialog();
    // Refreshes the cached preset (name, heights, style).
    void update_from_preset(const Preset& preset);

    QLineEdit* name_field() const { return name_edit_; }
    QLineEdit* height_field(int stand_id) const { return height_fields_.value(stand_id); }
    QPushButton* mark_button() const { return mark_button_; }
    QPushButton* delete_button() const { return delete_button_; }

    // The fill and border for a base colour (pure, for tests).
    static QColor fill_color(const QColor& base, bool active);
    static QColor border_color(const QColor& base, bool active);
    static QColor base_color(const QString& style_color);

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild_cells();
    void apply_style();
    void watch(QWidget* w);
    void on_height_edited(int stand_id);

    QString preset_id_;
    QMap<int, int> heights_;
    PresetStyle style_;
    bool active_ = false;
    QList<int> order_;
    QFont small_font_;
    PresetCardHost host_;
    QLineEdit* name_edit_ = nullptr;
    QWidget* grid_host_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QMap<int, QPointer<QLineEdit>> height_fields_;
    QMap<int, QPointer<QLabel>> name_labels_;
    QPushButton* mark_button_ = nullptr;
    QPushButton* delete_button_ = nullptr;
};

} // namespace qv
