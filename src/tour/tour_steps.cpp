/*
 * Builds the cards of the guided tour, pairing fixed texts with functions that work out, when
 * called, which rectangles on screen to outline. build_tour_steps() joins the two by index, so the
 * list in step_texts() and the list of outline functions must keep the same order. An outline
 * function looks widgets up by name through TourTargets and turns the visible ones into TourCircle
 * values: singly, as one union, or one per toolbar row. Hidden widgets add nothing, so a step may
 * yield an empty list. scrolling() and link() may also open a panel first, so calling a step's
 * function can change what is on screen.
 */
#include "tour/tour_steps.h"

#include "ui/window_placement.h"

#include <algorithm>

namespace qv {

namespace {

// How the cards name the shortcut key: the key's name on this platform.
#ifdef Q_OS_MACOS
const QString SHORTCUT_MODIFIER = QStringLiteral("Command");
#else
// Spliced into two cards, giving "Ctrl+F." and "Ctrl+Shift+V." here, against "Command+F." and
// "Command+Shift+V." on macOS. step_texts() reads it on its first call, so that call has to come
// after this constant is initialised.
const QString SHORTCUT_MODIFIER = QStringLiteral("Ctrl");
#endif

// One card's wording, filled by position in step_texts(), so the order of the fields matters.
struct StepText {
    QString title;
    QString body;
    // Set for the welcome card only, whose usual text speaks of the added sample text. Entries
    // that list just two strings leave it empty.
    QString body_own_script;
};

// The cards' texts; "word[style]" marks a styled word (see the card's body
// formatting).
const QList<StepText>& step_texts() {
    // Built once, on the first call, and shared by reference afterwards. An entry's position also
    // picks its outline function from the list in build_tour_steps(), so an entry added, removed
    // or moved here needs the same change there. The colour words have to agree with tour_colours:
    // green for the edit window, blue for the prompt windows, purple for the scroll controls,
    // orange for the rest.
    static const QList<StepText> texts = {
        {QStringLiteral("Welcome to Quorvelith!"),
         QStringLiteral("The ‘Edit Window’ (left, outlined in green[bold / bright green]) is where "
                        "your source text lives. We added some sample text. You edit here."
                        "\n"
                        "The ‘Prompt Window’ (right, outlined in blue[bold / bright blue]) will "
                        "fill your external monitor when connected. This is what the speaker sees "
                        "— a magnified view of the Edit Window."
                        "\n"
                        "Try changing a few words at the top of the Edit Window and notice the "
                        "Prompt Window update in real time."
                        "\n"
                        "Click ‘Next’ above."),
         QStringLiteral("The ‘Edit Window’ (left, outlined in green[bold / bright green]) is where "
                        "your script lives. You edit here."
                        "\n"
                        "The ‘Prompt Window’ (right, outlined in blue[bold / bright blue]) will "
                        "fill your external monitor when connected. This is what the speaker sees "
                        "— a magnified view of the Edit Window."
                        "\n"
                        "Try changing a few words in the Edit Window and notice the Prompt Window "
                        "update in real time."
                        "\n"
                        "Click ‘Next’ above.")},
        {QStringLiteral("Scrolling"),
         QStringLiteral("In the ‘Scroll Control’ (outlined in purple[purple]), click ‘Play’ to "
                        "start scrolling."
                        "\n"
                        "Adjust speed with the horizontal slider."
                        "\n"
                        "You can also two-finger swipe over the Edit or the Prompt Window to move "
                        "through the script.")},
        {QStringLiteral("Windows"),
         QStringLiteral("Resize of the Edit or Prompt window by dragging the bottom right corner."
                        "\n"
                        "Move the Prompt window by clicking inside dragging."
                        "\n"
                        "Feel free to experiment during this tour."
                        "\n"
                        "You can reopen the tour any time from the Help menu.")},
        {QStringLiteral("Format"),
         QStringLiteral("Text-format buttons are outlined in bright orange[bold / orange]."
                        "\n"
                        "Hover over any button to see its tooltip."
                        "\n"
                        "Find/Replace: ") +
             SHORTCUT_MODIFIER + QStringLiteral("+F.")},
        {QStringLiteral("Zoom"),
         QStringLiteral("The Zoom control is outlined in orange[orange]."
                        "\n"
                        "Click the up/down arrows to change magnification in 25% increments."
                        "\n"
                        "Or type a number for an exact zoom level.")},
        {QStringLiteral("Load your script fast"),
         QStringLiteral("Use File → New / Open / Save to work with local scripts."
                        "\n"
                        "Or paste text directly into the Edit Window."
                        "\n"
                        "Paste without formatting: ") +
             SHORTCUT_MODIFIER + QStringLiteral("+Shift+V.")},
        {QStringLiteral("Bookmarks help you navigate long scripts"),
         QStringLiteral("Click Bookmarks (outlined in orange[bold / bright orange])."
                        "\n"
                        "Select a few words in the Edit Window, then click ‘+’."
                        "\n"
                        "You'll see a numbered red circle appears in the Edit Window — that’s your "
                        "bookmark. Its name comes from the highlighted text."
                        "\n"
                        "Add a few bookmarks throughout your script."
                        "\n"
                        "Click a bookmark in the Bookmarks window to jump to the corresponding "
                        "bookmark in the Edit Window."
                        "\n"
                        "Use the left/right arrows in the Bookmarks Window to cycle through."
                        "\n"
                        "To remove: select a bookmark and click ‘-’ or the delete key."
                        "\n"
                        "If you cut and paste text that contains bookmarks, the bookmarks move "
                        "with the text.")},
        {QStringLiteral("Link Edit / Scroll"),
         QStringLiteral("Turn on ‘Link Edit / Scroll’ using either of the two buttons outlined in "
                        "orange[bold / bright orange]) (They do the same thing)"
                        "\n"
                        "When link is on, the Edit Window follows the Prompt Window so you can "
                        "focus on prompting and the source text will follow along automatically."
                        "\n"
                        "Note: while 'link Edit / Scroll' is on, two-finger swipe is disabled in "
                        "the Edit Window so you don’t accidentally change what the speaker is "
                        "seeing in the Prompt Window."
                        "\n"
                        "")},
        {QStringLiteral("Flashing indicates the prompt area"),
         QStringLiteral(
             "Turn on ‘Flashing indicates prompt’ (outlined in orange[orange])."
             "\n"
             "The portion of the script currently visible in the Prompt Window will flash."
             "\n"
             "On live shows this helps you avoid editing inside the visible area and distracting "
             "the speaker.")},
        {QStringLiteral("Visibility Controls"),
         QStringLiteral(
             "'External monitor' sends the prompt window to a connected display."
             "\n"
             "'Invert black and white' flips just those colors (often text and background) while "
             "not inverting other colors (often highlight or colored text)"
             "\n"
             "'Toggle black screen' blanks the Prompt Window‘Full Screen’ lets you mirror the "
             "Prompt Window to an external monitor - not used in the Quorvelith workflow"
             "\n"
             "Press Escape to exit full screen.")},
        {QStringLiteral("Connect a Google Doc"),
         QStringLiteral("Click ‘Connect to Google Doc’ (outlined in orange[orange]) to prompt live "
                        "from a Google Doc."
                        "\n"
                        "You’ll be asked to sign in."
                        "\n"
                        "While connected, formatting controls in Quorvelith disappear because "
                        "formatting is handled in Google Docs (in your browser), not in Quorvelith."
                        "\n"
                        "If you disconnect for any reason, Quorvelith will keep displaying the "
                        "document seamlessly in Offline Mode and formatting controls will reappear "
                        "so prompting won't be interrupted."
                        "\n"
                        "Expect a delay of a few seconds for edits in your doc to be reflected in "
                        "Quorvelith.")},
        {QStringLiteral("Importing your script"),
         QStringLiteral("Quorvelith can open Docx files, but for maximum formatting fidelity: save "
                        "your source document as HTML in your word processor and then open that "
                        "HTML in Quorvelith.Export as DocX is available in the menu to share the "
                        "final script when finished."
                        "\n"
                        "")},
        {QStringLiteral("Settings - Assign Hotkeys"),
         QStringLiteral(
             "Click ‘Settings’ (outlined in orange[orange])."
             "\n"
             "Click in any hotkey box (outlined in orange[orange]), then press the key(s) you want "
             "to assign to that function. Press delete to keep the input empty."
             "\n"
             "")},
        {QStringLiteral("Make hotkeys Global"),
         QStringLiteral(
             "With Global hotkeys on, your keys work even when Quorvelith isn’t in focus."
             "\n"
             "For example, you can be in Chrome or Microsoft Word and Quorvelith will 'hear' "
             "hotkeys so you can continue to adjust scroll speed when outside Quorvelith."
             "\n"
             "This is helpful when copy is coming in during a show - you can continue to scroll "
             "while grabbing text from an email."
             "\n"
             "To enable Global hotkeys, first add a check to \"Make 'Speed, Pause / Unpause' "
             "global\""
             "\n"
             "Then grant permission to your operating system by clicking ‘Permit (Switch on "
             "Quorvelith)’, then switch on Quorvelith in the window that appears.")},
        {QStringLiteral("Scroll Sensitivity & Margins"),
         QStringLiteral("Scroll Sensitivity and the left/right margin sliders are outlined in "
                        "orange[bold / bright orange]."
                        "\n"
                        "Margin sliders affect only the Prompt Window (not the Edit Window).")},
        {QStringLiteral("Eyeline Focus"),
         QStringLiteral("Click ‘Eyeline Focus’ to place a marker on screen for the speaker."
                        "\n"
                        "Choose a shape: 'Circle' or ‘Play Marker (left side)’."
                        "\n"
                        "'Circle' is for through-the-lens teleprompting. It shows where the lens "
                        "is so the speaker can look directly into it."
                        "\n"
                        "You can drag or resize the circle with your mouse."
                        "\n"
                        "‘Play Marker (left side)’ is more common for confidence monitors."
                        "\n"
                        "You can adjust transparency, color, and size. Position is available for "
                        "Play Marker and moves it up or down.")},
        {QStringLiteral("Presidentials"),
         QStringLiteral(
             "Click ‘Presidentials’ (outlined in orange[orange])."
             "\n"
             "Here you can program heights for Dravolin Robotic (Rise & Fall) presidential poles."
             "\n"
             "Once you see your stands connected (top right) Click 'Send Commands to Stands' and "
             "the sliders should adjust height realtime"
             "\n"
             "If your Mac ever complains about USB power draw and disconnects from the stands, "
             "using a powered USB hub usually clears it right up."
             "\n"
             "Click 'Make Preset' and those stand heights will be recorded on cards below.  "
             "Clicking a preset will set the pole at the designated height"
             "\n"
             "Rearrange stand order by dragging a panel left or right.  Rearrange preset order by "
             "dragging them up or down"
             "\n"
             "Stand names and Presets default to 1, 2, 3, etc., but you can rename them by "
             "clicking in the box and typing.Place the cursor anywhere in your script and click "
             "‘Mark at cursor' and that preset will be indicated in the script."
             "\n"
             "While scrolling, the stand moves to the indicated height when the linked text passes "
             "through the area 30 percent from the top of the Prompt Window or when the marker "
             "passes the 'Play Marker' if enabled - whereever the playmarker is set."
             "\n"
             "To delete a marker, select it in the Edit Window and press Delete."
             "\n"
             "")},
        {QStringLiteral("Support"), QStringLiteral("We want to hear from you!"
                                                   "\n"
                                                   "For bugs, suggestions, or anything else, click "
                                                   "‘Support’ (outlined in orange[orange]).")},
    };
    return texts;
}

using Circles = QList<TourCircle>;

// One outline around the union of the visible named widgets, in the window
// of the first of them.
Circles union_circle(const TourTargets& t, const QStringList& names, const QString& label) {
    // A default QRect is not valid, which marks that nothing has been collected yet.
    QRect united;
    QWidget* window = nullptr;
    for (const QString& name : names) {
        // A name without a rectangle is skipped rather than ending the search, so a partly hidden
        // group still gets an outline around what is left.
        const std::optional<QRect> r = global_rect(t.visible(name));
        if (!r) {
            continue;
        }
        // united() gives the smallest rectangle that holds both, so gaps between widgets are
        // covered too: x 10 to 29 and x 50 to 69 in the same row become x 10 to 69. The isValid()
        // test lets the first rectangle replace the empty start value.
        united = united.isValid() ? united.united(*r) : *r;
        if (!window) {
            // The first widget that counts decides the window for the whole outline, so the names
            // in one call should belong to one top-level window. The widget is looked up a second
            // time here and used at once, which relies on the lookup giving the same widget for
            // the same name.
            window = t.find(name)->window();
        }
    }
    // With no visible name there is neither a rectangle nor a window, and the caller gets an empty
    // list instead of an outline without size.
    if (!united.isValid() || !window) {
        return {};
    }
    return {TourCircle{united, tour_colours::OTHER, window, label}};
}

// One outline per toolbar row of the visible named widgets.
Circles row_circles(const TourTargets& t, const QStringList& names, const QString& label) {
    // Rectangles are gathered first and merged afterwards, because the number of rows is known
    // only from where the widgets lie at the time of the call.
    QList<QRect> rects;
    QWidget* window = nullptr;
    for (const QString& name : names) {
        if (const std::optional<QRect> r = global_rect(t.visible(name))) {
            rects << *r;
            // Kept from the first visible widget and shared by all the rows. It stays null only
            // while rects is empty, and then the loop below makes no circle.
            window = window ? window : t.find(name)->window();
        }
    }
    Circles out;
    int row = 0;
    for (const QRect& r : merge_into_rows(rects)) {
        // The counter is raised before use, so labels start at 1: two rows of the format card are
        // named format_row1 and format_row2.
        out << TourCircle{r, tour_colours::OTHER, window, label + QString::number(++row)};
    }
    return out;
}

Circles named(const TourTargets& t, const QString& name) {
    // The name serves both as the lookup key and as the circle's label.
    return widget_circle(t.visible(name), tour_colours::OTHER, name);
}

// While the settings dialog shows, its fields; otherwise its toolbar button.
Circles settings_fields(const TourTargets& t, const QStringList& names, const QString& label) {
    // Decided anew on each call, so the same step can point at the toolbar button first and at the
    // fields once the dialog is open. The dialog is not opened from here. If it shows but none of
    // the named fields is visible, the result is empty and does not fall back to the button.
    if (!t.visible(QStringLiteral("settings_dialog"))) {
        return named(t, QStringLiteral("shortcut_settings_button"));
    }
    return union_circle(t, names, label);
}

// All of these sit in the settings dialog, so union_circle() can put one outline around them in a
// single window.
const QStringList HOTKEY_FIELDS = {
    QStringLiteral("increase_speed_edit"), QStringLiteral("decrease_speed_edit"),
    QStringLiteral("stop_scrolling_edit"), QStringLiteral("create_bookmark_edit"),
    QStringLiteral("next_bookmark_edit"),  QStringLiteral("previous_bookmark_edit")};

// The one step with two colours, as its text tells the windows apart by green and blue. There may
// be several prompt windows or none; each visible one gets its own circle under the same label.
Circles welcome(const TourTargets& t) {
    Circles out = widget_circle(t.visible(QStringLiteral("main_window")), tour_colours::EDIT_WINDOW,
                                QStringLiteral("main_window"));
    // The callback may be unset, and calling an empty std::function is an error, so an empty list
    // stands in for it.
    const QList<QWidget*> prompts = t.prompt_windows ? t.prompt_windows() : QList<QWidget*>{};
    for (QWidget* prompt : prompts) {
        // These widgets come straight from the callback and have not passed through
        // TourTargets::visible(), so null and hidden ones are sorted out here.
        out << widget_circle(prompt && prompt->isVisible() ? prompt : nullptr,
                             tour_colours::PROMPT_WINDOW, QStringLiteral("prompt_window"));
    }
    return out;
}

// Opens the scroll controls when they are not showing, as the card asks the operator to click in
// them. A panel that is already visible is left alone.
Circles scrolling(const TourTargets& t) {
    QWidget* panel = t.visible(QStringLiteral("scroll_controls"));
    if (!panel && t.ensure_scroll_controls_visible) {
        t.ensure_scroll_controls_visible();
        // Looked up again because the pointer from before the call is null. If the panel still
        // does not show, the step has no outline.
        panel = t.visible(QStringLiteral("scroll_controls"));
    }
    return widget_circle(panel, tour_colours::SCROLL_CONTROLS, QStringLiteral("scroll_controls"));
}

// One outline per row rather than one union: with the controls spread over two rows, a single
// rectangle would cover the whole area that both rows span.
Circles format(const TourTargets& t) {
    return row_circles(
        t,
        {QStringLiteral("display_font_combo"), QStringLiteral("font_size_combo"),
         QStringLiteral("bold_button"), QStringLiteral("italic_button"),
         QStringLiteral("underline_button"), QStringLiteral("text_color_button"),
         QStringLiteral("highlight_color_button"), QStringLiteral("alignment_button"),
         QStringLiteral("line_spacing_container"), QStringLiteral("remove_formatting_button")},
        QStringLiteral("format_row"));
}

Circles link(const TourTargets& t) {
    // The checkbox outlined below sits in the bookmark dialog, so the dialog has to be open before
    // the circles are worked out. Without a toggle callback the step outlines whatever is showing.
    if (!t.visible(QStringLiteral("bookmark_dialog")) && t.toggle_bookmark_dialog) {
        t.toggle_bookmark_dialog();
        // A toggle has no direction: if the dialog counted as open while it was not visible, the
        // first call closes it and the second opens it. A dialog that shows after the first call
        // must not be toggled again, as that would hide it.
        if (!t.visible(QStringLiteral("bookmark_dialog"))) {
            t.toggle_bookmark_dialog();
        }
    }
    // Two circles rather than a union, because the button and the checkbox belong to different
    // windows and a circle carries just one. If either is hidden, the other is still outlined.
    return named(t, QStringLiteral("lock_button")) +
           named(t, QStringLiteral("prompt_tracks_checkbox"));
}

// The order of the names has no effect on the rows, which are sorted by position; it only settles
// which visible widget supplies the window.
Circles visibility(const TourTargets& t) {
    return row_circles(t,
                       {QStringLiteral("invert_colors_button"),
                        QStringLiteral("black_screen_button"), QStringLiteral("full_screen_button"),
                        QStringLiteral("external_monitor_button")},
                       QStringLiteral("visibility_row"));
}

// Unlike settings_fields(), this keeps the toolbar button outlined and adds the fields once the
// dialog shows, because the card's text speaks of both in turn.
Circles hotkeys(const TourTargets& t) {
    Circles out = named(t, QStringLiteral("shortcut_settings_button"));
    if (t.visible(QStringLiteral("settings_dialog"))) {
        out << union_circle(t, HOTKEY_FIELDS, QStringLiteral("hotkey_fields"));
    }
    return out;
}

// Stands for a card that points at nothing. Returning an empty list, rather than leaving the
// step's function unset, lets callers invoke TourStep::circles without testing it.
Circles none(const TourTargets&) {
    return {};
}

// Wraps named() for cards that need a single widget. The name is captured by value, since the
// returned function is stored in a step and outlives the argument.
std::function<Circles(const TourTargets&)> named_fn(const QString& name) {
    return [name](const TourTargets& t) { return named(t, name); };
}

} // namespace

// isVisible() is true only when the widget and its ancestors up to the window are shown, so a
// button in a hidden toolbar gives null. A widget merely covered by another window still counts as
// visible.
QWidget* TourTargets::visible(const QString& name) const {
    QWidget* w = find(name);
    return w && w->isVisible() ? w : nullptr;
}

// Callers pass null for a hidden widget and rely on global_rect() giving no rectangle for it,
// which keeps widget->window() from running on null. A rectangle without width or height gives no
// circle either.
QList<TourCircle> widget_circle(QWidget* widget, const QColor& colour, const QString& name) {
    const std::optional<QRect> r = global_rect(widget);
    if (!r || !r->isValid()) {
        return {};
    }
    return {TourCircle{*r, colour, widget->window(), name}};
}

// Takes the list by value because it sorts it; the caller's list keeps its order.
QList<QRect> merge_into_rows(QList<QRect> rects) {
    // Rising tops are what let one pass suffice: a later rectangle cannot start above an earlier
    // one, so it cannot bridge two rows already made. The left edge settles equal tops.
    std::stable_sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QList<QRect> rows;
    for (const QRect& r : rects) {
        bool joined = false;
        for (QRect& row : rows) {
            // Edges count as inside, since QRect::bottom() is top + height - 1. With heights of
            // 20, tops 10 and 15 overlap and make a row from 10 to 34. A third at top 34 still
            // joins, stretching the row to 53, though it misses the first rectangle, because the
            // test uses the grown row. One at top 54 starts a new row.
            const bool apart = r.bottom() < row.top() || r.top() > row.bottom();
            if (!apart) {
                row = row.united(r);
                joined = true;
                break;
            }
        }
        if (!joined) {
            rows << r;
        }
    }
    return rows;
}

QList<TourStep> build_tour_steps() {
    // Entry 0 belongs to the welcome card and entry 17 to the support card. Cards with nothing to
    // point at hold their place with none, or later entries would slip to the wrong card.
    const QList<std::function<Circles(const TourTargets&)>> circles = {
        welcome,
        scrolling,
        none,
        format,
        named_fn(QStringLiteral("prompt_zoom_spin")),
        none,
        named_fn(QStringLiteral("bookmarks_button")),
        link,
        named_fn(QStringLiteral("indicate_prompt_button")),
        visibility,
        named_fn(QStringLiteral("connect_button")),
        none,
        hotkeys,
        [](const TourTargets& t) {
            // The names are fixed here, but the widgets are looked up only when the step's
            // function runs, so the outline follows the state of the dialog at that time.
            return settings_fields(t, {QStringLiteral("global_hotkeys_checkbox")},
                                   QStringLiteral("global_hotkeys_checkbox"));
        },
        [](const TourTargets& t) {
            // The speed field, the two sliders and their labels share one outline; a hidden one
            // among them just shrinks it.
            return settings_fields(
                t,
                {QStringLiteral("scroll_speed_spin"), QStringLiteral("scroll_speed_label"),
                 QStringLiteral("left_margin_slider"), QStringLiteral("left_margin_label"),
                 QStringLiteral("right_margin_slider"), QStringLiteral("right_margin_label")},
                QStringLiteral("sensitivity_and_margins"));
        },
        [](const TourTargets& t) {
            // While the eyeline controls are hidden, the outline shrinks to the checkbox alone.
            return settings_fields(t,
                                   {QStringLiteral("eyeline_focus_checkbox"),
                                    QStringLiteral("eyeline_controls_widget")},
                                   QStringLiteral("eyeline"));
        },
        named_fn(QStringLiteral("presidentials_button")),
        named_fn(QStringLiteral("diagnostics_button")),
    };
    QList<TourStep> steps;
    const QList<StepText>& texts = step_texts();
    for (int i = 0; i < texts.size(); ++i) {
        // The number of texts decides the number of cards. An index past the end of circles gets
        // none, so such a card shows without outlines, while an outline function past the last
        // text is dropped.
        steps << TourStep{texts.at(i).title, texts.at(i).body, texts.at(i).body_own_script,
                          circles.value(i, none)};
    }
    return steps;
}

} // namespace qv
