/*
 * Drives the find and replace dialog through its real fields and buttons, on an editor from
 * EditingFixture, and checks the text, the selection and the undo history. DialogUnderTest
 * supplies the callbacks through which the dialog shows messages, asks whether the prompt is
 * linked and scrolls it, and records what they receive. A test calls search to fill the fields and
 * then click to act. The last test leaves the dialog out and checks how a script position is found
 * again in a prompt whose text differs.
 */
#include "editing_fixture.h"

#include "find/find_replace_dialog.h"
#include "find/prompt_hit_scroller.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace qv;
using qvtest::EditingFixture;

namespace {
// A dialog on `edit` whose boxes are collected instead of shown.
struct DialogUnderTest {
    QStringList boxes;
    QList<int> prompt_scrolls;
    // Read afresh each time the dialog asks, so a test can change the link after the dialog was
    // built. The constructor's linked argument, by contrast, is also handed to the dialog itself.
    bool connected = false;
    std::unique_ptr<FindReplaceDialog> dialog;

    DialogUnderTest(QTextEdit* edit, bool linked) : connected(linked) {
        // The callbacks hold a pointer to this object, so it must stay where it was constructed
        // for as long as the dialog exists.
        FindContext context;
        context.inform = [this](const QString& title, const QString& text) {
            boxes << title + QStringLiteral(": ") + text;
        };
        context.connected_now = [this] { return connected; };
        context.scroll_prompt_to = [this](int pos) { prompt_scrolls << pos; };
        dialog = std::make_unique<FindReplaceDialog>(nullptr, edit, linked, context);
    }
    void search(const QString& find, const QString& replace = QString(), bool match = false) {
        dialog->find_field()->setText(find);
        dialog->replace_field()->setText(replace);
        dialog->match_case_box()->setChecked(match);
    }
    void click(const char* button) {
        // Buttons are found by object name, so renaming one in the dialog breaks these tests. A
        // missing button fails the test, but the check returns only from this helper, not from the
        // test function.
        auto* b = dialog->findChild<QPushButton*>(QLatin1String(button));
        QVERIFY2(b, button);
        b->click();
    }
};
} // namespace

class TestFindReplace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void find_wraps_to_the_start();
    void replace_ignores_case_when_asked();
    void replace_all_data();
    void replace_all();
    void replace_all_is_one_undo_step();
    void linked_dialog_only_finds_and_scrolls_the_prompt();
    void hit_maps_into_the_prompt_text();
};

void TestFindReplace::find_wraps_to_the_start() {
    EditingFixture f(QStringLiteral("one two one three"));
    // The cursor stands at "three", after the only "two" at 4, so the hit can only be reached by
    // wrapping round.
    f.place_cursor(12);
    DialogUnderTest d(&f.edit, false);
    d.search(QStringLiteral("two"));
    d.click("find_next_button");
    QCOMPARE(f.edit.textCursor().selectionStart(), 4);
    QCOMPARE(f.edit.textCursor().selectedText(), QStringLiteral("two"));
    QCOMPARE(d.dialog->last_found(), std::optional<QString>(QStringLiteral("two")));
    d.search(QStringLiteral("four"));
    d.click("find_next_button");
    // A miss is reported once, even though the search wraps. As this dialog is not linked, neither
    // search may scroll the prompt.
    QCOMPARE(d.boxes, QStringList{QStringLiteral("Find: No occurrences found.")});
    QVERIFY(d.prompt_scrolls.isEmpty());
}

void TestFindReplace::replace_ignores_case_when_asked() {
    EditingFixture f(QStringLiteral("say Hello and hello"));
    f.place_cursor(0);
    DialogUnderTest d(&f.edit, false);
    d.search(QStringLiteral("hello"), QStringLiteral("bye"));
    d.click("find_next_button");
    QCOMPARE(f.edit.textCursor().selectedText(), QStringLiteral("Hello"));
    d.click("replace_button");
    QCOMPARE(f.text(), QStringLiteral("say bye and hello"));
    // Replace goes on to the next hit.
    QCOMPARE(f.edit.textCursor().selectionStart(), 12);

    // With the case rule, the capitalised one is skipped and not replaced.
    EditingFixture g(QStringLiteral("say Hello and hello"));
    g.place_cursor(0);
    DialogUnderTest e(&g.edit, false);
    e.search(QStringLiteral("hello"), QStringLiteral("bye"), true);
    e.click("find_next_button");
    QCOMPARE(g.edit.textCursor().selectionStart(), 14);
    // Selects "Hello" by hand. Replace must compare the selection with the search text under the
    // case rule instead of replacing whatever is selected.
    g.select(4, 9);
    e.click("replace_button");
    QCOMPARE(g.text(), QStringLiteral("say Hello and hello"));
}

void TestFindReplace::replace_all_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<bool>("match_case");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    // The replacement contains the search text. Three hits must give six letters, so inserted text
    // must not be searched again, or the replacing would never end.
    QTest::newRow("replacement holds the text") << "aaa"
                                                << "a"
                                                << "aa" << false << "aaaaaa" << 3;
    QTest::newRow("any case") << "Cat cat CAT"
                              << "cat"
                              << "dog" << false << "dog dog dog" << 3;
    QTest::newRow("match case") << "Cat cat CAT"
                                << "cat"
                                << "dog" << true << "Cat dog CAT" << 1;
    QTest::newRow("to nothing") << "a-b-c"
                                << "-"
                                << "" << false << "abc" << 2;
    // Without a hit the text stays as it was, but the message still appears, with a count of 0.
    QTest::newRow("no hit") << "abc"
                            << "x"
                            << "y" << false << "abc" << 0;
}

void TestFindReplace::replace_all() {
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(bool, match_case);
    QFETCH(QString, expected);
    QFETCH(int, count);
    EditingFixture f(text);
    DialogUnderTest d(&f.edit, false);
    d.search(find, replace, match_case);
    d.click("replace_all_button");
    QCOMPARE(f.text(), expected);
    QCOMPARE(d.boxes,
             QStringList{QStringLiteral("Replace All: Replaced %1 occurrences.").arg(count)});
}

void TestFindReplace::replace_all_is_one_undo_step() {
    const QString text = QStringLiteral("the cat sat on the mat with the hat. ").repeated(20);
    EditingFixture f(text);
    // Standalone makes the bookmark an undo step of its own, made before the replacing.
    f.bookmarks->create_bookmark_at(5, QStringLiteral("Cat"), true, UndoMode::Standalone);
    DialogUnderTest d(&f.edit, false);
    d.search(QStringLiteral("the"), QStringLiteral("a"));
    d.click("replace_all_button");
    QCOMPARE(f.text().count(QStringLiteral("the")), 0);
    // One step for the bookmark and one for all 60 replacements, three in each of the 20
    // sentences.
    QCOMPARE(f.undo->stack().size(), 2);
    f.press_undo();
    QCOMPARE(f.text(), text);
    // A single undo brings back the whole text but must not reach the earlier step that created
    // the bookmark.
    QCOMPARE(f.bookmarks->bookmarks.size(), 1);
    f.press_redo();
    QCOMPARE(f.text().count(QStringLiteral("the")), 0);
}

void TestFindReplace::linked_dialog_only_finds_and_scrolls_the_prompt() {
    EditingFixture f(QStringLiteral("first line\nsecond line\nthird line"));
    f.place_cursor(0);
    DialogUnderTest d(&f.edit, true);
    QCOMPARE(d.dialog->windowTitle(), QStringLiteral("Find"));
    QVERIFY(!d.dialog->findChild<QPushButton*>(QStringLiteral("replace_button")));
    QVERIFY(!d.dialog->findChild<QPushButton*>(QStringLiteral("replace_all_button")));
    // Children of a hidden dialog are never visible, so without showing it first the next check
    // would pass for the wrong reason.
    d.dialog->show();
    QVERIFY(!d.dialog->replace_field()->isVisible());
    d.search(QStringLiteral("third"));
    d.click("find_next_button");
    // "third" covers 23 to 28, so the position handed to the prompt is the end of the hit, not its
    // start.
    QCOMPARE(d.prompt_scrolls, QList<int>{28});
    // Unlinked since the dialog opened: the hit no longer moves the prompt.
    d.connected = false;
    // The text lies before the cursor, so this search wraps and does find a hit. The count staying
    // at 1 is therefore due to the link, not to a miss.
    d.search(QStringLiteral("second"));
    d.click("find_next_button");
    QCOMPARE(d.prompt_scrolls.size(), 1);
}

void TestFindReplace::hit_maps_into_the_prompt_text() {
    QString script;
    for (int i = 0; i < 80; ++i) {
        script += QStringLiteral("Line %1 of the script.\n").arg(i);
    }
    EditingFixture f(script);
    PromptWindow pw(QStringLiteral("prompt"));
    pw.resize(500, 300);
    pw.show();
    // The prompt's text differs where the rebuild changed it: here a
    // heading it added and a word it dropped before the hit.
    QString prompt = QStringLiteral("HEADING ADDED\n") + script;
    prompt.remove(prompt.indexOf(QStringLiteral("Line 3 of the")) + 7, 4);
    pw.current_edit->setPlainText(prompt);
    PromptHitScroller scroller(&f.edit, &pw, nullptr);
    const int hit = script.indexOf(QStringLiteral("Line 60 "));
    const int expected = prompt.indexOf(QStringLiteral("Line 60 "));
    QCOMPARE(scroller.prompt_position_for(hit), expected);
    // A position past the script's end maps to the prompt's last valid cursor position.
    // characterCount includes the final paragraph separator, hence the minus one.
    QCOMPARE(scroller.prompt_position_for(script.size() + 50),
             pw.current_edit->document()->characterCount() - 1);

    QScrollBar* bar = pw.current_edit->verticalScrollBar();
    // Without a scrollable range the later checks on the bar could not show any movement.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(0);
    QCOMPARE(scroller.scroll_prompt_to_found(hit), expected);
    QVERIFY(bar->value() > 0);
    QTextCursor c(pw.current_edit->document());
    c.setPosition(expected);
    // cursorRect is relative to the viewport, so a top near 0 means that the hit's line stands at
    // the upper edge. Four pixels either way are allowed.
    QVERIFY2(std::abs(pw.current_edit->cursorRect(c).top()) <= 4,
             qPrintable(QString::number(pw.current_edit->cursorRect(c).top())));
}

QTEST_MAIN(TestFindReplace)
#include "test_find_replace.moc"
