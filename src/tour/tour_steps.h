#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

namespace qv {

// What the tour needs from the rest of the program: the windows and widgets
// it points at, by the tour's own names, and the panels it opens. The main
// window fills this in; tests give their own widgets.
//
// Names: "main_window", "scroll_controls", "bookmark_dialog",
// "settings_dialog" (windows); toolbar controls "prompt_zoom_spin",
// "display_font_combo", "font_size_combo", "bold_button", "italic_button",
// "underline_button", "text_color_button", "highlight_color_button",
// "alignment_button", "line_spacing_container", "remove_formatting_button",
// "bookmarks_button", "lock_button", "indicate_prompt_button",
// "invert_colors_button", "black_screen_button", "full_screen_button",
// "external_monitor_button", "connect_button", "shortcut_settings_button",
// "presidentials_button", "diagnostics_button"; the bookmark dialog's
// "prompt_tracks_checkbox"; the settings dialog's "increase_speed_edit",
// "decrease_speed_edit", "stop_scrolling_edit", "create_bookmark_edit",
// "next_bookmark_edit", "previous_bookmark_edit", "global_hotkeys_checkbox",
// "scroll_speed_spin", "scroll_speed_label", "left_margin_slider",
// "left_margin_label", "right_margin_slider", "right_margin_label",
// "eyeline_focus_checkbox", "eyeline_controls_widget".
struct TourTargets {
    std::function<QWidget*(const QString& name)> widget;
    std::function<QList<QWidget*>()> prompt_windows;
    std::function<void()> ensure_scroll_controls_visible;
    std::function<void()> toggle_bookmark_dialog;
    std::function<void()> open_settings;
    // True while the editor holds the sample script (not the operator's own).
    std::function<bool()> sample_shown;

    QWidget* find(const QString& name) const { return widget ? widget(name) : nullptr; }
    // The named widget when it is shown.
    QWidget* visible(const QString& name) const;
};

// One outline a step asks for: a rectangle in global screen coordinates, its
// colour, the top-level window that holds it, and the name of what it
// points at (for the log).
struct TourCircle {
    QRect rect;
    QColor colour;
    QPointer<QWidget> window;
    QString name;
};

struct TourStep {
    QString title;
    QString body;
    // The body while the operator's own script is open (empty: the same).
    QString body_own_script;
    // The outlines to draw now; may open the panel the step talks about.
    std::function<QList<TourCircle>(const TourTargets&)> circles;
};

namespace tour_colours {
inline const QColor EDIT_WINDOW(0, 200, 83, 255);
inline const QColor PROMPT_WINDOW(0, 140, 255, 255);
inline const QColor SCROLL_CONTROLS(156, 39, 255, 255);
inline const QColor OTHER(255, 152, 0, 160);
} // namespace tour_colours

// The eighteen cards, in order.
QList<TourStep> build_tour_steps();

// The rectangles merged into rows: sorted by top then left, each joins the
// first row whose united rectangle overlaps it vertically, else starts one.
QList<QRect> merge_into_rows(QList<QRect> rects);

// A widget's outline: its global rectangle, none for a hidden or absent one.
QList<TourCircle> widget_circle(QWidget* widget, const QColor& colour, const QString& name);

} // namespace qv
