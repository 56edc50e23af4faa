/*
 * Builds the main window's toolbar and keeps its controls in step with the application state.
 * build() first prepares the compact style, the layout and the shared icons, then creates the
 * controls in the order they appear, since add() appends each one to the flow layout. User actions
 * go straight to the formatting and colour objects, into PromptState, or out as signals. Changes
 * coming back from PromptState are written into the controls with signals blocked, so they do not
 * return as new user input. Controls that make sense only without a connected Google Doc are also
 * listed in format_group, which apply_connection_state hides and shows.
 */
#include "main_window/toolbar.h"

#include "app/log.h"
#include "editor/color_preview.h"
#include "editor/custom_text_edit.h"
#include "editor/formatting_commands.h"
#include "hotkeys/hotkey_manager.h"
#include "main_window/flow_layout.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "ui/icons.h"
#include "ui/widget_position_log.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The ink toolbar_icon falls back to when the caller passes an invalid colour.
const QColor ICON_INK(0x33, 0x33, 0x33);
const QColor UNLINKED_INK(128, 128, 128);

QString state_text(bool on) {
    return on ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

int round_half_even(double v) {
    return int(std::nearbyint(v));
}

} // namespace

// The icon size is taken from the already limited button size, so the two stay in proportion. A
// line height of 20 gives a 22 px button and a 14 px icon (14.3 rounded). A line height of 30
// gives 33, limited to 24, and an icon of 16 (15.6 rounded).
ToolbarMetrics toolbar_metrics(int ui_line_height) {
    ToolbarMetrics m;
    m.button_size = std::clamp(round_half_even(ui_line_height * 1.1), 20, 24);
    m.icon_size = std::clamp(round_half_even(m.button_size * 0.65), 14, 16);
    return m;
}

// Scales the application font to 60 percent and derives the minimum height and padding of the
// compact controls from it.
CompactStyle compact_style(const QFont& app_font) {
    CompactStyle s;
    s.font = app_font;
    // A QFont has its size in points or in pixels, and the getter for the other unit returns -1.
    // The unit in use is kept: 12 pt becomes 7.2 pt, and 16 px becomes 10 px (9.6 rounded).
    if (app_font.pointSizeF() > 0) {
        s.font.setPointSizeF(app_font.pointSizeF() * 0.6);
    } else if (app_font.pixelSize() > 0) {
        s.font.setPixelSize(std::max(1, round_half_even(app_font.pixelSize() * 0.6)));
    } else {
        // With neither size known, this takes the value a 12 pt font would have given.
        s.font.setPointSizeF(7.2);
    }
    // Measured from the reduced font, so it has to follow the size change above; a line height of
    // 10 gives 18.
    s.min_height = round_half_even(QFontMetrics(s.font).height() * 1.8);
    // The base paddings of 3 and 6 px shrink with the font, to 2 (1.8 rounded) and 4 (3.6
    // rounded).
    s.pad_v = std::max(1, round_half_even(3 * 0.6));
    s.pad_h = std::max(1, round_half_even(6 * 0.6));
    return s;
}

// Each name is resolved once and falls into one of three cases: not available, which gives a grey
// item that cannot be chosen; available through a substitute, which gets a tooltip naming it; or
// installed, which needs no remark.
void fill_display_font_list(QComboBox* combo, const QStringList& fonts,
                            const FontResolver& resolve) {
    // The combo box is the model's parent and so deletes it; the model in turn owns the items
    // appended to it.
    auto* model = new QStandardItemModel(combo);
    for (const QString& name : fonts) {
        auto* item = new QStandardItem(name);
        // Each entry is drawn in its own font, at one fixed size so that the rows stay comparable.
        item->setFont(QFont(name, 10));
        const FontResolution resolution = resolve(name);
        if (!resolution.available()) {
            item->setEnabled(false);
            item->setForeground(QColor(Qt::gray));
            item->setToolTip(QStringLiteral("Not installed on this system"));
        } else if (!resolution.installed) {
            // Both values go into a single arg() call, so a percent sign in a font name is not
            // taken for a placeholder.
            item->setToolTip(QStringLiteral("Shown in %1 (%2 is not installed on this system)")
                                 .arg(resolution.substitute, name));
        }
        model->appendRow(item);
    }
    // Changing the model and the index would otherwise emit currentIndexChanged as if a font had
    // been picked.
    QSignalBlocker block(combo);
    combo->setModel(model);
    // Shown even when no listed font is installed; choosing one is what counts.
    combo->setCurrentIndex(model->rowCount() > 0 ? 0 : -1);
}

// Puts the preferred families first, in their fixed order, and the others after them in the order
// given. Names must match exactly, case included. For example, Zapf, Verdana, Arial becomes Arial,
// Verdana, Zapf.
QStringList editor_font_families(const QStringList& installed_families) {
    static const QStringList preferred{QStringLiteral("Arial"),  QStringLiteral("Helvetica"),
                                       QStringLiteral("Times"),  QStringLiteral("Times New Roman"),
                                       QStringLiteral("Tahoma"), QStringLiteral("Verdana")};
    QStringList result;
    for (const QString& name : preferred) {
        if (installed_families.contains(name)) {
            result << name;
        }
    }
    for (const QString& family : installed_families) {
        // Skips the preferred names already placed above as well as any family listed twice.
        if (!result.contains(family)) {
            result << family;
        }
    }
    return result;
}

// Only stores its arguments. The controls are created by build(), and the window, area, state,
// services, formatting and colour objects have to stay alive as long as the toolbar uses them.
Toolbar::Toolbar(QWidget* window, QWidget* area, const ToolbarMetrics& metrics,
                 const QFont& standard_font, PromptState* state, AppServices* services,
                 FormattingCommands* formatting, ColorPreview* colors, QObject* parent)
    : QObject(parent), window_(window), area_(area), metrics_(metrics),
      standard_font_(standard_font), state_(state), services_(services), formatting_(formatting),
      colors_(colors) {}

// Depends on the application font at the time of the call, so a font change afterwards is not
// reflected in metrics already handed out.
ToolbarMetrics Toolbar::compute_metrics() {
    return toolbar_metrics(QFontMetrics(QApplication::font()).height());
}

// Copies the widget pointers as they are now, so it has to be called after build(); wire_documents
// relies on that.
FormatControls Toolbar::format_controls() const {
    FormatControls c;
    c.font_combo = font_combo;
    c.font_size_combo = font_size_combo;
    c.display_font_combo = display_font_combo;
    c.custom_line_spacing_spin = custom_line_spacing_spin;
    return c;
}

// Shows the format at the cursor without applying it. The formatting handlers listen to triggered,
// which setChecked does not emit, so moving the cursor leaves the text alone.
void Toolbar::show_format_state(const FormatState& state) {
    // Format changes may be reported before build() has made the actions; there is nothing to
    // update then.
    if (!bold_action) {
        return;
    }
    bold_action->setChecked(state.bold);
    italic_action->setChecked(state.italic);
    underline_action->setChecked(state.underline);
    // Alignment is a set of flags, so single bits are tested. Anything that is neither centred nor
    // right, justified text included, is shown as left, and the exclusive group unchecks the other
    // two.
    if (state.alignment & Qt::AlignHCenter) {
        align_center_action->setChecked(true);
    } else if (state.alignment & Qt::AlignRight) {
        align_right_action->setChecked(true);
    } else {
        align_left_action->setChecked(true);
    }
}

// Scale is relative to the common icon size: 16 px at 1.1 gives 18 px (17.6 rounded). The result
// is at least 1 px, whatever the scale.
QIcon Toolbar::toolbar_icon(const QString& name, bool tight, double scale,
                            const QColor& color) const {
    const int size = std::max(1, round_half_even(metrics_.icon_size * scale));
    return create_icon(icon_svg(name), color.isValid() ? color : ICON_INK, size, 2.0, tight,
                       window_);
}

// Makes a square button of the common size. The icon grows or shrinks inside it with icon_scale,
// so a larger icon does not disturb the row.
QToolButton* Toolbar::tool_button(const QString& icon_name, const QString& tooltip, bool tight,
                                  double icon_scale) {
    // Created without a parent; it gets one when add() puts it into the layout.
    auto* b = new QToolButton();
    b->setFixedSize(metrics_.button_size, metrics_.button_size);
    const int icon_px = std::max(1, round_half_even(metrics_.icon_size * icon_scale));
    b->setIconSize(QSize(icon_px, icon_px));
    // An empty name leaves the icon to the caller, as for action buttons and for the two buttons
    // whose icon changes with their state.
    if (!icon_name.isEmpty()) {
        b->setIcon(toolbar_icon(icon_name, tight, icon_scale));
    }
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

// The default action supplies the icon, tooltip and checked state and is triggered by a click, so
// the button, the shortcut and show_format_state all work on the same action.
QToolButton* Toolbar::action_button(QAction* action) {
    auto* b = tool_button(QString(), action->toolTip());
    b->setDefaultAction(action);
    return b;
}

// class_name is used as the style sheet selector and has to be the Qt class of the control, or the
// rules will not match it.
void Toolbar::style_compact(QWidget* control, const QString& class_name, bool is_list) {
    control->setFont(compact.font);
    control->setMinimumHeight(compact.min_height);
    // A style-sheet box without a border of its own is filled black by the
    // style, so the controls keep a thin frame.
    QString sheet = QStringLiteral("%1 { padding: %2px %3px; background: transparent;"
                                   " border: 1px solid #c8c8c8; border-radius: 3px; }")
                        .arg(class_name)
                        .arg(compact.pad_v)
                        .arg(compact.pad_h);
    // Lists lose their drop-down arrow to save width. The colours of the opened list are set
    // explicitly, so they do not depend on the desktop theme.
    if (is_list) {
        sheet += QStringLiteral(" %1::drop-down { width: 0px; border: none; }"
                                " %1::down-arrow { image: none; width: 0px; }"
                                " %1 QAbstractItemView { color: black;"
                                " selection-background-color: #d3d3d3; selection-color: black; }")
                     .arg(class_name);
    } else {
        // The up and down buttons take 12 px at the right edge. The fixed widths in build_zoom and
        // build_line_spacing add 15 px for them, so these numbers have to change together.
        sheet +=
            QStringLiteral(
                " %1::up-button { subcontrol-origin: border; subcontrol-position: top right;"
                " width: 12px; border: none; }"
                " %1::down-button { subcontrol-origin: border; subcontrol-position: bottom right;"
                " width: 12px; border: none; }"
                " %1::up-button:hover, %1::down-button:hover { background: #e0e0e0; }"
                " %1::up-arrow { image: url(:/icons/spin_up.svg); width: 7px; height: 5px; }"
                " %1::down-arrow { image: url(:/icons/spin_down.svg); width: 7px; height: 5px; }")
                .arg(class_name);
    }
    control->setStyleSheet(sheet);
}

// Call it after the items are added and after style_compact: the style sheet counts in the size
// hint, and the compact font set there is replaced here. The width ends up fixed, so items added
// later would not widen the box.
void Toolbar::fit_list(QComboBox* combo) {
    // Lists are read, not just glanced at: their text stays at the interface
    // scale (the compact font is too small for font names and sizes), in the
    // box and in the opened list.
    const QFont ui = QApplication::font();
    combo->setFont(ui);
    combo->view()->setFont(ui);
    // The larger font needs more room than the compact height may offer: a line height of 20 asks
    // for 28 px, and the larger of the two values wins.
    combo->setMinimumHeight(
        std::max(compact.min_height, round_half_even(QFontMetrics(ui).height() * 1.4)));
    // The style (style sheet included) sizes the box for its longest item;
    // it rounds the text's fractional width down, and draws the label 1 px
    // inside its field on each side, hence the few pixels more.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int width = combo->sizeHint().width() + 4;
    combo->setFixedWidth(width);
    const int scrollbar = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The opened list may be wider than the box, since a scroll bar takes space from the text.
    // With a longest row of 150, a scroll bar of 16 and a box of 160, the list gets 174 px.
    combo->view()->setMinimumWidth(
        std::max(width, combo->view()->sizeHintForColumn(0) + scrollbar + 8));
}

// The position in the toolbar is simply the order of the calls. With format set, the widget also
// joins the group that is hidden during a connection.
void Toolbar::add(QWidget* w, bool format) {
    flow_layout->addWidget(w);
    if (format) {
        format_group << w;
    }
}

// To be called once, before any method that touches a control. The steps depend on each other:
// compact is needed by style_compact, flow_layout by add(), and the icon pairs by the buttons that
// switch between them.
void Toolbar::build() {
    // Icons carry pixmaps for the screen's density; Qt hands them out at that
    // density only with high-DPI pixmaps switched on.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);

    // Comes ahead of everything that uses the icon resources, both the icons drawn here and the
    // arrow images named in the spin box style sheets.
    ensure_icon_resources();
    compact = compact_style(QApplication::font());
    flow_layout = new FlowLayout(area_, 5, 7);
    // Set on the area, so it also reaches the buttons added later. The checked rule is what makes
    // an active toggle visible, and the last rule hides the small arrow Qt would draw on the
    // alignment button.
    area_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0px; background: transparent; }"
                       " QToolButton:hover { background: #e0e0e0; }"
                       " QToolButton:pressed { background: #d0d0d0; }"
                       " QToolButton:checked { background: #d8d8d8; }"
                       " QToolButton::menu-indicator { image: none; width: 0px; }"));

    // Both looks of the lock and the black screen button are drawn once here; the update methods
    // then just swap them. They must exist before build_format_group and build_view_controls,
    // which set the first look.
    link_icon = toolbar_icon(QStringLiteral("lock"));
    unlink_icon = toolbar_icon(QStringLiteral("lock_crossed"), false, 1.0, UNLINKED_INK);
    monitor_icon = toolbar_icon(QStringLiteral("monitor"));
    monitor_off_icon = toolbar_icon(QStringLiteral("monitor_off"));

    build_zoom();
    build_format_group();
    build_view_controls();
    build_doc_chip();
    build_hidden_font_list();

    presidentials_button =
        tool_button(QStringLiteral("presidentials"), QStringLiteral("Presidentials"), true, 1.1);
    connect(presidentials_button, &QToolButton::clicked, this,
            [this] { services_->log_action(QStringLiteral("Clicked 'Presidentials' button")); });
    add(presidentials_button);

    settings_button = tool_button(QStringLiteral("settings"), QStringLiteral("Settings"));
    connect(settings_button, &QToolButton::clicked, this,
            [this] { services_->log_action(QStringLiteral("Clicked 'Settings' button")); });
    add(settings_button);

    support_button = tool_button(QStringLiteral("support"), QStringLiteral("Support"));
    // The toolbar opens nothing itself; it logs the click and leaves the dialog to whoever
    // receives the signal.
    connect(support_button, &QToolButton::clicked, this, [this] {
        services_->log_action(QStringLiteral("Opened 'Support' dialog"));
        Q_EMIT support_requested();
    });
    add(support_button);
}

// The box and the zoom in PromptState follow each other: an entered value leaves as zoom_entered,
// and zoom_changed brings the state's value back.
void Toolbar::build_zoom() {
    zoom_spin = new QSpinBox();
    zoom_spin->setObjectName(QStringLiteral("zoom_spin"));
    zoom_spin->setRange(1, 9999);
    zoom_spin->setSingleStep(25);
    zoom_spin->setSuffix(QStringLiteral("%"));
    // Set before valueChanged is connected, so the starting zoom is not reported as an entry.
    // Values outside the range above are shown at its nearest limit.
    zoom_spin->setValue(state_->zoom());
    zoom_spin->setToolTip(QStringLiteral("Zoom"));
    WidgetPositionLog::watch(zoom_spin, QStringLiteral("Zoom box"));
    // A typed value applies once complete, not at every digit.
    zoom_spin->setKeyboardTracking(false);
    style_compact(zoom_spin, QStringLiteral("QSpinBox"), false);
    const QFontMetrics fm(compact.font);
    // Fixed to the widest possible text, so the toolbar does not shift as the zoom changes. If
    // 9999% measures 30 px and the side padding is 4, the box is 30 + 15 + 8 = 53 px wide.
    zoom_spin->setFixedWidth(fm.horizontalAdvance(QStringLiteral("9999%")) + 15 +
                             2 * compact.pad_h);
    connect(zoom_spin, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int v) { Q_EMIT zoom_entered(v); });
    connect(state_, &PromptState::zoom_changed, zoom_spin, [this](int zoom) {
        // setValue emits valueChanged for any new value; unblocked, a zoom set by the state would
        // go out again as zoom_entered.
        QSignalBlocker block(zoom_spin);
        zoom_spin->setValue(zoom);
    });
    add(zoom_spin);
}

// Nearly everything added here joins the format group and disappears while a document is
// connected. The exception is the custom spacing box, whose visibility has a second condition.
void Toolbar::build_format_group() {
    FormattingCommands* fc = formatting_;

    display_font_combo = new QComboBox();
    display_font_combo->setObjectName(QStringLiteral("display_font_combo"));
    display_font_combo->setToolTip(QStringLiteral("Display Font"));
    fill_display_font_list(display_font_combo, display_fonts, resolve_font_family);
    style_compact(display_font_combo, QStringLiteral("QComboBox"), true);
    fit_list(display_font_combo);
    // activated fires when the user picks an entry, even the current one, but not when code
    // changes the index. Showing the font at the cursor therefore does not reformat the text. The
    // other combo boxes use it for the same reason.
    connect(display_font_combo, qOverload<int>(&QComboBox::activated), fc,
            &FormattingCommands::on_display_font_changed);
    add(display_font_combo, true);

    font_size_combo = new QComboBox();
    font_size_combo->setObjectName(QStringLiteral("font_size_combo"));
    font_size_combo->setToolTip(QStringLiteral("Font Size"));
    // This first entry carries no data, unlike the sizes after it, so looking up a size by its
    // value cannot land on it.
    font_size_combo->addItem(QStringLiteral("Mixed"));
    for (double size : font_size_choices()) {
        font_size_combo->addItem(font_size_label(size), size);
    }
    {
        QSignalBlocker block(font_size_combo);
        // The size is found by its data and not by its position, so the list of choices can
        // change. If 30 were dropped from it, findData would return -1 and the box would start out
        // empty.
        font_size_combo->setCurrentIndex(font_size_combo->findData(30.0));
    }
    style_compact(font_size_combo, QStringLiteral("QComboBox"), true);
    fit_list(font_size_combo);
    connect(font_size_combo, qOverload<int>(&QComboBox::activated), fc,
            &FormattingCommands::on_font_size_combo_changed);
    add(font_size_combo, true);

    // Makes one checkable action for a button and a shortcut to share. The tooltip names both, for
    // example Bold (Ctrl+B).
    auto make_toggle = [this](const QString& name, const QString& icon, const QKeySequence& key,
                              void (FormattingCommands::*handler)(bool)) {
        auto* action = new QAction(toolbar_icon(icon), name, window_);
        action->setCheckable(true);
        action->setShortcut(key);
        action->setToolTip(
            QStringLiteral("%1 (%2)").arg(name, key.toString(QKeySequence::PortableText)));
        // Connected to triggered and not to toggled, because show_format_state checks these
        // actions just to display the format.
        connect(action, &QAction::triggered, formatting_, handler);
        // The shortcut works wherever the main window has focus.
        window_->addAction(action);
        return action;
    };
    bold_action = make_toggle(QStringLiteral("Bold"), QStringLiteral("bold"),
                              QKeySequence(Qt::CTRL | Qt::Key_B), &FormattingCommands::on_bold);
    italic_action = make_toggle(QStringLiteral("Italic"), QStringLiteral("italic"),
                                QKeySequence(Qt::CTRL | Qt::Key_I), &FormattingCommands::on_italic);
    underline_action =
        make_toggle(QStringLiteral("Underline"), QStringLiteral("underline"),
                    QKeySequence(Qt::CTRL | Qt::Key_U), &FormattingCommands::on_underline);
    bold_button = action_button(bold_action);
    italic_button = action_button(italic_action);
    underline_button = action_button(underline_action);
    add(bold_button, true);
    add(italic_button, true);
    add(underline_button, true);

    text_color_button = tool_button(QStringLiteral("text_color"), QStringLiteral("Text color"));
    // The click is logged before the handler runs, so the log line comes ahead of anything the
    // colour change itself writes.
    connect(text_color_button, &QToolButton::clicked, this, [this] {
        services_->log_action(QStringLiteral("Clicked 'Text Color' button"));
        colors_->on_text_color();
    });
    add(text_color_button, true);

    highlight_button = tool_button(QStringLiteral("highlight"), QStringLiteral("Highlight color"));
    connect(highlight_button, &QToolButton::clicked, this, [this] {
        services_->log_action(QStringLiteral("Clicked 'Highlight' button"));
        colors_->on_highlight_color();
    });
    add(highlight_button, true);

    build_alignment();
    build_line_spacing();

    remove_formatting_action = new QAction(toolbar_icon(QStringLiteral("remove_format")),
                                           QStringLiteral("Remove formatting"), window_);
    remove_formatting_action->setToolTip(QStringLiteral("Remove formatting"));
    connect(remove_formatting_action, &QAction::triggered, this, [this] {
        services_->log_action(QStringLiteral("Clicked 'Remove Formatting'"));
        formatting_->on_remove_formatting();
    });
    remove_formatting_button = action_button(remove_formatting_action);
    add(remove_formatting_button, true);

    bookmarks_button = tool_button(QStringLiteral("bookmark"), QStringLiteral("Bookmarks"));
    connect(bookmarks_button, &QToolButton::clicked, this,
            [this] { services_->log_action(QStringLiteral("Clicked 'bookmarks' button")); });
    add(bookmarks_button, true);

    // Created without icon or tooltip, since both depend on the link state; update_lock_button
    // sets them for the unlinked state before the handlers are connected.
    lock_button = tool_button(QString(), QString());
    lock_button->setObjectName(QStringLiteral("lock_button"));
    lock_button->setCheckable(true);
    update_lock_button(false);
    // toggled also fires when code changes the check state, so such a change is announced through
    // link_toggled just like a click. Code that merely wants to show the state has to block
    // signals.
    connect(lock_button, &QToolButton::toggled, this, [this](bool checked) {
        update_lock_button(checked);
        Q_EMIT link_toggled(checked);
    });
    connect(state_, &PromptState::link_changed, lock_button, [this](bool linked) {
        // Blocking stops the link change from being sent back as link_toggled. It also silences
        // the handler above, so the icon and tooltip are updated by hand.
        QSignalBlocker block(lock_button);
        lock_button->setChecked(linked);
        update_lock_button(linked);
    });
    add(lock_button, true);

    indicate_prompt_button = tool_button(QStringLiteral("indicate_prompt"),
                                         QStringLiteral("Flashing Indicates Prompt in Edit"));
    indicate_prompt_button->setCheckable(true);
    connect(indicate_prompt_button, &QToolButton::toggled, this, [this](bool checked) {
        // The editor's shade follows the state's signal.
        state_->set_indicate_prompt(checked);
        services_->log_action(
            QStringLiteral("Indicate Prompt in Edit %1").arg(state_text(checked)));
    });
    add(indicate_prompt_button, true);
}

// Offers the three alignments as one button with a menu. The actions are exclusive, and each is
// reachable from the menu and by its own shortcut.
void Toolbar::build_alignment() {
    align_group = new QActionGroup(this);
    align_group->setExclusive(true);
    auto* menu = new QMenu(window_);
    struct Choice {
        // Points at the member that is to receive the action, so one loop can fill all three
        // members that show_format_state uses later.
        QAction** slot;
        QString name;
        QString icon;
        QString label;
        Qt::Key key;
        Qt::Alignment alignment;
    };
    // The name goes into the menu and the tooltip, while the short label appears in the log.
    const QList<Choice> choices{
        {&align_left_action, QStringLiteral("Align left"), QStringLiteral("align_left"),
         QStringLiteral("Left"), Qt::Key_L, Qt::AlignLeft},
        {&align_center_action, QStringLiteral("Align center"), QStringLiteral("align_center"),
         QStringLiteral("Center"), Qt::Key_E, Qt::AlignHCenter},
        {&align_right_action, QStringLiteral("Align right"), QStringLiteral("align_right"),
         QStringLiteral("Right"), Qt::Key_R, Qt::AlignRight},
    };
    align_button = tool_button(QStringLiteral("align_left"), QStringLiteral("Alignment"));
    // A click anywhere on the button opens the menu, as the button has no action of its own.
    align_button->setPopupMode(QToolButton::InstantPopup);
    align_button->setMenu(menu);
    for (const Choice& c : choices) {
        // Gives Ctrl+Shift+L, E and R.
        const QKeySequence key(Qt::CTRL | Qt::SHIFT | c.key);
        auto* action = new QAction(toolbar_icon(c.icon), c.name, align_group);
        action->setCheckable(true);
        action->setShortcut(key);
        action->setToolTip(
            QStringLiteral("%1 (%2)").arg(c.name, key.toString(QKeySequence::PortableText)));
        menu->addAction(action);
        // Adding the action to the window as well makes the shortcut work while the menu is
        // closed.
        window_->addAction(action);
        *c.slot = action;
        // Copied for the handler, which runs long after the local list of choices is gone.
        const Qt::Alignment alignment = c.alignment;
        const QString label = c.label;
        connect(action, &QAction::triggered, this, [this, action, alignment, label] {
            align_button->setIcon(action->icon());
            formatting_->on_alignment(alignment);
            services_->log_action(QStringLiteral("Selected '%1' alignment").arg(label));
        });
    }
    // Checking by code does not emit triggered, so the starting state neither formats the text nor
    // writes a log line.
    align_left_action->setChecked(true);
    // Qt menus do not show the tooltips of their actions unless told to.
    menu->setToolTipsVisible(true);
    add(align_button, true);
}

// Consists of a list of fixed spacings and a number box for the custom one. Both report to the
// formatting object, through separate handlers.
void Toolbar::build_line_spacing() {
    const QFontMetrics fm(compact.font);
    line_spacing_combo = new QComboBox();
    line_spacing_combo->setObjectName(QStringLiteral("line_spacing_combo"));
    line_spacing_combo->setToolTip(QStringLiteral("Line spacing"));
    for (const LineSpacingOption& o : line_spacing_options()) {
        // The percentage is kept as item data; apply_connection_state reads a value of 0 as the
        // custom choice.
        line_spacing_combo->addItem(o.text, o.percent);
    }
    style_compact(line_spacing_combo, QStringLiteral("QComboBox"), true);
    fit_list(line_spacing_combo);
    connect(line_spacing_combo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        services_->log_action(
            QStringLiteral("Changed line spacing to %1").arg(line_spacing_combo->itemText(index)));
        formatting_->on_line_spacing_changed(index);
    });
    add(line_spacing_combo, true);

    custom_line_spacing_spin = new QDoubleSpinBox();
    custom_line_spacing_spin->setObjectName(QStringLiteral("custom_line_spacing_spin"));
    custom_line_spacing_spin->setToolTip(QStringLiteral("Custom line spacing"));
    custom_line_spacing_spin->setRange(0.1, 10.0);
    custom_line_spacing_spin->setSingleStep(0.1);
    custom_line_spacing_spin->setDecimals(1);
    // Set before the handler is connected, so the starting value does not reach the text as a
    // change.
    custom_line_spacing_spin->setValue(1.0);
    custom_line_spacing_spin->setKeyboardTracking(false);
    style_compact(custom_line_spacing_spin, QStringLiteral("QDoubleSpinBox"), false);
    // 10.0 is the widest text the range and the single decimal allow; the 15 px are for the up and
    // down buttons, as with the zoom box.
    custom_line_spacing_spin->setFixedWidth(fm.horizontalAdvance(QStringLiteral("10.0")) + 15 +
                                            2 * compact.pad_h);
    custom_line_spacing_spin->hide();
    // Unlike activated on the lists, this signal also fires on setValue from code, so a caller
    // that just wants to display a value has to block signals first.
    connect(custom_line_spacing_spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            [this](double value) {
                services_->log_action(
                    QStringLiteral("Changed custom line spacing to %1").arg(value));
                formatting_->on_custom_line_spacing_changed(value);
            });
    // Not in the format group: it is shown only for the custom choice.
    add(custom_line_spacing_spin);
}

// These controls stay out of the format group, so a connection does not hide them along with the
// formatting; the connect and disconnect buttons are switched separately.
void Toolbar::build_view_controls() {
    external_monitor_button = tool_button(QStringLiteral("external_monitor"),
                                          QStringLiteral("Connect to external monitor"));
    connect(external_monitor_button, &QToolButton::clicked, this,
            [] { log(QStringLiteral("[UI] External monitor button clicked")); });
    add(external_monitor_button);

    invert_button = tool_button(QStringLiteral("invert"), QStringLiteral("Invert black and white"));
    invert_button->setObjectName(QStringLiteral("invert_button"));
    invert_button->setCheckable(true);
    {
        // Inversion is already on at start.
        QSignalBlocker block(invert_button);
        invert_button->setChecked(state_->inverted());
    }
    // Listens to toggled and not to clicked, so that a setChecked from code, such as the
    // set_invert callback in wire_documents, takes the same path as a click.
    connect(invert_button, &QToolButton::toggled, this, [this](bool checked) {
        services_->log_action(QStringLiteral("Invert B&W %1").arg(state_text(checked)));
        Q_EMIT invert_toggled(checked);
    });
    add(invert_button);

    black_screen_button = tool_button(QString(), QStringLiteral("Toggle black screen"));
    black_screen_button->setObjectName(QStringLiteral("black_screen_button"));
    black_screen_button->setCheckable(true);
    // Gives the button its first icon, as it was created without one; the monitor icons must
    // already be drawn.
    update_black_screen_button(false);
    connect(black_screen_button, &QToolButton::toggled, this, [this](bool checked) {
        update_black_screen_button(checked);
        Q_EMIT black_screen_toggled(checked);
    });
    connect(state_, &PromptState::black_screen_changed, black_screen_button, [this](bool on) {
        // The state is the source here, so the change must not go out again as
        // black_screen_toggled. With the toggled handler silenced, the icon has to be switched
        // here.
        QSignalBlocker block(black_screen_button);
        black_screen_button->setChecked(on);
        update_black_screen_button(on);
    });
    add(black_screen_button);

    full_screen_button = tool_button(QStringLiteral("fullscreen"), QStringLiteral("Full Screen"));
    connect(full_screen_button, &QToolButton::clicked, this,
            [this] { services_->log_action(QStringLiteral("Clicked 'Full Screen' button")); });
    add(full_screen_button);

    connect_button =
        tool_button(QStringLiteral("link"), QStringLiteral("Connect to Google Doc"), true);
    connect(connect_button, &QToolButton::clicked, this, [this] {
        services_->log_action(QStringLiteral("Clicked 'Connect to Google Doc' button"));
    });
    add(connect_button);

    disconnect_button = tool_button(QStringLiteral("link_broken"),
                                    QStringLiteral("Disconnect from Google Doc"), true);
    connect(disconnect_button, &QToolButton::clicked, this,
            [this] { services_->log_action(QStringLiteral("Clicked 'Disconnect' button")); });
    // The toolbar starts in the unconnected state; apply_connection_state later shows one button
    // of this pair and hides the other.
    disconnect_button->hide();
    add(disconnect_button);
}

// Builds a small framed label with a document icon. It is filled and shown from outside through
// its public members, and stays hidden until then.
void Toolbar::build_doc_chip() {
    doc_chip = new QFrame();
    doc_chip->setObjectName(QStringLiteral("doc_chip"));
    // A QLabel is itself a QFrame, so the border rule is tied to the object name. With a plain
    // QFrame selector the frame would be drawn around the icon and the text too.
    doc_chip->setStyleSheet(
        QStringLiteral("QFrame#doc_chip { border: 1px solid #cbd5e1; border-radius: 8px;"
                       " background: rgba(255, 255, 255, 166); } QLabel { border: none; "
                       "background: transparent; }"));
    auto* layout = new QHBoxLayout(doc_chip);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(6);
    doc_chip_icon = new QLabel();
    doc_chip_icon->setPixmap(
        create_icon(icon_svg(QStringLiteral("document")), QColor(), 16, 2.0, true, window_)
            .pixmap(16, 16));
    doc_chip_icon->setFixedSize(16, 16);
    doc_chip_label = new QLabel();
    QFont chip_font = standard_font_;
    // Two thirds of the standard font in whichever unit it uses: 12 pt becomes 8 pt, and 16 px
    // becomes 11 px (10.7 rounded). A font without a known size stays as it is.
    if (chip_font.pointSizeF() > 0) {
        chip_font.setPointSizeF(chip_font.pointSizeF() * 2.0 / 3.0);
    } else if (chip_font.pixelSize() > 0) {
        chip_font.setPixelSize(std::max(1, round_half_even(chip_font.pixelSize() * 2.0 / 3.0)));
    }
    doc_chip_label->setFont(chip_font);
    layout->addWidget(doc_chip_icon);
    layout->addWidget(doc_chip_label);
    doc_chip->hide();
    add(doc_chip);
}

void Toolbar::build_hidden_font_list() {
    // Never shown: it carries the editor font that is saved with the document.
    font_combo_container = new QWidget(window_);
    font_combo_container->hide();
    auto* layout = new QHBoxLayout(font_combo_container);
    layout->setContentsMargins(0, 0, 0, 0);
    font_combo = new QComboBox(font_combo_container);
    font_combo->setObjectName(QStringLiteral("font_combo"));
    font_combo->setToolTip(QStringLiteral("Font"));
    {
        // Adding the first item makes it current and would emit currentIndexChanged.
        QSignalBlocker block(font_combo);
        for (const QString& family : editor_font_families(QFontDatabase().families())) {
            font_combo->addItem(family);
            // The font role draws each entry in its own family; count() - 1 is the item just
            // appended.
            font_combo->setItemData(font_combo->count() - 1, QFont(family, 8), Qt::FontRole);
        }
    }
    font_combo->setFixedWidth(
        QFontMetrics(font_combo->font()).horizontalAdvance(QStringLiteral("Arial")) + 7);
    layout->addWidget(font_combo);
    // As activated does not fire for changes made by code, setting this list while loading a
    // document does not apply a font to the text.
    connect(font_combo, qOverload<int>(&QComboBox::activated), formatting_,
            &FormattingCommands::on_font_changed);
}

// Shows the current bookmark shortcut in the button's tooltip and keeps it up to date. It needs
// the button, so build() has to come first, and a null manager leaves the plain tooltip.
void Toolbar::show_hotkeys(HotkeyManager* hotkeys) {
    if (!hotkeys) {
        return;
    }
    auto refresh = [this, hotkeys] {
        // The key may be missing or assigned but empty; both cases give the tooltip without
        // brackets. Native text is used so the keys read as the platform writes them.
        const auto key = hotkeys->sequence_for(QStringLiteral("create_bookmark"));
        bookmarks_button->setToolTip(
            key && !key->isEmpty()
                ? QStringLiteral("Bookmarks (%1)").arg(key->toString(QKeySequence::NativeText))
                : QStringLiteral("Bookmarks"));
    };
    refresh();
    // The button is the context object, so the connection ends with it and the lambda cannot run
    // on a deleted button.
    connect(hotkeys, &HotkeyManager::hotkeys_changed, bookmarks_button, refresh);
}

// Changes the look only, not the check state, so it can be called from both the toggled handler
// and the state's signal without causing another toggle.
void Toolbar::update_lock_button(bool linked) {
    lock_button->setIcon(linked ? link_icon : unlink_icon);
    lock_button->setToolTip(linked ? QStringLiteral("Linked \u2014 click to unlink")
                                   : QStringLiteral("Unlinked \u2014 click to link"));
}

void Toolbar::update_black_screen_button(bool on) {
    black_screen_button->setIcon(on ? monitor_off_icon : monitor_icon);
}

// Switches the toolbar between local editing and a connected Google Doc. It can be repeated with
// the same value, since each visibility is set outright and not flipped.
void Toolbar::apply_connection_state(bool connected) {
    for (QWidget* w : format_group) {
        w->setVisible(!connected);
    }
    if (connected) {
        custom_line_spacing_spin->hide();
    } else {
        // The box returns only if the custom entry, whose data is 0, is the current one; with 150
        // selected it stays hidden. This is why it is not in format_group, whose members all
        // reappear.
        custom_line_spacing_spin->setVisible(line_spacing_combo->currentData().toInt() == 0);
    }
    connect_button->setVisible(!connected);
    disconnect_button->setVisible(connected);
    invert_button->show();
}

} // namespace qv
