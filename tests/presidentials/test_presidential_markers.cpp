/*
 * Drives the marker manager on plain text edits and checks where its markers end up, what it
 * records and when it fires. Each test builds its own Fixture, whose clock is set by hand and
 * whose hooks turn undo and log calls into strings. Edits go through a text cursor on the
 * document, and the manager shifts or drops markers in response. Scrolling is imitated by ticks
 * that pair a line of the prompt view with a time: a tick first makes a preset the candidate, and
 * a later one fires it once 0.1 s has passed. Time must be set before the tick that reads it,
 * which tick_at_block() takes care of.
 */
#include "app/clock.h"
#include "presidentials/presidential_marker_manager.h"
#include "support/temp_settings.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

using namespace qv;

namespace {

const QString P1 = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString P2 = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString P3 = QStringLiteral("33333333-3333-4333-8333-333333333333");

// A bare editor with a manager, three presets, a settable clock and a
// prompt view holding the same text (no main window, no prompt window).
struct Fixture {
    // Members are built in this order and destroyed in reverse. The temporary settings are
    // therefore in place before the manager exists and outlast it, and the edit outlives the
    // manager that holds its address.
    qvtest::TempSettings settings;
    QTextEdit edit;
    QTextEdit prompt;
    PresidentialMarkerManager manager{&edit};
    QStringList undo_calls;
    QStringList actions;
    double now_s = 1000.0;

    explicit Fixture(const QString& text = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz")) {
        // The clock is global and the lambda keeps this object's address, so a Fixture must stay
        // where it was built and two must not be alive at once.
        set_monotonic_clock([this] { return now_s; });
        // The third value serves twice, as the index into the style pool and as an addition to the
        // height: stand 1 gets 10, 11 and 12 for P1, P2 and P3, while stand 2 stays at 4.
        for (const auto& [id, name, style] : {std::tuple{P1, QStringLiteral("Intro"), 0},
                                              std::tuple{P2, QStringLiteral("Speech"), 1},
                                              std::tuple{P3, QStringLiteral("Close"), 2}}) {
            manager.presets.presets.append(manager.presets.create_preset(
                name, QMap<int, int>{{1, 10 + style}, {2, 4}}, PRESET_STYLE_POOL.at(style), id));
        }
        // Flattens each undo record into one string, such as "pres_add/5/standalone", so that a
        // whole sequence can be compared at once, order included.
        manager.undo_recorder = [this](const PresidentialUndoOp& op, UndoMode mode) {
            undo_calls
                << QStringLiteral("%1/%2/%3").arg(op.type).arg(op.pos).arg(undo_mode_name(mode));
        };
        manager.action_logger = [this](const QString& t) { actions << t; };
        edit.resize(500, 300);
        edit.setPlainText(text);
        prompt.resize(500, 300);
        prompt.setPlainText(text);
        edit.show();
        prompt.show();
    }
    // Drops the lambda before now_s goes away; otherwise the next clock read would go through a
    // dead pointer.
    ~Fixture() { set_monotonic_clock({}); }

    QList<int> positions() const {
        QList<int> out;
        for (const PresidentialMarker& m : manager.markers) {
            out << m.pos;
        }
        return out;
    }
    // The reading line on the middle of `block` of the prompt view.
    int line_y(int block) const {
        // A cursor made from a block stands at the block's start, and cursorRect() answers in
        // viewport coordinates, the ones the tick is given.
        QTextCursor c(prompt.document()->findBlockByNumber(block));
        return prompt.cursorRect(c).center().y();
    }
    // Sets the clock first, so the manager sees at_s as the time of this very tick.
    void tick_at_block(int block, double at_s) {
        now_s = at_s;
        manager.on_autoscroll_tick_at(&prompt, line_y(block));
    }
};

// Two-digit numbers keep every line at 21 characters, 22 with the break, so block n starts at 22 *
// n: block 2 at 44 and block 6 at 132. This holds up to 100 lines.
QString lines(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) {
        out << QStringLiteral("Line %1 of the script").arg(i, 2, 10, QLatin1Char('0'));
    }
    return out.join(QLatin1Char('\n'));
}

int block_start(const QTextEdit& e, int block) {
    return e.document()->findBlockByNumber(block).position();
}

} // namespace

class TestPresidentialMarkers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void follows_edits_data();
    void follows_edits();
    void same_position_rules();
    void ranges();
    void buffered_changes_replay_in_order();
    void deleting_keeps_selection_in_step();
    void fires_once_after_stable_time();
    void scrolling_back_fires_the_last_marker_before_the_line();
    void same_preset_twice_fires_at_the_second_marker();
    void nothing_fires_above_the_first_marker();
    void maps_through_a_differing_prompt_text();
    void missing_preset_is_kept_drawn_and_noticed_once_per_window();
    void set_enabled_rearms();
    void reading_line_falls_back_to_30_percent();
};

void TestPresidentialMarkers::follows_edits_data() {
    QTest::addColumn<int>("marker");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("remove");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<int>("expected"); // -1: the marker went
    QTest::addColumn<QStringList>("undo");

    const QStringList none;
    QTest::newRow("insert before") << 10 << 5 << 0 << QStringLiteral("abc") << 13 << none;
    QTest::newRow("insert at the marker lands before it") << 10 << 10 << 0 << QStringLiteral("abc") << 13 << none;
    QTest::newRow("insert after") << 10 << 11 << 0 << QStringLiteral("abc") << 10 << none;
    QTest::newRow("delete before") << 25 << 10 << 10 << QStringLiteral("") << 15 << none;
    // The removed range is 10 to 19. Position 15 lies inside it, so the marker goes and its
    // removal is recorded as pending.
    QTest::newRow("delete over it")
        << 15 << 10 << 10 << QStringLiteral("") << -1 << QStringList{"pres_delete/15/pending"};
    // The start of the range counts as inside, even though no character before the marker is
    // removed.
    QTest::newRow("delete starting at it")
        << 10 << 10 << 3 << QStringLiteral("") << -1 << QStringList{"pres_delete/10/pending"};
    // The end does not count: the marker at 20 survives and slides back to 10, where the gap
    // closed.
    QTest::newRow("delete ending at it") << 20 << 10 << 10 << QStringLiteral("") << 10 << none;
    QTest::newRow("delete after") << 5 << 10 << 10 << QStringLiteral("") << 5 << none;
    // With replacement text the marker is kept. Its offset of 8 is limited to the last of the
    // three new characters, offset 2, giving 12. In the next row offset 1 still fits, so the
    // marker stays at 11.
    QTest::newRow("replace over it keeps its offset") << 18 << 10 << 10 << QStringLiteral("xyz") << 12 << none;
    QTest::newRow("replace over it, near the start") << 11 << 10 << 10 << QStringLiteral("xyz") << 11 << none;
    // Behind the replaced range only the change in length matters: 25 - 10 + 3 = 18.
    QTest::newRow("replace before") << 25 << 10 << 10 << QStringLiteral("xyz") << 18 << none;
    QTest::newRow("replace after") << 5 << 10 << 10 << QStringLiteral("xyz") << 5 << none;
}

void TestPresidentialMarkers::follows_edits() {
    QFETCH(int, marker);
    QFETCH(int, at);
    QFETCH(int, remove);
    QFETCH(QString, insert);
    QFETCH(int, expected);
    QFETCH(QStringList, undo);

    Fixture f;
    // Added without an undo record, so undo_calls holds only what the edit itself causes.
    f.manager.add_marker_at(marker, P1, UndoMode::None);
    QTextCursor c(f.edit.document());
    c.setPosition(at);
    c.setPosition(at + remove, QTextCursor::KeepAnchor);
    // Removes the selection and inserts in one edit, so the manager hears of one change with both
    // lengths. An empty string leaves just the removal.
    c.insertText(insert);

    QCOMPARE(f.positions(), expected < 0 ? QList<int>{} : QList<int>{expected});
    QCOMPARE(f.undo_calls, undo);
}

void TestPresidentialMarkers::same_position_rules() {
    Fixture f;
    // The result pairs an optional index with a flag that says whether a marker was created; a
    // repeated add still returns the index of the existing one.
    const auto [first, created] = f.manager.add_marker_at(5, P1);
    QVERIFY(created);
    QCOMPARE(*first, 0);
    // Cleared so that the selection seen after the repeated add must come from that add.
    f.manager.select_index(-1);

    const auto [again, created_again] = f.manager.add_marker_at(5, P1);
    QVERIFY(!created_again);
    QCOMPARE(*again, 0);
    QCOMPARE(f.manager.markers.size(), 1);
    QCOMPARE(f.manager.current_index, 0); // the existing one is selected

    const auto [other, created_other] = f.manager.add_marker_at(5, P2);
    QVERIFY(created_other);
    QCOMPARE(f.manager.markers.size(), 2);
    // A new marker goes before those at its position.
    QCOMPARE(*other, 0);
    QCOMPARE(f.manager.markers.at(0).preset_id, P2);

    // Unknown presets are refused unless missing ones are allowed.
    QCOMPARE(f.manager.add_marker_at(7, QStringLiteral("nope")).second, false);
    // An empty id is refused even when missing presets are allowed; the flag only admits ids that
    // name something.
    QCOMPARE(f.manager.add_marker_at(7, QString(), UndoMode::None, true).second, false);
    QCOMPARE(f.manager.add_marker_at(7, QStringLiteral("nope"), UndoMode::None, true).second, true);
    // Positions are clamped into the document.
    QCOMPARE(f.manager.add_marker_at(-4, P3, UndoMode::None).first, std::optional<int>(0));
    QCOMPARE(f.manager.markers.at(0).pos, 0);
    f.manager.add_marker_at(9999, P3, UndoMode::None);
    // characterCount() includes the closing paragraph mark: 36 letters and digits count as 37, so
    // the last valid position is 36.
    QCOMPARE(f.manager.markers.last().pos, f.edit.document()->characterCount() - 1);
    // Two records from all the calls above: the repeated add and the refused one leave none, and
    // the rest ran with UndoMode::None.
    QCOMPARE(f.undo_calls, (QStringList{"pres_add/5/standalone", "pres_add/5/standalone"}));
}

void TestPresidentialMarkers::ranges() {
    Fixture f;
    // The second 8 takes P2, because P1 again at the same place would select the existing marker
    // instead of adding one.
    for (int p : {3, 8, 8, 12, 20}) {
        f.manager.add_marker_at(p, p == 8 && f.positions().contains(8) ? P2 : P1, UndoMode::None);
    }
    // The bounds are put in order first, giving 8 up to but not including 12. Both markers at 8
    // are returned with offsets counted from the range start, and the one at 12 is left out.
    const auto clips = f.manager.get_markers_in_range(12, 8); // either order
    QCOMPARE(clips.size(), 2);
    QCOMPARE(clips.at(0).offset, 0);
    QCOMPARE(clips.at(1).offset, 0);
    QCOMPARE(f.manager.get_markers_in_range(0, 3).size(), 0); // end excluded

    f.manager.remove_markers_in_range(8, 13, UndoMode::Pending);
    QCOMPARE(f.positions(), (QList<int>{3, 20}));
    // Removal runs from the back of the list, so 12 is recorded before the two at 8.
    QCOMPARE(f.undo_calls, (QStringList{"pres_delete/12/pending", "pres_delete/8/pending",
                                        "pres_delete/8/pending"}));
}

void TestPresidentialMarkers::buffered_changes_replay_in_order() {
    Fixture f;
    f.manager.add_marker_at(10, P1, UndoMode::None);
    f.manager.begin_buffer_contents_change();
    QTextCursor c(f.edit.document());
    c.setPosition(0);
    c.insertText(QStringLiteral("abcd"));
    QCOMPARE(f.positions(), QList<int>{10}); // held back
    // The insert of four characters is applied only now, moving 10 to 14. Flushing does not switch
    // buffering off.
    f.manager.flush_buffered_contents_change();
    QCOMPARE(f.positions(), QList<int>{14});
    QVERIFY(f.manager.buffering_contents_change()); // the caller ends buffering
    f.manager.end_buffer_contents_change();
    // The cursor stands behind "abcd" at position 4, still before the marker, so with buffering
    // over the move by one shows at once.
    c.insertText(QStringLiteral("x"));
    QCOMPARE(f.positions(), QList<int>{15});
}

void TestPresidentialMarkers::deleting_keeps_selection_in_step() {
    Fixture f;
    for (int p : {2, 4, 6}) {
        f.manager.add_marker_at(p, P1, UndoMode::None);
    }
    f.manager.select_index(2);
    // Removing an earlier marker lowers the selected index from 2 to 1, so it still points at the
    // marker at 6.
    f.manager.delete_marker(0);
    QCOMPARE(f.manager.current_index, 1);
    QCOMPARE(f.manager.selected_marker()->pos, 6);
    QVERIFY(f.manager.markers.at(1).widget->selected);
    QVERIFY(!f.manager.markers.at(0).widget->selected);
    // Without an argument the selected marker is deleted and nothing is selected afterwards,
    // rather than a neighbour.
    f.manager.delete_marker(); // the selected one
    QCOMPARE(f.positions(), QList<int>{4});
    QCOMPARE(f.manager.current_index, -1);
    QVERIFY(
        f.actions.contains(QStringLiteral("Deleted presidential marker preset %1 at 6").arg(P1)));
    f.manager.delete_marker(7); // out of range: nothing
    QCOMPARE(f.positions(), QList<int>{4});
}

void TestPresidentialMarkers::fires_once_after_stable_time() {
    Fixture f(lines(30));
    f.manager.add_marker_at(block_start(f.edit, 2), P1, UndoMode::None);
    QSignalSpy fired(&f.manager, &PresidentialMarkerManager::marker_fired);

    f.tick_at_block(3, 10.000); // becomes the candidate
    QCOMPARE(fired.size(), 0);
    QVERIFY(f.actions.contains(QStringLiteral("Prez MARK candidate preset=%1").arg(P1)));
    f.tick_at_block(3, 10.099);
    QCOMPARE(fired.size(), 0);
    // The wait belongs to the candidate preset, not to the line, so moving on to block 4 does not
    // restart it. As doubles, 10.100 minus 10.000 comes out slightly below 0.1, so a bare >= 0.1
    // on that difference would miss this tick.
    f.tick_at_block(4, 10.100);
    QCOMPARE(fired.size(), 1);
    // The signal carries the preset id first and the marker's position second.
    QCOMPARE(fired.at(0).at(0).toString(), P1);
    QCOMPARE(fired.at(0).at(1).toInt(), block_start(f.edit, 2));
    QVERIFY(f.actions.contains(
        QStringLiteral("Prez MARK COMMIT preset=%1 pos=%2").arg(P1).arg(block_start(f.edit, 2))));
    // The mirror and the engine both call for one step; later ticks at the
    // same or a later place change nothing.
    f.tick_at_block(4, 10.100);
    f.tick_at_block(4, 12.0);
    f.tick_at_block(6, 13.0);
    QCOMPARE(fired.size(), 1);
    QCOMPARE(f.manager.current_active_preset_id, P1);
}

void TestPresidentialMarkers::scrolling_back_fires_the_last_marker_before_the_line() {
    Fixture f(lines(30));
    f.manager.add_marker_at(block_start(f.edit, 2), P1, UndoMode::None);
    f.manager.add_marker_at(block_start(f.edit, 6), P2, UndoMode::None);
    QSignalSpy fired(&f.manager, &PresidentialMarkerManager::marker_fired);

    // Each pair of ticks is one candidate and one firing: P1 at 1.2 and P2 at 1.5.
    f.tick_at_block(3, 1.0);
    f.tick_at_block(3, 1.2);
    f.tick_at_block(7, 1.3);
    f.tick_at_block(7, 1.5);
    QCOMPARE(fired.size(), 2);
    QCOMPARE(fired.at(1).at(0).toString(), P2);

    // Block 4 lies between the markers, so P1 is again the last one before the line. The change of
    // preset starts a new wait, which ends at 2.1.
    f.tick_at_block(4, 2.0); // back above the second marker
    QCOMPARE(fired.size(), 2);
    f.tick_at_block(4, 2.1);
    QCOMPARE(fired.size(), 3);
    QCOMPARE(fired.at(2).at(0).toString(), P1);
}

void TestPresidentialMarkers::same_preset_twice_fires_at_the_second_marker() {
    Fixture f(lines(30));
    f.manager.add_marker_at(block_start(f.edit, 2), P1, UndoMode::None);
    f.manager.add_marker_at(block_start(f.edit, 6), P1, UndoMode::None);
    QSignalSpy fired(&f.manager, &PresidentialMarkerManager::marker_fired);
    f.tick_at_block(3, 1.0);
    f.tick_at_block(3, 1.2);
    QCOMPARE(fired.size(), 1);
    // The candidate preset does not change, so no new wait.
    f.tick_at_block(6, 5.0);
    QCOMPARE(fired.size(), 2);
    // Both markers carry the same preset, so only the position shows that the second one fired.
    QCOMPARE(fired.at(1).at(1).toInt(), block_start(f.edit, 6));
}

void TestPresidentialMarkers::nothing_fires_above_the_first_marker() {
    Fixture f(lines(30));
    f.manager.add_marker_at(block_start(f.edit, 8), P1, UndoMode::None);
    QSignalSpy fired(&f.manager, &PresidentialMarkerManager::marker_fired);
    // Ticks a full second apart are far beyond the 0.1 s wait, so the silence comes from having no
    // marker before the line.
    for (int i = 0; i < 5; ++i) {
        f.tick_at_block(3, 1.0 + i);
    }
    QCOMPARE(fired.size(), 0);
    QVERIFY(f.manager.candidate_preset_id.isEmpty());
}

void TestPresidentialMarkers::maps_through_a_differing_prompt_text() {
    Fixture f(lines(30));
    // The prompt shows an extra first line the editor does not have.
    f.prompt.setPlainText(QStringLiteral("A heading only the prompt has\n") + lines(30));
    // Position 113. The prompt's block 5 starts at 30 + 4 * 22 = 118, so using prompt positions
    // unmapped would fire too early.
    f.manager.add_marker_at(block_start(f.edit, 5) + 3, P1, UndoMode::None);
    QSignalSpy fired(&f.manager, &PresidentialMarkerManager::marker_fired);
    // Prompt block 5 is editor block 4: before the marker.
    f.tick_at_block(5, 1.0);
    f.tick_at_block(5, 2.0);
    QCOMPARE(fired.size(), 0);
    // Prompt block 7 is editor block 6, which starts at 132 and so lies past the marker.
    f.tick_at_block(7, 3.0);
    f.tick_at_block(7, 3.2);
    QCOMPARE(fired.size(), 1);
}

void TestPresidentialMarkers::missing_preset_is_kept_drawn_and_noticed_once_per_window() {
    Fixture f(lines(30));
    const QString gone = QStringLiteral("gone-preset");
    f.manager.add_marker_at(block_start(f.edit, 2), gone, UndoMode::None, true);
    f.manager.add_marker_at(block_start(f.edit, 10), P2, UndoMode::None);
    QCOMPARE(f.manager.markers.size(), 2);
    // A reference into the list, good only while no marker is added or removed; its last use comes
    // before the preset is deleted.
    const PresidentialMarker& m = f.manager.markers.at(0);
    QVERIFY(m.missing_preset);
    QCOMPARE(m.widget->label_text(), QStringLiteral("Missing"));
    QCOMPARE(m.widget->base_color(), QColor(QStringLiteral("#9e9e9e")));
    QCOMPARE(m.widget->toolTip(), QStringLiteral("Preset missing: gone-preset"));

    QSignalSpy fired(&f.manager, &PresidentialMarkerManager::marker_fired);
    QSignalSpy noticed(&f.manager, &PresidentialMarkerManager::missing_preset_noticed);
    f.tick_at_block(3, 1.0);
    f.tick_at_block(3, 1.2);
    f.tick_at_block(4, 2.0);
    f.tick_at_block(4, 3.1); // within 2 s of the notice at 1.2
    QCOMPARE(noticed.size(), 1);
    // 2.1 s after the first notice, so the marker still under the line is reported once more.
    f.tick_at_block(4, 3.3); // the next window
    QCOMPARE(noticed.size(), 2);
    QCOMPARE(fired.size(), 0);
    QCOMPARE(f.manager.markers.size(), 2); // kept
    QVERIFY(f.actions.contains(QStringLiteral("Preset missing: gone-preset")));

    // Deleting a preset turns its markers missing; they stay.
    f.manager.delete_preset(P2);
    QCOMPARE(f.manager.markers.size(), 2);
    QVERIFY(f.manager.markers.at(1).missing_preset);
    // The widget is restyled as well as flagged, so the pill on screen changes with the marker.
    QCOMPARE(f.manager.markers.at(1).widget->style(),
             std::optional<PresetStyle>(MISSING_PRESET_STYLE));
}

void TestPresidentialMarkers::set_enabled_rearms() {
    Fixture f(lines(30));
    f.manager.add_marker_at(block_start(f.edit, 2), P1, UndoMode::None);
    QSignalSpy fired(&f.manager, &PresidentialMarkerManager::marker_fired);
    f.tick_at_block(3, 1.0);
    f.tick_at_block(3, 1.2);
    QCOMPARE(fired.size(), 1);
    // Enabling again forgets what has fired, even though the line has not moved. The tick at 1.3
    // starts a fresh wait and the same marker fires a second time at 1.4.
    f.manager.set_enabled(true);
    QVERIFY(f.manager.enabled);
    f.tick_at_block(3, 1.3);
    QCOMPARE(fired.size(), 1);
    f.tick_at_block(3, 1.399);
    QCOMPARE(fired.size(), 1);
    f.tick_at_block(3, 1.4);
    QCOMPARE(fired.size(), 2);
}

void TestPresidentialMarkers::reading_line_falls_back_to_30_percent() {
    Fixture f;
    f.manager.play_marker_is_reading_line = [] { return true; };
    // The play marker is declared to be the reading line, but a null first argument gives no place
    // to take it from. The result is then 30 percent of the viewport height, cut to a whole pixel,
    // and the flag reports that the play marker was not used.
    const auto [y, used] = f.manager.get_prompt_anchor_y(nullptr, &f.prompt);
    QCOMPARE(y, int(f.prompt.viewport()->height() * 0.3));
    QVERIFY(!used);
}

QTEST_MAIN(TestPresidentialMarkers)
#include "test_presidential_markers.moc"
