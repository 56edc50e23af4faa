/*
 * Exercises the main window as a whole: the tests build it over temporary settings, act through
 * clicks, keys, menu actions or direct calls, and read the outcome from widgets, stored settings
 * and the recorded diagnostics events. Two tests do without the application window: start-up
 * geometry is checked on plain rectangles and the top visible block on a bare text editor.
 * Questions and file dialogs are replaced by callbacks on the document commands that answer at
 * once, so nothing waits for a user. Where a closed dialog has to disappear, the test lets the
 * event loop turn until it is gone.
 */
#include "app/app_info.h"
#include "app/log.h"
#include "diagnostics/diagnostics_manager.h"
#include "diagnostics/support_dialog.h"
#include "documents/document_commands.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "hotkeys/hotkey_manager.h"
#include "main_window/about_box.h"
#include "main_window/menus.h"
#include "main_window/settings_wiring.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "prompt/prompt_window.h"
#include "settings_dialog/hotkey_capture_edit.h"
#include "settings_dialog/shortcut_settings_dialog.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"
#include "ui/startup_geometry.h"

#include "app/settings.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

using namespace qv;

// Qt Test runs each private slot as a test; one with a matching _data slot runs once per row of
// that table, with QFETCH reading the row by column name. A new test must be declared here to be
// run.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startup_rects_data();
    void startup_rects();
    void construction_shows_sample_script();
    void title_bar_close_keeps_window_open_data();
    void title_bar_close_keeps_window_open();
    void title_marks_unsaved_changes();
    void about_box_names_program_versions_licence_and_settings();
    void quit_without_changes_writes_margins_and_ends_loop();
    void quit_refused_data();
    void quit_refused();
    void log_action_format();
    void connected_view_hides_editor_row();
    void top_visible_block_number();
    void support_opens_from_toolbar_and_help_menu();
    void settings_open_once_from_toolbar_and_apply_reaches_the_shortcuts();
};

// A null edit, prompt and tour rectangle marks a row where no split into thirds is expected; main
// then holds the fall-back rectangle. In the other rows main equals the edit rectangle.
void TestMainWindow::startup_rects_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("edit");
    QTest::addColumn<QRect>("prompt");
    QTest::addColumn<QRect>("tour");
    QTest::addColumn<QRect>("main");
    QTest::newRow("1920 wide at x 0")
        << QRect(0, 0, 1920, 1080) << QRect(0, 0, 640, 540) << QRect(640, 0, 640, 540)
        << QRect(1280, 0, 640, 540) << QRect(0, 0, 640, 540);
    // 1001 / 3 gives 333 and 777 / 2 gives 388. The tour starts at 100 + 2 * 333 = 766 and gets
    // 1001 - 666 = 335, so the three columns cover the full width with no gap.
    QTest::newRow("odd width: tour takes the rest")
        << QRect(100, 25, 1001, 777) << QRect(100, 25, 333, 388) << QRect(433, 25, 333, 388)
        << QRect(766, 25, 335, 388) << QRect(100, 25, 333, 388);
    QTest::newRow("zero-sized: fall-back")
        << QRect(0, 0, 0, 0) << QRect() << QRect() << QRect() << QRect(0, 0, 0, 0);
    // Half of height 1 rounds down to 0, so there is no usable third; the fall-back width is 900 *
    // 0.375 = 337.5, cut to 337, and its height is 0 as well.
    QTest::newRow("too short for thirds: 37.5 % by 50 %")
        << QRect(10, 20, 900, 1) << QRect() << QRect() << QRect() << QRect(10, 20, 337, 0);
    QTest::newRow("too narrow for thirds")
        << QRect(0, 0, 2, 600) << QRect() << QRect() << QRect() << QRect(0, 0, 0, 300);
}

void TestMainWindow::startup_rects() {
    QFETCH(QRect, available);
    QFETCH(QRect, edit);
    QFETCH(QRect, prompt);
    QFETCH(QRect, tour);
    QFETCH(QRect, main);
    const auto thirds = compute_startup_thirds_rects(available);
    QCOMPARE(thirds.has_value(), !edit.isNull());
    if (thirds) {
        QCOMPARE(thirds->value(QStringLiteral("edit")), edit);
        QCOMPARE(thirds->value(QStringLiteral("prompt")), prompt);
        QCOMPARE(thirds->value(QStringLiteral("tour")), tour);
    }
    QCOMPARE(startup_main_window_rect(available), main);
}

void TestMainWindow::construction_shows_sample_script() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    QCOMPARE(app.windowTitle(),
             QStringLiteral("Quorvelith v%1 - Untitled[*]").arg(CURRENT_VERSION));
    QVERIFY(app.html_edit()->toPlainText().startsWith(QStringLiteral("Welcome to Quorvelith.")));
    // Four paragraphs separated by empty (non-breaking space) paragraphs.
    QCOMPARE(app.html_edit()->document()->blockCount(), 7);
    QVERIFY(!app.html_edit()->document()->isModified());
    QCOMPARE(app.html_edit()->document()->defaultFont().pointSize(), 24);
    QCOMPARE(app.state()->zoom(), 200);
    QVERIFY(app.state()->inverted());
    // Persisted reads leave their defaults in the store.
    auto s = app_settings();
    QVERIFY(s->contains(QStringLiteral("prompt_left_margin")));
    QVERIFY(!s->contains(QStringLiteral("eyeline/enabled")));
    QVERIFY(ZevavavuzAzevDiagnosticsManager::active() == app.services()->diagnostics());
}

void TestMainWindow::title_bar_close_keeps_window_open_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QString>("logged");
    QTest::newRow("No: discarded and cleared")
        << int(QMessageBox::No) << true << "Discarded changes before closing document";
    QTest::newRow("Cancel: kept") << int(QMessageBox::Cancel) << false
                                  << "Cancelled document close";
    // Yes on an untitled script leads to Save As, and the stubbed path dialog gives back an empty
    // choice, so nothing is saved and the text has to survive.
    QTest::newRow("Yes, Save As cancelled: kept")
        << int(QMessageBox::Yes) << false << "Cancelled document close due to unsaved changes";
}

// Closing by the title bar clears or keeps the document but leaves the window showing, whatever
// the answer. Only the No row ends with an empty, unmodified editor.
void TestMainWindow::title_bar_close_keeps_window_open() {
    QFETCH(int, answer);
    QFETCH(bool, cleared);
    QFETCH(QString, logged);
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.html_edit()->setPlainText(QStringLiteral("My script"));
    // Setting the whole text resets the modified flag, so it is raised by hand; without it close()
    // would have nothing to ask about.
    app.html_edit()->document()->setModified(true);
    QStringList asked;
    app.document_commands()->dialogs.ask = [&](const QString& title, const QString& text,
                                               DocumentDialogs::Reply<int> answered) {
        asked << title + QLatin1Char('|') + text;
        // The reply is given inside the call, so the whole close sequence has run by the time
        // close() returns and the checks below need no event loop.
        answered(answer);
    };
    // An untitled script saves through Save As; its dialog is cancelled.
    app.document_commands()->dialogs.save_path =
        [](const QString&, const QString&, const QStringList&, const QString&,
           DocumentDialogs::Reply<const FileChoice&> chosen) { chosen(FileChoice{}); };
    QStringList actions;
    set_log_recorder(nullptr);
    app.close();
    QVERIFY(app.isVisible());
    QCOMPARE(asked, QStringList{QStringLiteral(
                        "Save Changes|Do you want to save changes before closing?")});
    QCOMPARE(app.html_edit()->toPlainText().isEmpty(), cleared);
    QCOMPARE(app.isWindowModified(), !cleared);
    bool found = false;
    for (const auto& e : app.services()->diagnostics()->events()) {
        found |= e.record()
                     .value(QStringLiteral("payload"))
                     .toObject()
                     .value(QStringLiteral("text"))
                     .toString() == logged;
    }
    QVERIFY2(found, qPrintable(logged));
}

void TestMainWindow::title_marks_unsaved_changes() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // What the title bar shows: Qt resolves the [*] placeholder.
    auto shown = [&] { return app.windowHandle()->title(); };
    QCOMPARE(shown(), QStringLiteral("Quorvelith v%1 - Untitled").arg(CURRENT_VERSION));
    app.html_edit()->setFocus();
    app.html_edit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(app.html_edit(), QStringLiteral("more"));
    QVERIFY(app.isWindowModified());
    QCOMPARE(shown(), QStringLiteral("Quorvelith v%1 - Untitled*").arg(CURRENT_VERSION));
    // Undoing back to the loaded text is unmodified again.
    while (app.html_edit()->document()->isUndoAvailable()) {
        app.html_edit()->document()->undo();
    }
    QVERIFY(!app.isWindowModified());
    QCOMPARE(shown(), QStringLiteral("Quorvelith v%1 - Untitled").arg(CURRENT_VERSION));
    // Replacing the whole text (as opening a script does) clears the mark,
    // although Qt sends no modificationChanged for it.
    QTest::keyClicks(app.html_edit(), QStringLiteral("again"));
    QVERIFY(app.isWindowModified());
    app.html_edit()->setHtml(QStringLiteral("<p>Another script</p>"));
    QVERIFY(!app.html_edit()->document()->isModified());
    QVERIFY(!app.isWindowModified());
}

void TestMainWindow::about_box_names_program_versions_licence_and_settings() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QAction* about = menu_action(&app, QStringLiteral("about_action"));
    QVERIFY(about);
    about->trigger();
    auto* box = app.findChild<QMessageBox*>(QStringLiteral("about_box"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QCOMPARE(box->windowTitle(), QStringLiteral("About Quorvelith"));
    // The box text is HTML; a round trip through a document gives the text a reader sees, with
    // entities decoded and tags gone.
    QTextDocument shown;
    shown.setHtml(box->text());
    const QString text = shown.toPlainText();
    const QString settings_file = app_settings()->fileName();
    // Makes sure the path looked for below is the temporary store and not the user's own file.
    QCOMPARE(settings_file, temp.app_store_file());
    for (const QString& want :
         {QStringLiteral("Quorvelith"), QStringLiteral("Version"), CURRENT_VERSION,
          QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("Licence"),
          settings_file, user_settings()->fileName()}) {
        QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" in ") + text));
    }
    // Values are text, not markup.
    AboutFacts odd = current_about_facts();
    // Without escaping, the tags would be read as markup and the plain text would come out as
    // "/tmp/x&.conf", so the search for the literal path would fail.
    odd.settings_file = QStringLiteral("/tmp/<b>x</b>&.conf");
    shown.setHtml(about_text(odd));
    QVERIFY(shown.toPlainText().contains(odd.settings_file));
    box->close();
    // Closing also deletes the box, which may need a turn of the event loop, so its absence is
    // polled for.
    QTRY_VERIFY(!app.findChild<QMessageBox*>(QStringLiteral("about_box")));
}

void TestMainWindow::quit_without_changes_writes_margins_and_ends_loop() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    app.state()->set_margins({42, 7});
    bool asked = false;
    // Answers Cancel if asked, so an unwanted question would both set the flag and stop the quit.
    app.document_commands()->dialogs.ask = [&](const QString&, const QString&,
                                               DocumentDialogs::Reply<int> answered) {
        asked = true;
        answered(QMessageBox::Cancel);
    };
    // Posted with a zero delay because exec() must be running for the quit to end it; a quit
    // before that would be lost.
    QTimer::singleShot(0, &app, &TeleprompterApp::request_quit);
    QTimer guard;
    guard.setSingleShot(true);
    // If the quit never ends the loop, the guard does after 10 seconds with code 99, so the
    // comparison with 0 fails and the test does not hang.
    connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(99); });
    guard.start(10000);
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(!asked);
    QVERIFY(!app.isVisible());
    QVERIFY(!app.prompt_window()->isVisible());
    QVERIFY(!app.quit_requested());
    auto s = app_settings();
    QCOMPARE(s->value(QStringLiteral("prompt_left_margin")).toInt(), 42);
    QCOMPARE(s->value(QStringLiteral("prompt_right_margin")).toInt(), 7);
}

// Two ways to refuse: Cancel at the question, or Yes followed by an empty file choice. Each has
// its own log text, so the row also tells which path was taken.
void TestMainWindow::quit_refused_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("logged");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "Cancelled application close";
    QTest::newRow("Yes then save abandoned")
        << int(QMessageBox::Yes) << "Cancelled close due to unsaved changes";
}

void TestMainWindow::quit_refused() {
    QFETCH(int, answer);
    QFETCH(QString, logged);
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    // The insertion goes in at the start of the document, where the cursor of a newly built window
    // stands, and marks the document modified, which makes the quit ask.
    app.html_edit()->insertPlainText(QStringLiteral("edit "));
    QVERIFY(app.html_edit()->document()->isModified());
    app.document_commands()->dialogs.ask = [&](const QString&, const QString&,
                                               DocumentDialogs::Reply<int> answered) {
        answered(answer);
    };
    app.document_commands()->dialogs.save_path =
        [](const QString&, const QString&, const QStringList&, const QString&,
           DocumentDialogs::Reply<const FileChoice&> chosen) { chosen(FileChoice{}); };
    app.request_quit();
    QVERIFY(app.isVisible());
    QVERIFY(!app.quit_requested());
    QVERIFY(app.html_edit()->toPlainText().startsWith(QStringLiteral("edit ")));
    const auto events = app.services()->diagnostics()->events();
    QCOMPARE(events.back()
                 .record()
                 .value(QStringLiteral("payload"))
                 .toObject()
                 .value(QStringLiteral("text"))
                 .toString(),
             logged);
}

void TestMainWindow::log_action_format() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    QStringList lines;
    QMutex m;
    // The recorder holds references to the local list and mutex, so it has to be taken off before
    // the test returns; the mutex covers lines that come from another thread.
    set_log_recorder([&](const QString& line) {
        QMutexLocker lock(&m);
        lines << line;
    });
    // The switch is global to the process. It is on for the first action only, so the recorder
    // gets one line, while the second action goes to the diagnostics events alone.
    ENABLE_DEBUG_LOGGING = true;
    app.services()->log_action(QStringLiteral("Clicked 'Full Screen' button"));
    ENABLE_DEBUG_LOGGING = false;
    app.services()->log_action(QStringLiteral("quiet"));
    set_log_recorder(nullptr);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}\\] Clicked "
                                "'Full Screen' button$"))
                 .match(lines.first())
                 .hasMatch(),
             qPrintable(lines.first()));
    // The action ring holds both, whatever the debug switch.
    int actions = 0;
    for (const auto& e : app.services()->diagnostics()->events()) {
        actions +=
            e.record().value(QStringLiteral("category")).toString() == QLatin1String("action_log");
    }
    QVERIFY(actions >= 2);
}

void TestMainWindow::connected_view_hides_editor_row() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.state()->set_connected(true);
    app.update_ui_visibility();
    QVERIFY(!app.stacked_widget()->isVisible());
    app.state()->set_connected(false);
    app.update_ui_visibility();
    QVERIFY(app.stacked_widget()->isVisible());
}

// Block numbers from Qt start at 0, while the function under test counts from 1: block 40 is
// "Paragraph 41" and must come back as 41.
void TestMainWindow::top_visible_block_number() {
    QTextEdit edit;
    edit.resize(300, 100);
    QStringList paragraphs;
    for (int i = 0; i < 100; ++i) {
        paragraphs << QStringLiteral("Paragraph %1").arg(i + 1);
    }
    edit.setPlainText(paragraphs.join(QLatin1Char('\n')));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QCOMPARE(TeleprompterApp::get_top_visible_block_number(&edit), 1);
    QTextBlock block = edit.document()->findBlockByNumber(40);
    // One pixel past the block's top edge, so a rounded-down position cannot leave the end of the
    // block before at the top of the view.
    const int y = int(edit.document()->documentLayout()->blockBoundingRect(block).top()) + 1;
    edit.verticalScrollBar()->setValue(y);
    QCOMPARE(TeleprompterApp::get_top_visible_block_number(&edit), 41);
    // Without an editor the answer is the first block, the same as for an unscrolled text.
    QCOMPARE(TeleprompterApp::get_top_visible_block_number(nullptr), 1);
}

void TestMainWindow::support_opens_from_toolbar_and_help_menu() {
    qvtest::TempSettings settings;
    // Written before the window is built, so the address is in the store whenever the dialog text
    // is made.
    app_settings()->setValue(QStringLiteral("support/contact_address"),
                             QStringLiteral("help@example.invalid"));
    TeleprompterApp app;
    app.show();
    QTest::mouseClick(app.toolbar()->support_button, Qt::LeftButton);
    auto dialogs = app.findChildren<SupportDownloadDialog*>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.front()->isVisible());
    QVERIFY(dialogs.front()
                ->findChild<QLabel*>(QStringLiteral("support_text"))
                ->text()
                .contains(QStringLiteral("help@example.invalid")));
    dialogs.front()->okay_button()->click();
    // The first dialog has to be gone before the menu is used, so that the count of 1 below stands
    // for the dialog the menu opened.
    QTRY_VERIFY(app.findChildren<SupportDownloadDialog*>().isEmpty());

    app.findChild<QAction*>(QStringLiteral("support_action"))->trigger();
    QCOMPARE(app.findChildren<SupportDownloadDialog*>().size(), 1);
    QStringList actions;
    for (const auto& e : app.services()->diagnostics()->events()) {
        actions << e.record()
                       .value(QStringLiteral("payload"))
                       .toObject()
                       .value(QStringLiteral("text"))
                       .toString();
    }
    QVERIFY(actions.contains(QStringLiteral("Opened 'Support' dialog")));
    QVERIFY(actions.contains(QStringLiteral("Selected 'Support' from Help menu")));
}

// Follows one settings dialog from opening to deletion: it opens once, switches the shortcuts off
// while a field listens, and on Apply passes its values to the shortcuts, the state and the store.
void TestMainWindow::settings_open_once_from_toolbar_and_apply_reaches_the_shortcuts() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    app.show();
    QTest::mouseClick(app.toolbar()->settings_button, Qt::LeftButton);
    QTest::mouseClick(app.toolbar()->settings_button, Qt::LeftButton);
    const auto dialogs = app.findChildren<ShortcutSettingsDialog*>();
    QCOMPARE(dialogs.size(), 1);
    ShortcutSettingsDialog* dialog = dialogs.front();
    QVERIFY(dialog->isVisible());
    QCOMPARE(app.settings()->dialog(), dialog);

    // While a field listens, the in-app shortcuts are off.
    HotkeyManager* hotkeys = app.hotkey_manager();
    QShortcut* increase = hotkeys->shortcuts.value(QStringLiteral("increase_speed")).first();
    // Field 0 holds the "increase_speed" binding: a click makes it listen, and Escape ends the
    // listening and brings the shortcut back.
    QTest::mouseClick(dialog->hotkey_fields[0], Qt::LeftButton);
    QVERIFY(!increase->isEnabled());
    QTest::keyClick(dialog->hotkey_fields[0], Qt::Key_Escape);
    QVERIFY(increase->isEnabled());

    dialog->hotkey_fields[0]->setKeySequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    dialog->sensitivity->setValue(9);
    dialog->apply_button->click();
    // The list is fetched again, so the check does not depend on the earlier shortcut object
    // outliving Apply. One action can have several shortcuts, and each must carry the new key.
    for (QShortcut* s : hotkeys->shortcuts.value(QStringLiteral("increase_speed"))) {
        QCOMPARE(s->key(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    }
    QCOMPARE(app.state()->scroll_sensitivity(), 9);
    QCOMPARE(app_settings()->value(QStringLiteral("scroll_speed_magnitude")).toInt(), 9);

    dialog->close_button->click();
    QTRY_VERIFY(app.findChildren<ShortcutSettingsDialog*>().isEmpty());
    // Once the dialog is deleted, the wiring must report none and not a dangling pointer.
    QVERIFY(!app.settings()->dialog());
    QStringList actions;
    for (const auto& e : app.services()->diagnostics()->events()) {
        actions << e.record()
                       .value(QStringLiteral("payload"))
                       .toObject()
                       .value(QStringLiteral("text"))
                       .toString();
    }
    QVERIFY(actions.contains(QStringLiteral("Opened shortcut settings dialog")));
    QVERIFY(actions.contains(QStringLiteral("Settings applied from dialog")));
    QVERIFY(actions.contains(QStringLiteral("Applied shortcut settings")));
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
