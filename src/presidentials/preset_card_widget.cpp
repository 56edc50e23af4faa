/*
 * Builds the card of one preset around a grid with a label and a height field per stand. User
 * edits leave through the host callbacks, each tested before it is called, and outside changes
 * come in through update_from_preset and set_stand_order, which rebuild the grid. A rebuild ends
 * by applying the style, the column widths and the stand names, so new cells are complete when it
 * returns.
 */
#include "presidentials/preset_card_widget.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

constexpr int HEIGHT_FIELD_WIDTH = 40;
constexpr int MIN_LABEL_WIDTH = 20;
constexpr int LABEL_WIDTH_BEFORE_LAYOUT = 120;

// Takes the first run of digits wherever it stands and keeps at most six of them, so toInt cannot
// overflow: "12 in" gives 12, "-5" gives 5. Text without digits gives 0 with *found false.
int first_digits(const QString& text, bool* found) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const auto m = digits.match(text);
    *found = m.hasMatch();
    return m.hasMatch() ? m.captured(0).left(6).toInt() : 0;
}

} // namespace

QColor PresetCardWidget::base_color(const QString& style_color) {
    const QColor c(style_color);
    return c.isValid() && !style_color.isEmpty() ? c : QColor(0, 170, 0);
}

// Moves each channel 82% of the way to white, or 76% when active, so the active card looks
// stronger. A channel of 0 becomes 209, or 193 when active; 255 stays 255.
QColor PresetCardWidget::fill_color(const QColor& base, bool active) {
    const double r = active ? 0.76 : 0.82;
    auto ch = [r](int v) { return int(v + (255 - v) * r); };
    return QColor(ch(base.red()), ch(base.green()), ch(base.blue()));
}

QColor PresetCardWidget::border_color(const QColor& base, bool active) {
    return base.darker(active ? 160 : 150);
}

PresetCardWidget::PresetCardWidget(const Preset& preset, const QList<int>& stand_order,
                                   const QFont& small_font, PresetCardHost host, QWidget* parent)
    : QFrame(parent), preset_id_(preset.preset_id), heights_(preset.heights), style_(preset.style),
      order_(stand_order), small_font_(small_font), host_(std::move(host)) {
    setObjectName(QStringLiteral("presetCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    outer->setSpacing(6);

    name_edit_ = new QLineEdit(preset.name, this);
    name_edit_->setFont(small_font_);
    name_edit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Connected after the field got its first text, so building a card sends no rename. From here
    // on each change of the text is sent, keystroke by keystroke.
    connect(name_edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (host_.rename_preset) {
            host_.rename_preset(preset_id_, text);
        }
    });
    outer->addWidget(name_edit_);

    grid_host_ = new QWidget(this);
    grid_ = new QGridLayout(grid_host_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(10);
    outer->addWidget(grid_host_);

    auto* bottom = new QHBoxLayout();
    mark_button_ = new QPushButton(QStringLiteral("Mark at Cursor"), this);
    delete_button_ = new QPushButton(QStringLiteral("Delete Preset"), this);
    for (QPushButton* b : {mark_button_, delete_button_}) {
        // Inside a QDialog push buttons are auto-default, and Enter in a text field could then
        // press one of these two.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFont(small_font_);
    }
    connect(mark_button_, &QPushButton::clicked, this, [this] {
        if (host_.mark_at_cursor) {
            host_.mark_at_cursor(preset_id_);
        }
    });
    connect(delete_button_, &QPushButton::clicked, this, [this] {
        if (host_.delete_preset) {
            host_.delete_preset(preset_id_);
        }
    });
    bottom->addWidget(mark_button_);
    bottom->addStretch(1);
    bottom->addWidget(delete_button_);
    outer->addLayout(bottom);

    watch(this);
    watch(name_edit_);
    watch(grid_host_);
    watch(mark_button_);
    watch(delete_button_);
    rebuild_cells();
}

void PresetCardWidget::watch(QWidget* w) {
    w->installEventFilter(this);
}

bool PresetCardWidget::eventFilter(QObject* watched, QEvent* event) {
    // A press on any part selects the card first, then the control acts.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Q_EMIT clicked();
    }
    // The base class returns false, so the press still reaches its target. A label that ignores
    // the press passes it on to its parents, which are watched too, so one press can emit clicked
    // more than once.
    return QFrame::eventFilter(watched, event);
}

void PresetCardWidget::update_from_preset(const Preset& preset) {
    heights_ = preset.heights;
    style_ = preset.style;
    // A field with the focus keeps what the user is typing. The blocker stops setText from coming
    // back to the host as a rename.
    if (name_edit_->text() != preset.name && !name_edit_->hasFocus()) {
        const QSignalBlocker block(name_edit_);
        name_edit_->setText(preset.name);
    }
    rebuild_cells();
}

void PresetCardWidget::set_stand_order(const QList<int>& ids) {
    order_ = ids;
    rebuild_cells();
}

void PresetCardWidget::rebuild_cells() {
    while (QLayoutItem* item = grid_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deleted later, not at once, because a rebuild may be started from a signal of one of
            // these very fields.
            w->deleteLater();
        }
        delete item;
    }
    // QGridLayout keeps its column count after its items are gone. Going from five stands to three
    // would otherwise leave two empty columns with their old width and stretch.
    for (int c = 0; c < grid_->columnCount(); ++c) {
        grid_->setColumnMinimumWidth(c, 0);
        grid_->setColumnStretch(c, 0);
    }
    height_fields_.clear();
    name_labels_.clear();
    int column = 0;
    for (int stand_id : qAsConst(order_)) {
        auto* label = new QLabel(grid_host_);
        label->setFont(small_font_);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(MIN_LABEL_WIDTH);
        auto* field = new QLineEdit(grid_host_);
        field->setFont(small_font_);
        field->setAlignment(Qt::AlignCenter);
        field->setValidator(new QIntValidator(0, 24, field));
        field->setFixedWidth(HEIGHT_FIELD_WIDTH);
        field->setText(QString::number(heights_.value(stand_id, 0)));
        connect(field, &QLineEdit::editingFinished, this,
                [this, stand_id] { on_height_edited(stand_id); });
        grid_->addWidget(label, 0, column, Qt::AlignHCenter);
        grid_->addWidget(field, 1, column, Qt::AlignHCenter);
        grid_->setColumnStretch(column, 1);
        watch(label);
        watch(field);
        height_fields_.insert(stand_id, field);
        name_labels_.insert(stand_id, label);
        ++column;
    }
    apply_style();
    sync_geometry_from_dialog();
}

// Brings field, cached heights and host to the same value: 30 becomes 24, and text without digits
// becomes 0. The host is called last and the field is not touched afterwards, so the callback may
// rebuild the cells.
void PresetCardWidget::on_height_edited(int stand_id) {
    QLineEdit* field = height_fields_.value(stand_id);
    if (!field) {
        return;
    }
    bool found = false;
    const int value = std::clamp(first_digits(field->text(), &found), 0, 24);
    field->setText(QString::number(value));
    heights_.insert(stand_id, value);
    if (host_.set_height) {
        host_.set_height(preset_id_, stand_id, value);
    }
}

void PresetCardWidget::sync_geometry_from_dialog() {
    int column = 0;
    for (int stand_id : qAsConst(order_)) {
        const int width = host_.stand_slider_width ? host_.stand_slider_width(stand_id) : 0;
        grid_->setColumnMinimumWidth(column, width);
        if (QLabel* label = name_labels_.value(stand_id)) {
            const QString full =
                host_.stand_name ? host_.stand_name(stand_id) : stand_id_to_default_name(stand_id);
            // The tooltip also serves as the store of the full name, which resizeEvent reads back.
            label->setToolTip(full);
            // A label that is hidden or still at its minimum has no useful width yet, so a fixed
            // guess stands in until the layout has run.
            const int avail = label->width() > MIN_LABEL_WIDTH && label->isVisible()
                                  ? label->width()
                                  : LABEL_WIDTH_BEFORE_LAYOUT;
            label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight,
                                                           std::max(MIN_LABEL_WIDTH, avail)));
        }
        ++column;
    }
    updateGeometry();
}

void PresetCardWidget::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Labels elide to the width they were given.
    for (auto it = name_labels_.begin(); it != name_labels_.end(); ++it) {
        QLabel* label = it.value();
        if (!label) {
            continue;
        }
        // The label's own text may already be shortened; eliding that again could never bring
        // letters back when the card grows.
        const QString full = label->toolTip();
        label->setText(label->fontMetrics().elidedText(
            full, Qt::ElideRight,
            std::max(MIN_LABEL_WIDTH, grid_->cellRect(0, 0).width() > 0
                                          ? label->width()
                                          : LABEL_WIDTH_BEFORE_LAYOUT)));
    }
}

void PresetCardWidget::set_active(bool active) {
    if (active_ == active) {
        return;
    }
    active_ = active;
    apply_style();
}

void PresetCardWidget::apply_style() {
    const QColor base = base_color(style_.color);
    const QColor fill = fill_color(base, active_);
    const QColor border = border_color(base, active_);
    // The object name in the selector limits the rule to the card itself. Plain QFrame would also
    // match the stand labels, since QLabel derives from QFrame.
    setStyleSheet(QStringLiteral("QFrame#presetCard { background-color: %1; border: %2px solid %3; "
                                 "border-radius: 6px; }")
                      .arg(fill.name())
                      .arg(active_ ? 3 : 1)
                      .arg(border.name()));
}

} // namespace qv
