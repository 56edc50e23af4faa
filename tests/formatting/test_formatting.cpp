/*
 * Qt Test suite that runs formatting commands against one live TeleprompterApp and then reads back
 * character formats, paragraph formats and toolbar state. The app is built once and shared, so
 * text, selections and toolbar state carry over from one test to the next; that is why tests
 * refill the editor first and undo what could disturb later ones. Time-dependent behaviour uses a
 * fake clock that the tests move by hand instead of sleeping. The bucket tests at the end call
 * plain functions and do not touch the app.
 */
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "editor/formatting_commands.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QtTest>

using namespace qv;

namespace {

// An editor document with runs of the given sizes, each four letters long.
void fill_sizes(QTextEdit* editor, const QList<double>& sizes) {
    // Sizes {12, 18} put 12 pt letters at positions 0 to 3 and 18 pt letters at 4 to 7. The test
    // ranges are computed from this layout, so changing the four-letter run breaks them.
    editor->clear();
    QTextCursor c(editor->document());
    for (double s : sizes) {
        QTextCharFormat f;
        f.setFontPointSize(s);
        // Family and italic are the same for the whole text, so a test can tell whether a command
        // that targets one attribute has damaged another.
        f.setFontFamily(QStringLiteral("Liberation Serif"));
        f.setFontItalic(true);
        c.insertText(QStringLiteral("abcd"), f);
    }
}

// Puts the anchor at from and the cursor at to; equal values leave a bare cursor without a
// selection. textCursor() returns a copy, so the editor sees the change only through
// setTextCursor.
void select(QTextEdit* editor, int from, int to) {
    QTextCursor c = editor->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
}

// Returns the format of the character at pos. QTextCursor::charFormat describes the character
// before the cursor, hence the step of one: with sizes {12, 18}, pos 4 places the cursor at 5 and
// reads the first 18 pt letter.
QTextCharFormat format_at(QTextEdit* editor, int pos) {
    QTextCursor c(editor->document());
    c.setPosition(pos + 1);
    return c.charFormat();
}

} // namespace

class TestFormatting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void size_list_shows_selection_data();
    void size_list_shows_selection();
    void choosing_mixed_changes_nothing();
    void size_applies_to_selection_or_recent_selection_data();
    void size_applies_to_selection_or_recent_selection();
    void loaded_size_adds_item();
    void font_family_keeps_sizes();
    void bold_italic_underline_and_toolbar_state();
    void line_spacing_and_custom();
    void remove_formatting();
    void secondary_editor_is_mirrored();
    void buckets_data();
    void buckets();

private:
    qvtest::TempSettings* temp_ = nullptr;
    TeleprompterApp* app_ = nullptr;
    // What the editors' clock returns, in seconds. The tests add to it to make time pass.
    double now_ = 1000.0;
};

void TestFormatting::initTestCase() {
    // The temporary settings are created before the app and deleted after it, so the app's whole
    // life falls within them.
    temp_ = new qvtest::TempSettings();
    app_ = new TeleprompterApp();
    // The lambda reads now_ again on each call, so a later change of the member takes effect at
    // once.
    app_->editors()->set_wall_clock([this] { return now_; });
    app_->show();
    QVERIFY(QTest::qWaitForWindowExposed(app_));
}

void TestFormatting::cleanupTestCase() {
    delete app_;
    delete temp_;
}

void TestFormatting::size_list_shows_selection_data() {
    QTest::addColumn<QList<double>>("sizes");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("shown");
    // Positions 2 to 6 cover the last two 12 pt letters and the first two 18 pt letters, so no
    // single size describes the selection.
    QTest::newRow("nominal: 12 and 18 pt selected: Mixed")
        << QList<double>{12, 18} << 2 << 6 << "Mixed";
    QTest::newRow("nominal: one size") << QList<double>{12, 18} << 4 << 8 << "18 pt";
    QTest::newRow("nominal: no selection: size at the cursor")
        << QList<double>{12, 18} << 6 << 6 << "18 pt";
    // The selection ends at position 4, where the 18 pt run begins, but holds no letter of that
    // run. Counting the format at the end position would wrongly give "Mixed".
    QTest::newRow("edge: touching the next run only at its start")
        << QList<double>{12, 18} << 0 << 4 << "12 pt";
}

void TestFormatting::size_list_shows_selection() {
    QFETCH(QList<double>, sizes);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, shown);
    fill_sizes(app_->html_edit(), sizes);
    select(app_->html_edit(), from, to);
    // Called directly, so the result does not depend on the selection change having refreshed the
    // toolbar.
    app_->formatting()->update_format_toolbar();
    QCOMPARE(app_->toolbar()->font_size_combo->currentText(), shown);
}

void TestFormatting::choosing_mixed_changes_nothing() {
    fill_sizes(app_->html_edit(), {12, 18});
    select(app_->html_edit(), 2, 6);
    // Created after the text and the selection are in place, so that the setup edits are not
    // counted.
    QSignalSpy changed(app_->html_edit()->document(), &QTextDocument::contentsChanged);
    // Index 0 is the "Mixed" entry, which describes a selection and carries no size to apply.
    app_->formatting()->on_font_size_combo_changed(0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(format_at(app_->html_edit(), 2).fontPointSize(), 12.0);
}

// A size chosen shortly after the selection was lost still goes to the text that had been
// selected. The rows fix that 0.5 seconds is recent enough and 2.0 seconds is not; the exact limit
// between them is left open.
void TestFormatting::size_applies_to_selection_or_recent_selection_data() {
    QTest::addColumn<bool>("keep_selection");
    QTest::addColumn<double>("seconds_later");
    QTest::addColumn<bool>("selection_changed");
    QTest::newRow("nominal: selection") << true << 0.0 << true;
    QTest::newRow("nominal: cleared half a second ago") << false << 0.5 << true;
    QTest::newRow("edge: cleared two seconds ago: typing format only") << false << 2.0 << false;
}

void TestFormatting::size_applies_to_selection_or_recent_selection() {
    QFETCH(bool, keep_selection);
    QFETCH(double, seconds_later);
    QFETCH(bool, selection_changed);
    fill_sizes(app_->html_edit(), {12, 12, 12});
    // Selects the middle four of twelve letters. Positions 1 and 9 lie on either side and must
    // stay at 12 pt in each row, while 5 lies inside.
    select(app_->html_edit(), 4, 8);
    if (!keep_selection) {
        QTextCursor c = app_->html_edit()->textCursor();
        c.clearSelection();
        app_->html_edit()->setTextCursor(c);
    }
    // The clock moves after the selection was cleared and before the command, so this is the age
    // the command sees.
    now_ += seconds_later;
    const int index = app_->toolbar()->font_size_combo->findData(24.0);
    app_->formatting()->on_font_size_combo_changed(index);
    QCOMPARE(format_at(app_->html_edit(), 5).fontPointSize(), selection_changed ? 24.0 : 12.0);
    QCOMPARE(format_at(app_->html_edit(), 1).fontPointSize(), 12.0);
    QCOMPARE(format_at(app_->html_edit(), 9).fontPointSize(), 12.0);
    // Leaves a gap well beyond the two seconds shown above to be too old, so a selection
    // remembered from this row cannot affect the next one.
    now_ += 10;
}

void TestFormatting::loaded_size_adds_item() {
    QComboBox* combo = app_->toolbar()->font_size_combo;
    const int before = combo->count();
    // Listens to currentIndexChanged. A count of zero shows that loading a size updates the list
    // silently, so that code connected to this signal does not take it for a choice by the user.
    QSignalSpy activated(combo, qOverload<int>(&QComboBox::currentIndexChanged));
    app_->formatting()->set_font_size_value(10.5, false);
    QCOMPARE(combo->count(), before + 1);
    QCOMPARE(combo->currentText(), QStringLiteral("10.5 pt"));
    // Sorted among the sizes, right after "Mixed".
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(activated.count(), 0);
    // The same size again finds the item added before, so the list does not grow by duplicates.
    app_->formatting()->set_font_size_value(10.5, false);
    QCOMPARE(combo->count(), before + 1);
    // A negative size is ignored and the previous entry stays selected.
    app_->formatting()->set_font_size_value(-3, false);
    QCOMPARE(combo->currentText(), QStringLiteral("10.5 pt"));
    // Takes the 10.5 pt item out again, because the toolbar is shared with the tests that follow.
    combo->removeItem(1);
}

void TestFormatting::font_family_keeps_sizes() {
    fill_sizes(app_->html_edit(), {12, 18, 30});
    // The range is given backwards, 10 before 2, and must be treated as 2 to 10 with the end
    // excluded. So letters 2 to 9 change family, while 0 and 10 keep the old one.
    QVERIFY(apply_font_family_preserve_sizes(app_->html_edit(), QStringLiteral("Liberation Sans"),
                                             10, 2));
    QCOMPARE(format_at(app_->html_edit(), 0).fontFamily(), QStringLiteral("Liberation Serif"));
    // One position from each of the three runs, so the new family has to cross the size boundaries
    // at 4 and 8.
    for (int pos : {2, 5, 9}) {
        const QTextCharFormat f = format_at(app_->html_edit(), pos);
        QCOMPARE(f.fontFamily(), QStringLiteral("Liberation Sans"));
        QVERIFY(f.fontItalic());
    }
    QCOMPARE(format_at(app_->html_edit(), 5).fontPointSize(), 18.0);
    QCOMPARE(format_at(app_->html_edit(), 9).fontPointSize(), 30.0);
    QCOMPARE(format_at(app_->html_edit(), 10).fontFamily(), QStringLiteral("Liberation Serif"));
    // An empty range and an empty family name are both refused with false.
    QVERIFY(!apply_font_family_preserve_sizes(app_->html_edit(), QStringLiteral("X"), 3, 3));
    QVERIFY(!apply_font_family_preserve_sizes(app_->html_edit(), QString(), 0, 5));

    // The display-font control: a disabled (not installed) font clears the choice.
    QComboBox* combo = app_->toolbar()->display_font_combo;
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    // The enabled flags are set by hand, so the result does not depend on which fonts the machine
    // has installed.
    model->item(1)->setEnabled(false);
    model->item(3)->setEnabled(true);
    app_->formatting()->on_display_font_changed(1);
    QVERIFY(!app_->formatting()->display_font);
    select(app_->html_edit(), 4, 8);
    app_->formatting()->on_display_font_changed(3);
    QCOMPARE(app_->formatting()->display_font.value_or(QString()), combo->itemText(3));
    // Retries while events are processed, so the check also holds if the font reaches the text
    // later from the event loop.
    QTRY_COMPARE(format_at(app_->html_edit(), 5).fontFamily(), combo->itemText(3));
    QCOMPARE(format_at(app_->html_edit(), 5).fontPointSize(), 18.0);
}

void TestFormatting::bold_italic_underline_and_toolbar_state() {
    fill_sizes(app_->html_edit(), {12, 12});
    select(app_->html_edit(), 0, 4);
    // trigger() flips the checked state as a click would, so the toolbar must already reflect the
    // selected run. Were italic not shown as on, the third trigger would turn it on instead of
    // off.
    app_->toolbar()->bold_action->trigger();
    app_->toolbar()->underline_action->trigger();
    app_->toolbar()->italic_action->trigger(); // italic was on: now off
    QCOMPARE(format_at(app_->html_edit(), 1).fontWeight(), int(QFont::Bold));
    QVERIFY(format_at(app_->html_edit(), 1).fontUnderline());
    QVERIFY(!format_at(app_->html_edit(), 1).fontItalic());
    QVERIFY(format_at(app_->html_edit(), 5).fontItalic());
    QVERIFY(format_at(app_->html_edit(), 5).fontWeight() != QFont::Bold);

    // A bare cursor in the untouched second run. The toolbar is checked without an explicit
    // update, so moving the cursor alone must refresh it.
    select(app_->html_edit(), 5, 5);
    QVERIFY(!app_->toolbar()->bold_action->isChecked());
    QVERIFY(app_->toolbar()->italic_action->isChecked());
    select(app_->html_edit(), 1, 2);
    QVERIFY(app_->toolbar()->bold_action->isChecked());
    QVERIFY(app_->toolbar()->underline_action->isChecked());

    app_->toolbar()->align_center_action->trigger();
    QCOMPARE(app_->html_edit()->document()->firstBlock().blockFormat().alignment() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    // setChecked does not emit triggered, so the paragraph stays centred while the toolbar now
    // says left. The update must restore the button from the text.
    app_->toolbar()->align_left_action->setChecked(true);
    app_->formatting()->update_format_toolbar();
    QVERIFY(app_->toolbar()->align_center_action->isChecked());
}

void TestFormatting::line_spacing_and_custom() {
    app_->html_edit()->setPlainText(QStringLiteral("one\ntwo\nthree"));
    // Position 5 lies inside "two", since "one" and its paragraph break take up 0 to 3. A partly
    // selected paragraph gets the spacing as a whole.
    select(app_->html_edit(), 0, 5); // first two paragraphs
    app_->formatting()->on_line_spacing_changed(1);
    // A QTextBlock is a handle into the document, so b shows the current format after each later
    // command; the text itself is not replaced in between.
    QTextBlock b = app_->html_edit()->document()->firstBlock();
    QCOMPARE(b.blockFormat().lineHeight(), 150.0);
    QCOMPARE(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    QCOMPARE(b.next().blockFormat().lineHeight(), 150.0);
    QVERIFY(b.next().next().blockFormat().lineHeight() != 150.0);
    QVERIFY(app_->toolbar()->custom_line_spacing_spin->isHidden());

    // With signals blocked, setting 1.3 does not apply anything by itself. The next command, index
    // 4, must fetch the value from the spin box.
    app_->toolbar()->custom_line_spacing_spin->blockSignals(true);
    app_->toolbar()->custom_line_spacing_spin->setValue(1.3);
    app_->toolbar()->custom_line_spacing_spin->blockSignals(false);
    app_->formatting()->on_line_spacing_changed(4);
    QVERIFY(!app_->toolbar()->custom_line_spacing_spin->isHidden());
    // Rounded because 1.3 has no exact binary form, so the computed percentage may differ slightly
    // from 130.
    QCOMPARE(qRound(b.blockFormat().lineHeight()), 130);
    app_->formatting()->on_custom_line_spacing_changed(2.5);
    QCOMPARE(qRound(b.blockFormat().lineHeight()), 250);
    app_->formatting()->on_line_spacing_changed(0);
    QVERIFY(app_->toolbar()->custom_line_spacing_spin->isHidden());
}

void TestFormatting::remove_formatting() {
    fill_sizes(app_->html_edit(), {12, 18});
    select(app_->html_edit(), 4, 8);
    app_->formatting()->on_remove_formatting();
    // Tests for the absence of the property, not for some default size: the letters must carry no
    // size of their own any more.
    QVERIFY(!format_at(app_->html_edit(), 5).hasProperty(QTextFormat::FontPointSize));
    QVERIFY(!format_at(app_->html_edit(), 5).fontItalic());
    QVERIFY(format_at(app_->html_edit(), 1).fontItalic());
}

void TestFormatting::secondary_editor_is_mirrored() {
    // With a selection in the secondary editor, commands act there and the
    // script editor takes its whole content.
    app_->edit_window()->setPlainText(QStringLiteral("mirror me"));
    select(app_->edit_window(), 0, 6);
    // The script editor gives up both its selection and its focus, so that the selection in the
    // secondary editor decides which one is active.
    select(app_->html_edit(), 0, 0);
    app_->html_edit()->clearFocus();
    QCOMPARE(app_->editors()->active_editor(), app_->edit_window());
    app_->formatting()->on_bold(true);
    QCOMPARE(app_->html_edit()->toPlainText(), QStringLiteral("mirror me"));
    QCOMPARE(format_at(app_->html_edit(), 1).fontWeight(), int(QFont::Bold));
    // The flag that marks a mirror copy in progress must be down again once the command has
    // returned.
    QVERIFY(!app_->editors()->in_mirror_sync());
    select(app_->edit_window(), 0, 0);
}

// Rows sit on or just beyond the limits: size 14 still belongs to "<=14" while 14.5 moves on to
// "14-18", and spacing 2.5 still belongs to "1.8-2.5". Text that is no number and an empty
// QVariant both give "unknown".
void TestFormatting::buckets_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("bucket");
    QTest::newRow("size 14") << "font" << QVariant(14) << "<=14";
    QTest::newRow("size 14.5") << "font" << QVariant(14.5) << "14-18";
    QTest::newRow("size 22") << "font" << QVariant(22) << "18-22";
    QTest::newRow("size 24") << "font" << QVariant(24) << "23-28";
    QTest::newRow("size 36") << "font" << QVariant(36) << "29-36";
    QTest::newRow("size 72") << "font" << QVariant(72) << "37+";
    QTest::newRow("size text") << "font" << QVariant(QStringLiteral("big")) << "unknown";
    QTest::newRow("spacing 1.0") << "spacing" << QVariant(1.0) << "<=1.0";
    QTest::newRow("spacing 1.5") << "spacing" << QVariant(1.5) << "1.4-1.8";
    QTest::newRow("spacing 2.5") << "spacing" << QVariant(2.5) << "1.8-2.5";
    QTest::newRow("spacing 3") << "spacing" << QVariant(3) << "2.5+";
    QTest::newRow("speed 2") << "speed" << QVariant(2) << "1-3";
    QTest::newRow("speed 3") << "speed" << QVariant(3) << "4-7";
    QTest::newRow("speed 7") << "speed" << QVariant(7) << "8+";
    QTest::newRow("speed none") << "speed" << QVariant() << "unknown";
}

void TestFormatting::buckets() {
    QFETCH(QString, function);
    QFETCH(QVariant, value);
    QFETCH(QString, bucket);
    // A function name other than "font" or "spacing" falls through to the speed buckets, so a
    // misspelt name in a row would be checked against the wrong function.
    const QString got = function == QLatin1String("font")      ? bucket_font_size(value)
                        : function == QLatin1String("spacing") ? bucket_line_spacing(value)
                                                               : bucket_scroll_speed_default(value);
    QCOMPARE(got, bucket);
}

// Supplies main() with the application object. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestFormatting)
#include "test_formatting.moc"
