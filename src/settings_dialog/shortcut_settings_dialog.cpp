/*
 * Builds the settings dialog, fills it from the prompt state and hotkey managers in its context,
 * and tracks whether the user has changed anything. Construction runs in a fixed order: widgets
 * are built, values loaded, signals connected, the dialog measured, and the first snapshot taken.
 * After that, a control's signal first runs the handler for its own setting and then
 * on_control_changed(), which compares the controls with the snapshot and enables Apply only for a
 * real change without duplicate hotkeys. Most parts of the context are optional and are tested
 * before use, so the dialog also opens with parts of it unset.
 */
#include "settings_dialog/shortcut_settings_dialog.h"

#include "ui/widget_position_log.h"

#include "app/app_info.h"
#include "hotkeys/global_hotkey_manager.h"
#include "hotkeys/hotkey_manager.h"
#include "prompt/prompt_window.h"
#include "settings_dialog/hotkey_capture_edit.h"
#include "settings_dialog/no_wheel_slider.h"
#include "state/app_services.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Fixed width of the eyeline sliders, which do not stretch with the dialog as the margin sliders
// do.
constexpr int NARROW_SLIDER_PX = 140;

QLabel* right_aligned_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Adding label and field to the layout makes them children of the new row widget, whatever parent
// they were created with. The stretch of 1 gives the field all the width the label does not need.
QWidget* row(QWidget* parent, QWidget* label, QWidget* field) {
    auto* w = new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(field, 1);
    return w;
}

} // namespace

// The order is shared with hotkey_labels() and hotkey_fields: index i means the same action in all
// three, and loops run to HOTKEY_COUNT. The first three entries must stay the speed and pause
// actions, because build_page() puts those rows above the global switch that refers to them.
const QStringList& ShortcutSettingsDialog::hotkey_action_ids() {
    static const QStringList ids{
        QStringLiteral("increase_speed"), QStringLiteral("decrease_speed"),
        QStringLiteral("stop_scrolling"), QStringLiteral("create_bookmark"),
        QStringLiteral("next_bookmark"),  QStringLiteral("previous_bookmark"),
        QStringLiteral("follow_voice")};
    return ids;
}

// Each text must end in a colon, since validate_no_duplicate_hotkeys() cuts off the last character
// to get the name for its message. A new action needs an entry here and in hotkey_action_ids() at
// the same index.
const QStringList& ShortcutSettingsDialog::hotkey_labels() {
    static const QStringList labels{
        QStringLiteral("Increase Speed:"),  QStringLiteral("Decrease Speed:"),
        QStringLiteral("Pause / Unpause:"), QStringLiteral("Add Bookmark:"),
        QStringLiteral("Next Bookmark:"),   QStringLiteral("Previous Bookmark:"),
        QStringLiteral("Follow Voice:")};
    return labels;
}

ShortcutSettingsDialog::ShortcutSettingsDialog(const SettingsDialogContext& context,
                                               QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("shortcut_settings_dialog"));
    setModal(false);

    scroll_area = new QScrollArea(this);
    scroll_area->setWidgetResizable(true);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_area->setFrameShape(QFrame::NoFrame);
    // build_page() creates the controls that load_values() and connect_changes() use, so it has to
    // come before both. The scroll area takes ownership of the page.
    scroll_area->setWidget(build_page());

    ok_button = new QPushButton(QStringLiteral("OK"), this);
    ok_button->setToolTip(QStringLiteral("Save settings and close"));
    apply_button = new QPushButton(QStringLiteral("Apply"), this);
    apply_button->setToolTip(QStringLiteral("Save settings"));
    apply_button->setEnabled(false);
    close_button = new QPushButton(QStringLiteral("Close"), this);
    close_button->setToolTip(QStringLiteral("Close without saving"));
    // Enter in a field must not apply: the buttons are clicked, not defaulted.
    for (QPushButton* b : {ok_button, apply_button, close_button}) {
        b->setAutoDefault(false);
    }
    // OK and Apply share one handler; the flag is true for OK, the button that also closes the
    // dialog.
    connect(ok_button, &QPushButton::clicked, this, [this] { on_apply_clicked(true); });
    connect(apply_button, &QPushButton::clicked, this, [this] { on_apply_clicked(false); });
    connect(close_button, &QPushButton::clicked, this, &ShortcutSettingsDialog::reject);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ok_button);
    buttons->addWidget(apply_button);
    buttons->addWidget(close_button);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(scroll_area, 1);
    outer->addLayout(buttons);

    // Loading comes before connecting, so filling the controls does not run the change handlers
    // and write the values just read back to the prompt.
    load_values();
    connect_changes();

    // Measured with the eyeline group shown, so hiding it never narrows the
    // dialog.
    const bool eyeline_shown = eyeline_group->isVisibleTo(scroll_area->widget());
    eyeline_group->setVisible(true);
    const int frame = 2 * scroll_area->frameWidth();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QMargins m = outer->contentsMargins();
    // The least width the content takes (hotkey fields shrink their font
    // rather than widen the dialog), so it fits a small or 2x screen.
    auto content_width = [&] {
        return scroll_area->widget()->minimumSizeHint().width() + frame + bar + m.left() +
               m.right();
    };
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen && content_width() > screen->availableGeometry().width() * 9 / 10) {
        // Too wide for the screen beside each other: the permit button goes
        // under the switch.
        global_row_->setDirection(QBoxLayout::TopToBottom);
        // Once stacked, the button would otherwise be stretched or placed by the column; left
        // alignment keeps it under the start of the switch.
        global_row_->setAlignment(permit_button, Qt::AlignLeft);
        // Recalculates the page's layout at once, so the content_width() call below measures the
        // stacked row and not the old side-by-side one.
        scroll_area->widget()->layout()->activate();
    }
    setMinimumWidth(content_width());
    // Puts back the visibility found before measuring. That was asked with isVisibleTo(), because
    // isVisible() is false for every child while the dialog itself is not on screen yet.
    eyeline_group->setVisible(eyeline_shown);
    update_page_height();

    // The switch was set before its signal was connected, so its state is passed on by hand here.
    // If activation fails the switch is unchecked again, which is why this runs before
    // take_snapshot(): the baseline then holds the state that really applies, and the dialog does
    // not open with a pending change.
    on_global_toggled(global_switch->isChecked());
    initialising_ = false;
    take_snapshot();
    // Runs after the minimum width is set, since the fitting size of each field depends on the
    // room it has.
    update_shared_hotkey_font();
}

// The size at which the whole page shows without a vertical scrollbar: the page's height plus the
// frame above and below it, the gap to the button row, one button's height and the outer margins.
// It is not limited to the screen, so a caller has to do that.
QSize ShortcutSettingsDialog::preferred_size() const {
    const QMargins m = layout()->contentsMargins();
    const int height = scroll_area->widget()->sizeHint().height() + 2 * scroll_area->frameWidth() +
                       layout()->spacing() + ok_button->sizeHint().height() + m.top() + m.bottom();
    return QSize(std::max(minimumWidth(), sizeHint().width()), height);
}

QWidget* ShortcutSettingsDialog::build_page() {
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("settings_page"));
    auto* layout = new QVBoxLayout(page);

    flip_vertical = new QCheckBox(QStringLiteral("Flip External Monitor (Vertical)"), page);
    WidgetPositionLog::watch(flip_vertical, QStringLiteral("Flip vertical box"));
    flip_horizontal = new QCheckBox(QStringLiteral("Flop External Monitor (Horizontal)"), page);
    layout->addWidget(flip_vertical);
    layout->addWidget(flip_horizontal);

    // Rows are built in one pass but placed in two lots, because the global switch belongs between
    // the third and the fourth.
    QList<QLabel*> labels;
    QList<QWidget*> rows;
    for (const QString& text : hotkey_labels()) {
        auto* field = new HotkeyCaptureEdit(page);
        // labels.size() serves as the index of the current field, so it must be read before the
        // label is appended below: 0 for the first row, which gives "hotkey_increase_speed".
        field->setObjectName(QStringLiteral("hotkey_") + hotkey_action_ids().at(labels.size()));
        QLabel* label = right_aligned_label(text, page);
        label->setBuddy(field);
        labels << label;
        hotkey_fields << field;
        rows << row(page, label, field);
    }
    // All labels get the width of the widest one, so the hotkey fields start at the same edge
    // although each row has its own layout.
    int widest = 0;
    for (QLabel* label : labels) {
        widest = std::max(widest, label->sizeHint().width());
    }
    for (QLabel* label : labels) {
        label->setFixedWidth(widest);
    }
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(rows[i]);
    }

    global_switch = new QCheckBox(QStringLiteral("Make three controls above global"), page);
    global_switch->setToolTip(QStringLiteral(
        "Allows Speed and Pause/Unpause hotkeys to work even when Quorvelith is in the "
        "background."));
    permit_button = new QPushButton(QStringLiteral("Permit - switch on Quorvelith"), page);
    QFont small = permit_button->font();
    // pointSize() is -1 for a font sized in pixels, and such a font is left alone. Otherwise the
    // text becomes two points smaller but not below 8: 13 gives 11, and 9 gives 8.
    if (small.pointSize() > 0) {
        small.setPointSize(std::max(8, small.pointSize() - 2));
        permit_button->setFont(small);
    }
    // Kept as a member and made a QBoxLayout rather than a QHBoxLayout so that the constructor can
    // turn it into a column on a narrow screen.
    global_row_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* global_row = global_row_;
    global_row->addWidget(global_switch);
    global_row->addWidget(permit_button);
    global_row->addStretch(1);
    layout->addLayout(global_row);
    global_unavailable_label = new QLabel(page);
    global_unavailable_label->setObjectName(QStringLiteral("global_unavailable_label"));
    global_unavailable_label->setWordWrap(true);
    global_unavailable_label->setStyleSheet(QStringLiteral("color: #b45309;"));
    layout->addWidget(global_unavailable_label);

    for (int i = 3; i < HOTKEY_COUNT; ++i) {
        layout->addWidget(rows[i]);
    }

    sensitivity = new QSpinBox(page);
    sensitivity->setRange(0, 10);
    sensitivity->setToolTip(QStringLiteral(
        "How much the playback speed changes per input step (keypress or scroll wheel turn)."));
    auto* sensitivity_row = new QHBoxLayout();
    sensitivity_label = new QLabel(QStringLiteral("Scroll Sensitivity (0-10):"), page);
    sensitivity_row->addWidget(sensitivity_label);
    sensitivity_row->addWidget(sensitivity);
    sensitivity_row->addStretch(1);
    layout->addLayout(sensitivity_row);

    // Both margin labels get the width of the longer text plus two spare pixels, so the two
    // sliders line up.
    const int margin_label_width =
        QFontMetrics(page->font()).horizontalAdvance(QStringLiteral("Right Margin:")) + 2;
    left_margin = new NoWheelSlider(Qt::Horizontal, page);
    WidgetPositionLog::watch(left_margin, QStringLiteral("Left margin slider"));
    right_margin = new NoWheelSlider(Qt::Horizontal, page);
    left_margin_label = right_aligned_label(QStringLiteral("Left Margin:"), page);
    right_margin_label = right_aligned_label(QStringLiteral("Right Margin:"), page);
    for (auto [slider, label] :
         {std::pair{left_margin, left_margin_label}, std::pair{right_margin, right_margin_label}}) {
        slider->setRange(0, 200);
        label->setFixedWidth(margin_label_width);
        layout->addWidget(row(page, label, slider));
    }

    eyeline_box = new QCheckBox(QStringLiteral("Eyeline Focus"), page);
    layout->addWidget(eyeline_box);
    layout->addWidget(build_eyeline_group());
    // Each of the three panels below appears only when the context supplies its builder. The
    // builder gets the page as parent, and the order of these blocks is the order on the page.
    if (context_.build_outputs_panel) {
        layout->addWidget(context_.build_outputs_panel(page));
    }
    if (context_.build_remote_panel) {
        layout->addWidget(context_.build_remote_panel(page));
    }
    if (context_.build_cue_targets_panel) {
        layout->addWidget(context_.build_cue_targets_panel(page));
    }
    layout->addStretch(1);
    return page;
}

QWidget* ShortcutSettingsDialog::build_eyeline_group() {
    // Created without a parent; build_page() adds it to the page's layout, which makes it the
    // page's child.
    eyeline_group = new QWidget();
    eyeline_group->setObjectName(QStringLiteral("eyeline_group"));
    // Labels in one column, so the controls start at one edge.
    auto* grid = new QGridLayout(eyeline_group);
    grid->setContentsMargins(16, 0, 0, 0);
    // Column 2 holds no widget. It takes the spare width, so the labels and the controls stay side
    // by side at the left.
    grid->setColumnStretch(2, 1);

    auto narrow = [this](int lo, int hi) {
        auto* s = new NoWheelSlider(Qt::Horizontal, eyeline_group);
        s->setRange(lo, hi);
        s->setFixedWidth(NARROW_SLIDER_PX);
        return s;
    };
    auto add_row = [this, grid](const QString& text, QWidget* field) {
        // The next unused row, so rows appear in the order of the add_row() calls. The label is
        // returned for callers that need it later, as the marker position does to grey it.
        const int r = grid->rowCount();
        auto* label = new QLabel(text, eyeline_group);
        grid->addWidget(label, r, 0);
        grid->addWidget(field, r, 1, Qt::AlignLeft);
        return label;
    };
    color_button = new QPushButton(QStringLiteral("Change Color"), eyeline_group);
    add_row(QStringLiteral("Color:"), color_button);
    transparency = narrow(0, 255);
    add_row(QStringLiteral("Transparency:"), transparency);
    shape = new QComboBox(eyeline_group);
    // The second argument is the value stored in the state and compared in code; the first is only
    // the text shown. Circle must stay first, because load_values() falls back to index 0.
    shape->addItem(QStringLiteral("Circle"), QStringLiteral("circle"));
    shape->addItem(QStringLiteral("Play marker (left side)"), QStringLiteral("play_left"));
    add_row(QStringLiteral("Shape:"), shape);
    indicator_size = narrow(25, 300);
    add_row(QStringLiteral("Indicator Size:"), indicator_size);
    position = narrow(0, 100);
    position->setToolTip(QStringLiteral("Left = bottom, Right = top"));
    position_label = add_row(QStringLiteral("Play Marker Position:"), position);
    return eyeline_group;
}

void ShortcutSettingsDialog::enable_position_row(bool usable) {
    // Greyed rather than hidden: hiding it narrowed the label column and
    // moved every eyeline control sideways when the shape changed.
    position_label->setEnabled(usable);
    position->setEnabled(usable);
    position->setToolTip(usable ? QStringLiteral("Left = bottom, Right = top")
                                : QStringLiteral("Moves the play marker; the circle is placed "
                                                 "by dragging it on the prompt"));
}

bool ShortcutSettingsDialog::position_row_usable() const {
    return position->isEnabled();
}

// Without a state the controls keep the values they were built with; the hotkeys and the global
// switch are still filled. Slider and spin box values outside a control's range are cut to it by
// Qt.
void ShortcutSettingsDialog::load_values() {
    const PromptState* state = context_.state;
    if (state) {
        flip_vertical->setChecked(state->flips().vertical);
        flip_horizontal->setChecked(state->flips().horizontal);
        sensitivity->setValue(state->scroll_sensitivity());
        left_margin->setValue(state->margins().left);
        right_margin->setValue(state->margins().right);
        const Eyeline& e = state->eyeline();
        eyeline_box->setChecked(e.focus);
        // The slider shows transparency while the state holds opacity, so the scale is turned
        // round: an alpha of 200 gives 55, and 255 (opaque) gives 0. Clamping first keeps an alpha
        // of 300 from becoming a negative value.
        transparency->setValue(255 - std::clamp(e.alpha, 0, 255));
        // findData() returns -1 for a shape the list does not hold, and the first entry is then
        // chosen.
        const int index = shape->findData(e.shape);
        shape->setCurrentIndex(index >= 0 ? index : 0);
        indicator_size->setValue(e.marker_scale);
        position->setValue(int(std::lround(e.y_slider_value)));
        set_eyeline_color(e.color);
    }
    for (int i = 0; i < HOTKEY_COUNT; ++i) {
        const auto sequence = context_.hotkeys
                                  ? context_.hotkeys->sequence_for(hotkey_action_ids().at(i))
                                  : std::nullopt;
        // An action without a hotkey, or a context without a hotkey manager, gives an empty
        // sequence, which clears the field.
        hotkey_fields[i]->setKeySequence(sequence.value_or(QKeySequence()));
    }
    global_switch->setChecked(context_.global_hotkeys_enabled && context_.global_hotkeys_enabled());
    const bool supported = context_.global_hotkeys && context_.global_hotkeys->is_supported();
    global_switch->setEnabled(supported);
    // Only macOS asks the user for a permission.
    permit_button->setEnabled(IS_MAC && supported);
    const QString reason = context_.global_hotkeys
                               ? context_.global_hotkeys->failure_reason()
                               : QStringLiteral("Global hotkeys are unavailable.");
    global_unavailable_label->setText(reason);
    // The reason is shown only where the feature cannot be used; an empty reason hides the label
    // so that it leaves no blank line.
    global_unavailable_label->setVisible(!supported && !reason.isEmpty());
    eyeline_group->setVisible(eyeline_box->isChecked());
    enable_position_row(current_shape() == QLatin1String("play_left"));
}

void ShortcutSettingsDialog::connect_changes() {
    for (HotkeyCaptureEdit* field : hotkey_fields) {
        connect(field, &HotkeyCaptureEdit::key_sequence_changed, this,
                &ShortcutSettingsDialog::on_control_changed);
        // Longer or shorter text can change the size that fits, and all fields share one size, so
        // any edit measures them all again.
        connect(field, &QLineEdit::textChanged, this,
                &ShortcutSettingsDialog::update_shared_hotkey_font);
        connect(field, &HotkeyCaptureEdit::capture_listening_changed, this,
                &ShortcutSettingsDialog::on_capture_listening_changed);
    }
    connect(sensitivity, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ShortcutSettingsDialog::on_control_changed);
    // The order matters: on_global_toggled() may uncheck the switch again with its signals
    // blocked, and on_control_changed() must compare the state after that.
    connect(global_switch, &QCheckBox::toggled, this, [this](bool checked) {
        on_global_toggled(checked);
        on_control_changed();
    });
    connect(permit_button, &QPushButton::clicked, this, [this] {
        if (context_.open_accessibility_preferences) {
            context_.open_accessibility_preferences();
        }
    });
    for (QCheckBox* box : {flip_vertical, flip_horizontal}) {
        connect(box, &QCheckBox::toggled, this, [this] {
            on_flip_changed();
            on_control_changed();
        });
    }
    connect(left_margin, &QSlider::valueChanged, this, [this] {
        on_margin_changed(true);
        on_control_changed();
    });
    connect(right_margin, &QSlider::valueChanged, this, [this] {
        on_margin_changed(false);
        on_control_changed();
    });
    auto eyeline_changed = [this] {
        on_eyeline_changed();
        on_control_changed();
    };
    connect(eyeline_box, &QCheckBox::toggled, this, eyeline_changed);
    connect(transparency, &QSlider::valueChanged, this, eyeline_changed);
    connect(indicator_size, &QSlider::valueChanged, this, eyeline_changed);
    connect(position, &QSlider::valueChanged, this, eyeline_changed);
    connect(shape, QOverload<int>::of(&QComboBox::currentIndexChanged), this, eyeline_changed);
    connect(color_button, &QPushButton::clicked, this, &ShortcutSettingsDialog::choose_color);
    if (context_.state) {
        // The play marker may widen the left margin behind the slider's back.
        connect(context_.state, &PromptState::margins_changed, this,
                &ShortcutSettingsDialog::sync_margin_sliders);
    }
}

// Signals are blocked while a slider follows the state, or its valueChanged would run
// on_margin_changed() and send the margin back to where it came from. The blocked signal also
// skips the change check, so that is called once by hand at the end, after both sliders are right.
void ShortcutSettingsDialog::sync_margin_sliders(const Margins& margins) {
    for (auto [slider, value] :
         {std::pair{left_margin, margins.left}, std::pair{right_margin, margins.right}}) {
        if (slider->value() != value) {
            const QSignalBlocker block(slider);
            slider->setValue(value);
        }
    }
    on_control_changed();
}

QList<PromptWindow*> ShortcutSettingsDialog::prompt_windows() const {
    return context_.prompt_windows ? context_.prompt_windows() : QList<PromptWindow*>();
}

void ShortcutSettingsDialog::log_action(const QString& text) const {
    if (context_.services) {
        context_.services->log_action(text);
    }
}

QString ShortcutSettingsDialog::current_shape() const {
    const QVariant data = shape->currentData();
    return data.isValid() ? data.toString() : QStringLiteral("circle");
}

// The colour is stored in the form name() gives, so different spellings compare equal in the
// snapshot: "red" becomes "#ff0000". Text that is no colour gives the default green.
void ShortcutSettingsDialog::set_eyeline_color(const QString& color) {
    const QColor c(color);
    color_ = c.isValid() ? c.name() : QStringLiteral("#00ff7f");
    color_button->setStyleSheet(QStringLiteral("background-color: %1;").arg(color_));
}

// Every setting that should enable Apply must be read here and compared in SettingsRecord; one
// left out could be changed without the dialog noticing. Hotkeys use the portable text, which does
// not vary with the platform or language.
SettingsRecord ShortcutSettingsDialog::collect_state() const {
    SettingsRecord r;
    for (const HotkeyCaptureEdit* field : hotkey_fields) {
        r.hotkeys << field->keySequence().toString(QKeySequence::PortableText);
    }
    r.scroll_speed = sensitivity->value();
    r.global_hotkeys = global_switch->isChecked();
    r.eyeline_focus = eyeline_box->isChecked();
    r.alpha = transparency->value();
    r.color = color_;
    const QVariant data = shape->currentData();
    r.eyeline_shape = data.isValid() ? data.toString() : shape->currentText();
    r.play_marker_size = indicator_size->value();
    r.play_marker_position = position->value();
    r.left_margin = left_margin->value();
    r.right_margin = right_margin->value();
    r.flip_prompt_vertical = flip_vertical->isChecked();
    r.flip_prompt_horizontal = flip_horizontal->isChecked();
    return r;
}

// Makes the present values the new baseline. The live_ copies of flips, margins and eyeline come
// from the state and not from the controls, because a control can hold less than the state does: a
// marker scale of 400 shows as 300 on its slider.
void ShortcutSettingsDialog::take_snapshot() {
    snapshot_ = collect_state();
    if (context_.state) {
        live_.flips = context_.state->flips();
        live_.margins = context_.state->margins();
        live_.eyeline = context_.state->eyeline();
    }
    live_.global = global_switch->isChecked();
    dirty_ = false;
    apply_button->setEnabled(false);
}

void ShortcutSettingsDialog::on_control_changed() {
    if (initialising_) {
        return;
    }
    // Must run before has_duplicates_ is read below, since it sets that flag. It only marks the
    // fields here; a message on every change would interrupt the user.
    validate_no_duplicate_hotkeys(false);
    // Compared with the snapshot rather than simply set to true, so undoing a change counts:
    // moving a margin from 40 to 50 and back to 40 disables Apply again.
    dirty_ = collect_state() != snapshot_;
    apply_button->setEnabled(dirty_ && !has_duplicates_);
}

// Returns true when no combination is used twice. The marks and has_duplicates_ are refreshed on
// every call, whether or not the message is shown.
bool ShortcutSettingsDialog::validate_no_duplicate_hotkeys(bool show_message) {
    QList<HotkeyField> fields;
    for (int i = 0; i < HOTKEY_COUNT; ++i) {
        fields.append({hotkey_labels().at(i).chopped(1), hotkey_fields[i]->keySequence()});
    }
    const QList<DuplicateHotkey> duplicates = find_duplicate_hotkeys(fields, IS_MAC);
    QSet<int> marked;
    for (const DuplicateHotkey& d : duplicates) {
        for (int i : d.fields) {
            marked.insert(i);
        }
    }
    for (int i = 0; i < HOTKEY_COUNT; ++i) {
        HotkeyCaptureEdit* field = hotkey_fields[i];
        // A field that is listening keeps its own style for that time. It gets its mark when
        // listening ends, as on_capture_listening_changed() then runs this check again.
        if (field->is_listening()) {
            continue;
        }
        // Built from the normal style each time, so a border is not added twice and disappears
        // once the duplicate is resolved.
        field->setStyleSheet(
            field->normal_style() +
            (marked.contains(i) ? QStringLiteral("border: 2px solid #d14343;") : QString()));
    }
    has_duplicates_ = !duplicates.isEmpty();
    if (has_duplicates_ && show_message) {
        show_box(QMessageBox::Warning, QStringLiteral("Duplicate Hotkeys"),
                 duplicate_hotkeys_message(duplicates));
    }
    return !has_duplicates_;
}

void ShortcutSettingsDialog::show_box(int icon, const QString& title, const QString& text) {
    // Non-modal to the event loop: the box is opened, not run.
    auto* box = new QMessageBox(QMessageBox::Icon(icon), title, text, QMessageBox::Ok, this);
    // Deletes the box when it is closed; otherwise each one would stay as a hidden child until the
    // dialog is destroyed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Reports the fields as a group: the signal is sent only when the answer to "is any field
// listening" changes, not for each field. When none is left listening, the change check runs to
// bring the duplicate marks and Apply up to date.
void ShortcutSettingsDialog::on_capture_listening_changed() {
    const bool any = std::any_of(hotkey_fields.begin(), hotkey_fields.end(),
                                 [](const HotkeyCaptureEdit* f) { return f->is_listening(); });
    if (any != any_listening_) {
        any_listening_ = any;
        Q_EMIT hotkey_capture_active(any);
    }
    if (!any) {
        on_control_changed();
    }
}

void ShortcutSettingsDialog::choose_color() {
    // A second click brings the open colour dialog to the front instead of opening another.
    if (color_dialog_) {
        color_dialog_->raise();
        return;
    }
    color_dialog_ = new QColorDialog(QColor(color_), this);
    color_dialog_->setAttribute(Qt::WA_DeleteOnClose);
    color_dialog_->setObjectName(QStringLiteral("eyeline_color_dialog"));
    // colorSelected comes when the user accepts a colour, so cancelling leaves everything as it
    // was. set_eyeline_color() has to be first in the handler, because the log line reads color_.
    connect(color_dialog_, &QColorDialog::colorSelected, this, [this](const QColor& c) {
        if (!c.isValid()) {
            return;
        }
        set_eyeline_color(c.name());
        log_action(QStringLiteral("Changed eyeline color to %1 in real time").arg(color_));
        on_eyeline_changed();
        on_control_changed();
    });
    color_dialog_->open();
}

void ShortcutSettingsDialog::on_global_toggled(bool checked) {
    switch_global_hotkeys(checked, false);
}

// Passes the switch on to the context; without a callback nothing happens. Only a failed switch-on
// is reported, with the manager's reason added below the message when there is one.
void ShortcutSettingsDialog::switch_global_hotkeys(bool checked, bool store) {
    if (!context_.set_global_hotkeys_enabled) {
        return;
    }
    const bool ok = context_.set_global_hotkeys_enabled(checked, store);
    if (checked && !ok) {
        QString text = QStringLiteral("Global hotkeys could not be activated.");
        const QString reason =
            context_.global_hotkeys ? context_.global_hotkeys->failure_reason() : QString();
        if (!reason.isEmpty()) {
            text += QStringLiteral("\n\n") + reason;
        }
        show_box(QMessageBox::Warning, QStringLiteral("Global Hotkeys"), text);
        // show_box() does not wait, so the switch goes back while the box is still open. Without
        // the block, unchecking would send toggled and call this method a second time with false.
        const QSignalBlocker block(global_switch);
        global_switch->setChecked(false);
    }
}

// Gives all hotkey fields the smallest size that any of them needs: fitting sizes of 12, 9 and 11
// make every field use 9. Zero stands for "none measured yet" and cannot be mistaken for a size,
// as the fields do not go below 8.
void ShortcutSettingsDialog::update_shared_hotkey_font() {
    int common = 0;
    for (const HotkeyCaptureEdit* field : hotkey_fields) {
        const int size = field->fitting_point_size();
        common = common == 0 ? size : std::min(common, size);
    }
    for (HotkeyCaptureEdit* field : hotkey_fields) {
        field->set_shared_point_size(common);
    }
}

void ShortcutSettingsDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Put off until control returns to the event loop, so that the layouts can first give the
    // fields their new widths. The timer is tied to this dialog and does not fire once it is
    // destroyed.
    QTimer::singleShot(0, this, &ShortcutSettingsDialog::update_shared_hotkey_font);
}

// Sets the page's minimum height to what its layout needs now, so the scroll area scrolls rather
// than squeezing the rows. It has to be called after part of the page is shown or hidden. The
// layout is activated first, or the old height would be read, and the scroll position is put back
// because the new height can move it.
void ShortcutSettingsDialog::update_page_height() {
    QWidget* page = scroll_area->widget();
    const int value = scroll_area->verticalScrollBar()->value();
    page->layout()->activate();
    page->setMinimumHeight(page->layout()->minimumSize().height());
    scroll_area->verticalScrollBar()->setValue(value);
}

} // namespace qv
