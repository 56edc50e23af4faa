/*
 * Checks that text edits and marker changes share one history and come back in the order they were
 * made. The tests type, select and add markers through the fixture, step back and forth with
 * press_undo() and press_redo() or directly on the undo object, and then compare the text, the
 * marker lists, the stack and the two actions. The UndoMode given when a marker is created decides
 * what the history holds at the start: None leaves no step, Standalone gives the marker a step of
 * its own.
 */
#include "editing_fixture.h"

#include <QtTest>

using namespace qv;
using qvtest::EditingFixture;

namespace {
// "Second" starts at 21 and "Third" at 46; the first sentence with its full stop is 20 characters
// long.
const QString TEXT = QStringLiteral("First sentence here. Second one holds a mark. Third ends it.");
using Marks = QList<QPair<int, QString>>;
} // namespace

// The one history of text and markers: marker-only steps, text steps with
// the marker changes they cause, and what Undo and Redo enable.
class TestMarkerUndo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bookmark_step_undo_redo_undo();
    void rename_undo_gives_back_name_and_flag();
    void new_step_after_undo_drops_redo();
    void undo_goes_back_in_the_order_of_the_work();
    void empty_history_does_nothing();
    void deleting_a_sentence_restores_its_bookmark();
    void typing_over_a_bookmark_is_one_step();
    void stand_marker_delete_is_undone();
    void joined_qt_entry_is_undone_once();
    void reset_clears_everything();
};

void TestMarkerUndo::bookmark_step_undo_redo_undo() {
    EditingFixture f(TEXT);
    f.place_cursor(21);
    f.bookmarks->add_bookmark();
    QCOMPARE(f.bookmark_list(), (Marks{{21, QStringLiteral("Unnamed")}}));
    // A QPointer turns null once its object is destroyed. A plain pointer could match the new
    // label by chance if that were created at the same address.
    QPointer<BookmarkButton> first = f.bookmarks->bookmarks.first().label;
    QVERIFY(f.undo_action.isEnabled());

    f.press_undo();
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
    QCOMPARE(f.text(), TEXT);
    QVERIFY(!f.undo_action.isEnabled());
    QVERIFY(f.redo_action.isEnabled());

    f.press_redo();
    QCOMPARE(f.bookmark_list(), (Marks{{21, QStringLiteral("Unnamed")}}));
    QVERIFY(f.bookmarks->bookmarks.first().label != first);

    // The recreated bookmark is found through its new label.
    f.press_undo();
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
}

// Renaming also marks the name as custom, so the step has to store the flag with the name. One
// undo takes back just the rename; the bookmark's creation is a separate step below it.
void TestMarkerUndo::rename_undo_gives_back_name_and_flag() {
    EditingFixture f(TEXT);
    f.bookmarks->create_bookmark_at(5, QStringLiteral("Top"), false, UndoMode::Standalone);
    f.bookmarks->rename_bookmark(0, QStringLiteral("Opening"));
    QVERIFY(f.bookmarks->bookmarks.first().is_custom);
    f.undo->undo();
    QCOMPARE(f.bookmarks->bookmarks.first().name, QStringLiteral("Top"));
    QVERIFY(!f.bookmarks->bookmarks.first().is_custom);
    f.undo->redo();
    QCOMPARE(f.bookmarks->bookmarks.first().name, QStringLiteral("Opening"));
    QVERIFY(f.bookmarks->bookmarks.first().is_custom);
}

void TestMarkerUndo::undo_goes_back_in_the_order_of_the_work() {
    // Typing after a bookmark is its own step: Qt would merge it into the
    // typing before the bookmark.
    EditingFixture f{QString()};
    // The four key presses merge into one step: further down, a single undo removes the whole "AAA
    // ".
    QTest::keyClicks(&f.edit, QStringLiteral("AAA "));
    f.bookmarks->add_bookmark();
    QTest::keyClicks(&f.edit, QStringLiteral("BBB "));
    // Recorded rather than written out, so the test doesn't fix whether typing at a bookmark
    // pushes it along; redo must only give back the same result.
    const Marks typed = f.bookmark_list();
    f.press_undo();
    QCOMPARE(f.text(), QStringLiteral("AAA "));
    QCOMPARE(f.bookmark_list(), (Marks{{4, QStringLiteral("Unnamed")}}));
    // The three undos take back "BBB ", then the bookmark, then "AAA ". This middle one must leave
    // the text alone.
    f.press_undo();
    QCOMPARE(f.text(), QStringLiteral("AAA "));
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
    f.press_undo();
    QCOMPARE(f.text(), QString());
    f.press_redo();
    f.press_redo();
    f.press_redo();
    QCOMPARE(f.text(), QStringLiteral("AAA BBB "));
    QCOMPARE(f.bookmark_list(), typed);
    // What keeps the typing apart moves no marker, not even at the start.
    f.place_cursor(0);
    f.bookmarks->add_bookmark();
    f.markers->add_marker_at(0, qvtest::PRESET_A);
    f.place_cursor(2);
    f.bookmarks->add_bookmark();
    QCOMPARE(
        f.bookmark_list(),
        (Marks{{0, QStringLiteral("Unnamed")}, {2, QStringLiteral("Unnamed")}, typed.first()}));
    QCOMPARE(f.marker_list(), (Marks{{0, qvtest::PRESET_A}}));
    QCOMPARE(f.text(), QStringLiteral("AAA BBB "));
}

// Two steps are undone and one new step is made. The stack then holds 1 step, not 3: the undone
// steps are removed, not just passed over.
void TestMarkerUndo::new_step_after_undo_drops_redo() {
    EditingFixture f(TEXT);
    f.place_cursor(0);
    f.bookmarks->add_bookmark();
    QTest::keyClicks(&f.edit, QStringLiteral("X"));
    f.undo->undo();
    f.undo->undo();
    QCOMPARE(f.text(), TEXT);
    QVERIFY(f.redo_action.isEnabled());
    f.place_cursor(10);
    f.bookmarks->add_bookmark();
    QVERIFY(!f.redo_action.isEnabled());
    QCOMPARE(f.undo->stack().size(), 1);
}

// Undo and redo are pressed although both actions are disabled. The index must stay at 0 and not
// run below the start of the history.
void TestMarkerUndo::empty_history_does_nothing() {
    EditingFixture f(TEXT);
    QVERIFY(!f.undo_action.isEnabled());
    QVERIFY(!f.redo_action.isEnabled());
    f.press_undo();
    f.press_redo();
    QCOMPARE(f.text(), TEXT);
    QCOMPARE(f.undo->index(), 0);
}

// The bookmark at 28 lies inside the deleted range 21 to 46. Its removal belongs to the text step,
// so one undo restores the sentence and the bookmark with its name and flag.
void TestMarkerUndo::deleting_a_sentence_restores_its_bookmark() {
    EditingFixture f(TEXT);
    const int second = TEXT.indexOf(QStringLiteral("Second"));
    const int third = TEXT.indexOf(QStringLiteral("Third"));
    f.bookmarks->create_bookmark_at(second + 7, QStringLiteral("Mark"), true, UndoMode::Standalone);
    f.select(second, third);
    QTest::keyClick(&f.edit, Qt::Key_Backspace);
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
    QVERIFY(!f.text().contains(QStringLiteral("Second")));

    f.press_undo();
    QCOMPARE(f.text(), TEXT);
    QCOMPARE(f.bookmark_list(), (Marks{{second + 7, QStringLiteral("Mark")}}));
    QVERIFY(f.bookmarks->bookmarks.first().is_custom);
    // The bookmark step itself is still below.
    QCOMPARE(f.undo->index(), 1);
}

void TestMarkerUndo::typing_over_a_bookmark_is_one_step() {
    // The bookmark goes through the position tracking while Qt reports the
    // change, after it added its entry; it still belongs to that entry.
    EditingFixture f(TEXT);
    // With no step for the creation, the stack size of 1 below counts just the deletion.
    f.bookmarks->create_bookmark_at(3, QStringLiteral("Word"), true, UndoMode::None);
    f.select(0, 20);
    QTest::keyClick(&f.edit, Qt::Key_Delete);
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
    QCOMPARE(f.undo->stack().size(), 1);
    // The removed bookmark is the one marker change attached to the text step.
    QCOMPARE(f.undo->stack().first().ops.size(), 1);
    f.press_undo();
    QCOMPARE(f.text(), TEXT);
    QCOMPARE(f.bookmark_list(), (Marks{{3, QStringLiteral("Word")}}));
    f.press_redo();
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
    QCOMPARE(f.text(), TEXT.mid(20));
}

// With a stand marker selected, the Delete key removes that marker and no text. Index 1 is the
// marker at 30, so the one at 10 must survive.
void TestMarkerUndo::stand_marker_delete_is_undone() {
    EditingFixture f(TEXT);
    f.markers->add_marker_at(10, qvtest::PRESET_A, UndoMode::None);
    f.markers->add_marker_at(30, qvtest::PRESET_B, UndoMode::None);
    f.markers->select_index(1);
    QTest::keyClick(&f.edit, Qt::Key_Delete);
    QCOMPARE(f.marker_list(), (Marks{{10, qvtest::PRESET_A}}));
    QCOMPARE(f.text(), TEXT);
    f.press_undo();
    QCOMPARE(f.marker_list(), (Marks{{10, qvtest::PRESET_A}, {30, qvtest::PRESET_B}}));
    QCOMPARE(f.text(), TEXT);
    f.press_redo();
    QCOMPARE(f.marker_list(), (Marks{{10, qvtest::PRESET_A}}));
}

void TestMarkerUndo::joined_qt_entry_is_undone_once() {
    // A change that joins Qt's previous entry (as the live colour preview
    // does) is reported again; undoing both steps must not take back an
    // older entry as well.
    EditingFixture f(TEXT);
    QTest::keyClicks(&f.edit, QStringLiteral("A"));
    f.place_cursor(0);
    QTextCursor c = f.edit.textCursor();
    // "B" gets an entry of its own, and "C" is then joined to it. The cursor stands after "B",
    // which gives "BCA".
    c.beginEditBlock();
    c.insertText(QStringLiteral("B"));
    c.endEditBlock();
    c.joinPreviousEditBlock();
    c.insertText(QStringLiteral("C"));
    c.endEditBlock();
    QCOMPARE(f.text(), QStringLiteral("BCA") + TEXT);
    // The first undo already takes back "B" and "C" together, as they share one Qt entry. The
    // second must then change nothing: if it undid another Qt entry, the typed "A" would be lost
    // too.
    f.undo->undo();
    f.undo->undo();
    QCOMPARE(f.text(), QStringLiteral("A") + TEXT);
    // The third undo reaches the typed "A", which shows that its step was still there.
    f.undo->undo();
    QCOMPARE(f.text(), TEXT);
}

// The history holds a marker step and a text step before the reset. Afterwards neither direction
// may be offered, as there is nothing left to step to.
void TestMarkerUndo::reset_clears_everything() {
    EditingFixture f(TEXT);
    f.bookmarks->add_bookmark();
    QTest::keyClicks(&f.edit, QStringLiteral("typed"));
    f.undo->reset();
    QCOMPARE(f.undo->stack().size(), 0);
    QVERIFY(!f.undo_action.isEnabled());
    QVERIFY(!f.redo_action.isEnabled());
}

QTEST_MAIN(TestMarkerUndo)
#include "test_marker_undo.moc"
