/*
 * Tests the tour card from its plain functions up to live widgets: body HTML, font sizes and
 * rectangle arithmetic first, then a real card window and the outline overlay drawn into an image.
 * Qt Test runs each method that has a "_data" partner once per row of that table, and the method
 * fetches its columns by name. The window tests build a new CardFixture, whose callbacks record
 * what the card reports, and drive the card with setters and mouse events. One test replaces the
 * monotonic clock, so cleanup() puts it back before the next test or row runs.
 */
#include "app/clock.h"
#include "tour/coach_overlay.h"
#include "tour/tour_card_geometry.h"
#include "tour/tour_card_window.h"
#include "tour/tour_text_style.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QtTest>

using namespace qv;

// The card's text styles, its geometry rules, the card window and the
// outline overlay.
class TestTourCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void body_formatting_data();
    void body_formatting();
    void font_sizes_data();
    void font_sizes();
    void point_factor();
    void first_placement_data();
    void first_placement();
    void clamp_into_area_data();
    void clamp_into_area();
    void edge_resize_keeps_limits();
    void step_texts_and_buttons();
    void first_card_uses_attention_title();
    void long_body_scrolls_short_body_does_not();
    void dragged_card_snaps_back_inside_screen();
    void edge_resize_keeps_buttons_whole();
    void checkbox_set_without_signal();
    void overlay_maps_outlines_into_its_window();
    void overlay_pulse_data();
    void overlay_pulse();
    void overlapping_outlines_keep_out_of_each_other();
};

// Qt Test calls this after every test function and data row, even a failed one.
// overlapping_outlines_keep_out_of_each_other() installs a clock that refers to its own local
// variable; left in place, it would read a dead stack frame.
void TestTourCard::cleanup() {
    set_monotonic_clock({});
}

void TestTourCard::body_formatting_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("nominal: bold bright green")
        << QStringLiteral("outlined in green[bold / bright green]) here")
        << QStringList{QStringLiteral(
               "<span style=\"color:#00c853; font-weight:700;\">green</span>")}
        << QStringList{QStringLiteral("["), QStringLiteral("bold /")};
    // The expected colour comes from QColor itself, #ffa500, so a bare "orange" has to differ from
    // the #ff9800 of the bright phrase in the next row. The absent "700" catches a font weight
    // that slipped in.
    QTest::newRow("nominal: plain orange is Qt's orange, not bold")
        << QStringLiteral("outlined in orange[orange].")
        << QStringList{QStringLiteral("<span style=\"color:%1;\">orange</span>")
                           .arg(QColor(QStringLiteral("orange")).name())}
        << QStringList{QStringLiteral("700"), QStringLiteral("[orange]")};
    QTest::newRow("nominal: bright orange from the phrase")
        << QStringLiteral("outlined in orange[bold / bright orange]")
        << QStringList{QStringLiteral("color:#ff9800; font-weight:700;")} << QStringList{};
    // Purple has its own shade here; Qt's named purple would be #800080.
    QTest::newRow("nominal: purple wins over other words")
        << QStringLiteral("in purple[purple]") << QStringList{QStringLiteral("color:#9c27ff;")}
        << QStringList{};
    QTest::newRow("robustness: unknown colour name is white")
        << QStringLiteral("word[sparkly]") << QStringList{QStringLiteral("color:#ffffff;")}
        << QStringList{QStringLiteral("sparkly")};
    // The ampersand has to be escaped before or together with the other characters, or "&lt;"
    // would turn into "&amp;lt;". The apostrophe needs its own step, since
    // QString::toHtmlEscaped() leaves it alone.
    QTest::newRow("robustness: markup in the text is escaped")
        << QStringLiteral("a <b>&\"q\" 'x'")
        << QStringList{QStringLiteral("&lt;b&gt;&amp;&quot;q&quot; &#39;x&#39;")}
        << QStringList{QStringLiteral("<b>")};
    // HTML collapses runs of blanks, so both spaces become &nbsp;. The newline closes one
    // paragraph and opens the next with a top margin, and no raw newline may remain.
    QTest::newRow("nominal: double spaces and line breaks")
        << QStringLiteral("one.  two\nthree")
        << QStringList{QStringLiteral("one.&nbsp;&nbsp;two</p><p style=\"margin-top:8px;")}
        << QStringList{QStringLiteral("\n")};
}

void TestTourCard::body_formatting() {
    QFETCH(QString, body);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, absent);
    const QString html = format_tour_body(body);
    QVERIFY(html.startsWith(QStringLiteral("<div><p")));
    for (const QString& part : contains) {
        QVERIFY2(html.contains(part), qPrintable(html));
    }
    // The absent parts matter as much as the present ones: a formatter that coloured the word but
    // left its bracket tag in the text would pass the loop above.
    for (const QString& part : absent) {
        QVERIFY2(!html.contains(part), qPrintable(html));
    }
}

void TestTourCard::font_sizes_data() {
    QTest::addColumn<int>("slider");
    QTest::addColumn<bool>("first_card");
    QTest::addColumn<double>("title");
    QTest::newRow("70") << 70 << false << 26.95;
    QTest::newRow("130") << 130 << false << 50.05;
    QTest::newRow("100, first card") << 100 << true << 22 * 1.75 * 1.15;
    QTest::newRow("robustness: scale never below a half") << 10 << false << 22 * 1.75 * 0.5;
}

void TestTourCard::point_factor() {
    QCOMPARE(tour_point_factor(96), 0.75);
    QCOMPARE(tour_point_factor(72), 1.0);
    QCOMPARE(tour_point_factor(144), 0.5);
    // The factor is 72 / dpi; a screen that reports 0 dpi falls back to 1.0 instead of dividing by
    // zero.
    QCOMPARE(tour_point_factor(0), 1.0);
}

void TestTourCard::font_sizes() {
    QFETCH(int, slider);
    QFETCH(bool, first_card);
    QFETCH(double, title);
    QCOMPARE(tour_title_point_size(tour_scale(slider), first_card), title);
    // Eight lines are set at 1.25 times the base, three at 1.35 times.
    const double s = tour_scale(slider);
    QCOMPARE(tour_body_point_size(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"), s),
             std::round(18 * 1.25 * s * 10) / 10);
    // Body sizes are rounded to a tenth of a point: at slider 70, three lines give 18 * 1.35 * 0.7
    // = 17.01, hence 17.0.
    QCOMPARE(tour_body_point_size(QStringLiteral("1\n2\n3"), s),
             std::round(18 * 1.35 * s * 10) / 10);
}

void TestTourCard::first_placement_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("wanted_height");
    QTest::newRow("laptop 1280x800") << QRect(0, 0, 1280, 800) << 500;
    // The area's origin is not zero here, so a placement that forgot to add the screen's offset
    // would land on the laptop instead.
    QTest::newRow("external 1920x1080 right of the laptop") << QRect(1280, 0, 1920, 1080) << 600;
    QTest::newRow("robustness: card taller than the screen") << QRect(0, 0, 1280, 800) << 5000;
    QTest::newRow("robustness: area with a top panel") << QRect(0, 27, 1920, 1053) << 700;
}

void TestTourCard::first_placement() {
    QFETCH(QRect, area);
    QFETCH(int, wanted_height);
    int asked_width = 0;
    // The height of wrapped text depends on the width, so the function settles the width first and
    // then asks this callback for the height. Recording the argument proves that the final width
    // was the one asked about.
    const QRect r = top_right_card_rect(area, 24, [&](int width) {
        asked_width = width;
        return wanted_height;
    });
    QCOMPARE(r.width(), int(std::lround(area.width() * 0.25)));
    QCOMPARE(asked_width, r.width());
    // 48 is the 24 px margin at top and bottom: on the 1280x800 screen a wanted height of 5000
    // becomes 752.
    QCOMPARE(r.height(), std::min(wanted_height, area.height() - 48));
    // QRect::right() is left + width - 1, on both sides of the comparison. On 1280x800 the card is
    // 320 wide and its right() is 1279 - 24 = 1255, so it starts at x = 936.
    QCOMPARE(r.right(), area.right() - 24);
    QCOMPARE(r.top(), area.top() + 24);
    QVERIFY(area.adjusted(24, 24, -24, -24).contains(r));
}

void TestTourCard::clamp_into_area_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("expected");
    // A 1280x800 screen less 24 px on each side. A rectangle that fits is only moved, as in 24 +
    // 1232 - 300 = 956 for the right edge; one that is too large is also cut down to the area.
    const QRect area(24, 24, 1232, 752);
    QTest::newRow("inside stays") << QRect(100, 100, 300, 200) << QRect(100, 100, 300, 200);
    QTest::newRow("off the right edge") << QRect(1200, 100, 300, 200) << QRect(956, 100, 300, 200);
    QTest::newRow("off the top-left") << QRect(-50, -10, 300, 200) << QRect(24, 24, 300, 200);
    QTest::newRow("larger than the area") << QRect(0, 0, 2000, 900) << area;
}

void TestTourCard::clamp_into_area() {
    QFETCH(QRect, rect);
    QFETCH(QRect, expected);
    QCOMPARE(clamp_rect_into(rect, QRect(24, 24, 1232, 752)), expected);
}

void TestTourCard::edge_resize_keeps_limits() {
    const QRect press(100, 100, 400, 300);
    const QSize min(260, 160);
    const QSize max(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Dragging the left edge far right stops at the minimum width, right edge kept.
    QRect r = edge_resized_frame(press, Qt::LeftEdge, QPoint(300, 0), min, max);
    // The drag asks for 400 - 300 = 100 px. The width stops at 260 and the left edge at x = 240;
    // moving the left edge the full 300 px would push the whole window to the right.
    QCOMPARE(r.width(), 260);
    QCOMPARE(r.right(), press.right());
    // Top-left corner up and left grows both ways.
    r = edge_resized_frame(press, Qt::TopEdge | Qt::LeftEdge, QPoint(-20, -30), min, max);
    QCOMPARE(r, QRect(80, 70, 420, 330));
    // Bottom edge shrinks to the minimum height, top kept.
    r = edge_resized_frame(press, Qt::BottomEdge, QPoint(0, -500), min, max);
    // The drag asks for 300 - 500 = -200 px, so the limit must also catch negative heights.
    QCOMPARE(r, QRect(100, 100, 400, 160));
}

namespace {
// Counts and stores what the card reports through its callbacks, passed in the order previous,
// next, close, checkbox toggled, card moved. The lambdas capture this, so a fixture must stay
// where it was built. The card is declared last so that the members its callbacks write to are
// created before it and destroyed after it.
struct CardFixture {
    int prevs = 0, nexts = 0, closes = 0;
    QList<bool> toggles;
    QList<QRect> moves;
    TourCardWindow card{[this] { ++prevs; }, [this] { ++nexts; }, [this] { ++closes; },
                        [this](bool c) { toggles << c; }, [this](const QRect& r) { moves << r; }};
};
} // namespace

void TestTourCard::step_texts_and_buttons() {
    CardFixture f;
    // The step index counts from 0 while the label counts from 1: index 4 reads "Card 5 of 18",
    // and index 17 is the last card.
    f.card.set_step(QStringLiteral("Zoom"), QStringLiteral("a\nb"), 4, 18);
    QCOMPARE(f.card.objectName(), QStringLiteral("tourCardRoot"));
    QCOMPARE(f.card.progress_label()->text(), QStringLiteral("Card 5 of 18"));
    QVERIFY(f.card.prev_button()->isEnabled());
    // isHidden() is used rather than isVisible(), because the card has not been shown yet and
    // isVisible() would be false for all its children.
    QVERIFY(!f.card.next_button()->isHidden());
    QCOMPARE(f.card.close_button()->text(), QStringLiteral("Close"));
    f.card.set_step(QStringLiteral("Welcome"), QStringLiteral("x"), 0, 18);
    QVERIFY(!f.card.prev_button()->isEnabled());
    f.card.set_step(QStringLiteral("Support"), QStringLiteral("x"), 17, 18);
    QVERIFY(f.card.next_button()->isHidden());
    QVERIFY(!f.card.next_button()->isEnabled());
    QCOMPARE(f.card.close_button()->text(), QStringLiteral("Done"));

    f.card.show();
    QTest::mouseClick(f.card.prev_button(), Qt::LeftButton);
    QTest::mouseClick(f.card.close_button(), Qt::LeftButton);
    QCOMPARE(f.prevs, 1);
    QCOMPARE(f.closes, 1);
    // The card never takes the focus from the editor or the prompt.
    QVERIFY(f.card.testAttribute(Qt::WA_ShowWithoutActivating));
    // WA_ShowWithoutActivating covers only the moment of showing. The window flag keeps a later
    // click from activating the card, and NoFocus keeps the widgets inside from taking the
    // keyboard focus.
    QVERIFY(f.card.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    QCOMPARE(f.card.focusPolicy(), Qt::NoFocus);
    QCOMPARE(f.card.next_button()->focusPolicy(), Qt::NoFocus);

    f.card.set_warning(QStringLiteral("careful"));
    QVERIFY(!f.card.warning_label()->isHidden());
    f.card.set_warning(QString());
    QVERIFY(f.card.warning_label()->isHidden());
}

void TestTourCard::first_card_uses_attention_title() {
    CardFixture f;
    // The card multiplies its point sizes by this factor, so the expected sizes need it too; at 96
    // dpi the first title is 44.275 * 0.75 = 33.20625 points.
    const double k = tour_point_factor(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
    f.card.set_step(QStringLiteral("Welcome to Quorvelith!"),
                    QStringLiteral("Click \u2018Next\u2019 above."), 0, 18);
    const QFont first = f.card.title_label()->font();
    QCOMPARE(first.weight(), int(QFont::Black));
    QCOMPARE(first.pointSizeF(), 22 * 1.75 * 1.15 * k);
    // In steps of 1/64, 1.4 lies between 89/64 = 1.390625 and 90/64 = 1.40625, so the tolerance of
    // 0.02 accepts either neighbour.
    QVERIFY(qAbs(first.letterSpacing() - 1.4) < 0.02); // kept in 1/64 px
    f.card.set_step(QStringLiteral("Scrolling"), QStringLiteral("x"), 1, 18);
    const QFont plain = f.card.title_label()->font();
    QCOMPARE(plain.weight(), int(QFont::Bold));
    QCOMPARE(plain.pointSizeF(), 22 * 1.75 * k);
    // The slider rescales the title.
    f.card.size_slider()->setValue(130);
    QCOMPARE(f.card.title_label()->font().pointSizeF(), 50.05 * k);
}

void TestTourCard::long_body_scrolls_short_body_does_not() {
    CardFixture f;
    f.card.resize(300, 400);
    f.card.show();
    // The same card gets a short and then a long body, so the scroll bar policy has to be worked
    // out anew for each step.
    f.card.set_step(QStringLiteral("Short"), QStringLiteral("One line."), 1, 18);
    QCOMPARE(f.card.body_scroll()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QStringList lines;
    for (int i = 0; i < 80; ++i) {
        lines << QStringLiteral("A long line of tour text that wraps in a narrow card %1.").arg(i);
    }
    f.card.set_step(QStringLiteral("Long"), lines.join(QLatin1Char('\n')), 2, 18);
    QCOMPARE(f.card.body_scroll()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    const QRect area = f.card.screen_area();
    // The body may grow no taller than the screen less both 24 px margins; the rest is reached by
    // scrolling.
    QVERIFY(f.card.body_scroll()->maximumHeight() <= area.height() - 48);
}

void TestTourCard::dragged_card_snaps_back_inside_screen() {
    CardFixture f;
    f.card.set_step(QStringLiteral("Zoom"), QStringLiteral("text"), 4, 18);
    f.card.resize(320, 260);
    f.card.move(100, 100);
    f.card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.card));
    const QRect area = f.card.screen_area().adjusted(24, 24, -24, -24);
    // Press on the card's body panel (not an edge, not a button) and drag far right.
    const QPoint press(f.card.width() / 2, f.card.height() / 2);
    // The event goes to the child under the pointer, as a real press would, so this also covers
    // dragging that starts on a child widget. Its position must be in the child's own coordinates.
    QWidget* target = f.card.childAt(press);
    QVERIFY(target);
    const QPoint local = target->mapFrom(&f.card, press);
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    // Only the global position moves by 2000 px; the local one stays at the press point. A move
    // event carries NoButton as its cause and the held button in the button state, which a drag
    // handler reads.
    QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local) + QPoint(2000, 0),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // During the drag the card may leave the screen; it is pulled back only on release.
    QVERIFY(f.card.x() > area.right());
    QTest::mouseRelease(target, Qt::LeftButton, {}, local);
    QVERIFY2(area.contains(f.card.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(f.card.x())
                                                              .arg(f.card.y())
                                                              .arg(f.card.width())
                                                              .arg(f.card.height())));
    QVERIFY(!f.moves.isEmpty());
    // The last report must hold the frame after the snap, not the place where the card was
    // dropped.
    QCOMPARE(f.moves.last(), f.card.frameGeometry());
}

void TestTourCard::edge_resize_keeps_buttons_whole() {
    CardFixture f;
    f.card.set_step(QStringLiteral("Zoom"), QStringLiteral("text"), 4, 18);
    f.card.setGeometry(100, 100, 480, 400);
    f.card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.card));
    // Grab the right edge and drag it far to the left.
    const QPoint edge(f.card.width() - 3, f.card.height() / 2);
    QTest::mousePress(&f.card, Qt::LeftButton, {}, edge);
    QMouseEvent move(QEvent::MouseMove, edge - QPoint(400, 0),
                     f.card.mapToGlobal(edge) - QPoint(400, 0), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&f.card, &move);
    QTest::mouseRelease(&f.card, Qt::LeftButton, {}, edge - QPoint(400, 0));
    QVERIFY(f.card.resized_by_user());
    // The drag asks for 480 - 400 = 80 px, far below the minimum, while the left edge stays at x =
    // 100.
    QVERIFY(f.card.width() >= TourCardWindow::DEFAULT_MIN_WIDTH);
    QCOMPARE(f.card.x(), 100);
    for (QPushButton* b : {f.card.prev_button(), f.card.next_button(), f.card.close_button()}) {
        // A button narrower than its size hint would cut off its label.
        QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(QStringLiteral("%1: %2 < %3")
                                                                     .arg(b->text())
                                                                     .arg(b->width())
                                                                     .arg(b->sizeHint().width())));
    }
}

void TestTourCard::checkbox_set_without_signal() {
    CardFixture f;
    f.card.set_autostart_checkbox_checked(true);
    // Ticking the box from code must not look like a choice by the user, so the toggle callback
    // stays silent.
    QVERIFY(f.toggles.isEmpty());
    QVERIFY(f.card.autostart_checkbox()->isChecked());
    // click() works on an enabled button even while it is hidden, as this box is until it is made
    // visible below. It flips the box from true to false and gives exactly one report.
    f.card.autostart_checkbox()->click();
    QCOMPARE(f.toggles, QList<bool>{false});
    QCOMPARE(f.card.autostart_checkbox()->text(), QStringLiteral("Show tour at startup"));
    QVERIFY(f.card.autostart_checkbox()->isHidden());
    f.card.set_autostart_checkbox_visible(true);
    QVERIFY(!f.card.autostart_checkbox()->isHidden());
}

void TestTourCard::overlay_maps_outlines_into_its_window() {
    QWidget window;
    // The window sits away from the screen's origin so that screen and window coordinates differ;
    // otherwise a missing conversion would go unnoticed.
    window.setGeometry(130, 90, 500, 400);
    auto* target = new QPushButton(QStringLiteral("target"), &window);
    target->setGeometry(40, 60, 120, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* overlay = new CoachOverlay(&window);
    overlay->show();
    QCOMPARE(overlay->geometry(), QRect(QPoint(0, 0), window.size()));
    QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRect global(target->mapToGlobal(QPoint(0, 0)), target->size());
    // Outlines are given in screen coordinates and kept in the overlay's own. The entries with an
    // empty rectangle or an invalid colour are dropped, so one of three remains.
    overlay->set_circles({{global, Qt::red}, {QRect(), Qt::blue}, {global, QColor()}});
    QCOMPARE(overlay->outlines().size(), 1);
    QCOMPARE(overlay->outlines().first().rect, target->geometry());
    // A resized window: the overlay covers it again when it paints.
    window.resize(700, 500);
    overlay->repaint();
    QCOMPARE(overlay->geometry(), QRect(0, 0, 700, 500));
}

// The values fit 255 * (0.75 + 0.25 * sin(2 * pi * t)): 191 at the start, 255 at a quarter second,
// 127.5 rounded to 128 at three quarters. The period is one second, so 3.25 equals 0.25.
void TestTourCard::overlay_pulse_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("alpha");
    QTest::newRow("start") << 0.0 << 191;
    QTest::newRow("quarter: full") << 0.25 << 255;
    QTest::newRow("three quarters: half") << 0.75 << 128;
    QTest::newRow("next second repeats") << 3.25 << 255;
}

void TestTourCard::overlay_pulse() {
    QFETCH(double, seconds);
    QFETCH(int, alpha);
    QCOMPARE(CoachOverlay::pulse_alpha(seconds), alpha);
}

void TestTourCard::overlapping_outlines_keep_out_of_each_other() {
    double now = 100.0;
    set_monotonic_clock([&now] { return now; });
    QWidget window;
    window.setGeometry(0, 0, 400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* overlay = new CoachOverlay(&window);
    now += 0.25; // full opacity
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    const QRect a(50, 50, 100, 100);
    const QRect b(120, 80, 100, 100);
    overlay->set_circles({{a.translated(origin), Qt::red}, {b.translated(origin), Qt::blue}});
    // The image starts out transparent, so an alpha of 0 later proves that the overlay painted
    // nothing at that pixel.
    QImage image(overlay->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay->render(&image);
    auto colour_at = [&](int x, int y) { return QColor::fromRgba(image.pixel(x, y)); };
    // a's band lies outside it (2 px off, 6 px wide): the widget itself
    // (a check box at its left edge) stays whole.
    QVERIFY(colour_at(45, 100).red() > 200);
    // a starts at x = 50. With the 2 px gap its left band covers x = 42 to 47, so 45 is coloured,
    // while 50 (the widget) and 40 (beyond the band) are not.
    QCOMPARE(colour_at(50, 100).alpha(), 0);
    QCOMPARE(colour_at(40, 100).alpha(), 0);
    // b's left edge below a: b's own band.
    QVERIFY(colour_at(115, 170).blue() > 200);
    // Where the two overlap neither draws: b's left band and a's right band
    // both lie inside the other.
    QCOMPARE(colour_at(115, 130).alpha(), 0);
    // a ends at x = 149, so its right band covers 152 to 157. At y = 120 that lies inside b, which
    // spans x = 120 to 219 and y = 80 to 179.
    QCOMPARE(colour_at(154, 120).alpha(), 0);
    // Far inside a: untouched.
    QCOMPARE(colour_at(80, 100).alpha(), 0);

    // A whole window has no outside: its band runs along its inner edge.
    overlay->set_circles({{QRect(origin, window.size()), Qt::green}});
    // render() paints over what is there, so the red and blue bands must be wiped first.
    image.fill(Qt::transparent);
    overlay->render(&image);
    QVERIFY(colour_at(1, 150).green() > 200);
    QCOMPARE(colour_at(12, 150).alpha(), 0);
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestTourCard)
#include "test_tour_card.moc"
