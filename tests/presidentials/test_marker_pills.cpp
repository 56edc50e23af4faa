// The pills: how they look, where they go, and the editor keys that act on
// a selected one.
#include "editor/custom_text_edit.h"
#include "presidentials/presidential_marker_manager.h"
#include "support/temp_settings.h"

#include <QApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

using namespace qv;

namespace {

// Puts a preset straight into the manager's library under an id the test chooses, so markers can
// name it later. Each preset sets stand 1 to 12, which is the height that shows up in the tooltip
// check. Nothing is refreshed here, so the tests add their presets before the markers that use
// them.
struct Presets {
    static void add(PresidentialMarkerManager& m, const QString& id, const QString& name,
                    const QString& color) {
        m.presets.presets.append(m.presets.create_preset(name, QMap<int, int>{{1, 12}},
                                                         PresetStyle{QString(), color}, id));
    }
};

// Entry i is the widget of m.markers.at(i), so an index in a failure message names the same
// marker. The plain pointers keep nothing alive: the list must not be used once a marker has been
// deleted.
QList<PresidentialMarkerWidget*> pills(const PresidentialMarkerManager& m) {
    QList<PresidentialMarkerWidget*> out;
    for (const PresidentialMarker& marker : m.markers) {
        out << marker.widget.data();
    }
    return out;
}

// Draws the widget into an image of its size times dpr; a pill of 220 x 32 at ratio 2 gives 440 x
// 64 pixels. The ratio has to be set on the image before rendering, so that the widget's logical
// coordinates are scaled up to fill it.
QImage render(PresidentialMarkerWidget* w, qreal dpr) {
    QImage img(w->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels; without this the check for a clear corner would read
    // garbage.
    img.fill(Qt::transparent);
    w->render(&img);
    return img;
}

} // namespace

// Each test builds its own settings, editor and manager as locals, so no state passes from one to
// the next. The order of the declarations matters: locals are destroyed in reverse, so the manager
// goes before the editor it points to, and the temporary settings outlive both.
class TestMarkerPills : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void label_and_look();
    void draws_crisp_at_pixel_ratio_data();
    void draws_crisp_at_pixel_ratio();
    void pills_sit_in_their_lane_without_overlap();
    void empty_line_group_spreads_rightwards_in_the_viewport();
    void editor_keys_act_on_a_selected_marker();
};

// Compares two extremes: a name far too long for a pill together with a valid colour, and a short
// name together with a colour string that cannot be parsed.
void TestMarkerPills::label_and_look() {
    qvtest::TempSettings settings;
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("Some words"));
    PresidentialMarkerManager m(&edit);
    Presets::add(m, QStringLiteral("long"), QString(40, QLatin1Char('W')),
                 QStringLiteral("#1E88E5"));
    Presets::add(m, QStringLiteral("odd"), QStringLiteral("Odd"), QStringLiteral("not a colour"));
    m.add_marker_at(1, QStringLiteral("long"), UndoMode::None);
    m.add_marker_at(2, QStringLiteral("odd"), UndoMode::None);
    PresidentialMarkerWidget* long_pill = m.markers.at(0).widget;
    PresidentialMarkerWidget* odd_pill = m.markers.at(1).widget;

    // Forty letters W need more room than the pill may take, so the width stops at 220 and the
    // label ends in an ellipsis (U+2026).
    QCOMPARE(long_pill->width(), 220);
    QCOMPARE(long_pill->height(), 32);
    QVERIFY(long_pill->elided_label().endsWith(QChar(0x2026)));
    QCOMPARE(long_pill->label_font().pointSize(), 12);
    QCOMPARE(long_pill->base_color(), QColor(QStringLiteral("#1E88E5")));
    // The unreadable colour string falls back to this green instead of giving an invalid colour.
    QCOMPARE(odd_pill->base_color(), QColor(0, 170, 0));
    QVERIFY(odd_pill->width() < 100);
    QCOMPARE(odd_pill->toolTip(), QStringLiteral("Odd\nStand A: 12 in"));

    // Hover raises the fill; selection keeps it raised after the pointer leaves.
    m.select_index(-1); // the marker added last is selected
    QCOMPARE(odd_pill->fill_alpha(), 55);
    // Enter and leave are sent by hand, because the editor is not shown and no pointer is
    // involved. sendEvent returns after the handler has run, so the alpha can be read on the next
    // line.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(odd_pill, &enter);
    QCOMPARE(odd_pill->fill_alpha(), 85);
    // Selected before the pointer leaves: after the leave event only the selection can account for
    // the 85.
    m.select_index(1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(odd_pill, &leave);
    QCOMPARE(odd_pill->fill_alpha(), 85);
    m.select_index(-1);
    QCOMPARE(odd_pill->fill_alpha(), 55);

    // Renaming reaches the label.
    m.presets.presets[1].name = QStringLiteral("A much longer name");
    // The new name went straight into the library, which leaves the pill at its old width. The
    // refresh below is what measures the label again.
    const int before = odd_pill->width();
    m.refresh_marker_labels_for_preset(QStringLiteral("odd"));
    QVERIFY(odd_pill->width() > before);
}

void TestMarkerPills::draws_crisp_at_pixel_ratio_data() {
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
}

// Draws one pill at each ratio and judges it by its pixels: the fill, a corner, and then counts of
// pure white and near-black pixels for the label.
void TestMarkerPills::draws_crisp_at_pixel_ratio() {
    QFETCH(qreal, dpr);
    qvtest::TempSettings settings;
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("Some words"));
    PresidentialMarkerManager m(&edit);
    Presets::add(m, QStringLiteral("p"), QStringLiteral("Intro"), QStringLiteral("#ff0000"));
    m.add_marker_at(0, QStringLiteral("p"), UndoMode::None);
    m.select_index(-1); // a new marker is selected; draw the resting look
    PresidentialMarkerWidget* pill = m.markers.at(0).widget;
    const QImage img = render(pill, dpr);
    // Leaves a picture such as pill_dpr2.png in the temporary directory for looking at by eye.
    // Whether the save worked does not affect the result.
    img.save(QStringLiteral("%1/pill_dpr%2.png").arg(QDir::tempPath()).arg(int(dpr)));
    QCOMPARE(img.size(), pill->size() * dpr);

    // The fill just inside the left end, level with the middle: red at alpha 55.
    const QColor fill = img.pixelColor(int(6 * dpr), img.height() / 2);
    // Alpha from 49 to 61 passes. The image stores premultiplied colour but pixelColor converts it
    // back, so a red fill still reads as strong red at this low alpha.
    QVERIFY2(qAbs(fill.alpha() - 55) <= 6, qPrintable(QString::number(fill.alpha())));
    QVERIFY(fill.red() > 200 && fill.green() < 40);
    // Outside the rounded corner stays clear.
    QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
    // The label: solid white inside the letters and a dark rim around them,
    // both at full resolution (not an upscaled 1x drawing).
    int white = 0;
    int dark = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Only fully opaque pure white counts, which leaves out the blended pixels along the
            // edges of the letters.
            if (c.alpha() == 255 && c.red() == 255 && c.green() == 255 && c.blue() == 255) {
                ++white;
            } else if (c.alpha() > 200 && c.red() < 40 && c.green() < 40) {
                ++dark;
            }
        }
    }
    // The counts grow with the area, hence the ratio squared: at ratio 2 more than 80 white and
    // 160 dark pixels are needed, against 20 and 40 at ratio 1.
    QVERIFY2(white > 20 * dpr * dpr, qPrintable(QString::number(white)));
    QVERIFY2(dark > 40 * dpr * dpr, qPrintable(QString::number(dark)));
}

// Puts six markers on four lines, two of them at the very same position, and checks the resulting
// geometry pair by pair.
void TestMarkerPills::pills_sit_in_their_lane_without_overlap() {
    qvtest::TempSettings settings;
    CustomTextEdit edit;
    edit.resize(700, 500);
    edit.setPlainText(
        QStringLiteral("First line of the script\nSecond line\n\nFourth line, a longer "
                       "one\nFifth\nSixth line"));
    edit.set_left_gutter_width(36);
    PresidentialMarkerManager m(&edit);
    // Connected before the first marker is added, so that no request for lane width is missed.
    QObject::connect(&m, &PresidentialMarkerManager::lane_width_wanted, &edit,
                     &CustomTextEdit::set_marker_lane_width);
    m.set_pill_lane(edit.marker_lane());
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // The ids sort differently from the order in which presets and markers are added. Ordering by
    // id can therefore be told from ordering by insertion.
    Presets::add(m, QStringLiteral("b-speech"), QStringLiteral("Speech"),
                 QStringLiteral("#43A047"));
    Presets::add(m, QStringLiteral("a-intro"), QStringLiteral("Intro"), QStringLiteral("#1E88E5"));
    Presets::add(m, QStringLiteral("c-close"), QStringLiteral("Closing words"),
                 QStringLiteral("#FB8C00"));
    Presets::add(m, QStringLiteral("d-walk"), QStringLiteral("Walk"), QStringLiteral("#8E24AA"));
    QTextDocument* doc = edit.document();
    // Block numbers start at 0, so this is the second line. The first has 24 characters and a
    // separator, which makes line2 25.
    const int line2 = doc->findBlockByNumber(1).position();
    m.add_marker_at(line2, QStringLiteral("b-speech"));
    m.add_marker_at(line2, QStringLiteral("a-intro"));     // same place, other preset
    m.add_marker_at(line2 + 4, QStringLiteral("c-close")); // same line, later
    m.add_marker_at(doc->findBlockByNumber(2).position(), QStringLiteral("d-walk")); // empty line
    m.add_marker_at(doc->findBlockByNumber(3).position() + 6, QStringLiteral("a-intro"));
    m.add_marker_at(doc->findBlockByNumber(4).position(), QStringLiteral("c-close"));
    QCOMPARE(m.markers.size(), 6);
    QTRY_VERIFY(edit.marker_lane()->isVisible());

    QWidget* lane = edit.marker_lane();
    const QRect lane_rect = lane->geometry();
    QVERIFY(!lane_rect.intersects(edit.viewport()->geometry()));    // never over the text
    QVERIFY(!lane_rect.intersects(edit.left_gutter()->geometry())); // nor the badges
    const auto all = pills(m);
    // Compares each pill with those after it, 15 pairs for six pills.
    for (int i = 0; i < all.size(); ++i) {
        QCOMPARE(all.at(i)->parentWidget(), lane);
        QVERIFY(all.at(i)->isVisible());
        // Geometry is relative to the parent, here the lane, so the limits are 0 and the lane's
        // width. QRect::right() is left + width - 1, so a pill flush with the right edge still
        // passes.
        const QRect g = all.at(i)->geometry();
        QVERIFY2(g.left() >= 0 && g.right() < lane->width(),
                 qPrintable(QStringLiteral("pill %1 at %2..%3 in a lane of %4")
                                .arg(i)
                                .arg(g.left())
                                .arg(g.right())
                                .arg(lane->width())));
        for (int j = i + 1; j < all.size(); ++j) {
            QVERIFY2(!g.intersects(all.at(j)->geometry()),
                     qPrintable(QStringLiteral("pills %1 and %2 overlap").arg(i).arg(j)));
        }
    }
    // At one place: ordered by preset id, the last nearest the text.
    PresidentialMarkerWidget* intro = nullptr;
    PresidentialMarkerWidget* speech = nullptr;
    // Exactly two markers stand at line2, so the one that is not a-intro must be b-speech.
    for (const PresidentialMarker& marker : m.markers) {
        if (marker.pos == line2) {
            (marker.preset_id == QLatin1String("a-intro") ? intro : speech) = marker.widget;
        }
    }
    QVERIFY(intro && speech);
    QVERIFY(intro->x() < speech->x());
    QCOMPARE(intro->y(), speech->y());
    // Level with their line.
    QTextCursor c(doc);
    c.setPosition(line2);
    // The pill is measured in the lane and the cursor in the viewport, so this also relies on both
    // starting at the same height. One pixel is allowed for rounding the centres.
    QVERIFY(qAbs(speech->geometry().center().y() - edit.cursorRect(c).center().y()) <= 1);

    // Deleting every marker gives the lane's room back to the text.
    while (!m.markers.isEmpty()) {
        // Removing index 0 moves the rest down, so the same index works until the list is empty.
        m.delete_marker(0);
    }
    QTRY_VERIFY(!lane->isVisible());
    // right() names the last column inside the gutter: one that starts at 0 and is 36 wide has
    // right() 35, and the text begins at 36.
    QCOMPARE(edit.viewport()->x(), edit.left_gutter()->geometry().right() + 1);
}

// A plain QTextEdit with no lane set, so the pills lie over the text area. Position 4 is the empty
// line: "abc" takes 0 to 2 and its line break 3.
void TestMarkerPills::empty_line_group_spreads_rightwards_in_the_viewport() {
    qvtest::TempSettings settings;
    QTextEdit edit;
    edit.resize(600, 400);
    edit.setPlainText(QStringLiteral("abc\n\nxyz"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    PresidentialMarkerManager m(&edit);
    // One label for all three gives equal widths, so a single w serves for the whole expected row.
    for (const char* id : {"p1", "p2", "p3"}) {
        Presets::add(m, QLatin1String(id), QStringLiteral("Same"), QStringLiteral("#1E88E5"));
    }
    m.add_marker_at(4, QStringLiteral("p2"), UndoMode::None);
    m.add_marker_at(4, QStringLiteral("p1"), UndoMode::None);
    m.add_marker_at(4, QStringLiteral("p3"), UndoMode::None);
    const int w = m.markers.at(0).widget->width();
    QList<int> xs;
    for (const char* id : {"p1", "p2", "p3"}) {
        for (const PresidentialMarker& marker : m.markers) {
            if (marker.preset_id == QLatin1String(id)) {
                xs << marker.widget->x();
            }
        }
    }
    // The row starts at 2 and advances by the width plus a gap of 6. With w = 50 that gives 2, 58
    // and 114, in id order although p2 was added first.
    QCOMPARE(xs, (QList<int>{2, 2 + w + 6, 2 + 2 * (w + 6)}));
}

void TestMarkerPills::editor_keys_act_on_a_selected_marker() {
    qvtest::TempSettings settings;
    CustomTextEdit edit;
    edit.setPlainText(QStringLiteral("Hello world"));
    PresidentialMarkerManager m(&edit);
    // Registers the manager with the editor, which is how the editor's key and mouse handling gets
    // to the selected marker.
    edit.add_marks(&m);
    Presets::add(m, QStringLiteral("p"), QStringLiteral("Intro"), QStringLiteral("#1E88E5"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTextCursor c = edit.textCursor();
    c.setPosition(5);
    edit.setTextCursor(c);

    m.add_marker_at(5, QStringLiteral("p")); // a new marker is selected
    QCOMPARE(m.current_index, 0);
    // Escape only clears the selection; the marker itself stays.
    QTest::keyClick(&edit, Qt::Key_Escape);
    QCOMPARE(m.current_index, -1);
    QCOMPARE(m.markers.size(), 1);

    m.select_index(0);
    // A click in the text clears the selection too. It also moves the text cursor, which is why
    // the cursor is set again before the last Backspace.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, QPoint(60, 8));
    QCOMPARE(m.current_index, -1);

    m.select_index(0);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(m.markers.size(), 0);
    QCOMPARE(edit.toPlainText(), QStringLiteral("Hello world")); // text untouched
    // With nothing selected the key edits text again.
    c.setPosition(5);
    // Back behind the "o" of Hello, so that Backspace has a known letter to remove.
    edit.setTextCursor(c);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.toPlainText(), QStringLiteral("Hell world"));
}

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is defined in
// this .cpp, so the .moc include below has to stay.
QTEST_MAIN(TestMarkerPills)
#include "test_marker_pills.moc"
