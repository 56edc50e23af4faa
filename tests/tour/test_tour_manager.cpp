/*
 * Drives the tour through a small set of real widgets and checks which card, outlines and windows
 * each step produces. A test builds a Fixture, whose callbacks hand the tour its widgets and open
 * panels on demand, then moves the tour with calls such as go_to(), next() or restart_tour() and
 * reads back the card, the overlays and the Fixture's counters. The persistent user settings are
 * shared by the tests, so init() empties them before each one. Several checks depend on queued
 * events or timers, which is why the tests pump the event loop or poll with a timeout.
 */
#include "app/settings.h"
#include "tour/coach_overlay.h"
#include "tour/tour_card_window.h"
#include "tour/tour_manager.h"
#include "tour/tour_settings.h"
#include "tour/tour_steps.h"

#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace qv;

namespace {

// Order matters: the Fixture places these left to right in steps of 44 pixels. They share y 4 to
// 27, so merge_into_rows() should see them as one row.
const QStringList FORMAT_ROW_1 = {"display_font_combo", "font_size_combo", "bold_button",
                                  "italic_button", "underline_button"};
// Placed at y 36 to 59, clear of the first row's bottom edge at 27, so the format step has to
// produce two outlines rather than one.
const QStringList FORMAT_ROW_2 = {"text_color_button", "highlight_color_button", "alignment_button",
                                  "line_spacing_container", "remove_formatting_button"};
// Four of these names contain "screen", "invert" or "external" and go side by side on one row; the
// other eight are stacked vertically. A new name containing one of those words would join the
// shared row and widen the area outlined for it.
const QStringList OTHER_TOOLBAR = {
    "prompt_zoom_spin",         "bookmarks_button",        "lock_button",
    "indicate_prompt_button",   "invert_colors_button",    "black_screen_button",
    "full_screen_button",       "external_monitor_button", "connect_button",
    "shortcut_settings_button", "presidentials_button",    "diagnostics_button"};
// The order decides the layout in open_settings: a field takes the current row and moves on to the
// next, while a name ending in "label" leaves the row unchanged.
const QStringList SETTINGS_FIELDS = {
    "increase_speed_edit",     "decrease_speed_edit",    "stop_scrolling_edit",
    "create_bookmark_edit",    "next_bookmark_edit",     "previous_bookmark_edit",
    "global_hotkeys_checkbox", "scroll_speed_spin",      "scroll_speed_label",
    "left_margin_slider",      "left_margin_label",      "right_margin_slider",
    "right_margin_label",      "eyeline_focus_checkbox", "eyeline_controls_widget"};

// A stand-in for the main window, the prompt and the panels the tour opens,
// with one widget per name the tour points at.
struct Fixture {
    // Declared before the tour because members are destroyed in reverse order. The toolbar buttons
    // and the lazily made panels are children of this widget and are deleted with it.
    QWidget main;
    QWidget prompt;
    // Lookup by name only, without ownership. The buttons belong to their parent widgets, and
    // inserting a name twice would replace the earlier entry.
    QHash<QString, QWidget*> widgets;
    // Null until the tour asks for the panel. QPointer also falls back to null if the widget is
    // deleted, so the lookup in targets() never hands out a dangling pointer for these three
    // windows.
    QPointer<QWidget> scroll_panel;
    QPointer<QDialog> bookmark_dialog;
    QPointer<QDialog> settings_dialog;
    // These counters record how often the tour called each callback, which lets a test tell
    // "opened once" from "opened again while already visible".
    int scroll_ensures = 0;
    int bookmark_toggles = 0;
    int settings_opens = 0;
    // Read by the probe each time the tour calls it, so a test can change it halfway through and
    // does not depend on the real window focus.
    bool active = true;
    // Must stay the last member: it is then destroyed first, while the windows and the state
    // captured by its callbacks still exist.
    std::unique_ptr<TourManager> tour;

    Fixture() {
        main.setObjectName(QStringLiteral("main_window"));
        main.setGeometry(10, 10, 420, 300);
        prompt.setGeometry(440, 10, 300, 250);
        int x = 4;
        for (const QString& name : FORMAT_ROW_1) {
            add(name, &main, QRect(x, 4, 40, 24));
            x += 44;
        }
        x = 4;
        for (const QString& name : FORMAT_ROW_2) {
            add(name, &main, QRect(x, 36, 40, 24));
            x += 44;
        }
        int y = 70;
        int visibility_x = 4;
        for (const QString& name : OTHER_TOOLBAR) {
            // The visibility buttons share one row; the rest stand alone.
            if (name.contains(QStringLiteral("screen")) ||
                name.contains(QStringLiteral("invert")) ||
                name.contains(QStringLiteral("external"))) {
                // Four buttons end up here, at x 4, 48, 92 and 136 with the same y, so they merge
                // into the single visibility_row1 outline.
                add(name, &main, QRect(visibility_x, 260, 40, 14));
                visibility_x += 44;
                continue;
            }
            // Eight buttons run from y 70 to y 182 in steps of 16. At 14 pixels high they leave a
            // gap of 2 and end well above the visibility row at 260.
            add(name, &main, QRect(4, y, 40, 14));
            y += 16;
        }
        main.show();
        prompt.show();
        // Built after the widgets are laid out and shown, so lookups already succeed.
        // navigation_ends() expects this same version string to be stored when the tour finishes.
        tour = std::make_unique<TourManager>(&main, targets(), QStringLiteral("9.9.9"));
        tour->set_active_probe([this] { return active; });
    }

    QWidget* add(const QString& name, QWidget* parent, const QRect& geometry) {
        auto* w = new QPushButton(name, parent);
        w->setGeometry(geometry);
        widgets.insert(name, w);
        return w;
    }

    // Builds a new set of callbacks on each call, but they all capture this Fixture, so sets made
    // later for the checks see the same widgets and counters as the tour's own set. The Fixture
    // must outlive them and stay at the same address.
    TourTargets targets() {
        TourTargets t;
        // Windows that are created on demand are answered from their QPointers and are null before
        // their first opening. An unknown name also gives null, because QHash::value() returns a
        // default value for a missing key.
        t.widget = [this](const QString& name) -> QWidget* {
            if (name == QLatin1String("main_window")) {
                return &main;
            }
            if (name == QLatin1String("scroll_controls")) {
                return scroll_panel;
            }
            if (name == QLatin1String("bookmark_dialog")) {
                return bookmark_dialog;
            }
            if (name == QLatin1String("settings_dialog")) {
                return settings_dialog;
            }
            return widgets.value(name);
        };
        t.prompt_windows = [this] { return QList<QWidget*>{&prompt}; };
        // Safe to repeat: the panel is created once and then only shown again, though the counter
        // still rises on each call.
        t.ensure_scroll_controls_visible = [this] {
            ++scroll_ensures;
            if (!scroll_panel) {
                // Qt::Tool makes the panel a window of its own although main is its parent, so it
                // needs a separate overlay and its coordinates are screen coordinates.
                scroll_panel = new QWidget(&main, Qt::Tool);
                scroll_panel->setGeometry(440, 280, 300, 40);
            }
            scroll_panel->show();
        };
        // A true toggle: a call while the dialog is open closes it. The caller therefore has to
        // know whether it is visible before asking for it.
        t.toggle_bookmark_dialog = [this] {
            ++bookmark_toggles;
            if (!bookmark_dialog) {
                bookmark_dialog = new QDialog(&main);
                bookmark_dialog->setGeometry(20, 340, 200, 120);
                // The checkbox enters the lookup only once the dialog exists, so a step that
                // outlines it has to open the dialog first.
                add(QStringLiteral("prompt_tracks_checkbox"), bookmark_dialog,
                    QRect(10, 80, 150, 24));
            }
            // A new QDialog starts hidden, so the first call creates it and shows it here in one
            // go.
            bookmark_dialog->setVisible(!bookmark_dialog->isVisible());
        };
        t.open_settings = [this] {
            ++settings_opens;
            if (!settings_dialog) {
                settings_dialog = new QDialog(&main);
                settings_dialog->setGeometry(300, 320, 400, 260);
                int y = 4;
                for (const QString& name : SETTINGS_FIELDS) {
                    // Labels start at x 4 and fields at x 150. Only fields advance y, so a label
                    // shares its row with the field after it: scroll_speed_spin is at y 116, and
                    // scroll_speed_label and left_margin_slider are both at 132.
                    add(name, settings_dialog,
                        QRect(name.endsWith(QStringLiteral("label")) ? 4 : 150, y, 120, 14));
                    if (!name.endsWith(QStringLiteral("label"))) {
                        y += 16;
                    }
                }
            }
            settings_dialog->show();
        };
        return t;
    }

    // Starts the tour and lets its first paint happen.
    void start() {
        tour->start();
        QCoreApplication::processEvents();
    }

    // Asks the current step for its circles afresh instead of reading the overlays, so the result
    // reflects which windows are open at this moment. The const_cast is needed because targets()
    // is not const: its callbacks change the Fixture.
    QStringList outline_names() const {
        QStringList names;
        for (const TourCircle& c : tour->steps()
                                       .at(tour->current_index())
                                       .circles(const_cast<Fixture*>(this)->targets())) {
            names << c.name;
        }
        return names;
    }
};

// Gives a widget's rectangle in the coordinates of its top-level window, the same system an
// overlay uses when it covers that window from (0, 0). For a window itself this is (0, 0) with its
// full size.
QRect in_window(QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

} // namespace

// The tour's steps, what each opens and outlines, the start rules and the
// overlays' placement.
class TestTourManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void steps_in_order();
    void step_outlines_data();
    void step_outlines();
    void row_merging_data();
    void row_merging();
    void settings_dialog_opens_once_per_entry();
    void bookmark_dialog_reopens_on_link_card();
    void navigation_ends();
    void launch_start_rules();
    void restart_from_help_menu();
    void inactive_application_hides_outlines();
    void window_moves_rebuild_overlays_once();
    void card_placement_and_user_position();
    void updated_message_data();
    void updated_message();
    void updated_box_on_start_up();
};

void TestTourManager::init() {
    // Qt Test runs init() before each test function and each data row, so autostart counts, the
    // autostart choice and the last seen version cannot leak from one to the next.
    user_settings()->clear();
}

void TestTourManager::steps_in_order() {
    const QList<TourStep> steps = build_tour_steps();
    QStringList titles;
    for (const TourStep& s : steps) {
        titles << s.title;
    }
    QCOMPARE(
        titles,
        (QStringList{"Welcome to Quorvelith!", "Scrolling", "Windows", "Format", "Zoom",
                     "Load your script fast", "Bookmarks help you navigate long scripts",
                     "Link Edit / Scroll", "Flashing indicates the prompt area",
                     "Visibility Controls", "Connect a Google Doc", "Importing your script",
                     "Settings - Assign Hotkeys", "Make hotkeys Global",
                     "Scroll Sensitivity & Margins", "Eyeline Focus", "Presidentials", "Support"}));
    QVERIFY(steps.first().body.endsWith(QStringLiteral("Click \u2018Next\u2019 above.")));
    QCOMPARE(steps.first().body.count(QLatin1Char('\n')), 3);
    // Shortcuts are named with this platform's key.
    for (int i : {3, 5}) {
#ifdef Q_OS_MACOS
        QVERIFY2(steps.at(i).body.contains(QStringLiteral("Command+")),
                 qPrintable(steps.at(i).body));
#else
        QVERIFY2(steps.at(i).body.contains(QStringLiteral("Ctrl+")), qPrintable(steps.at(i).body));
        QVERIFY2(!steps.at(i).body.contains(QStringLiteral("Command")),
                 qPrintable(steps.at(i).body));
#endif
    }
    // Cards that end with a line break keep it.
    for (int i : {7, 11, 12, 16}) {
        QVERIFY2(steps.at(i).body.endsWith(QLatin1Char('\n')), qPrintable(steps.at(i).title));
    }

    Fixture f;
    f.start();
    for (int i = 0; i < 18; ++i) {
        f.tour->go_to(i);
        QCOMPARE(f.tour->card()->title_label()->text(), steps.at(i).title);
        QCOMPARE(f.tour->card()->raw_body(), steps.at(i).body);
        // The autostart box belongs to the first and last cards only; isHidden() reports the
        // explicit hide, whatever the state of the parent window.
        QCOMPARE(f.tour->card()->autostart_checkbox()->isHidden(), i != 0 && i != 17);
    }
}

void TestTourManager::step_outlines_data() {
    // The index counts from 0 while the row titles count from 1. The names are expected in the
    // order the step returns them, and the colour is that of the first circle only. An empty list
    // means the card outlines nothing.
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QColor>("colour");
    const QColor other = tour_colours::OTHER;
    QTest::newRow("1 welcome") << 0 << QStringList{"main_window", "prompt_window"}
                               << tour_colours::EDIT_WINDOW;
    QTest::newRow("2 scrolling opens the panel")
        << 1 << QStringList{"scroll_controls"} << tour_colours::SCROLL_CONTROLS;
    QTest::newRow("3 windows") << 2 << QStringList{} << other;
    QTest::newRow("4 format, one per row")
        << 3 << QStringList{"format_row1", "format_row2"} << other;
    QTest::newRow("5 zoom") << 4 << QStringList{"prompt_zoom_spin"} << other;
    QTest::newRow("6 load") << 5 << QStringList{} << other;
    QTest::newRow("7 bookmarks") << 6 << QStringList{"bookmarks_button"} << other;
    QTest::newRow("8 link opens the bookmark dialog")
        << 7 << QStringList{"lock_button", "prompt_tracks_checkbox"} << other;
    QTest::newRow("9 flashing") << 8 << QStringList{"indicate_prompt_button"} << other;
    QTest::newRow("10 visibility row") << 9 << QStringList{"visibility_row1"} << other;
    QTest::newRow("11 google") << 10 << QStringList{"connect_button"} << other;
    QTest::newRow("12 importing") << 11 << QStringList{} << other;
    QTest::newRow("13 hotkeys without the dialog")
        << 12 << QStringList{"shortcut_settings_button"} << other;
    QTest::newRow("14 global opens settings")
        << 13 << QStringList{"global_hotkeys_checkbox"} << other;
    QTest::newRow("15 sensitivity and margins")
        << 14 << QStringList{"sensitivity_and_margins"} << other;
    QTest::newRow("16 eyeline") << 15 << QStringList{"eyeline"} << other;
    QTest::newRow("17 presidentials") << 16 << QStringList{"presidentials_button"} << other;
    QTest::newRow("18 support") << 17 << QStringList{"diagnostics_button"} << other;
}

void TestTourManager::step_outlines() {
    QFETCH(int, index);
    QFETCH(QStringList, names);
    QFETCH(QColor, colour);
    // A new Fixture for each data row, so no dialog is left open from an earlier step and go_to()
    // has to open whatever its own step needs.
    Fixture f;
    f.start();
    f.tour->go_to(index);
    QCOMPARE(f.outline_names(), names);

    // Queried again with a second set of callbacks, which still resolves to the same live widgets
    // the overlays were built from.
    const QList<TourCircle> circles = f.tour->steps().at(index).circles(f.targets());
    // With no circles there is no colour or window to compare, so it is enough that any overlays
    // still present are hidden.
    if (circles.isEmpty()) {
        for (CoachOverlay* overlay : f.tour->overlays()) {
            QVERIFY(overlay->isHidden());
        }
        return;
    }
    QCOMPARE(circles.first().colour, colour);
    for (const TourCircle& circle : circles) {
        CoachOverlay* overlay = f.tour->overlay_for(circle.window);
        QVERIFY2(overlay, qPrintable(circle.name));
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->parentWidget(), circle.window.data());
        // The overlay is a child that covers its whole window, so its local coordinates equal
        // window coordinates. The comparisons with in_window() below rely on this.
        QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), circle.window->size()));
        QRect drawn;
        // One overlay can carry several outlines, as with the two format rows on the main window,
        // so the right one is searched for by colour and place. Circle rectangles are in screen
        // coordinates and outline rectangles are local, hence mapToGlobal().
        for (const CoachOutline& o : overlay->outlines()) {
            if (o.colour == circle.colour &&
                QRect(overlay->mapToGlobal(o.rect.topLeft()), o.rect.size()) == circle.rect) {
                drawn = o.rect;
            }
        }
        QVERIFY2(drawn.isValid(), qPrintable(circle.name));
        // A single named widget: the outline is exactly its place in its window.
        if (QWidget* w = f.widgets.value(circle.name)) {
            QCOMPARE(drawn, in_window(w));
        }
    }
    if (index == 0) {
        QCOMPARE(f.tour->overlay_for(&f.prompt)->outlines().first().rect,
                 QRect(QPoint(0, 0), f.prompt.size()));
        QCOMPARE(circles.at(1).colour, tour_colours::PROMPT_WINDOW);
    }
    if (index == 1) {
        // Still 1 after circles() has been queried twice above: opening the panel belongs to
        // entering the step, and asking for its outlines must not do it again.
        QCOMPARE(f.scroll_ensures, 1);
        QCOMPARE(f.tour->overlay_for(f.scroll_panel)->outlines().first().rect,
                 QRect(QPoint(0, 0), f.scroll_panel->size()));
    }
    if (index == 3) {
        // The five buttons span x 4 to 219 and y 4 to 27, so the expected rectangle is 216 by 24
        // at (4, 4). A null QRect is a valid start because united() ignores it.
        QRect row1;
        for (const QString& name : FORMAT_ROW_1) {
            row1 = row1.united(in_window(f.widgets.value(name)));
        }
        QCOMPARE(f.tour->overlay_for(&f.main)->outlines().first().rect, row1);
    }
    if (index == 7) {
        QVERIFY(f.bookmark_dialog && f.bookmark_dialog->isVisible());
    }
    if (index == 14) {
        // The outline must enclose controls and labels alike: the spin box gives the top at 116
        // and right_margin_label the bottom row at 164, so the union is 266 by 62 at (4, 116).
        QRect united;
        for (const QString& name :
             {"scroll_speed_spin", "scroll_speed_label", "left_margin_slider", "left_margin_label",
              "right_margin_slider", "right_margin_label"}) {
            united = united.united(in_window(f.widgets.value(name)));
        }
        QCOMPARE(f.tour->overlay_for(f.settings_dialog)->outlines().first().rect, united);
    }
}

void TestTourManager::row_merging_data() {
    QTest::addColumn<QList<QRect>>("rects");
    QTest::addColumn<QList<QRect>>("rows");
    // The input need not be sorted. The rectangles cover y 0 to 9 and 2 to 11, so they overlap
    // vertically and merge into y 0 to 11, a height of 12, despite the gap between them in x.
    QTest::newRow("one row out of order") << QList<QRect>{QRect(50, 0, 10, 10), QRect(0, 2, 10, 10)}
                                          << QList<QRect>{QRect(0, 0, 60, 12)};
    // The second and third cover y 20 to 29 and 21 to 30 and merge to a height of 11; the first
    // ends at 9 and stays alone. Rows are expected from top to bottom.
    QTest::newRow("two rows") << QList<QRect>{QRect(0, 0, 10, 10), QRect(0, 20, 10, 10),
                                              QRect(30, 21, 10, 10)}
                              << QList<QRect>{QRect(0, 0, 10, 10), QRect(0, 20, 40, 11)};
    // QRect edges are inclusive: a rectangle at y 0 with height 10 has its bottom at 9, which
    // equals the other's top. One shared pixel line is enough to make a single row, 19 high.
    QTest::newRow("touching edges overlap")
        << QList<QRect>{QRect(0, 0, 10, 10), QRect(20, 9, 10, 10)}
        << QList<QRect>{QRect(0, 0, 30, 19)};
    QTest::newRow("robustness: none") << QList<QRect>{} << QList<QRect>{};
}

void TestTourManager::row_merging() {
    QFETCH(QList<QRect>, rects);
    QFETCH(QList<QRect>, rows);
    QCOMPARE(merge_into_rows(rects), rows);
}

void TestTourManager::settings_dialog_opens_once_per_entry() {
    Fixture f;
    f.start();
    // Index 12 is the hotkeys card, which points at the toolbar button and must leave the dialog
    // closed.
    f.tour->go_to(12);
    QCOMPARE(f.settings_opens, 0);
    f.tour->next(); // card 14
    QCOMPARE(f.settings_opens, 1);
    // Neither going to the current card nor refreshing the geometry counts as entering it.
    // Otherwise a dialog would be reopened on each refresh.
    f.tour->go_to(13); // staying on card 14
    f.tour->update_geometry();
    QCOMPARE(f.settings_opens, 1);
    // The dialog is still visible from card 14, yet entering card 15 calls open_settings again;
    // the count follows entries, not visibility changes.
    f.tour->next(); // card 15
    QCOMPARE(f.settings_opens, 2);
    f.tour->prev(); // back to card 14
    QCOMPARE(f.settings_opens, 3);
    // Closing the dialog on card 15 falls back to the toolbar button.
    f.tour->next();
    // The dialog is only hidden, not deleted, so its fields can still be looked up by name. The
    // fallback has to depend on the dialog's visibility.
    f.settings_dialog->hide();
    QCOMPARE(f.outline_names(), QStringList{"shortcut_settings_button"});
}

void TestTourManager::bookmark_dialog_reopens_on_link_card() {
    Fixture f;
    f.start();
    f.tour->go_to(7);
    QVERIFY(f.bookmark_dialog->isVisible());
    f.bookmark_dialog->hide();
    // The tour reopens the dialog from the event loop, not inside hide(), so the test polls for up
    // to a second.
    QTRY_VERIFY_WITH_TIMEOUT(f.bookmark_dialog->isVisible(), 1000);
    QVERIFY(f.tour->overlay_for(f.bookmark_dialog));
}

void TestTourManager::navigation_ends() {
    Fixture f;
    f.start();
    // Attached after start(), so signals sent while the first card came up are not counted.
    QSignalSpy steps(f.tour.get(), &TourManager::step_changed);
    f.tour->prev();
    QCOMPARE(f.tour->current_index(), 0);
    QCOMPARE(steps.count(), 0);
    // An index past the last card is ignored rather than clamped, so the tour stays on card 0.
    f.tour->go_to(40);
    QCOMPARE(f.tour->current_index(), 0);
    f.tour->go_to(17);
    QVERIFY(f.tour->card()->next_button()->isHidden());
    QCOMPARE(f.tour->card()->close_button()->text(), QStringLiteral("Done"));
    // Reaching the last card is not yet finishing. The version is stored only when next() ends the
    // tour from there, which also hides the card and removes the overlays.
    QVERIFY(tour_settings::last_seen_version().isEmpty());
    f.tour->next();
    QVERIFY(!f.tour->running());
    QVERIFY(f.tour->card()->isHidden());
    QVERIFY(f.tour->overlays().isEmpty());
    QCOMPARE(tour_settings::last_seen_version(), QStringLiteral("9.9.9"));
}

// Each block stands for one launch of the program: the Fixture is destroyed at the closing brace,
// while the stored settings carry over to the next block.
void TestTourManager::launch_start_rules() {
    {
        Fixture f;
        f.tour->maybe_start_product_tour();
        QVERIFY(f.tour->running());
        QVERIFY(f.tour->auto_started());
        QCOMPARE(tour_settings::get_tour_autostart_count(), 1);
        QCheckBox* box = f.tour->card()->autostart_checkbox();
        QVERIFY(!box->isHidden());
        QVERIFY(box->isChecked());
        // Finishing with the box ticked leaves the start on launch on.
        f.tour->card()->close_button()->click();
        QVERIFY(!f.tour->running());
    }
    {
        Fixture f;
        f.tour->maybe_start_product_tour();
        QVERIFY(f.tour->running());
        QCOMPARE(tour_settings::get_tour_autostart_count(), 2);
        // Unticking the box is stored at once, before the card is closed, so the choice does not
        // depend on how the tour ends.
        f.tour->card()->autostart_checkbox()->click();
        QVERIFY(!tour_settings::get_tour_auto_start_enabled());
        f.tour->card()->close_button()->click();
    }
    {
        // Switched off: no start and no count.
        Fixture f;
        f.tour->maybe_start_product_tour();
        QVERIFY(!f.tour->running());
        QCOMPARE(tour_settings::get_tour_autostart_count(), 2);
        QVERIFY(f.tour->card()->isHidden());
    }
}

void TestTourManager::restart_from_help_menu() {
    // A start the user asks for ignores this switch and leaves the autostart count alone, which is
    // why the count is still 0 at the end.
    tour_settings::set_tour_auto_start_enabled(false);
    Fixture f;
    f.tour->restart_tour();
    QVERIFY(f.tour->running());
    QVERIFY(!f.tour->auto_started());
    // The box shows the stored choice.
    QVERIFY(!f.tour->card()->autostart_checkbox()->isChecked());
    f.tour->go_to(5);
    // Restarting while the tour runs goes back to the first card instead of being ignored or
    // ending the tour.
    f.tour->restart_tour();
    QVERIFY(f.tour->running());
    QCOMPARE(f.tour->current_index(), 0);
    QCOMPARE(tour_settings::get_tour_autostart_count(), 0);
}

void TestTourManager::inactive_application_hides_outlines() {
    Fixture f;
    f.start();
    // The pointer is kept across both refreshes, so the overlay has to be hidden and shown again,
    // not deleted and rebuilt.
    CoachOverlay* overlay = f.tour->overlay_for(&f.main);
    QVERIFY(overlay && overlay->isVisible());
    f.active = false;
    f.tour->update_geometry();
    QVERIFY(overlay->isHidden());
    f.active = true;
    f.tour->update_geometry();
    QVERIFY(overlay->isVisible());
}

void TestTourManager::window_moves_rebuild_overlays_once() {
    Fixture f;
    f.start();
    // QPointer, because the move is expected to delete this overlay and a raw pointer would be
    // left dangling.
    QPointer<CoachOverlay> before = f.tour->overlay_for(&f.prompt);
    QVERIFY(before);
    QSignalSpy destroyed(before.data(), &QObject::destroyed);
    for (int i = 1; i <= 5; ++i) {
        f.prompt.move(440 + i, 10);
        // Delivers the move event on each pass, so the tour sees five separate moves instead of
        // only the final position.
        QCoreApplication::processEvents();
    }
    // One rebuild for the burst.
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.count(), 1, 2000);
    // The old overlay is gone by now, so this lookup waits for its replacement, which may arrive
    // later than the deletion.
    QTRY_VERIFY_WITH_TIMEOUT(f.tour->overlay_for(&f.prompt), 2000);
    QCOMPARE(f.tour->overlay_for(&f.prompt)->outlines().first().rect,
             QRect(QPoint(0, 0), f.prompt.size()));
}

void TestTourManager::card_placement_and_user_position() {
    Fixture f;
    f.start();
    TourCardWindow* card = f.tour->card();
    QVERIFY(card->isVisible());
    const QRect area =
        QGuiApplication::screenAt(f.main.frameGeometry().center())->availableGeometry();
    // The card must keep at least 24 pixels from each edge of the usable screen area. Together
    // with the exact checks below, this holds only while CARD_MARGIN is 24 or more.
    QVERIFY2(area.adjusted(24, 24, -24, -24).contains(card->geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(card->x())
                            .arg(card->y())
                            .arg(card->width())
                            .arg(card->height())));
    QCOMPARE(card->geometry().top(), area.top() + TourManager::CARD_MARGIN);
    // QRect::right() is the last pixel inside the rectangle. Both sides use it, so the difference
    // is exactly the margin.
    QCOMPARE(card->geometry().right(), area.right() - TourManager::CARD_MARGIN);
    // Moved by the user: a restarted tour shows the card where it was.
    card->move(card->x() - 100, card->y() + 10);
    const QRect moved = card->geometry();
    f.tour->stop(true);
    f.tour->restart_tour();
    QCOMPARE(f.tour->card()->geometry(), moved);
    QCOMPARE(*f.tour->user_position(), moved);
}

void TestTourManager::updated_message_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("message");
    // An empty previous version means nothing has been seen yet, so there is no update to
    // announce; an empty current version gives no message either.
    QTest::newRow("first run") << QString() << "1.1.3" << QString();
    QTest::newRow("same version") << "1.1.3"
                                  << "1.1.3" << QString();
    QTest::newRow("unknown running version") << "1.1.2" << QString() << QString();
    QTest::newRow("updated") << "1.1.2"
                             << "1.1.3"
                             << "Quorvelith has been updated to version 1.1.3 (previously 1.1.2)";
}

void TestTourManager::updated_message() {
    QFETCH(QString, previous);
    QFETCH(QString, current);
    QFETCH(QString, message);
    QCOMPARE(tour_settings::updated_message(previous, current), message);
}

void TestTourManager::updated_box_on_start_up() {
    QWidget parent;
    // On a first run the call returns null and must also leave the stored version empty.
    QVERIFY(!tour_settings::maybe_show_updated_card(&parent, QStringLiteral("1.1.3")));
    QVERIFY(tour_settings::last_seen_version().isEmpty());
    tour_settings::mark_tour_seen(QStringLiteral("1.0.0"));
    // The call has to return with the box still open; a box run with exec() would block the test
    // here.
    QWidget* box = tour_settings::maybe_show_updated_card(&parent, QStringLiteral("1.1.3"));
    QVERIFY(box);
    // Shown without waiting for the user.
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Quorvelith Updated"));
    // The new version is stored as soon as the box is shown, without waiting for it to be closed,
    // so the next call returns null and the message appears once per update.
    QCOMPARE(tour_settings::last_seen_version(), QStringLiteral("1.1.3"));
    QVERIFY(!tour_settings::maybe_show_updated_card(&parent, QStringLiteral("1.1.3")));
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file, not in a header.
QTEST_MAIN(TestTourManager)
#include "test_tour_manager.moc"
