// Cues as a kind of mark in the script editor: inserted at the cursor,
// following the edits, going with deleted text, carried by copy and paste,
// and in the one undo history with the text and the other marks.
#include "../editor/editing_fixture.h"

#include <QtTest>

using namespace qv;
using qvtest::EditingFixture;

namespace {
// The sentences start at 0, 21 and 46 and the text ends at 60. The positions in the tests below
// are built on these numbers.
const QString TEXT = QStringLiteral("First sentence here. Second one holds a mark. Third ends it.");
using Marks = QList<QPair<int, QString>>;
const QString LIGHTS = QStringLiteral("Lights");
const QString REC = QStringLiteral("Recorder");
} // namespace

class TestCueMarkers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertion_data();
    void insertion();
    void edits_move_and_delete_cues_data();
    void edits_move_and_delete_cues();
    void selected_cue_goes_with_delete_key();
    void copy_paste_carries_cues_data();
    void copy_paste_carries_cues();
    void foreign_or_damaged_clipboard_brings_no_cues();
    void undo_interleaves_cues_with_text_and_bookmarks();
    void pill_shows_name_target_and_missing_target();
};

void TestCueMarkers::insertion_data() {
    QTest::addColumn<QList<int>>("cursor_positions");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<Marks>("expected");
    QTest::newRow("nominal: one cue at the cursor")
        << QList<int>{21} << QStringList{LIGHTS} << Marks{{21, "Go>Lights"}};
    // Inserted at 46, 0 and 21 but listed by position, so an index into the list is not the order
    // of insertion.
    QTest::newRow("nominal: kept in script order")
        << QList<int>{46, 0, 21} << QStringList{LIGHTS, REC, LIGHTS}
        << Marks{{0, "Go>Recorder"}, {21, "Go>Lights"}, {46, "Go>Lights"}};
    // On the same character the later cue is listed before the earlier one: Lights was added first
    // and comes second.
    QTest::newRow("nominal: two targets on one character")
        << QList<int>{21, 21} << QStringList{LIGHTS, REC}
        << Marks{{21, "Go>Recorder"}, {21, "Go>Lights"}};
    // Place, name and target are all equal here. The row above differs only in target and keeps
    // both cues.
    QTest::newRow("robustness: the same cue twice is one")
        << QList<int>{21, 21} << QStringList{LIGHTS, LIGHTS} << Marks{{21, "Go>Lights"}};
    QTest::newRow("robustness: no target, no cue")
        << QList<int>{21} << QStringList{QString()} << Marks{};
}

// Adds the cues one by one at the cursor, as a user would, and checks the list, the pills and that
// the script's text is left alone.
void TestCueMarkers::insertion() {
    QFETCH(QList<int>, cursor_positions);
    QFETCH(QStringList, targets);
    QFETCH(Marks, expected);
    EditingFixture f(TEXT);
    for (int i = 0; i < cursor_positions.size(); ++i) {
        f.place_cursor(cursor_positions.at(i));
        f.cues->add_cue_at_cursor(QStringLiteral("Go"), targets.at(i));
    }
    QCOMPARE(f.cue_list(), expected);
    // Every cue shows its pill on the editor.
    for (const CueMarker& c : f.cues->cues()) {
        QVERIFY(c.widget);
        // As children of the viewport the pills share its coordinates, the same ones that
        // cursorRect() uses.
        QCOMPARE(c.widget->parentWidget(), f.edit.viewport());
    }
    QCOMPARE(f.text(), TEXT);
}

// Each row starts with one cue at 21. Equal start and end mean a plain cursor, different ones a
// selection that the typing replaces or Delete removes.
void TestCueMarkers::edits_move_and_delete_cues_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("typed"); // empty: Delete
    QTest::addColumn<Marks>("after");
    // Four characters typed before the cue take it from 21 to 25.
    QTest::newRow("nominal: typing before moves it")
        << 0 << 0 << "Oh. " << Marks{{25, "Go>Lights"}};
    QTest::newRow("nominal: deleting after leaves it")
        << 46 << 52 << "" << Marks{{21, "Go>Lights"}};
    QTest::newRow("nominal: a selection over it takes it") << 15 << 30 << "" << Marks{};
    // As for the other marks: replaced text keeps the mark inside it.
    QTest::newRow("nominal: typing over it keeps it")
        << 21 << 27 << "X" << Marks{{21, "Go>Lights"}};
    // Five characters go and one comes, so 21 - 5 + 1 = 17.
    QTest::newRow("nominal: typing over text before it moves it")
        << 0 << 5 << "A" << Marks{{17, "Go>Lights"}};
}

// Makes one edit through real key presses, then undoes and redoes it, checking each time that cue
// and text move together.
void TestCueMarkers::edits_move_and_delete_cues() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, typed);
    QFETCH(Marks, after);
    EditingFixture f(TEXT);
    f.cues->add_cue_at(21, QStringLiteral("Go"), LIGHTS);
    f.select(start, end);
    if (typed.isEmpty()) {
        QTest::keyClick(&f.edit, Qt::Key_Delete);
    } else {
        QTest::keyClicks(&f.edit, typed);
    }
    QCOMPARE(f.cue_list(), after);
    // One undo gives back the text and the cue with it (typing is one
    // step in Qt's history).
    f.press_undo();
    QCOMPARE(f.text(), TEXT);
    QCOMPARE(f.cue_list(), (Marks{{21, "Go>Lights"}}));
    f.press_redo();
    QCOMPARE(f.cue_list(), after);
}

// A click on a pill selects its cue, and Delete then removes that cue and leaves the text as it
// was.
void TestCueMarkers::selected_cue_goes_with_delete_key() {
    EditingFixture f(TEXT);
    f.cues->add_cue_at(21, QStringLiteral("Go"), LIGHTS);
    f.cues->add_cue_at(46, QStringLiteral("Stop"), REC);
    QTest::mouseClick(f.cues->cues().at(1).widget, Qt::LeftButton);
    QCOMPARE(f.cues->current_index(), 1);
    // Sent to the editor and not to the pill, so the editor has to ask for a selected cue before
    // it deletes a character.
    QTest::keyClick(&f.edit, Qt::Key_Delete);
    QCOMPARE(f.cue_list(), (Marks{{21, "Go>Lights"}}));
    QCOMPARE(f.text(), TEXT);
    f.press_undo();
    QCOMPARE(f.cue_list(), (Marks{{21, "Go>Lights"}, {46, "Stop>Recorder"}}));
    // Escape lets go of a selected cue; Delete then deletes text.
    QTest::mouseClick(f.cues->cues().at(0).widget, Qt::LeftButton);
    QTest::keyClick(&f.edit, Qt::Key_Escape);
    // Index -1 means that no cue is selected, which is what hands the Delete key back to the text.
    QCOMPARE(f.cues->current_index(), -1);
}

void TestCueMarkers::copy_paste_carries_cues_data() {
    QTest::addColumn<bool>("cut");
    QTest::addColumn<Marks>("after_paste");
    // Copy "Second one holds a mark. " (21..46) with its cue at 21 and
    // paste it at the end (60 before, 60 + 25 after).
    QTest::newRow("nominal: copy") << false << Marks{{21, "Go>Lights"}, {60, "Go>Lights"}};
    // The cut takes 25 of the 60 characters, so the end of the text is at 35, and the pasted cue
    // sits at the start of the pasted sentence.
    QTest::newRow("nominal: cut") << true << Marks{{35, "Go>Lights"}};
}

// A copied cue travels as its own clipboard format beside the text and is placed relative to the
// start of the paste.
void TestCueMarkers::copy_paste_carries_cues() {
    QFETCH(bool, cut);
    QFETCH(Marks, after_paste);
    EditingFixture f(TEXT);
    f.cues->add_cue_at(21, QStringLiteral("Go"), LIGHTS);
    f.select(21, 46);
    QTest::keyClick(&f.edit, cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(
        QStringLiteral("application/x-quorvelith-cue-markers")));
    // Cutting takes the cue out together with its sentence, copying leaves it where it was.
    QCOMPARE(f.cue_list().isEmpty(), cut);
    // The count includes the final paragraph separator, so one less is the last place where the
    // cursor can stand.
    f.place_cursor(f.edit.document()->characterCount() - 1);
    QVERIFY(f.press_paste(true));
    QCOMPARE(f.cue_list(), after_paste);
    // The paste is one step: its text and its cue go together.
    const QString before_paste = cut ? QStringLiteral("First sentence here. Third ends it.") : TEXT;
    f.press_undo();
    QCOMPARE(f.text(), before_paste);
    // Only the paste is undone. After a cut the sentence is still missing, so no cue is left,
    // while after a copy the first one remains.
    QCOMPARE(f.cue_list(), cut ? Marks{} : (Marks{{21, "Go>Lights"}}));
}

// Cue data is used only if the clipboard also carries the program's internal format and the data
// can be read. The text is pasted in both cases.
void TestCueMarkers::foreign_or_damaged_clipboard_brings_no_cues() {
    EditingFixture f(TEXT);
    auto* foreign = new QMimeData();
    foreign->setText(QStringLiteral("words"));
    // The cue data itself is well formed and names a target, so the missing internal format is the
    // only reason to ignore it.
    foreign->setData(QStringLiteral("application/x-quorvelith-cue-markers"),
                     QByteArrayLiteral("[{\"offset\":0,\"name\":\"x\",\"target\":\"Lights\"}]"));
    // Without the program's own mark, data is outside text only.
    QApplication::clipboard()->setMimeData(foreign);
    f.place_cursor(0);
    QVERIFY(f.press_paste(false));
    QVERIFY(f.cue_list().isEmpty());

    auto* damaged = new QMimeData();
    damaged->setText(QStringLiteral("more "));
    // This time the internal format is present, so the paste gets as far as the cue data and has
    // to cope with its broken JSON.
    damaged->setData(QStringLiteral("application/x-quorvelith-internal"), "1");
    damaged->setData(QStringLiteral("application/x-quorvelith-cue-markers"), "[{broken");
    QApplication::clipboard()->setMimeData(damaged);
    QVERIFY(f.press_paste(false));
    QVERIFY(f.cue_list().isEmpty());
    // The cursor stood at 5 after the first paste, so the second text went in directly behind
    // "words" and was not lost with its damaged cues.
    QVERIFY(f.text().startsWith(QStringLiteral("wordsmore ")));
}

// Makes four steps of different kinds, then goes all the way back, all the way forward and one
// step back. They have to come off one history in reverse order, whichever kind of mark they
// belong to.
void TestCueMarkers::undo_interleaves_cues_with_text_and_bookmarks() {
    EditingFixture f(TEXT);
    f.place_cursor(21);
    f.cues->add_cue_at_cursor(QStringLiteral("Go"), LIGHTS);
    f.place_cursor(0);
    QTest::keyClicks(&f.edit, QStringLiteral("Hi "));
    // The standalone mode makes the bookmark a step of its own, which the second undo below relies
    // on.
    f.bookmarks->create_bookmark_at(3, QStringLiteral("Top"), false, UndoMode::Standalone);
    f.cues->delete_cue(0);
    QVERIFY(f.cue_list().isEmpty());

    f.press_undo(); // the deletion
    // The cue returns at 24 and not at 21, because the three characters of "Hi " are still in the
    // text at this point.
    QCOMPARE(f.cue_list(), (Marks{{24, "Go>Lights"}}));
    f.press_undo(); // the bookmark
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
    QCOMPARE(f.cue_list(), (Marks{{24, "Go>Lights"}}));
    f.press_undo(); // the typing
    QCOMPARE(f.text(), TEXT);
    QCOMPARE(f.cue_list(), (Marks{{21, "Go>Lights"}}));
    f.press_undo(); // the insertion
    QVERIFY(f.cue_list().isEmpty());
    // Exactly four steps were made. A fifth left over here would mean that one action had been
    // recorded twice.
    QVERIFY(!f.undo_action.isEnabled());

    for (int i = 0; i < 4; ++i) {
        f.press_redo();
    }
    QCOMPARE(f.text(), QStringLiteral("Hi ") + TEXT);
    // The fourth redo repeats the deletion, so the cue is gone again although its insertion was
    // redone first.
    QVERIFY(f.cue_list().isEmpty());
    QCOMPARE(f.bookmarks->bookmarks.size(), 1);
    f.press_undo();
    // The cue comes back with its name and target, a new pill.
    QCOMPARE(f.cue_list(), (Marks{{24, "Go>Lights"}}));
    QVERIFY(f.cues->cues().at(0).widget);
}

// Covers the pill's label, the mark for a target that is not known, and the layout of one or
// several pills on a line.
void TestCueMarkers::pill_shows_name_target_and_missing_target() {
    EditingFixture f(TEXT);
    f.cues->add_cue_at(21, QStringLiteral("Go"), LIGHTS);
    f.cues->add_cue_at(46, QStringLiteral("Roll"), QStringLiteral("Elsewhere"));
    CueMarkerWidget* known = f.cues->cues().at(0).widget;
    CueMarkerWidget* unknown = f.cues->cues().at(1).widget;
    QCOMPARE(known->label_text(), QStringLiteral("Go \u2192 Lights"));
    QVERIFY(!known->target_missing);
    QVERIFY(unknown->target_missing);
    QVERIFY(unknown->toolTip().contains(QStringLiteral("not in Settings")));
    // Laid out beside its own line, inside the editor.
    QTextCursor c(f.edit.document());
    c.setPosition(21);
    const QRect line = f.edit.cursorRect(c);
    // The pill may sit a little above or below the line, but by no more than its own height.
    QVERIFY(known->geometry().top() >= line.top() - known->height());
    QVERIFY(known->geometry().bottom() <= line.bottom() + known->height());
    QVERIFY(known->geometry().right() <= f.edit.viewport()->width());
    // Pills that already exist have to be checked again when the list of targets changes, without
    // the cue being added anew.
    f.cues->set_known_targets({LIGHTS, QStringLiteral("Elsewhere")});
    QVERIFY(!unknown->target_missing);
    // Three cues on one line stand side by side, inside the editor.
    f.cues->add_cue_at(22, QStringLiteral("Two"), REC);
    f.cues->add_cue_at(23, QStringLiteral("Three"), LIGHTS);
    QList<QRect> on_line;
    for (const CueMarker& c : f.cues->cues()) {
        // Leaves out the cue at 46, so that only the three pills at 21, 22 and 23 are compared.
        if (c.pos >= 21 && c.pos <= 23) {
            on_line << c.widget->geometry();
        }
    }
    QCOMPARE(on_line.size(), 3);
    for (int i = 0; i < on_line.size(); ++i) {
        QVERIFY(on_line.at(i).left() >= 0 && on_line.at(i).right() <= f.edit.viewport()->width());
        // Starting at i + 1 compares each pair once and no pill with itself: 0 with 1, 0 with 2,
        // and 1 with 2.
        for (int j = i + 1; j < on_line.size(); ++j) {
            QVERIFY2(!on_line.at(i).intersects(on_line.at(j)), qPrintable(QString::number(j)));
        }
    }
}

QTEST_MAIN(TestCueMarkers)
#include "test_cue_markers.moc"
