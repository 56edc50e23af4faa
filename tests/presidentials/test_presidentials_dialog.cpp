// The stands panel as the operator meets it: its geometry rules, reordering
// stands, the preset cards, fired markers, "Lower All Stands" and closing.
#include "link_fixture.h"
#include "presidentials/preset_card_widget.h"
#include "presidentials/presidential_marker_manager.h"
#include "presidentials/presidentials_dialog.h"
#include "presidentials/stand_connection.h"
#include "presidentials/stand_container.h"
#include "presidentials/stand_move_pipeline.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTextEdit>
#include <QtTest>

using namespace qv;

// Runs the panel either against a simulated serial bus or with no ports at all; make_dialog
// chooses which. The tests then work the panel's widgets, connection and pipeline directly and
// read the outcome from sliders, cards, logged actions or the lines the simulator received. Those
// lines pile up for the whole test, and seen_ counts the ones already dealt with, so each check
// looks only at what came after the last. Checks that something was not sent go through
// lines_until_sentinel, and cleanup tears everything down between tests.
class TestPresidentialsDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void width_follows_the_number_of_shown_stands_data();
    void width_follows_the_number_of_shown_stands();
    void a_horizontal_drag_of_forty_pixels_swaps_neighbours_data();
    void a_horizontal_drag_of_forty_pixels_swaps_neighbours();
    void a_dropped_stand_goes_before_or_after_its_target();
    void card_colours_and_missing_colour_tint();
    void deleting_an_inactive_preset_applies_it_first();
    void renaming_a_stand_renames_card_labels_and_marker_tooltips();
    void fired_marker_moves_sliders_and_sends_only_while_sending();
    void lower_all_sends_one_group_move_to_zero();
    void a_vanished_adapter_switches_sending_off_until_the_operator_says_so();
    void closing_the_panel_stops_everything_it_sends();
    void one_click_on_mark_at_cursor_of_a_partly_hidden_card_marks();

private:
    void make_dialog(bool with_bus, const QList<int>& present = {1, 2, 3, 4});
    void add_preset(const QString& id, const QString& color, const QMap<int, int>& heights);
    void show_ids(const QList<int>& ids);
    QMouseEvent mouse(QEvent::Type type, StandContainer* frame, const QPoint& pos,
                      Qt::MouseButtons buttons);
    QStringList lines_until_sentinel();

    // EXPECT_LINES uses link_ and seen_ by name, so neither can be renamed on its own. Without a
    // bus only its settings and controller are filled; pty and sim stay null.
    LinkFixture link_;
    std::unique_ptr<QTextEdit> editor_;
    std::unique_ptr<PresidentialMarkerManager> markers_;
    // Holds plain pointers to the controller and the marker manager through its context, so it has
    // to be destroyed before both.
    std::unique_ptr<PresidentialsDialog> dialog_;
    int seen_ = 0;
};

// Qt Test uses one object for all tests and data rows, and each bus test starts with a new
// simulator whose list is empty. A count left over from the last test would skip its first lines.
void TestPresidentialsDialog::init() {
    seen_ = 0;
}

// Takes things down users first: the panel, then the markers it points to, then the editor under
// the markers, and the controller and port last. Qt Test also calls this after a failed test.
void TestPresidentialsDialog::cleanup() {
    dialog_.reset();
    markers_.reset();
    editor_.reset();
    link_.stop();
}

// Builds the panel and brings it to a quiet starting point. With a bus it returns once the panel
// has connected, shown the present stands and finished detecting; without one it returns as soon
// as the window is exposed.
void TestPresidentialsDialog::make_dialog(bool with_bus, const QList<int>& present) {
    if (with_bus) {
        const QString err = link_.start();
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // Set before the panel exists, so that its first detection already finds exactly these
        // stands.
        link_.sim->set_present(present);
    } else {
        link_.settings = std::make_unique<qvtest::TempSettings>();
        link_.controller = std::make_unique<ZivaDirivavController>();
        // An empty port list keeps the panel offline, even on a machine with a real serial adapter
        // plugged in.
        link_.controller->set_port_enumerator([] { return SerialPortList(); });
    }
    editor_ = std::make_unique<QTextEdit>();
    editor_->setPlainText(QStringLiteral("Good evening. Our first guest tonight."));
    markers_ = std::make_unique<PresidentialMarkerManager>(editor_.get());
    PresidentialsContext context;
    context.controller = link_.controller.get();
    context.markers = markers_.get();
    // Panel actions join the same list as the controller's log lines in a bus test, so
    // count_logged can search both.
    context.action_logger = [this](const QString& t) { link_.logged.append(t); };
    dialog_ = std::make_unique<PresidentialsDialog>(context);
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    if (with_bus) {
        // Connecting, the handshake and detection run on timers one after another, hence a limit
        // well above the default of five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(dialog_->connection()->connected() &&
                                     !dialog_->connection()->handshake_in_progress(),
                                 15000);
        QTRY_COMPARE(dialog_->get_ui_stand_ids(), present);
        // The bus carries only what a test sends from here on.
        dialog_->connection()->stop_detection_tick();
        // Stopping the timer prevents new detection runs but does not end one already under way.
        // Its lines would otherwise turn up in the middle of a test.
        QTRY_VERIFY(!dialog_->connection()->autodetect_running());
        // Taken last, so that all the handshake and detection traffic counts as seen.
        seen_ = link_.sim->texts().size();
    }
}

// The id serves as the name as well. The library is changed behind the panel's back, so the panel
// must be told to rebuild its cards.
void TestPresidentialsDialog::add_preset(const QString& id, const QString& color,
                                         const QMap<int, int>& heights) {
    PresetStyle style{QStringLiteral("square"), color};
    markers_->presets.presets << markers_->presets.create_preset(id, heights, style, id);
    dialog_->refresh_presets_from_manager();
}

// Hands the ids to the connection as if detection had found them, then waits for the columns to
// appear. The final wait of 0 ms gives events still pending, such as layout, one turn before
// anything is measured.
void TestPresidentialsDialog::show_ids(const QList<int>& ids) {
    dialog_->connection()->commit_detected_ui_ids(ids);
    QTRY_COMPARE(dialog_->get_display_stand_order_ids().size(), ids.size());
    QTest::qWait(0);
}

// The button is fixed to the left one, while buttons says what is held once the event has
// happened: the left button for press and move, none for a release.
QMouseEvent TestPresidentialsDialog::mouse(QEvent::Type type, StandContainer* frame,
                                           const QPoint& pos, Qt::MouseButtons buttons) {
    return QMouseEvent(type, pos, frame->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
}

// Proves silence without guessing at a delay. A marker line is written straight to the port, and
// since a serial stream keeps its order, whatever was written earlier arrives ahead of it. The
// lines before the marker are the answer; an empty list means nothing was sent.
QStringList TestPresidentialsDialog::lines_until_sentinel() {
    link_.controller->write_immediate(QStringLiteral("/Z&"));
    // Gives up after 500 rounds of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !link_.sim->texts().mid(seen_).contains(QStringLiteral("/Z&"));
         ++i) {
        QTest::qWait(10);
    }
    QStringList got = link_.sim->texts().mid(seen_);
    seen_ = link_.sim->texts().size();
    // removeAll returns how many it removed. With none, the added text makes a comparison with an
    // empty list fail, so a dead link cannot pass for a silent one.
    if (!got.removeAll(QStringLiteral("/Z&"))) {
        got.append(QStringLiteral("(sentinel never arrived)"));
    }
    return got;
}

// One stand still gets the width of two columns; from two upwards the width grows with the count.
void TestPresidentialsDialog::width_follows_the_number_of_shown_stands_data() {
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("columns");
    QTest::newRow("one stand: two-column width") << QList<int>{2} << 2;
    QTest::newRow("two stands") << QList<int>{1, 2} << 2;
    QTest::newRow("three stands") << QList<int>{1, 2, 3} << 3;
    QTest::newRow("four stands") << QList<int>{1, 2, 3, 4} << 4;
}

void TestPresidentialsDialog::width_follows_the_number_of_shown_stands() {
    QFETCH(QList<int>, ids);
    QFETCH(int, columns);
    make_dialog(false);
    show_ids(ids);
    // Without a bus the commit shows the last known stands as virtual ones.
    QCOMPARE(dialog_->get_ui_stand_ids(), ids);
    // QListWidget is only a QAbstractScrollArea, so the preset list cannot be picked up here by
    // mistake.
    auto* area = dialog_->findChild<QScrollArea*>();
    // Columns of 125 with gaps of 8, plus fixed margins and the area's frame on both sides.
    // Leaving out the frame, two columns give 250 + 8 + 12 + 24 = 294 and four give 500 + 24 + 12
    // + 24 = 560.
    const int expected = columns * 125 + (columns - 1) * 8 + 12 + 2 * area->frameWidth() + 24;
    QTRY_COMPARE(dialog_->width(), expected);
    // Equal minimum and maximum mean the operator cannot change the width by hand.
    QCOMPARE(dialog_->minimumWidth(), expected);
    QCOMPARE(dialog_->maximumWidth(), expected);
}

// The first two rows sit on either side of the threshold: 39 px does nothing and 40 px swaps. The
// slider row goes to twice the threshold, so distance cannot be what stops it.
void TestPresidentialsDialog::a_horizontal_drag_of_forty_pixels_swaps_neighbours_data() {
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("on_slider");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("39 px right: nothing") << 39 << false << QList<int>{1, 2, 3};
    QTest::newRow("40 px right: swaps with the right neighbour")
        << 40 << false << QList<int>{2, 1, 3};
    QTest::newRow("40 px left at the first stand: nothing") << -40 << false << QList<int>{1, 2, 3};
    QTest::newRow("a drag that starts on the slider never swaps")
        << 80 << true << QList<int>{1, 2, 3};
}

void TestPresidentialsDialog::a_horizontal_drag_of_forty_pixels_swaps_neighbours() {
    QFETCH(int, dx);
    QFETCH(bool, on_slider);
    QFETCH(QList<int>, order);
    make_dialog(false);
    show_ids({1, 2, 3});
    StandContainer* frame = dialog_->stand(1)->frame;
    // Four pixels from the left edge, to stay clear of the slider; the check below confirms that
    // it does.
    QPoint start(4, frame->height() / 2);
    if (on_slider) {
        QSlider* slider = dialog_->stand(1)->slider;
        // Translated into the frame's coordinates, because the events are sent to the frame.
        start = slider->mapTo(frame, slider->rect().center());
    } else {
        QVERIFY(!frame->childAt(start) || !qobject_cast<QSlider*>(frame->childAt(start)));
    }
    // All three events go to the frame itself, even when the point lies on the slider. The frame
    // therefore has to tell from the position that such a drag is not its own.
    auto press = mouse(QEvent::MouseButtonPress, frame, start, Qt::LeftButton);
    QApplication::sendEvent(frame, &press);
    auto move = mouse(QEvent::MouseMove, frame, start + QPoint(dx, 0), Qt::LeftButton);
    QApplication::sendEvent(frame, &move);
    auto release = mouse(QEvent::MouseButtonRelease, frame, start + QPoint(dx, 0), Qt::NoButton);
    QApplication::sendEvent(frame, &release);
    QCOMPARE(dialog_->get_display_stand_order_ids(), order);
}

void TestPresidentialsDialog::a_dropped_stand_goes_before_or_after_its_target() {
    make_dialog(false);
    show_ids({1, 2, 3, 4});
    add_preset(QStringLiteral("p"), QStringLiteral("#1E88E5"), {{1, 2}, {4, 8}});
    StandContainer* target = dialog_->stand(2)->frame;
    // Plays a drag from another stand: enter, then drop, with the dragged stand's id as decimal
    // text in the payload. The dashed outline must appear on entering and be gone after the drop.
    auto drop = [&](int dragged, const QPoint& at) {
        QMimeData mime;
        mime.setData(STAND_DRAG_MIME, QByteArray::number(dragged));
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(target->styleSheet().contains(QStringLiteral("dashed")));
        QDropEvent ev(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &ev);
        QVERIFY(!target->styleSheet().contains(QStringLiteral("dashed")));
    };
    // Taking 4 out of 1, 2, 3, 4 leaves 1, 2, 3; putting it before 2 gives 1, 4, 2, 3.
    drop(4, QPoint(2, 10)); // left half: before
    QCOMPARE(dialog_->get_display_stand_order_ids(), (QList<int>{1, 4, 2, 3}));
    // Works on the order left by the first drop: without 1 it is 4, 2, 3, and placing 1 after 2
    // gives 4, 2, 1, 3.
    drop(1, QPoint(target->width() - 2, 10)); // right half: after
    QCOMPARE(dialog_->get_display_stand_order_ids(), (QList<int>{4, 2, 1, 3}));
    // The cards follow the stand order.
    PresetCardWidget* card = dialog_->preset_cards().value(0);
    QVERIFY(card);
    QCOMPARE(card->stand_order(), (QList<int>{4, 2, 1, 3}));
    // A payload naming the target itself is refused.
    QMimeData self_mime;
    self_mime.setData(STAND_DRAG_MIME, QByteArray("2"));
    QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &self_mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(!enter.isAccepted());
}

void TestPresidentialsDialog::card_colours_and_missing_colour_tint() {
    // An empty colour and an unreadable one both end up as the same green.
    const QColor green = PresetCardWidget::base_color(QString());
    QCOMPARE(green, QColor(0, 170, 0));
    QCOMPARE(PresetCardWidget::base_color(QStringLiteral("not a colour")), QColor(0, 170, 0));
    // 0 + 255 * 0.82 = 209.1 and 170 + 85 * 0.82 = 239.7: fractions dropped.
    QCOMPARE(PresetCardWidget::fill_color(green, false), QColor(209, 239, 209));
    // The second argument selects a stronger tint. The numbers match a blend of 0.76 towards
    // white: 193.8 and 170 + 64.6 = 234.6, again with the fractions dropped.
    QCOMPARE(PresetCardWidget::fill_color(green, true), QColor(193, 234, 193));
    make_dialog(false);
    add_preset(QStringLiteral("p"), QString(), {{1, 3}});
    PresetCardWidget* card = dialog_->preset_cards().value(0);
    QVERIFY(card);
    // The same tint in hexadecimal: d1 is 209 and ef is 239.
    QVERIFY(card->styleSheet().contains(QStringLiteral("#d1efd1")));
}

// Neither preset has been activated, so heights of 9 and 10 on the sliders can only come from the
// delete click on b.
void TestPresidentialsDialog::deleting_an_inactive_preset_applies_it_first() {
    make_dialog(false);
    add_preset(QStringLiteral("a"), QStringLiteral("#1E88E5"), {{1, 5}, {2, 6}});
    add_preset(QStringLiteral("b"), QStringLiteral("#43A047"), {{1, 9}, {2, 10}});
    QCOMPARE(dialog_->preset_cards().size(), 2);
    PresetCardWidget* b = dialog_->preset_cards().at(1);
    QTest::mouseClick(b->delete_button(), Qt::LeftButton);
    // Activated (its heights on the sliders) before it went.
    QCOMPARE(dialog_->stand(1)->slider->value(), 9);
    QCOMPARE(dialog_->stand(2)->slider->value(), 10);
    // The card may go a little after the click, so this waits. The pointer b is not used again
    // from here on.
    QTRY_COMPARE(dialog_->preset_cards().size(), 1);
    QVERIFY(!markers_->presets.get_preset_by_id(QStringLiteral("b")));
    QVERIFY(dialog_->active_preset_id().isEmpty());
    // Deleting the last one hides the list.
    QTest::mouseClick(dialog_->preset_cards().at(0)->delete_button(), Qt::LeftButton);
    QTRY_VERIFY(dialog_->preset_list()->isHidden());
}

void TestPresidentialsDialog::renaming_a_stand_renames_card_labels_and_marker_tooltips() {
    make_dialog(false);
    add_preset(QStringLiteral("p"), QStringLiteral("#1E88E5"), {{1, 4}, {2, 7}});
    markers_->add_marker_at(3, QStringLiteral("p"));
    // setText emits textChanged but not editingFinished, so the new name has to spread while it is
    // being typed.
    dialog_->stand(2)->name_field->setText(QStringLiteral("Left"));
    PresetCardWidget* card = dialog_->preset_cards().value(0);
    QVERIFY(card);
    bool found = false;
    // The labels are searched by tooltip, so the test does not depend on how many a card has or
    // how they are arranged.
    for (QLabel* label : card->findChildren<QLabel*>()) {
        found = found || label->toolTip() == QStringLiteral("Left");
    }
    QVERIFY(found);
    QVERIFY(
        markers_->build_preset_tooltip(QStringLiteral("p")).contains(QStringLiteral("Left: 7")));
}

// Fires the same preset twice, once with sending off and once with it on, so the switch is what
// makes the difference on the bus.
void TestPresidentialsDialog::fired_marker_moves_sliders_and_sends_only_while_sending() {
    make_dialog(true, {1, 2, 3, 4});
    // With the timer stopped, reconciling happens only where the test calls reconcile_tick, and
    // each check knows which tick it follows.
    dialog_->pipeline()->reconcile_timer()->stop();
    add_preset(QStringLiteral("p"), QStringLiteral("#1E88E5"), {{1, 4}, {3, 12}});
    seen_ = link_.sim->texts().size();
    dialog_->on_marker_fired(QStringLiteral("p"));
    QCOMPARE(dialog_->stand(1)->slider->value(), 4);
    QCOMPARE(dialog_->stand(3)->slider->value(), 12);
    QCOMPARE(dialog_->active_preset_id(), QStringLiteral("p"));
    dialog_->pipeline()->reconcile_tick();
    QCOMPARE(lines_until_sentinel(), QStringList());

    dialog_->send_button()->click();
    QVERIFY(dialog_->pipeline()->sending_enabled);
    // Switching sending on moves no stand: the heights the panel came to
    // hold while it was off stay unsent.
    dialog_->pipeline()->reconcile_tick();
    QCOMPARE(lines_until_sentinel(), QStringList());

    // The next marker drives the stands its preset names, and no other.
    dialog_->on_marker_fired(QStringLiteral("p"));
    dialog_->pipeline()->reconcile_tick();
    // The simulator counts 1600 steps for each unit of height: 4 gives 6400 and 12 gives 19200.
    QTRY_COMPARE(link_.sim->position_steps(1), 6400);
    QTRY_COMPARE(link_.sim->position_steps(3), 19200);
    const QStringList sent = lines_until_sentinel();
    // Picks out lines addressed to stands 2 or 4, which the preset leaves out. Any such line fails
    // the test and is printed.
    QVERIFY2(sent.filter(QRegularExpression(QStringLiteral("^/[24]"))).isEmpty(),
             qPrintable(sent.join(' ')));
}

void TestPresidentialsDialog::lower_all_sends_one_group_move_to_zero() {
    make_dialog(true, {1, 2});
    dialog_->pipeline()->reconcile_timer()->stop();
    dialog_->send_button()->click();
    // A typed height goes out at once, alone: stand 2 has had no target.
    dialog_->stand(1)->value_field->setText(QStringLiteral("6"));
    // Setting the text from code does not emit editingFinished, so it is raised by hand to stand
    // for the operator finishing the entry.
    QMetaObject::invokeMethod(dialog_->stand(1)->value_field, "editingFinished");
    QCOMPARE(dialog_->stand(1)->slider->value(), 6);
    dialog_->pipeline()->reconcile_tick();
    // 6 x 1600 = 9600 steps. The tick just before must add no second copy, as exactly one line is
    // expected.
    EXPECT_LINES((QStringList{QStringLiteral("/1A9600R")}));
    QTest::mouseClick(dialog_->lower_all_button(), Qt::LeftButton);
    // The panel shows 0 as soon as the click returns, while the three lines below arrive spaced
    // out. Stand 2 is in the group although it was never given a height.
    QCOMPARE(dialog_->stand(1)->slider->value(), 0);
    QCOMPARE(dialog_->stand(1)->value_field->text(), QStringLiteral("0"));
    EXPECT_LINES(
        (QStringList{QStringLiteral("/1A0"), QStringLiteral("/2A0"), QStringLiteral("/_R")}));
}

void TestPresidentialsDialog::a_vanished_adapter_switches_sending_off_until_the_operator_says_so() {
    make_dialog(true, {1, 2});
    dialog_->pipeline()->reconcile_timer()->stop();
    dialog_->send_button()->click();
    QVERIFY(dialog_->pipeline()->sending_enabled);
    QCOMPARE(dialog_->send_button()->text(), QStringLiteral("Sending commands to stands"));

    // The adapter is pulled out under the open port.
    const QString adapter = link_.pty->program_end();
    // Closes the pty while the controller still has its end open. The name was saved first because
    // the log line is compared with it later.
    link_.pty->stop();
    QTRY_VERIFY(!dialog_->connection()->connected());
    QTRY_VERIFY(!dialog_->send_button()->isChecked());
    QVERIFY(!dialog_->pipeline()->sending_enabled);
    QCOMPARE(dialog_->send_button()->text(), QStringLiteral("Send commands to stands"));
    // A count of exactly 1 also shows that the loss is reported once and not on each later
    // attempt.
    QCOMPARE(link_.count_logged(
                 QStringLiteral("Presidentials: adapter gone (%1) -> sending off").arg(adapter)),
             1);

    // It comes back and the panel reconnects; sending stays off, so a
    // height set now waits for the operator to switch it on again.
    QVERIFY(link_.replug().isEmpty());
    // replug made a new simulator, so the present stands have to be set again.
    link_.sim->set_present({1, 2});
    // make_dialog stopped the detection timer, so the reconnect is started by hand with a single
    // tick.
    dialog_->connection()->autodetect_stands_tick();
    QTRY_VERIFY_WITH_TIMEOUT(dialog_->connection()->connected() &&
                                 !dialog_->connection()->handshake_in_progress(),
                             15000);
    QVERIFY(!dialog_->send_button()->isChecked());
    dialog_->connection()->stop_detection_tick();
    QTRY_VERIFY(!dialog_->connection()->autodetect_running());
    // The new simulator's list started from empty, so the old count no longer fits and is taken
    // again after its handshake and detection.
    seen_ = link_.sim->texts().size();
    dialog_->stand(1)->value_field->setText(QStringLiteral("6"));
    QMetaObject::invokeMethod(dialog_->stand(1)->value_field, "editingFinished");
    dialog_->pipeline()->reconcile_tick();
    QCOMPARE(lines_until_sentinel(), QStringList());
    // Checks the silence from the other side as well: the simulated stand has not moved.
    QCOMPARE(link_.sim->position_steps(1), 0);
}

void TestPresidentialsDialog::closing_the_panel_stops_everything_it_sends() {
    make_dialog(true, {1, 2});
    // make_dialog left detection stopped. Unless it runs again, finding it stopped after closing
    // would prove nothing.
    dialog_->connection()->start_detection_tick();
    dialog_->send_button()->click();
    // Marks the slider as held, so the new value counts as part of a drag and its settle timer is
    // left running when the panel closes.
    dialog_->stand(1)->slider->setSliderDown(true);
    dialog_->stand(1)->slider->setValue(5);
    QVERIFY(dialog_->pipeline()->settle_timer(1)->isActive());
    QVERIFY(dialog_->connection()->detection_timer()->isActive());
    // Has to exist before close(), or the signal would be missed.
    QSignalSpy closed(dialog_.get(), &PresidentialsDialog::closed);
    dialog_->close();
    QCOMPARE(closed.size(), 1);
    // This test never stopped the reconcile timer itself, so closing the panel has to do it.
    QVERIFY(!dialog_->pipeline()->reconcile_timer()->isActive());
    QVERIFY(!dialog_->pipeline()->settle_timer(1)->isActive());
    QVERIFY(!dialog_->connection()->detection_timer()->isActive());
}

void TestPresidentialsDialog::one_click_on_mark_at_cursor_of_a_partly_hidden_card_marks() {
    make_dialog(false);
    for (const QString& id :
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}) {
        // Four cards are more than the list can show at once; the scroll range is checked below.
        add_preset(id, QStringLiteral("#1E88E5"), {{1, 5}, {2, 6}});
    }
    QListWidget* list = dialog_->preset_list();
    QTRY_VERIFY(list->isVisible());
    // A card whose Mark button shows but whose top is scrolled out of view.
    QPushButton* mark = nullptr;
    for (PresetCardWidget* card : dialog_->preset_cards()) {
        const QRect in_list(card->mapTo(list->viewport(), QPoint(0, 0)), card->size());
        const QRect button(card->mark_button()->mapTo(list->viewport(), QPoint(0, 0)),
                           card->mark_button()->size());
        // Looks for a card cut off at the bottom whose button is still wholly visible. bottom() is
        // the last row inside the card, so one that ends exactly at the edge of the viewport is
        // not taken.
        if (in_list.bottom() >= list->viewport()->height() &&
            list->viewport()->rect().contains(button)) {
            mark = card->mark_button();
            break;
        }
    }
    if (!mark) {
        // Scrolled to the end, the first card is cut at the top.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        mark = dialog_->preset_cards().first()->mark_button();
    }
    // Without anything to scroll no card could be partly hidden, and the test would pass for the
    // wrong reason.
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
    const int marked_before = link_.count_logged(QStringLiteral("Marked preset"));
    // Press and release where the pointer is: the release lands wherever the
    // button is by then.
    const QPoint global = mark->mapToGlobal(mark->rect().center());
    // The screen position is fixed before the press and converted again for the release. If the
    // press made the list scroll the card up by 20 px, the release would land 20 px lower on the
    // button, perhaps outside it, and no click would be counted.
    QTest::mousePress(mark, Qt::LeftButton, Qt::NoModifier, mark->mapFromGlobal(global));
    QTest::mouseRelease(mark, Qt::LeftButton, Qt::NoModifier, mark->mapFromGlobal(global));
    QCOMPARE(link_.count_logged(QStringLiteral("Marked preset")), marked_before + 1);
}

QTEST_MAIN(TestPresidentialsDialog)
#include "test_presidentials_dialog.moc"
