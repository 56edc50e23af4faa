#include "bookmarks/bookmark_dialog.h"
#include "bookmarks/bookmark_manager.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/custom_scrollbar.h"
#include "scroll/in_app_shortcuts.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/sample_scripts.h"
#include "support/temp_settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

using namespace qv;
using qvtest::long_script;

namespace {

// Keeps one string per recorded operation instead of building undo history, so a test can compare
// the whole sequence at once and also notice an operation recorded twice or not at all.
struct FakeRecorder : BookmarkUndoRecorder {
    QStringList calls;
    void record_op(const BookmarkUndoOp& op, UndoMode mode) override {
        // Type and mode are joined with a slash, so removing a bookmark on its own reads
        // "bookmark_delete/standalone" and removing it along with its text reads
        // "bookmark_delete/pending".
        calls << op.type + QLatin1Char('/') + undo_mode_name(mode);
    }
};

// The whole main window with a script in the editor and the prompt built.
struct Fixture {
    // Declared before the window because members are built in order of declaration: the temporary
    // settings are in place when the window is constructed and are taken down only after it is
    // gone.
    qvtest::TempSettings temp;
    TeleprompterApp app;
    FakeRecorder recorder;
    // Builds the prompt at once and ends with no bookmarks and an empty call list, whatever the
    // window started with.
    explicit Fixture(const QString& text) {
        app.show();
        // A fixed prompt size keeps the line wrapping and the anchor height from depending on the
        // window's default size.
        app.prompt_window()->resize(800, 600);
        app.html_edit()->setPlainText(text);
        // Setting the text may leave a prompt update waiting on a timer. It is cancelled and the
        // update run directly, so the prompt matches the editor when the constructor returns and
        // no late rebuild disturbs a test.
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
        manager()->clear_bookmarks();
        // Installed after the clearing above, so that nothing done during the set-up shows up in
        // the recorded calls.
        manager()->undo_recorder = &recorder;
    }
    BookmarkManager* manager() const { return app.bookmark_manager(); }
    CustomTextEdit* edit() const { return app.html_edit(); }
    // Goes through setTextCursor() because changing the copy returned by textCursor() does not
    // move the editor's own cursor, and the manager would see no movement.
    void cursor_to(int pos) {
        QTextCursor c = edit()->textCursor();
        c.setPosition(pos);
        edit()->setTextCursor(c);
    }
    // The anchor goes to a and the cursor to b, so passing a larger a than b makes a backwards
    // selection.
    void select(int a, int b) {
        QTextCursor c = edit()->textCursor();
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }
    // UndoMode::None keeps these additions out of the recorded calls, so tests can compare the
    // list with just the operations they are about. The cursor is left on the new bookmark, which
    // is not selected by that.
    void add_at(int pos) {
        cursor_to(pos);
        manager()->add_bookmark(UndoMode::None);
    }
    // Clicks the real button, which works as a toggle: with a dialog already open the click closes
    // it and the result is null. Call this only while no dialog is open.
    BookmarkDialog* open_dialog() {
        app.toolbar()->bookmarks_button->click();
        return app.bookmark_dialog();
    }
};

} // namespace

// Bookmarks inside the running main window: the editor's keys, the hotkeys,
// the toolbar button, the linked jump into the prompt and the dialog.
class TestBookmarksInApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backspace_at_bookmark_then_again();
    void backspace_right_after_adding_deletes_a_character();
    void deleting_a_selection_takes_its_bookmarks();
    void two_badges_on_one_line_both_show();
    void hotkey_hooks_and_toolbar_button();
    void badges_sit_in_the_gutter_beside_the_text();
    void linked_jump_lands_on_anchor_line_data();
    void linked_jump_lands_on_anchor_line();
    void dialog_mirrors_link_both_ways();
    void dialog_lists_selects_and_steps();
    void dialog_rename_rules();
};

// The first key press on a selected bookmark removes only the bookmark. The second finds none
// selected and deletes text as usual.
void TestBookmarksInApp::backspace_at_bookmark_then_again() {
    Fixture f(QStringLiteral("Hello brave world"));
    f.add_at(6);
    // The cursor already stands at 6 after add_at(), so it has to leave first. Otherwise the next
    // call would be no movement and would select nothing.
    f.cursor_to(0);
    f.cursor_to(6); // onto the bookmark: it becomes selected
    QCOMPARE(f.manager()->current_index, 0);
    QTest::keyClick(f.edit(), Qt::Key_Backspace);
    QVERIFY(f.manager()->bookmarks.isEmpty());
    QCOMPARE(f.edit()->toPlainText(), QStringLiteral("Hello brave world"));
    QCOMPARE(f.edit()->textCursor().position(), 6);
    QCOMPARE(f.recorder.calls, QStringList{"bookmark_delete/standalone"});
    // With the bookmark gone this removes the space at 5, the character before the cursor, and
    // joins "Hello" and "brave".
    QTest::keyClick(f.edit(), Qt::Key_Backspace);
    QCOMPARE(f.edit()->toPlainText(), QStringLiteral("Hellobrave world"));

    // Delete acts the same way.
    f.add_at(9);
    f.cursor_to(0);
    f.cursor_to(9);
    QTest::keyClick(f.edit(), Qt::Key_Delete);
    QVERIFY(f.manager()->bookmarks.isEmpty());
    QCOMPARE(f.edit()->toPlainText(), QStringLiteral("Hellobrave world"));
}

// Someone who adds a bookmark and goes on correcting text must not lose the bookmark to the next
// Backspace. That depends on current_index staying -1 after an addition.
void TestBookmarksInApp::backspace_right_after_adding_deletes_a_character() {
    Fixture f(QStringLiteral("Hello brave world"));
    f.cursor_to(6);
    f.manager()->add_bookmark();
    QCOMPARE(f.manager()->current_index, -1);
    QTest::keyClick(f.edit(), Qt::Key_Backspace);
    QCOMPARE(f.edit()->toPlainText(), QStringLiteral("Hellobrave world"));
    QCOMPARE(f.manager()->bookmarks.size(), 1);
    // The bookmark stood at 6 and one character before it was deleted, so it follows its word to
    // 5.
    QCOMPARE(f.manager()->bookmarks.at(0).position, 5);
}

// Checks that a bookmark inside deleted text goes with it, that the others shift by the deleted
// length, and that the removal is recorded as pending, not as a step of its own.
void TestBookmarksInApp::deleting_a_selection_takes_its_bookmarks() {
    // "One two. " [0, 9)  "Three four five. " [9, 26)  "Six." [26, 30)
    Fixture f(QStringLiteral("One two. Three four five. Six.\nNext paragraph here."));
    f.add_at(15); // in "four"
    f.add_at(27); // in "Six"
    f.add_at(36); // in the second paragraph
    // Covers the 17 characters of the second sentence and so the bookmark at 15, but neither 27
    // nor 36.
    f.select(9, 26);
    QTest::keyClick(f.edit(), Qt::Key_Delete);
    QCOMPARE(f.edit()->toPlainText(), QStringLiteral("One two. Six.\nNext paragraph here."));
    QCOMPARE(f.manager()->bookmarks.size(), 2);
    // 27 less the 17 deleted characters gives 10, still the second letter of "Six".
    QCOMPARE(f.manager()->bookmarks.at(0).position, 10);
    QCOMPARE(f.recorder.calls, QStringList{"bookmark_delete/pending"});

    // A whole paragraph (without its break) selected backwards, with Backspace.
    f.recorder.calls.clear();
    const int para = f.edit()->document()->findBlockByNumber(1).position();
    // characterCount() also counts the final paragraph separator, so one less is the end of the
    // text. Here the anchor is at 34 and the cursor at 14, the start of the second paragraph, and
    // the remaining bookmark at 19 lies between them.
    f.select(f.edit()->document()->characterCount() - 1, para);
    QTest::keyClick(f.edit(), Qt::Key_Backspace);
    QCOMPARE(f.manager()->bookmarks.size(), 1);
    QCOMPARE(f.recorder.calls, QStringList{"bookmark_delete/pending"});
    QCOMPARE(f.edit()->toPlainText(), QStringLiteral("One two. Six.\n"));
}

// Bookmarks at 2 and 8 share the first line and would be centred on the same height, so the badges
// have to be spread apart, in the order of their positions.
void TestBookmarksInApp::two_badges_on_one_line_both_show() {
    Fixture f(long_script(10));
    // Label and cursor rectangles are compared in pixels, so the window has to be laid out on
    // screen before they are read.
    QVERIFY(QTest::qWaitForWindowExposed(&f.app));
    f.add_at(2);
    f.add_at(8);
    QCOMPARE(f.manager()->bookmarks.size(), 2);
    const QRect a = f.manager()->bookmarks.at(0).label->geometry();
    const QRect b = f.manager()->bookmarks.at(1).label->geometry();
    QVERIFY2(!a.intersects(b), qPrintable(QStringLiteral("badges at y %1 and %2, height %3")
                                              .arg(a.y())
                                              .arg(b.y())
                                              .arg(a.height())));
    // Around the line's middle, the first above.
    QTextCursor c(f.edit()->document());
    c.setPosition(2);
    const QRect line = f.edit()->cursorRect(c);
    QVERIFY(a.y() < b.y());
    QVERIFY(a.center().y() <= line.center().y() && b.center().y() >= line.center().y());
    // One gone, the other goes back to the middle.
    f.manager()->delete_bookmark(0);
    // This is the centring rule for a single badge: half of the height left over on the line,
    // rounded down by the integer division, is put above it.
    QCOMPARE(f.manager()->bookmarks.first().label->geometry().y(),
             line.top() + (line.height() - a.height()) / 2);
}

// Badge and text belong to different parent widgets, so their rectangles are first mapped to
// global coordinates and only then compared.
void TestBookmarksInApp::badges_sit_in_the_gutter_beside_the_text() {
    Fixture f(long_script(40));
    QVERIFY(QTest::qWaitForWindowExposed(&f.app));
    QWidget* gutter = f.edit()->left_gutter();
    QVERIFY(gutter && gutter->isVisible());
    const int second = f.edit()->document()->findBlockByNumber(1).position();
    f.add_at(0);
    // One bookmark at the very start and one inside the second paragraph, so the centring is
    // checked on two different lines and away from a line's first character.
    f.add_at(second + 10);
    const QRect text_area(f.edit()->viewport()->mapToGlobal(QPoint(0, 0)),
                          f.edit()->viewport()->size());
    for (const Bookmark& b : f.manager()->bookmarks) {
        QVERIFY(b.label->isVisible());
        QCOMPARE(b.label->parentWidget(), gutter);
        const QRect badge(b.label->mapToGlobal(QPoint(0, 0)), b.label->size());
        // Beside the text, never over it, and centred on its line.
        QVERIFY2(
            !badge.intersects(text_area),
            qPrintable(QStringLiteral("badge x %1, text x %2").arg(badge.x()).arg(text_area.x())));
        QTextCursor c(f.edit()->document());
        c.setPosition(b.position);
        const QRect line = f.edit()->cursorRect(c);
        const QPoint line_top = f.edit()->viewport()->mapToGlobal(line.topLeft());
        QCOMPARE(badge.y(), line_top.y() + (line.height() - b.label->height()) / 2);
    }
    // The first letters are where they would be without bookmarks: the
    // gutter takes no room from the document.
    QTextCursor first(f.edit()->document());
    // The cursor rectangle is relative to the viewport, so before the first letter its x is just
    // the document margin. A gutter that indented the text would make it larger.
    QCOMPARE(f.edit()->cursorRect(first).x(), int(f.edit()->document()->documentMargin()));
    // Scrolled away, a badge stays inside the gutter's bounds.
    f.edit()->verticalScrollBar()->setValue(f.edit()->verticalScrollBar()->maximum());
    const Bookmark& top = f.manager()->bookmarks.first();
    // Either outcome is accepted: the badge has moved entirely above the gutter's top edge, or it
    // has been hidden.
    QVERIFY(top.label->geometry().bottom() < 0 || !top.label->isVisible());
}

// Calls the hooks directly instead of sending key presses, so it checks what they are connected to
// and not the key bindings. The second half follows the dialog through opening, toggling shut and
// closing itself.
void TestBookmarksInApp::hotkey_hooks_and_toolbar_button() {
    Fixture f(QStringLiteral("alpha beta gamma delta"));
    QVERIFY(f.app.in_app_shortcuts()->create_bookmark);
    f.cursor_to(6);
    f.app.in_app_shortcuts()->create_bookmark();
    f.cursor_to(17);
    f.app.in_app_shortcuts()->create_bookmark();
    QCOMPARE(f.manager()->bookmarks.size(), 2);
    QCOMPARE(f.recorder.calls, (QStringList{"bookmark_add/standalone", "bookmark_add/standalone"}));
    // Position 0 is before both bookmarks at 6 and 17, so stepping forward visits index 0, then 1,
    // and stepping back returns to 0.
    f.cursor_to(0);
    f.app.in_app_shortcuts()->next_bookmark();
    QCOMPARE(f.manager()->current_index, 0);
    f.app.in_app_shortcuts()->next_bookmark();
    QCOMPARE(f.manager()->current_index, 1);
    QCOMPARE(f.edit()->textCursor().position(), 17);
    f.app.in_app_shortcuts()->previous_bookmark();
    QCOMPARE(f.manager()->current_index, 0);

    QVERIFY(!f.app.bookmark_dialog());
    BookmarkDialog* dialog = f.open_dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Bookmarks"));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowStaysOnTopHint));
    QCOMPARE(f.manager()->bookmark_dialog.data(), dialog);
    // A QPointer turns null when its object is destroyed, which shows that a closed dialog is
    // really deleted and not merely hidden.
    QPointer<BookmarkDialog> guard(dialog);
    f.app.toolbar()->bookmarks_button->click();
    QVERIFY(!f.app.bookmark_dialog());
    QVERIFY(!f.manager()->bookmark_dialog);
    // The window and the manager forget the dialog at once, but its deletion may need the event
    // loop, so this check is retried for a while.
    QTRY_VERIFY(!guard);
    // Closing by the window itself forgets it too.
    dialog = f.open_dialog();
    guard = dialog;
    dialog->reject();
    QVERIFY(!f.app.bookmark_dialog());
    QTRY_VERIFY(!guard);
    // A new dialog can be opened after the last one closed itself, so no stale pointer makes the
    // button act as if one were still open.
    QVERIFY(f.open_dialog());
}

void TestBookmarksInApp::linked_jump_lands_on_anchor_line_data() {
    QTest::addColumn<bool>("play_marker");
    QTest::newRow("play marker shown: its centre") << true;
    QTest::newRow("no play marker: 40 % down") << false;
}

// With editor and prompt linked, selecting a bookmark scrolls the prompt until the bookmarked
// line's top is exactly on the anchor height. The long script leaves room to scroll both ways
// around paragraph 150, so the ends of the range do not get in the way.
void TestBookmarksInApp::linked_jump_lands_on_anchor_line() {
    QFETCH(bool, play_marker);
    Fixture f(long_script(300));
    if (!play_marker) {
        Eyeline eyeline = f.app.state()->eyeline();
        // With this shape get_prompt_anchor_y() finds no play marker to use and falls back to a
        // share of the view's height.
        eyeline.shape = QStringLiteral("ring");
        f.app.state()->set_eyeline(eyeline);
    }
    const QString words = QStringLiteral("Paragraph 150 tells");
    const int edit_pos = f.edit()->toPlainText().indexOf(words);
    f.add_at(edit_pos);
    // Added second but earlier in the script, so it takes index 0 and paragraph 150 becomes index
    // 1. The word "tells" keeps the search from matching paragraph 200.
    f.add_at(f.edit()->toPlainText().indexOf(QStringLiteral("Paragraph 20 tells")));
    f.app.toolbar()->lock_button->setChecked(true);
    QVERIFY(f.app.state()->linked());
    f.cursor_to(0);
    const int edit_cursor_before = f.edit()->textCursor().position();

    PromptWindow* pw = f.app.prompt_window();
    NonScrollableTextEdit* view = pw->current_edit;
    const auto [anchor, used_marker] = f.manager()->get_prompt_anchor_y(pw, view);
    QCOMPARE(used_marker, play_marker);
    if (play_marker) {
        QCOMPARE(anchor, pw->play_marker_hit_rect()->center().y());
    } else {
        // Truncated to whole pixels as the expected value: a viewport 600 pixels high would give
        // 240.
        QCOMPARE(anchor, int(view->viewport()->height() * 0.4));
    }
    f.manager()->select_index(1);
    QCOMPARE(f.manager()->current_index, 1);

    // The place is searched for in the prompt's own text, so the check does not assume that editor
    // and prompt share positions.
    const int prompt_pos = view->toPlainText().indexOf(words);
    QVERIFY(prompt_pos >= 0);
    QTextCursor c(view->document());
    c.setPosition(prompt_pos);
    QCOMPARE(view->cursorRect(c).top(), anchor);
    // The prompt moved, the editor's text cursor did not.
    QCOMPARE(f.edit()->textCursor().position(), edit_cursor_before);
    // The scroll bar in the main window has to follow a jump that it did not start itself.
    QCOMPARE(f.app.prompt_scrollbar()->value(), view->verticalScrollBar()->value());
}

// The link state has three faces: the application state, the toolbar's lock button and the
// dialog's check box. Each change is made through one of them and read back from others.
void TestBookmarksInApp::dialog_mirrors_link_both_ways() {
    Fixture f(QStringLiteral("some words"));
    BookmarkDialog* dialog = f.open_dialog();
    QVERIFY(!dialog->prompt_tracks_checkbox->isChecked());
    f.app.toolbar()->lock_button->click();
    QVERIFY(f.app.state()->linked());
    QVERIFY(dialog->prompt_tracks_checkbox->isChecked());
    dialog->prompt_tracks_checkbox->click();
    QVERIFY(!f.app.state()->linked());
    QVERIFY(!f.app.toolbar()->lock_button->isChecked());
    dialog->prompt_tracks_checkbox->click();
    QVERIFY(f.app.state()->linked());
    QVERIFY(f.app.toolbar()->lock_button->isChecked());
    // Unlinking from elsewhere (dragging the editor's scroll bar) reaches the box.
    f.app.prompt_sync()->on_lock_toggled(false);
    QVERIFY(!dialog->prompt_tracks_checkbox->isChecked());
    // A dialog opened while linked starts checked.
    f.app.toolbar()->lock_button->click();
    // This click closes the dialog that is still open, so open_dialog() below makes a new one,
    // which must take its check mark from the current state as no change signal will come.
    f.app.toolbar()->bookmarks_button->click();
    QVERIFY(f.open_dialog()->prompt_tracks_checkbox->isChecked());
}

// Selection runs both ways between the list and the editor: choosing a row moves the cursor, and
// moving the cursor chooses or clears the row.
void TestBookmarksInApp::dialog_lists_selects_and_steps() {
    Fixture f(QStringLiteral("alpha beta gamma delta epsilon"));
    f.add_at(0);
    f.add_at(11);
    BookmarkDialog* dialog = f.open_dialog();
    QCOMPARE(dialog->list_widget->count(), 2);
    // Added while open: the list follows.
    f.select(17, 22);
    dialog->add_button->click();
    QCOMPARE(dialog->list_widget->count(), 3);
    QCOMPARE(dialog->row_widget(2)->name_field->text(), QStringLiteral("delta"));
    QCOMPARE(dialog->row_widget(2)->number_button->text(), QStringLiteral("3"));

    // Choosing a row jumps there.
    dialog->list_widget->setCurrentRow(1);
    QCOMPARE(f.manager()->current_index, 1);
    QCOMPARE(f.edit()->textCursor().position(), 11);
    QVERIFY(dialog->row_widget(1)->selected);
    QVERIFY(dialog->row_widget(1)->name_field->isEnabled());
    QVERIFY(!dialog->row_widget(0)->name_field->isEnabled());

    // The editor's cursor drives the list's selection.
    f.cursor_to(3);
    // No bookmark stands at 3, so the manager's selection drops to -1, and the list and its rows
    // have to let go as well.
    QCOMPARE(f.manager()->current_index, -1);
    QVERIFY(dialog->list_widget->selectedItems().isEmpty());
    QVERIFY(!dialog->row_widget(1)->selected);
    f.cursor_to(17);
    QCOMPARE(dialog->list_widget->currentRow(), 2);
    QVERIFY(dialog->row_widget(2)->selected);

    dialog->prev_button->click();
    QCOMPARE(f.manager()->current_index, 1);
    dialog->next_button->click();
    // The first click went from index 1 to 2, the last bookmark. This one has nowhere to go and
    // stays there, without wrapping to the first.
    dialog->next_button->click();
    QCOMPARE(f.manager()->current_index, 2);
    dialog->remove_button->click();
    QCOMPARE(dialog->list_widget->count(), 2);
    QCOMPARE(f.manager()->current_index, -1);
    dialog->remove_button->click(); // nothing selected: nothing removed
    QCOMPARE(f.manager()->bookmarks.size(), 2);
    // A click on a row's number selects its bookmark.
    dialog->row_widget(0)->number_button->click();
    QCOMPARE(f.manager()->current_index, 0);
    QCOMPARE(f.edit()->textCursor().position(), 0);
}

// Leaving a name field renames only if the row is the current bookmark and its text was changed.
// The field shows 25 characters at most, so storing whatever it shows would cut a longer name
// short.
void TestBookmarksInApp::dialog_rename_rules() {
    Fixture f(QStringLiteral("alpha beta gamma delta epsilon"));
    const QString long_name =
        QStringLiteral("A name that is clearly longer than twenty-five characters");
    f.add_at(0);
    f.add_at(6);
    f.manager()->rename_bookmark(0, long_name, UndoMode::None);
    // Reset by hand after the rename, so that a true value further down can only have been set
    // through the dialog.
    f.manager()->bookmarks[0].is_custom = false;
    BookmarkDialog* dialog = f.open_dialog();
    QCOMPARE(dialog->row_widget(0)->name_field->text(), long_name.left(25));

    f.manager()->select_index(0);
    // Entering and leaving the field without typing keeps the whole name.
    Q_EMIT dialog->row_widget(0)->name_field->editingFinished();
    QCOMPARE(f.manager()->bookmarks.at(0).name, long_name);
    QVERIFY(!f.manager()->bookmarks.at(0).is_custom);

    // Not the current bookmark: no rename.
    QLineEdit* other = dialog->row_widget(1)->name_field;
    // Row 0 is current, so row 1's field is normally disabled. Setting its text and emitting the
    // signal by hand reaches the rule behind the disabled field.
    other->setText(QStringLiteral("Intro"));
    Q_EMIT other->editingFinished();
    QCOMPARE(f.manager()->bookmarks.at(1).name, QStringLiteral("Unnamed"));
    QVERIFY(!f.manager()->bookmarks.at(1).is_custom);

    // The current one: renamed to the first 25 characters, marked custom.
    QLineEdit* field = dialog->row_widget(0)->name_field;
    field->setFocus();
    // Everything is selected first so that the typing replaces the old name instead of adding to
    // it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Opening <b>line</b> & then some more"));
    QTest::keyClick(field, Qt::Key_Return);
    // The 25 characters end in "& the". The tags count as ordinary characters and are stored as
    // typed.
    QCOMPARE(f.manager()->bookmarks.at(0).name,
             QStringLiteral("Opening <b>line</b> & then some more").left(25));
    QVERIFY(f.manager()->bookmarks.at(0).is_custom);
    // A single entry: the set-up used UndoMode::None, and neither the untouched field nor the row
    // that was not current recorded anything.
    QCOMPARE(f.recorder.calls, QStringList{"bookmark_rename/standalone"});
    // The row is fetched again at each try instead of using the field pointer from above, so the
    // check also holds if the list rebuilds its rows after the rename.
    QTRY_COMPARE(dialog->row_widget(0)->name_field->text(), f.manager()->bookmarks.at(0).name);
    QCOMPARE(dialog->row_widget(0)->name_field->cursorPosition(), 0);
}

QTEST_MAIN(TestBookmarksInApp)
#include "test_bookmarks_in_app.moc"
