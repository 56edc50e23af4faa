/*
 * Drives the Edit menu through a real main window and checks what each command does to the script.
 * Most tests build a new app on temporary settings, fetch actions by object name, trigger them and
 * then read the editor, the clipboard or the dialogs that appear. The shortcut test only inspects
 * the actions and never shows the window. Clipboard content is shared by the whole process, so a
 * test that depends on it sets or clears it first.
 */
#include "documents/document_commands.h"
#include "editor/custom_text_edit.h"
#include "find/find_replace_dialog.h"
#include "main_window/menus.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_window.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest>

using namespace qv;

// The Edit menu as the window wires it: Undo and Redo follow the one
// history, "Paste Text Only" and Find.
class TestEditMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undo_and_redo_follow_the_history();
    void paste_text_only();
    void find_opens_from_the_menu_and_the_prompt();
    void keys_a_linux_user_expects_data();
    void keys_a_linux_user_expects();
    void clipboard_commands_act_on_the_script();
};

void TestEditMenu::undo_and_redo_follow_the_history() {
    // Declared before the app, so it is in place when the app is constructed and outlives it on
    // the way out.
    qvtest::TempSettings settings;
    TeleprompterApp app;
    app.show();
    QAction* undo = menu_action(&app, QStringLiteral("undo_action"));
    QAction* redo = menu_action(&app, QStringLiteral("redo_action"));
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
    CustomTextEdit* edit = app.html_edit();
    const QString before = edit->toPlainText();
    edit->moveCursor(QTextCursor::Start);
    // Three keystrokes are sent, yet a single undo below must bring back the old text and leave
    // Undo disabled, so typing has to merge into one history step.
    QTest::keyClicks(edit, QStringLiteral("Hi "));
    QVERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(edit->toPlainText(), before);
    QVERIFY(!undo->isEnabled());
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QVERIFY(edit->toPlainText().startsWith(QStringLiteral("Hi ")));

    // A cleared document starts a fresh history.
    app.document_commands()->clear_document();
    // Undo was available after the redo, so this shows that clearing drops the old steps and is
    // not itself a step that can be undone.
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
}

void TestEditMenu::paste_text_only() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    app.show();
    CustomTextEdit* edit = app.html_edit();
    edit->setFocus();
    edit->moveCursor(QTextCursor::Start);
    const QString before = edit->toPlainText();
    QAction* paste = menu_action(&app, QStringLiteral("paste_text_only_action"));
    // With an empty clipboard the command must leave the script as it was.
    QApplication::clipboard()->clear();
    paste->trigger();
    QCOMPARE(edit->toPlainText(), before);

    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto* data = new QMimeData();
    data->setHtml(QStringLiteral("<b>Bold</b> text"));
    data->setText(QStringLiteral("Bold text"));
    QApplication::clipboard()->setMimeData(data);
    paste->trigger();
    QCOMPARE(edit->toPlainText(), QStringLiteral("Bold text") + before);
    QTextCursor c(edit->document());
    // A cursor's charFormat() describes the character before it, so position 2 reads the "o" of
    // "Bold", which is bold in the HTML form and must not be in the script.
    c.setPosition(2);
    QVERIFY(c.charFormat().fontWeight() <= QFont::Normal);
}

void TestEditMenu::find_opens_from_the_menu_and_the_prompt() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    app.show();
    app.menus().find_action->trigger();
    QList<FindReplaceDialog*> dialogs = app.findChildren<FindReplaceDialog*>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->isVisible());
    QCOMPARE(dialogs.first()->windowTitle(), QStringLiteral("Find and Replace"));
    QVERIFY(!dialogs.first()->is_connected());

    app.state()->set_connected(true);
    app.update_ui_visibility();
    // From the prompt window, as when it is full screen and has the keyboard.
    PromptWindow* pw = app.prompt_window();
    pw->activateWindow();
    // Shortcuts are matched against the active window, so the key press has to wait until the
    // prompt window is active.
    QVERIFY(QTest::qWaitForWindowActive(pw));
    QTest::keyClick(pw, Qt::Key_F, Qt::ControlModifier);
    dialogs = app.findChildren<FindReplaceDialog*>();
    // The unconnected dialog from the menu still exists as a child, so the connected one makes two
    // and is taken from the end of the list.
    QCOMPARE(dialogs.size(), 2);
    FindReplaceDialog* linked = dialogs.last();
    QCOMPARE(linked->windowTitle(), QStringLiteral("Find"));
    QVERIFY(linked->is_connected());
}

void TestEditMenu::keys_a_linux_user_expects_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::newRow("Save As") << "save_as_action"
                             << "Ctrl+Shift+S";
    QTest::newRow("Redo") << "redo_action"
                          << "Ctrl+Shift+Z";
    // Redo has two rows because the one action must carry both keys.
    QTest::newRow("Redo, the other way") << "redo_action"
                                         << "Ctrl+Y";
    QTest::newRow("Cut") << "cut_action"
                         << "Ctrl+X";
    QTest::newRow("Copy") << "copy_action"
                          << "Ctrl+C";
    QTest::newRow("Paste") << "paste_action"
                           << "Ctrl+V";
    QTest::newRow("Select All") << "select_all_action"
                                << "Ctrl+A";
}

void TestEditMenu::keys_a_linux_user_expects() {
    QFETCH(QString, action);
    QFETCH(QString, key);
    qvtest::TempSettings settings;
    TeleprompterApp app;
    QAction* command = menu_action(&app, action);
    QVERIFY(command);
    // Looks through the whole shortcut list, not just the primary key, so an action with several
    // keys passes for each of them.
    QVERIFY2(command->shortcuts().contains(QKeySequence(key)),
             qPrintable(QKeySequence::listToString(command->shortcuts())));
}

void TestEditMenu::clipboard_commands_act_on_the_script() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    app.show();
    CustomTextEdit* edit = app.html_edit();
    edit->setPlainText(QStringLiteral("One line."));
    menu_action(&app, QStringLiteral("select_all_action"))->trigger();
    QCOMPARE(edit->textCursor().selectedText(), QStringLiteral("One line."));
    menu_action(&app, QStringLiteral("copy_action"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("One line."));
    // Moving the caret drops the selection; otherwise the paste would replace the selected text
    // and leave one copy instead of two.
    edit->moveCursor(QTextCursor::End);
    menu_action(&app, QStringLiteral("paste_action"))->trigger();
    QTRY_COMPARE(edit->toPlainText(), QStringLiteral("One line.One line."));
    menu_action(&app, QStringLiteral("select_all_action"))->trigger();
    menu_action(&app, QStringLiteral("cut_action"))->trigger();
    QCOMPARE(edit->toPlainText(), QString());
}

QTEST_MAIN(TestEditMenu)
#include "test_edit_menu.moc"
