/*
 * Runs the text and highlight colour dialogs against a real application window and checks what the
 * editor shows during the preview and after OK or Cancel. A test prepares the text and selection,
 * calls on_text_color or on_highlight_color, changes the colour through the dialog and then
 * accepts or rejects it. While the dialog is open, cp->session holds the edited ranges and undo
 * counts; it is empty again once the dialog closes. The question about existing colours is
 * replaced by a callback that records its wording in asked_ and returns answer_, so no test waits
 * for a click.
 */
#include "editor/color_preview.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QColorDialog>
#include <QTextBlock>
#include <QtTest>

using namespace qv;

namespace {

// "red green blue": three words, each in its own colour.
void fill_coloured(QTextEdit* editor) {
    // The words take 0 to 3, 4 to 9 and 10 to 13, each of the first two with its trailing space.
    // The history is cleared at the end so that undo in a test cannot reach back into this setup.
    editor->clear();
    QTextCursor c(editor->document());
    const QList<QPair<QString, QColor>> words{{QStringLiteral("red "), Qt::red},
                                              {QStringLiteral("green "), Qt::darkGreen},
                                              {QStringLiteral("blue"), Qt::blue}};
    for (const auto& [text, colour] : words) {
        QTextCharFormat f;
        f.setForeground(colour);
        c.insertText(text, f);
    }
    editor->document()->clearUndoRedoStacks();
}

// The first call drops the old selection and the second moves just the cursor end, so from is the
// anchor and to the exclusive end.
void select(QTextEdit* editor, int from, int to) {
    QTextCursor c = editor->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
}

// Gives the colour of the character at pos. A cursor reports the format of the character before
// it, hence the + 1.
QColor fg_at(QTextEdit* editor, int pos) {
    QTextCursor c(editor->document());
    c.setPosition(pos + 1);
    return c.charFormat().foreground().color();
}

QBrush bg_at(QTextEdit* editor, int pos) {
    QTextCursor c(editor->document());
    c.setPosition(pos + 1);
    return c.charFormat().background();
}

// Counts the selections that carry the preview property. intProperty gives 0 where the property is
// missing, so marks from other features do not count.
int preview_marks(QTextEdit* editor) {
    int n = 0;
    for (const auto& s : editor->extraSelections()) {
        n += s.format.intProperty(LIVE_COLOR_PREVIEW_PROPERTY) == 1;
    }
    return n;
}

} // namespace

// Qt Test runs init and cleanup around each test and each data row, so each starts with a new
// window, no open dialog and no session.
class TestColorPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void live_preview_then_close_data();
    void live_preview_then_close();
    void retargets_to_a_new_selection();
    void typing_colour_without_selection();
    void ok_on_the_opening_colour_applies_it_data();
    void ok_on_the_opening_colour_applies_it();
    void remove_colour_choice();
    void preview_mark_coexists_with_other_extra_selections();

private:
    qvtest::TempSettings* temp_ = nullptr;
    TeleprompterApp* app_ = nullptr;
    // One entry per question, holding the text and the label of the change button with a bar
    // between them.
    QStringList asked_;
    ColorPreview::ColorChoice answer_ = ColorPreview::ColorChoice::Change;
};

void TestColorPreview::init() {
    // Created before the window and deleted after it, so the temporary settings are there for the
    // window's whole life.
    temp_ = new qvtest::TempSettings();
    app_ = new TeleprompterApp();
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_));
    // One test object serves all the tests, so entries from an earlier one would still be here.
    // answer_ is not reset, which is why a test that expects the question sets it first.
    asked_.clear();
    app_->color_preview()->ask_color_options = [this](const QString& text, const QString& change) {
        asked_ << text + QLatin1Char('|') + change;
        return answer_;
    };
}

void TestColorPreview::cleanup() {
    delete app_;
    delete temp_;
    app_ = nullptr;
}

void TestColorPreview::live_preview_then_close_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("nominal: Cancel restores every fragment") << false;
    QTest::newRow("nominal: OK keeps the colour") << true;
}

// Changes a selection across three colours several times, then closes the dialog with OK or
// Cancel. The preview writes into the document itself, so Cancel must give each fragment its own
// colour back.
void TestColorPreview::live_preview_then_close() {
    QFETCH(bool, ok);
    ColorPreview* cp = app_->color_preview();
    fill_coloured(app_->html_edit());
    select(app_->html_edit(), 2, 12); // "d green bl"
    answer_ = ColorPreview::ColorChoice::Change;
    cp->on_text_color();
    QCOMPARE(asked_.size(), 1);
    QCOMPARE(asked_.first(), QString::fromUtf8("Your selection contains colored text. What do you "
                                               "want to do?|Change text color\u2026"));
    QColorDialog* dialog = cp->text_color_dialog;
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Text color"));
    // The selection gives way to the thin underline, so the colour shows.
    QVERIFY(!app_->html_edit()->textCursor().hasSelection());
    QCOMPARE(preview_marks(app_->html_edit()), 1);

    // Three changes in a row, as when dragging in the dialog. The last one must win.
    for (const QColor& c : {QColor(Qt::cyan), QColor(Qt::magenta), QColor(10, 20, 30)}) {
        dialog->setCurrentColor(c);
    }
    // One sample from each word inside 2 to 12. The characters at 0 and 12 are just outside the
    // changed part and keep red and blue; 12 also shows that the end is exclusive.
    for (int pos : {2, 4, 11}) {
        QCOMPARE(fg_at(app_->html_edit(), pos), QColor(10, 20, 30));
    }
    QCOMPARE(fg_at(app_->html_edit(), 0), QColor(Qt::red));
    QCOMPARE(fg_at(app_->html_edit(), 12), QColor(Qt::blue));
    // The three changes count as one entry on the document's undo stack, the number that has to be
    // taken back on Cancel.
    QCOMPARE(cp->session->undo_counts.value(app_->html_edit()->document()), 1);

    if (ok) {
        dialog->accept();
        QCOMPARE(fg_at(app_->html_edit(), 4), QColor(10, 20, 30));
        QVERIFY(!cp->session);
        QCOMPARE(preview_marks(app_->html_edit()), 0);
        // Every live change together is one undo step.
        app_->html_edit()->document()->undo();
        QCOMPARE(fg_at(app_->html_edit(), 2), QColor(Qt::red));
        QCOMPARE(fg_at(app_->html_edit(), 4), QColor(Qt::darkGreen));
        QCOMPARE(fg_at(app_->html_edit(), 11), QColor(Qt::blue));
        // The setup cleared the history, so an empty stack after one undo proves that no further
        // entry was left by the preview.
        QVERIFY(!app_->html_edit()->document()->isUndoAvailable());
    } else {
        dialog->reject();
        QVERIFY(!cp->session);
        QCOMPARE(preview_marks(app_->html_edit()), 0);
        // Cancel takes its changes back and does not add an opposite edit: nothing remains that
        // the user could undo.
        QVERIFY(!app_->html_edit()->document()->isUndoAvailable());
    }
    if (!ok) {
        QCOMPARE(fg_at(app_->html_edit(), 2), QColor(Qt::red));
        QCOMPARE(fg_at(app_->html_edit(), 4), QColor(Qt::darkGreen));
        QCOMPARE(fg_at(app_->html_edit(), 11), QColor(Qt::blue));
    }
}

// While the dialog stays open, a new selection becomes the target of the next colour. The first
// word keeps what it got, yet Cancel has to clear both words.
void TestColorPreview::retargets_to_a_new_selection() {
    ColorPreview* cp = app_->color_preview();
    app_->html_edit()->setPlainText(QStringLiteral("first second"));
    app_->html_edit()->document()->clearUndoRedoStacks();
    select(app_->html_edit(), 0, 5);
    cp->on_text_color();
    // Plain text has no colour that could be lost, so the dialog opens without the question.
    QVERIFY(asked_.isEmpty());
    cp->text_color_dialog->setCurrentColor(Qt::red);
    // The operator selects the second word; it is taken on the next turn.
    select(app_->html_edit(), 6, 12);
    // The new selection is picked up through the event loop, so this waits until it has been
    // turned into a preview range.
    QTRY_VERIFY(!app_->html_edit()->textCursor().hasSelection());
    QCOMPARE(cp->session->selection_ranges.value(app_->html_edit()), qMakePair(6, 12));
    cp->text_color_dialog->setCurrentColor(Qt::blue);
    QCOMPARE(fg_at(app_->html_edit(), 1), QColor(Qt::red));
    QCOMPARE(fg_at(app_->html_edit(), 8), QColor(Qt::blue));
    cp->text_color_dialog->reject();
    QVERIFY(!bg_at(app_->html_edit(), 1).color().isValid() ||
            !QTextCursor(app_->html_edit()->document())
                 .charFormat()
                 .hasProperty(QTextFormat::ForegroundBrush));
    // Tests for the property itself, since text without a foreground also reports a colour. Cancel
    // must remove the property and not set a default one.
    QTextCursor probe(app_->html_edit()->document());
    probe.setPosition(2);
    QVERIFY(!probe.charFormat().hasProperty(QTextFormat::ForegroundBrush));
    probe.setPosition(8);
    QVERIFY(!probe.charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

// With nothing selected the colour goes into the format for the next typed text. The document does
// not change, and Cancel takes the property out of that format again.
void TestColorPreview::typing_colour_without_selection() {
    ColorPreview* cp = app_->color_preview();
    app_->html_edit()->setPlainText(QStringLiteral("text"));
    app_->html_edit()->moveCursor(QTextCursor::End);
    cp->on_highlight_color();
    QCOMPARE(cp->highlight_color_dialog->windowTitle(), QStringLiteral("Highlight color"));
    cp->highlight_color_dialog->setCurrentColor(Qt::green);
    QCOMPARE(app_->html_edit()->currentCharFormat().background().color(), QColor(Qt::green));
    QCOMPARE(app_->html_edit()->toPlainText(), QStringLiteral("text"));
    cp->highlight_color_dialog->reject();
    QVERIFY(!app_->html_edit()->currentCharFormat().hasProperty(QTextFormat::BackgroundBrush));
}

void TestColorPreview::ok_on_the_opening_colour_applies_it_data() {
    QTest::addColumn<bool>("foreground");
    QTest::addColumn<bool>("with_selection");
    QTest::newRow("text colour on a selection") << true << true;
    QTest::newRow("highlight on a selection") << false << true;
    QTest::newRow("highlight for typing") << false << false;
}

// Accepting the colour a dialog opens with brings no colour change, so applying it cannot depend
// on one. The rows cover both dialogs and the case without a selection.
void TestColorPreview::ok_on_the_opening_colour_applies_it() {
    QFETCH(bool, foreground);
    QFETCH(bool, with_selection);
    ColorPreview* cp = app_->color_preview();
    QTextEdit* editor = app_->html_edit();
    editor->setPlainText(QStringLiteral("first second"));
    editor->document()->clearUndoRedoStacks();
    if (with_selection) {
        select(editor, 0, 5);
    } else {
        editor->moveCursor(QTextCursor::End);
    }
    foreground ? cp->on_text_color() : cp->on_highlight_color();
    QColorDialog* dialog = foreground ? cp->text_color_dialog : cp->highlight_color_dialog;
    QVERIFY(dialog && dialog->isVisible());
    // Read before accept, as this is the value the text must end up with.
    const QColor opening = dialog->currentColor();
    QVERIFY(opening.isValid());
    // OK without touching the colour.
    dialog->accept();
    QVERIFY(!cp->session);
    const QTextFormat::Property property =
        foreground ? QTextFormat::ForegroundBrush : QTextFormat::BackgroundBrush;
    QTextCharFormat format;
    if (with_selection) {
        QTextCursor probe(editor->document());
        probe.setPosition(3);
        format = probe.charFormat();
        // Position 9 lies in the second word, outside the selection 0 to 5, and must stay without
        // the colour.
        probe.setPosition(9);
        QVERIFY(!probe.charFormat().hasProperty(property));
    } else {
        format = editor->currentCharFormat();
    }
    // The property is checked before its value: an unset brush also gives a colour, which could
    // happen to equal the opening one.
    QVERIFY(format.hasProperty(property));
    QCOMPARE(format.brushProperty(property).color(), opening);
}

// The answers that open no dialog: Remove clears the colour at once, Cancel stops before anything
// has started.
void TestColorPreview::remove_colour_choice() {
    ColorPreview* cp = app_->color_preview();
    app_->html_edit()->clear();
    QTextCursor c(app_->html_edit()->document());
    QTextCharFormat marked;
    marked.setBackground(Qt::yellow);
    c.insertText(QStringLiteral("plain "));
    c.insertText(QStringLiteral("marked"), marked);
    select(app_->html_edit(), 0, 12);
    answer_ = ColorPreview::ColorChoice::Remove;
    cp->on_highlight_color();
    QCOMPARE(asked_.first(),
             QString::fromUtf8("Your selection contains highlight. What do you want to "
                               "do?|Change highlight\u2026"));
    QVERIFY(!cp->highlight_color_dialog || !cp->highlight_color_dialog->isVisible());
    QTextCursor probe(app_->html_edit()->document());
    // Position 9 reads a letter of the word marked, which fills 6 to 12. Removing the highlight
    // must clear its property without adding a text colour.
    probe.setPosition(9);
    QVERIFY(!probe.charFormat().hasProperty(QTextFormat::BackgroundBrush));
    QVERIFY(!probe.charFormat().hasProperty(QTextFormat::ForegroundBrush));

    // Cancel in the question does nothing at all.
    select(app_->html_edit(), 0, 12);
    app_->html_edit()->textCursor().mergeCharFormat(marked);
    answer_ = ColorPreview::ColorChoice::Cancel;
    cp->on_text_color();
    QVERIFY(!cp->session);
    // The pointer is still null because this test has not opened the text colour dialog, and each
    // test has its own window.
    QVERIFY(!cp->text_color_dialog);
}

// setExtraSelections replaces the whole list, so another feature that sets its marks directly
// would wipe out the preview underline. Going through ColorPreview adds the underline to the given
// list.
void TestColorPreview::preview_mark_coexists_with_other_extra_selections() {
    ColorPreview* cp = app_->color_preview();
    app_->html_edit()->setPlainText(QStringLiteral("one two three"));
    select(app_->html_edit(), 4, 7);
    cp->on_text_color();
    const auto shade = app_->html_edit()->shade_selections(0, 3);
    QCOMPARE(shade.size(), 1);
    app_->color_preview()->set_extraselections_with_live_color_preview(app_->html_edit(), shade);
    // One shade over 0 to 3 plus the preview mark on the word two.
    QCOMPARE(app_->html_edit()->extraSelections().size(), 2);
    QCOMPARE(preview_marks(app_->html_edit()), 1);
    cp->text_color_dialog->accept();
    // Closing the dialog takes away its own mark and leaves the shade, so it has to filter the
    // list and not clear it.
    QCOMPARE(app_->html_edit()->extraSelections().size(), 1);
    QCOMPARE(preview_marks(app_->html_edit()), 0);
}

// The tests show a window, so they need the application object that this main creates.
QTEST_MAIN(TestColorPreview)
#include "test_color_preview.moc"
