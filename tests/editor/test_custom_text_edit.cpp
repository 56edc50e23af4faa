/*
 * Checks the script editor's prompt shading and selection handling, partly on a bare
 * CustomTextEdit and partly inside a whole TeleprompterApp. The shading's word ranges are compared
 * with full_walk, a slow reference that visits the document from its start, after spans has
 * reduced the editor's selections to the same position pairs. The tests with the full window use
 * temporary settings, created before the app so that they are in place when it is built. Time and
 * flash phases are driven by hand instead of by waiting.
 */
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace qv;

namespace {

// The shade as a walk over every word of the document would give it.
QList<QPair<int, int>> full_walk(QTextDocument* doc, int start, int end) {
    QList<QPair<int, int>> words;
    QTextCursor cursor(doc);
    for (int guard = 0; guard < doc->characterCount() + 1; ++guard) {
        // The word is selected on a copy, so the walking cursor keeps its own position and can
        // move on from there.
        QTextCursor word = cursor;
        word.select(QTextCursor::WordUnderCursor);
        // Keeps whole words that overlap the range, even if only partly. For 13 to 95, "paragraph"
        // at 6 to 15 is included because 6 < 95 and 15 > 13.
        if (word.selectionEnd() > word.selectionStart() && word.selectionStart() < end &&
            word.selectionEnd() > start) {
            words << qMakePair(word.selectionStart(), word.selectionEnd());
        }
        const int before = cursor.position();
        // At the end of the text the cursor can no longer move, which ends the walk. The loop's
        // guard bounds it by the document length in any case.
        if (!cursor.movePosition(QTextCursor::NextWord) || cursor.position() == before) {
            break;
        }
    }
    return words;
}

// Reduces selections to start and end pairs, leaving out their formats, so that a comparison
// covers number, order and extent.
QList<QPair<int, int>> spans(const QList<QTextEdit::ExtraSelection>& selections) {
    QList<QPair<int, int>> out;
    for (const auto& s : selections) {
        out << qMakePair(s.cursor.selectionStart(), s.cursor.selectionEnd());
    }
    return out;
}

} // namespace

class TestCustomTextEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shade_matches_a_full_walk_data();
    void shade_matches_a_full_walk();
    void shade_follows_prompt_and_flag();
    void active_editor();
    void selection_cache_expires();
    void selection_bounds_are_ordered();
};

void TestCustomTextEdit::shade_matches_a_full_walk_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("start of text") << 0 << 40;
    QTest::newRow("inside words at both ends") << 13 << 95;
    QTest::newRow("across paragraphs") << 50 << 400;
    // An empty range inside a word still touches it: position 30 lies in "punctuation", 22 to 33,
    // and the overlap test accepts that word.
    QTest::newRow("empty range") << 30 << 30;
    // The text is 624 UTF-16 units long, so even the start lies beyond it, and no word is
    // expected.
    QTest::newRow("past the end") << 700 << 5000;
}

void TestCustomTextEdit::shade_matches_a_full_walk() {
    QFETCH(int, start);
    QFETCH(int, end);
    CustomTextEdit edit;
    edit.setPlainText(
        QStringLiteral(
            "First paragraph, with punctuation; and words.\n\nSecond one: caf\u00e9 na\u00efve "
            "\U0001F600 emoji and more words here.\nThird\tparagraph with tabs\tand "
            "spaces   between them, to the end of the text which is long enough to matter. ")
            .repeated(3));
    QCOMPARE(spans(edit.shade_selections(start, end)), full_walk(edit.document(), start, end));
}

// Steps through the states in order, each building on the last: flag off, flag on, flash off and
// on again, prompt hidden. toggle_flash is called directly, so the phases do not depend on the
// timer's interval.
void TestCustomTextEdit::shade_follows_prompt_and_flag() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    app.html_edit()->update_shading();
    QVERIFY(app.html_edit()->extraSelections().isEmpty());
    app.state()->set_indicate_prompt(true);
    app.html_edit()->update_shading();
    QVERIFY(app.html_edit()->flash_timer->isActive());
    QVERIFY(!app.html_edit()->extraSelections().isEmpty());
    // The shade covers what the prompt shows.
    const auto range = app.prompt_window()->get_visible_range();
    // Each shaded word must overlap the visible range but may stick out of it, as whole words are
    // shaded.
    for (const auto& sel : app.html_edit()->extraSelections()) {
        QVERIFY(sel.cursor.selectionStart() < range.second &&
                sel.cursor.selectionEnd() > range.first);
    }
    // The off phase of the flash shows nothing.
    app.html_edit()->toggle_flash();
    QVERIFY(app.html_edit()->extraSelections().isEmpty());
    app.html_edit()->toggle_flash();
    QVERIFY(!app.html_edit()->extraSelections().isEmpty());
    // A hidden prompt: no shade and the flashing stops.
    app.prompt_window()->hide();
    app.html_edit()->update_shading();
    QVERIFY(app.html_edit()->extraSelections().isEmpty());
    QVERIFY(!app.html_edit()->flash_timer->isActive());
}

void TestCustomTextEdit::active_editor() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    // Neither focused nor selected: the script editor.
    app.html_edit()->clearFocus();
    // The cast gives both sides the same pointer type, which QCOMPARE requires.
    QCOMPARE(app.editors()->active_editor(), static_cast<QTextEdit*>(app.html_edit()));
    // A selection in the hidden editor makes it the target.
    QTextCursor c = app.edit_window()->textCursor();
    c.select(QTextCursor::Document);
    app.edit_window()->setTextCursor(c);
    // Selecting all of an empty document selects nothing, so this makes sure the next comparison
    // really tests a selection.
    QVERIFY(app.edit_window()->textCursor().hasSelection());
    QCOMPARE(app.editors()->active_editor(), app.edit_window());
}

void TestCustomTextEdit::selection_cache_expires() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    double now = 1000.0;
    // Installed before the selection is made, so that its time stamp comes from this clock too.
    // The lambda reads now by reference, so raising the variable moves the editor's time forward
    // without any waiting.
    app.editors()->set_wall_clock([&] { return now; });
    QTextCursor c = app.html_edit()->textCursor();
    c.setPosition(3);
    c.setPosition(9, QTextCursor::KeepAnchor);
    app.html_edit()->setTextCursor(c);
    now += 0.5;
    // Recorded at 1000.0 and asked for at 1000.5, the selection is still recent.
    QCOMPARE(app.editors()->recent_cached_selection(app.html_edit()),
             std::make_optional(std::make_pair(3, 9)));
    now += 1.0; // 1.5 s after it was recorded
    QVERIFY(!app.editors()->recent_cached_selection(app.html_edit()));
    // Nothing was selected in this editor, so it must not be given the other one's range.
    QVERIFY(!app.editors()->recent_cached_selection(app.edit_window()));
}

void TestCustomTextEdit::selection_bounds_are_ordered() {
    CustomTextEdit edit;
    edit.setPlainText(QStringLiteral("0123456789"));
    QVERIFY(!edit.selection_bounds());
    QTextCursor c = edit.textCursor();
    // The anchor is at 8 and the cursor at 2, as when selecting backwards. The bounds must still
    // come out as 2 and 8.
    c.setPosition(8);
    c.setPosition(2, QTextCursor::KeepAnchor);
    edit.setTextCursor(c);
    QCOMPARE(edit.selection_bounds(), std::make_optional(std::make_pair(2, 8)));
}

QTEST_MAIN(TestCustomTextEdit)
#include "test_custom_text_edit.moc"
