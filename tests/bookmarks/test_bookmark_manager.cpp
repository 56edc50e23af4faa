/*
 * Checks the bookmark list against a live text editor: how positions follow edits, how badges are
 * numbered and selected, how the list is saved and loaded, and what reaches the undo recorder. The
 * tests build their own editor and manager, change the text or call the manager, then compare the
 * list, the badges and the cursor with the expected state. The list is ordered by position and
 * indices point into that order, so adding or deleting a bookmark can change the index of a later
 * one.
 */
#include "bookmarks/bookmark_manager.h"

#include <QJsonArray>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

using namespace qv;

namespace {

// Remembers what the manager hands to the unified undo.
struct FakeRecorder : BookmarkUndoRecorder {
    // An entry is type/mode, such as "bookmark_delete/pending", so one list comparison checks
    // which operations came, in what order and in which mode.
    QStringList calls;
    QList<BookmarkUndoOp> ops;
    void record_op(const BookmarkUndoOp& op, UndoMode mode) override {
        calls << op.type + QLatin1Char('/') + undo_mode_name(mode);
        ops << op;
    }
};

// A bare editor with its bookmark manager (no main window, no prompt).
struct Fixture {
    // The editor is declared before the manager because members are built in this order and
    // destroyed in reverse: the manager takes the editor's address and is gone before it.
    QTextEdit edit;
    BookmarkManager manager{&edit};
    explicit Fixture(const QString& text = QStringLiteral("one seventeen two")) {
        edit.resize(500, 300);
        edit.setPlainText(text);
        // The badges are children of the viewport, so they can be visible, as one test requires,
        // only if the editor is shown.
        edit.show();
    }
    void cursor_to(int pos) {
        QTextCursor c = edit.textCursor();
        c.setPosition(pos);
        edit.setTextCursor(c);
    }
    void select(int a, int b) {
        QTextCursor c = edit.textCursor();
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
    }
    // Leaves the editor's cursor at pos and asks for no undo record. The index comes from a lookup
    // by position, so with two bookmarks on one position it doesn't tell which was added.
    int add_at(int pos) {
        cursor_to(pos);
        manager.add_bookmark(UndoMode::None);
        return manager.find_bookmark_at_position(pos);
    }
    QList<int> positions() const {
        QList<int> out;
        for (const Bookmark& b : manager.bookmarks) {
            out << b.position;
        }
        return out;
    }
    QStringList numbers() const {
        QStringList out;
        for (const Bookmark& b : manager.bookmarks) {
            // A bookmark without a badge gives "?", which fails the comparison instead of
            // dereferencing null.
            out << (b.label ? b.label->text() : QStringLiteral("?"));
        }
        return out;
    }
};

QJsonObject record(int pos, const QString& name, bool custom) {
    return QJsonObject{{QStringLiteral("pos"), pos},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("is_custom"), custom}};
}

} // namespace

class TestBookmarkManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void positions_follow_edits_data();
    void positions_follow_edits();
    void typing_at_bookmark_moves_it_behind();
    void typing_at_document_end();
    void deleting_everything();
    void numbering_and_default_names();
    void same_position_numbered_in_reverse();
    void navigation_data();
    void navigation();
    void jump_in_editor_puts_line_below_top();
    void label_click_selects_and_sits_beside_character();
    void load_bookmarks();
    void load_rejects_incomplete_record_and_keeps_list();
    void names_are_kept_or_cut_safely();
    void undo_records_and_modes();
    void buffered_changes_replay_in_order();
    void out_of_range_indices_ignored();
};

void TestBookmarkManager::positions_follow_edits_data() {
    QTest::addColumn<int>("bookmark");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<int>("expected"); // -1: deleted
    // "one seventeen two": "seventeen" is [4, 13)
    QTest::newRow("insert before") << 8 << 2 << 2 << "XY" << 10;
    // The character at 8 moves and the bookmark goes with it: 8 + 2 = 10.
    QTest::newRow("insert at") << 8 << 8 << 8 << "XY" << 10;
    QTest::newRow("insert after") << 8 << 9 << 9 << "XY" << 8;
    QTest::newRow("remove before") << 8 << 0 << 2 << "" << 6;
    // The range [5, 8) stops before the bookmark's character, so the bookmark survives at 8 - 3 =
    // 5.
    QTest::newRow("remove ending at the bookmark") << 8 << 5 << 8 << "" << 5;
    QTest::newRow("remove holding the bookmark") << 8 << 7 << 10 << "" << -1;
    QTest::newRow("remove starting at the bookmark") << 8 << 8 << 9 << "" << -1;
    QTest::newRow("remove after") << 8 << 9 << 12 << "" << 8;
    // The bookmark is 4 characters into the word. A replacement keeps that offset but holds it to
    // the last new character: min(4, 1) gives 4 + 1 = 5 here, ten digits leave 4 + 4 = 8, and one
    // letter gives 4.
    QTest::newRow("word replaced by two letters: on the second") << 8 << 4 << 13 << "ab" << 5;
    QTest::newRow("word replaced by a longer one: same offset")
        << 8 << 4 << 13 << "0123456789" << 8;
    QTest::newRow("word replaced by one letter: on it") << 8 << 4 << 13 << "a" << 4;
    QTest::newRow("replace before") << 8 << 0 << 3 << "1" << 6;
    QTest::newRow("replace after") << 8 << 14 << 17 << "2" << 8;
    QTest::newRow("bookmark at the end, text removed before") << 17 << 0 << 4 << "" << 13;
}

void TestBookmarkManager::positions_follow_edits() {
    QFETCH(int, bookmark);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, insert);
    QFETCH(int, expected);
    Fixture f;
    // This extra bookmark checks the same edit against the start of the document.
    f.add_at(0);
    f.add_at(bookmark);
    QTextCursor c(f.edit.document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.insertText(insert);
    // Predicts the bookmark at 0: a plain removal that starts there deletes it, a replacement
    // leaves it on the first new character, and edits further on don't touch it.
    const int first_expected = from == 0 && to > 0 ? (insert.isEmpty() ? -1 : 0) : 0;
    QList<int> want;
    if (first_expected >= 0) {
        want << first_expected;
    }
    if (expected >= 0) {
        want << expected;
    }
    QCOMPARE(f.positions(), want);
    for (int i = 0; i < f.manager.bookmarks.size(); ++i) {
        QCOMPARE(f.manager.bookmarks.at(i).label->text(), QString::number(i + 1));
    }
}

void TestBookmarkManager::typing_at_bookmark_moves_it_behind() {
    Fixture f;
    f.add_at(4);
    f.cursor_to(4);
    f.edit.setFocus();
    // The keys arrive one at a time: x at 4 moves the bookmark to 5, and y, typed at 5, moves it
    // to 6.
    QTest::keyClicks(&f.edit, QStringLiteral("xy"));
    QCOMPARE(f.edit.toPlainText(), QStringLiteral("one xyseventeen two"));
    QCOMPARE(f.positions(), QList<int>{6});
}

void TestBookmarkManager::typing_at_document_end() {
    Fixture f;
    // characterCount() includes the closing paragraph separator, so the last cursor position is
    // one less: 17 for the default text.
    const int end = f.edit.document()->characterCount() - 1;
    f.add_at(end);
    f.add_at(3);
    f.cursor_to(end);
    QTest::keyClicks(&f.edit, QStringLiteral("!"));
    // The bookmark at 3, though added later, comes first in the list. The other goes from 17 to
    // 18, then to 19 when Return adds a separator.
    QCOMPARE(f.positions(), (QList<int>{3, end + 1}));
    // Return at the end: a new paragraph, the bookmark stays at the end.
    QTest::keyClick(&f.edit, Qt::Key_Return);
    QCOMPARE(f.positions(), (QList<int>{3, end + 2}));
}

void TestBookmarkManager::deleting_everything() {
    Fixture f(QStringLiteral("First paragraph.\nSecond one.\nThird"));
    const int end = f.edit.document()->characterCount() - 1;
    f.add_at(0);
    f.add_at(20);
    f.add_at(end);
    FakeRecorder rec;
    f.manager.undo_recorder = &rec;
    f.edit.selectAll();
    f.edit.textCursor().removeSelectedText();
    QCOMPARE(f.edit.toPlainText(), QString());
    // The one at the very end had nothing after it to lose: it stays, at 0.
    QCOMPARE(f.positions(), QList<int>{0});
    // Only the two bookmarks that went with their text are recorded, and as pending, not
    // standalone as a direct delete_bookmark() is.
    QCOMPARE(rec.calls, (QStringList{"bookmark_delete/pending", "bookmark_delete/pending"}));
    QCOMPARE(f.numbers(), QStringList{"1"});
    // And everything again on an empty document.
    f.edit.clear();
    QVERIFY(f.manager.bookmarks.size() <= 1);
    f.manager.clear_bookmarks();
    QVERIFY(f.manager.bookmarks.isEmpty());
}

void TestBookmarkManager::numbering_and_default_names() {
    Fixture f;
    f.add_at(13);
    f.add_at(0);
    // The selection covers "seventeen" and leaves the cursor at 13, but the bookmark goes to the
    // start of the selection, 4, and takes the selected text as its name.
    f.select(4, 13);
    f.manager.add_bookmark(UndoMode::None);
    QCOMPARE(f.positions(), (QList<int>{0, 4, 13}));
    QCOMPARE(f.numbers(), (QStringList{"1", "2", "3"}));
    QCOMPARE(f.manager.bookmarks.at(0).name, QStringLiteral("Unnamed"));
    QCOMPARE(f.manager.bookmarks.at(1).name, QStringLiteral("seventeen"));
    QCOMPARE(f.manager.bookmarks.at(1).is_custom, false);
    QCOMPARE(f.manager.current_index, -1);
    QPointer<BookmarkButton> middle = f.manager.bookmarks.at(1).label;
    f.manager.delete_bookmark(1, UndoMode::None);
    QCOMPARE(f.positions(), (QList<int>{0, 13}));
    QCOMPARE(f.numbers(), (QStringList{"1", "2"}));
    // The badge must be out of sight at once, but its destruction may wait for the event loop,
    // which QTRY_VERIFY keeps running.
    QVERIFY(!middle || middle->isHidden());
    QTRY_VERIFY(!middle);
    f.manager.add_bookmark(UndoMode::None);
    QCOMPARE(f.numbers(), (QStringList{"1", "2", "3"}));
}

void TestBookmarkManager::same_position_numbered_in_reverse() {
    Fixture f;
    f.add_at(4);
    QPointer<BookmarkButton> first = f.manager.bookmarks.at(0).label;
    f.add_at(4);
    QCOMPARE(f.manager.bookmarks.size(), 2);
    // The newer bookmark is put before the older one, whose badge therefore moves to index 1 and
    // shows 2.
    QCOMPARE(f.manager.bookmarks.at(1).label, first);
    QCOMPARE(first->text(), QStringLiteral("2"));
}

void TestBookmarkManager::navigation_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("expected");
    QTest::newRow("next, nothing selected: first") << 3 << -1 << true << 0;
    QTest::newRow("next from the first") << 3 << 0 << true << 1;
    // Navigation doesn't wrap around: with three bookmarks, next at index 2 stays at 2 and
    // previous at 0 stays at 0.
    QTest::newRow("next at the last stays") << 3 << 2 << true << 2;
    QTest::newRow("previous, nothing selected: last") << 3 << -1 << false << 2;
    QTest::newRow("previous from the last") << 3 << 2 << false << 1;
    QTest::newRow("previous at the first stays") << 3 << 0 << false << 0;
    QTest::newRow("no bookmarks: next") << 0 << -1 << true << -1;
    QTest::newRow("no bookmarks: previous") << 0 << -1 << false << -1;
}

void TestBookmarkManager::navigation() {
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(bool, next);
    QFETCH(int, expected);
    Fixture f;
    for (int i = 0; i < count; ++i) {
        f.add_at(i * 5);
    }
    f.manager.select_index(current);
    next ? f.manager.goto_next() : f.manager.goto_prev();
    QCOMPARE(f.manager.current_index, expected);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(f.manager.bookmarks.at(i).label->selected, i == expected);
    }
    // The cursor is compared only when the selection moved; rows that stay at an end, or have no
    // bookmarks, say nothing about it.
    if (expected >= 0 && expected != current) {
        QCOMPARE(f.edit.textCursor().position(), f.manager.bookmarks.at(expected).position);
    }
}

void TestBookmarkManager::jump_in_editor_puts_line_below_top() {
    QStringList lines;
    for (int i = 0; i < 200; ++i) {
        lines << QStringLiteral("Line %1 of a long script.").arg(i);
    }
    Fixture f(lines.join(QLatin1Char('\n')));
    const int pos = f.edit.document()->findBlockByNumber(120).position() + 5;
    f.add_at(pos);
    // The bookmark at 0 sorts first, which makes the far one the last, at index 1; with nothing
    // selected goto_prev() goes there.
    f.add_at(0);
    f.cursor_to(0);
    f.edit.verticalScrollBar()->setValue(0);
    f.manager.goto_prev();
    QCOMPARE(f.manager.current_index, 1);
    QCOMPARE(f.edit.textCursor().position(), pos);
    const int label_h = f.manager.bookmarks.at(1).label->height();
    // The badge is centred on the top of its line, so a line top at label_h / 2 + 5 leaves 5 px
    // between the viewport's edge and the badge.
    QCOMPARE(f.edit.cursorRect().top(), label_h / 2 + 5);
    QVERIFY(f.edit.verticalScrollBar()->value() > 0);
}

void TestBookmarkManager::label_click_selects_and_sits_beside_character() {
    Fixture f(QStringLiteral("Alpha beta gamma\nDelta epsilon"));
    f.add_at(6);
    f.add_at(17);
    for (const Bookmark& b : f.manager.bookmarks) {
        QTextCursor c(f.edit.document());
        c.setPosition(b.position);
        const QRect r = f.edit.cursorRect(c);
        QVERIFY(b.label->isVisible());
        QCOMPARE(b.label->width(), BookmarkButton::DEFAULT_SIZE_PX);
        // The badge ends where the character begins. At the start of a line, such as position 17,
        // the room on the left may be too small, and x is then held at 2.
        QCOMPARE(b.label->x(), std::max(2, r.x() - b.label->width()));
        QCOMPARE(b.label->y(), r.top() - b.label->height() / 2);
        QCOMPARE(b.label->parentWidget(), f.edit.viewport());
    }
    QTest::mouseClick(f.manager.bookmarks.at(1).label, Qt::LeftButton);
    QCOMPARE(f.manager.current_index, 1);
    QVERIFY(f.manager.bookmarks.at(1).label->selected);
    QVERIFY(!f.manager.bookmarks.at(0).label->selected);
    QCOMPARE(f.edit.textCursor().position(), 17);
}

void TestBookmarkManager::load_bookmarks() {
    Fixture f;
    f.add_at(2);
    const int last = f.edit.document()->characterCount() - 1;
    QJsonObject data{
        {QStringLiteral("bookmarks"),
         QJsonArray{record(9, "b", true), record(4, "a", false), record(500, "end", true)}},
        {QStringLiteral("current_index"), 0}};
    // Loading replaces the list, so the bookmark at 2 is gone. The current_index of 0 means the
    // first record of the array, the one at 9, which sorting puts at index 1.
    f.manager.load_bookmarks(data);
    // Sorted by position; the selection follows its record; past the end is clamped.
    QCOMPARE(f.positions(), (QList<int>{4, 9, last}));
    QCOMPARE(f.numbers(), (QStringList{"1", "2", "3"}));
    QCOMPARE(f.manager.current_index, 1);
    QCOMPARE(f.manager.bookmarks.at(1).name, QStringLiteral("b"));
    QCOMPARE(f.manager.bookmarks.at(1).is_custom, true);
    QCOMPARE(f.edit.textCursor().position(), 9);

    f.cursor_to(0);
    // Index 7 is outside the three records, so nothing is selected and the cursor stays where it
    // was put.
    data[QStringLiteral("current_index")] = 7;
    f.manager.load_bookmarks(data);
    QCOMPARE(f.manager.current_index, -1);
    QCOMPARE(f.edit.textCursor().position(), 0);

    // A save and a load give the same list back.
    const QJsonObject saved = f.manager.bookmarks_data();
    f.manager.clear_bookmarks();
    f.manager.load_bookmarks(saved);
    QCOMPARE(f.manager.bookmarks_data(), saved);
}

void TestBookmarkManager::load_rejects_incomplete_record_and_keeps_list() {
    Fixture f;
    f.add_at(3);
    for (const char* missing : {"pos", "name", "is_custom"}) {
        QJsonObject bad = record(1, "x", false);
        bad.remove(QLatin1String(missing));
        // The good record comes first, so a loader that added records while reading them would
        // leave 2 in the list. The list has to stay {3} for each missing key.
        const QJsonObject data{
            {QStringLiteral("bookmarks"), QJsonArray{record(2, "ok", false), bad}}};
        QVERIFY_EXCEPTION_THROWN(f.manager.load_bookmarks(data), BookmarkLoadError);
        QCOMPARE(f.positions(), QList<int>{3});
    }
}

void TestBookmarkManager::names_are_kept_or_cut_safely() {
    const QString huge(10000, QLatin1Char('n'));
    Fixture f(huge);
    f.select(0, 10000);
    f.manager.add_bookmark(UndoMode::None);
    // A name taken from the selection is cut, while rename_bookmark() below keeps all 10000
    // characters.
    QCOMPARE(f.manager.bookmarks.at(0).name.size(), BookmarkManager::MAX_NAME_LENGTH);

    const QString tricky = QStringLiteral("<b>bold</b> & \"quoted\"\nsecond\u2029third");
    const int idx = f.manager.create_bookmark_at(5, tricky, false);
    QCOMPARE(f.manager.bookmarks.at(idx).name, tricky);
    f.manager.rename_bookmark(idx, huge);
    QCOMPARE(f.manager.bookmarks.at(idx).name, huge);
    QVERIFY(f.manager.bookmarks.at(idx).is_custom);

    // A cut never leaves half of a surrogate pair.
    QString emoji = QString(199, QLatin1Char('e')) + QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes two UTF-16 units, which makes the name 201 long. A cut at 200 would fall
    // between them, so both go and 199 remain.
    const int e = f.manager.create_bookmark_at(6, emoji, true);
    QCOMPARE(f.manager.bookmarks.at(e).name, QString(199, QLatin1Char('e')));
    // The list holds 0, 5 and 6, so a bookmark at 7 gets index 3; an empty name becomes the
    // default one.
    QCOMPARE(f.manager.create_bookmark_at(7, QString(), false), 3);
    QCOMPARE(f.manager.bookmarks.at(3).name, QStringLiteral("Unnamed"));
    // Positions outside the document are clamped.
    QCOMPARE(f.manager.bookmarks.at(f.manager.create_bookmark_at(-5, "neg", false)).position, 0);
    QCOMPARE(f.manager.bookmarks.at(f.manager.create_bookmark_at(99999, "far", false)).position,
             10000);
}

void TestBookmarkManager::undo_records_and_modes() {
    Fixture f;
    // Without a recorder nothing is recorded and nothing breaks.
    f.add_at(1);
    FakeRecorder rec;
    f.manager.undo_recorder = &rec;
    f.cursor_to(4);
    f.manager.add_bookmark();
    // Without a mode create_bookmark_at() records nothing: this call has no entry in the list
    // below, unlike the next one with Pending.
    f.manager.create_bookmark_at(9, QStringLiteral("n"), true);
    f.manager.create_bookmark_at(10, QStringLiteral("p"), false, UndoMode::Pending);
    f.manager.rename_bookmark(1, QStringLiteral("renamed"));
    f.manager.delete_bookmark(0);
    QCOMPARE(rec.calls, (QStringList{"bookmark_add/standalone", "bookmark_add/pending",
                                     "bookmark_rename/standalone", "bookmark_delete/standalone"}));
    QCOMPARE(rec.ops.at(0).pos, 4);
    QCOMPARE(rec.ops.at(0).name, QStringLiteral("Unnamed"));
    QCOMPARE(rec.ops.at(2).old_name, QStringLiteral("Unnamed"));
    QCOMPARE(rec.ops.at(2).new_name, QStringLiteral("renamed"));
    QCOMPARE(rec.ops.at(2).label, rec.ops.at(0).label);
    QCOMPARE(rec.ops.at(3).pos, 1);
    // A selected bookmark inserted before keeps pointing at the same bookmark.
    f.manager.select_index(1);
    QPointer<BookmarkButton> chosen = f.manager.bookmarks.at(1).label;
    // The list is 4, 9, 10 with 9 selected. A bookmark at 0 pushes it from index 1 to 2, and
    // current_index has to follow.
    f.manager.create_bookmark_at(0, QStringLiteral("front"), false);
    QCOMPARE(f.manager.bookmarks.at(f.manager.current_index).label, chosen);
    QCOMPARE(f.manager.find_index_by_label(chosen), 2);
}

void TestBookmarkManager::buffered_changes_replay_in_order() {
    Fixture f;
    f.add_at(8);
    f.manager.begin_buffer_contents_change();
    QTextCursor c(f.edit.document());
    c.setPosition(0);
    c.insertText(QStringLiteral("abc"));
    c.setPosition(11);
    c.setPosition(12, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // The text has already changed, but while buffering is on the edits are only stored and the
    // positions stay as they were.
    QCOMPARE(f.positions(), QList<int>{8});
    QCOMPARE(f.manager.buffered_change_count(), 2);
    // Order matters: taken before the insert, the removal of [11, 12) would miss the bookmark,
    // still at 8.
    f.manager.flush_buffered_contents_change();
    // Shifted to 11 by the insert, then removed with its character.
    QVERIFY(f.positions().isEmpty());
    // A flush empties the buffer but doesn't end buffering.
    QVERIFY(f.manager.buffering_contents_change());
    QCOMPARE(f.manager.buffered_change_count(), 0);
}

void TestBookmarkManager::out_of_range_indices_ignored() {
    Fixture f;
    f.add_at(3);
    f.manager.delete_bookmark(5);
    f.manager.delete_bookmark(-2);
    f.manager.delete_bookmark(); // none selected
    // With one bookmark in the list, 1 is the first index past the end.
    f.manager.rename_bookmark(1, QStringLiteral("x"));
    f.manager.select_index(3);
    QCOMPARE(f.positions(), QList<int>{3});
    QCOMPARE(f.manager.bookmarks.at(0).name, QStringLiteral("Unnamed"));
    QCOMPARE(f.manager.current_index, -1);
}

QTEST_MAIN(TestBookmarkManager)
#include "test_bookmark_manager.moc"
