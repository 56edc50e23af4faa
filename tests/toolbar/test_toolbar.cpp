/*
 * Most tests here build a whole TeleprompterApp, act on its toolbar widgets and menu actions, and
 * read the outcome from the shared state, from the widgets themselves or from the diagnostics
 * events. The tests of metrics, compact style and font lists call single functions and need no
 * main window. Qt Test runs a slot once for each row its _data slot adds, so tests with rows get a
 * fresh app every time. Where an app is made, TempSettings is declared before it, so the settings
 * are in place first and outlive the app.
 */
#include "diagnostics/diagnostics_manager.h"
#include "documents/document_commands.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "editor/formatting_commands.h"
#include "hotkeys/hotkey_manager.h"
#include "main_window/flow_layout.h"
#include "main_window/menus.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "prompt/prompt_sync.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QtTest>

using namespace qv;

namespace {

// Picks the events whose category is action_log and returns the text of their payloads, in the
// order the diagnostics manager lists them. A missing JSON key reads as an empty string, so an
// event without a text adds an empty line instead of stopping the test.
QStringList action_log(TeleprompterApp& app) {
    QStringList lines;
    for (const auto& e : app.services()->diagnostics()->events()) {
        if (e.record().value(QStringLiteral("category")).toString() ==
            QLatin1String("action_log")) {
            lines << e.record()
                         .value(QStringLiteral("payload"))
                         .toObject()
                         .value(QStringLiteral("text"))
                         .toString();
        }
    }
    return lines;
}

} // namespace

// The private slots are the tests: Qt Test finds them through the meta-object and runs them in the
// order declared. A slot named like another plus _data is not run as a test but supplies the rows
// for it, so both must be renamed together.
class TestToolbar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void metrics_data();
    void metrics();
    void compact_style_from_font_data();
    void compact_style_from_font();
    void display_font_list_marks_missing_fonts();
    void display_fonts_resolve_on_this_system_data();
    void display_fonts_resolve_on_this_system();
    void editor_font_list_order();
    void controls_in_order_with_tooltips();
    void toggles_log_and_mirror_state();
    void connected_view_hides_format_group();
    void menus_commands_and_logs_data();
    void menus_commands_and_logs();
    void transforms_follow_the_selection();
    void zoom_box_shows_without_notifying();
    void lists_show_every_item_whole_data();
    void lists_show_every_item_whole();
    void every_control_reachable_when_small_data();
    void every_control_reachable_when_small();
};

void TestToolbar::metrics_data() {
    QTest::addColumn<int>("line_height");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("icon");
    QTest::newRow("nominal: 30 px line") << 30 << 24 << 16;
    QTest::newRow("nominal: 12 px line") << 12 << 20 << 14;
    QTest::newRow("nominal: 20 px line, 22 px buttons") << 20 << 22 << 14;
    QTest::newRow("edge: 21 px line rounds 23.1 down, icon 14.95 up") << 21 << 23 << 15;
}

// The column names and types given to QFETCH must match those added in metrics_data, or the fetch
// fails at run time and not when compiling.
void TestToolbar::metrics() {
    QFETCH(int, line_height);
    QFETCH(int, button);
    QFETCH(int, icon);
    const ToolbarMetrics m = toolbar_metrics(line_height);
    QCOMPARE(m.button_size, button);
    QCOMPARE(m.icon_size, icon);
}

// Both rows expect 0.6 of the given size: 15 points become 9 and 20 pixels become 12. A QFont
// holds its size either in points or in pixels and reports -1 for the other, so -1 marks the unit
// that a row does not use.
void TestToolbar::compact_style_from_font_data() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("pixels");
    QFont pt(QStringLiteral("Liberation Sans"));
    pt.setPointSizeF(15);
    QFont px(QStringLiteral("Liberation Sans"));
    px.setPixelSize(20);
    QTest::newRow("nominal: point size") << pt << 9.0 << -1;
    QTest::newRow("nominal: pixel size") << px << -1.0 << 12;
}

void TestToolbar::compact_style_from_font() {
    QFETCH(QFont, font);
    QFETCH(double, points);
    QFETCH(int, pixels);
    const CompactStyle s = compact_style(font);
    // The font must keep the unit it came with, so only the unit the row sets is compared.
    if (points > 0) {
        QCOMPARE(s.font.pointSizeF(), points);
    } else {
        QCOMPARE(s.font.pixelSize(), pixels);
    }
    // The height is taken from the reduced font and not from the one passed in. A reduced font 14
    // px high, for example, gives 25.2 and so a minimum height of 25.
    QCOMPARE(s.min_height, qRound(QFontMetrics(s.font).height() * 1.8));
    QCOMPARE(s.pad_v, 2);
    QCOMPARE(s.pad_h, 4);
}

// The resolver is passed in as a function, so the three cases (installed, substituted, absent)
// come out the same whatever fonts the machine has.
void TestToolbar::display_font_list_marks_missing_fonts() {
    QComboBox combo;
    const QStringList fonts{QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                            QStringLiteral("Tahoma")};
    // Arial installed, Helvetica drawn in a substitute, Tahoma in nothing.
    fill_display_font_list(&combo, fonts, [](const QString& family) {
        // For Tahoma neither field is set, and that is what makes a family count as missing and
        // its row come out disabled.
        FontResolution r;
        r.installed = family == QStringLiteral("Arial");
        if (family == QStringLiteral("Helvetica")) {
            r.substitute = QStringLiteral("Nimbus Sans");
        }
        return r;
    });
    // The item checks below need the standard item model behind the combo. The cast gives null for
    // any other kind of model, and the test then stops here before using it.
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(model->item(row)->text(), fonts[row]);
        // Each row is drawn in the family it names, at 10 points, even when that family is missing
        // or substituted.
        QCOMPARE(model->item(row)->font().family(), fonts[row]);
        QCOMPARE(model->item(row)->font().pointSize(), 10);
    }
    QVERIFY(model->item(0)->isEnabled());
    QVERIFY(model->item(0)->toolTip().isEmpty());
    // A substituted family stays selectable, and its tooltip names the font that is really drawn.
    // Only a family with neither an installed font nor a substitute is greyed out and disabled.
    const QStandardItem* helvetica = model->item(1);
    QVERIFY(helvetica->isEnabled());
    QCOMPARE(helvetica->toolTip(),
             QStringLiteral("Shown in Nimbus Sans (Helvetica is not installed on this system)"));
    const QStandardItem* tahoma = model->item(2);
    QVERIFY(!tahoma->isEnabled());
    QCOMPARE(tahoma->toolTip(), QStringLiteral("Not installed on this system"));
    QCOMPARE(tahoma->foreground().color(), QColor(Qt::gray));
    QCOMPARE(combo.currentText(), QStringLiteral("Arial"));
}

// Each row pairs a family with the substitutes that count as right for it. An empty list means the
// opposite: the family must not be available at all.
void TestToolbar::display_fonts_resolve_on_this_system_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("acceptable");
    // The families tools/install-deps provides; several are metric twins.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                           QStringLiteral("Nimbus Sans"), QStringLiteral("Nimbus Sans L"),
                           QStringLiteral("TeX Gyre Heros")};
    // Verdana and Tahoma are wide faces, so they have their own list. Falling back to one of the
    // narrower Arial-like fonts counts as a failure for them.
    const QStringList wide_sans{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu LGC Sans"),
                                QStringLiteral("Noto Sans")};
    QTest::newRow("Arial") << QStringLiteral("Arial") << sans;
    QTest::newRow("Helvetica") << QStringLiteral("Helvetica") << sans;
    QTest::newRow("Times New Roman")
        << QStringLiteral("Times New Roman")
        << QStringList{QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                       QStringLiteral("Nimbus Roman"), QStringLiteral("TeX Gyre Termes")};
    QTest::newRow("Verdana") << QStringLiteral("Verdana") << wide_sans;
    QTest::newRow("Tahoma") << QStringLiteral("Tahoma") << wide_sans;
    // A name that no machine should have must not be passed off as drawable through some general
    // fallback font, and neither must the empty name in the next row.
    QTest::newRow("unknown name") << QStringLiteral("Qv Surely Absent Face") << QStringList{};
    QTest::newRow("empty name") << QString() << QStringList{};
}

void TestToolbar::display_fonts_resolve_on_this_system() {
#ifndef Q_OS_LINUX
    // QSKIP returns from the test function, so on other systems nothing below it runs.
    QSKIP("fontconfig substitutes are a Linux matter");
#endif
    QFETCH(QString, family);
    QFETCH(QStringList, acceptable);
    const FontResolution r = resolve_font_family(family);
    // The result depends on the machine. Where the family itself is installed, the list of
    // acceptable substitutes is not consulted, but no substitute may be reported either.
    if (r.installed) {
        // The family itself is on this machine: nothing to substitute.
        QVERIFY(r.substitute.isEmpty());
        return;
    }
    if (acceptable.isEmpty()) {
        // On failure the message prints the substitute that was found, which tells at once which
        // font got in the way.
        QVERIFY2(!r.available(), qPrintable(r.substitute));
    } else {
        QVERIFY2(acceptable.contains(r.substitute), qPrintable(r.substitute));
    }
}

// Arial and Verdana come to the front, with Arial first although the installed list has Verdana
// before it. The remaining families follow after them.
void TestToolbar::editor_font_list_order() {
    const QStringList installed{QStringLiteral("DejaVu Sans"), QStringLiteral("Verdana"),
                                QStringLiteral("Arial"), QStringLiteral("Zapf")};
    QCOMPARE(editor_font_families(installed),
             (QStringList{QStringLiteral("Arial"), QStringLiteral("Verdana"),
                          QStringLiteral("DejaVu Sans"), QStringLiteral("Zapf")}));
}

void TestToolbar::controls_in_order_with_tooltips() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    Toolbar* tb = app.toolbar();
    // QCOMPARE needs both sides to have the same type, so the flow layout is cast up to QLayout.
    // The check ties the toolbar's own pointer to the layout really set on the toolbar area, which
    // the loop below relies on.
    QCOMPARE(static_cast<QLayout*>(tb->flow_layout), app.toolbar_area()->layout());
    QList<QWidget*> order;
    for (int i = 0; i < tb->flow_layout->count(); ++i) {
        order << tb->flow_layout->itemAt(i)->widget();
    }
    // Hidden controls belong in this list too, since a layout keeps the items of hidden widgets.
    // The custom spacing box, the disconnect button and the document chip are all hidden at this
    // point and still hold their places. A new control must be added here at its position, as the
    // comparison covers length and order.
    const QList<QWidget*> expected{tb->zoom_spin,
                                   tb->display_font_combo,
                                   tb->font_size_combo,
                                   tb->bold_button,
                                   tb->italic_button,
                                   tb->underline_button,
                                   tb->text_color_button,
                                   tb->highlight_button,
                                   tb->align_button,
                                   tb->line_spacing_combo,
                                   tb->custom_line_spacing_spin,
                                   tb->remove_formatting_button,
                                   tb->bookmarks_button,
                                   tb->lock_button,
                                   tb->indicate_prompt_button,
                                   tb->external_monitor_button,
                                   tb->invert_button,
                                   tb->black_screen_button,
                                   tb->full_screen_button,
                                   tb->connect_button,
                                   tb->disconnect_button,
                                   tb->doc_chip,
                                   tb->presidentials_button,
                                   tb->settings_button,
                                   tb->support_button,
                                   app.findChild<QWidget*>(QStringLiteral("follow_voice_button"))};
    // The last entry is looked up by object name, and findChild returns null when nothing has that
    // name. Checking it first gives a clearer failure than a mismatch between two lists of
    // pointers.
    QVERIFY(expected.last());
    QCOMPARE(order, expected);

    // The expected tips are those of a fresh start: unlinked, not connected and with default
    // shortcuts. The lock and bookmark tips change with the state and the hotkeys, so these must
    // be compared before the hotkey update further down.
    const QList<QPair<QWidget*, QString>> tips{
        {tb->zoom_spin, "Zoom"},
        {tb->display_font_combo, "Display Font"},
        {tb->font_size_combo, "Font Size"},
        {tb->bold_button, "Bold (Ctrl+B)"},
        {tb->italic_button, "Italic (Ctrl+I)"},
        {tb->underline_button, "Underline (Ctrl+U)"},
        {tb->text_color_button, "Text color"},
        {tb->highlight_button, "Highlight color"},
        {tb->align_button, "Alignment"},
        {tb->line_spacing_combo, "Line spacing"},
        {tb->custom_line_spacing_spin, "Custom line spacing"},
        {tb->remove_formatting_button, "Remove formatting"},
        {tb->bookmarks_button, "Bookmarks (Ctrl+K)"},
        {tb->lock_button, QString::fromUtf8("Unlinked \u2014 click to link")},
        {tb->indicate_prompt_button, "Flashing Indicates Prompt in Edit"},
        // The displays keep this one current: a single screen has no external.
        {tb->external_monitor_button, "No external monitor detected"},
        {tb->invert_button, "Invert black and white"},
        {tb->black_screen_button, "Toggle black screen"},
        {tb->full_screen_button, "Full Screen"},
        {tb->connect_button, "Connect to Google Doc"},
        {tb->disconnect_button, "Disconnect from Google Doc"},
        {tb->presidentials_button, "Presidentials"},
        {tb->settings_button, "Settings"},
        {tb->support_button, "Support"},
    };
    for (const auto& [w, tip] : tips) {
        QCOMPARE(w->toolTip(), tip);
    }
    // The bookmark hotkey can be changed; the tooltip follows.
    app.hotkey_manager()->update_hotkeys(
        {{QStringLiteral("create_bookmark"), QKeySequence(QStringLiteral("Ctrl+Shift+B"))}});
    // Only the bookmark entry was passed to update_hotkeys. The alignment tips checked next must
    // still name their shortcuts, so an update with one entry must not drop them from the tips.
    QCOMPARE(tb->bookmarks_button->toolTip(), QStringLiteral("Bookmarks (Ctrl+Shift+B)"));
    QCOMPARE(tb->align_left_action->toolTip(), QStringLiteral("Align left (Ctrl+Shift+L)"));
    QCOMPARE(tb->align_center_action->toolTip(), QStringLiteral("Align center (Ctrl+Shift+E)"));
    QCOMPARE(tb->align_right_action->toolTip(), QStringLiteral("Align right (Ctrl+Shift+R)"));

    // Buttons are square at BUTTON_SIZE; the presidentials icon is larger.
    QCOMPARE(tb->bold_button->size(),
             QSize(app.toolbar()->metrics().button_size, app.toolbar()->metrics().button_size));
    QCOMPARE(tb->support_button->iconSize(),
             QSize(app.toolbar()->metrics().icon_size, app.toolbar()->metrics().icon_size));
    // The presidentials icon is a tenth larger than the others, rounded: 16 px becomes 17.6 and so
    // 18, while 14 px becomes 15.4 and so 15.
    const int pres = qRound(app.toolbar()->metrics().icon_size * 1.1);
    QCOMPARE(tb->presidentials_button->iconSize(), QSize(pres, pres));

    // Contents of the lists.
    QCOMPARE(tb->zoom_spin->minimum(), 1);
    QCOMPARE(tb->zoom_spin->maximum(), 9999);
    QCOMPARE(tb->zoom_spin->singleStep(), 25);
    QCOMPARE(tb->zoom_spin->suffix(), QStringLiteral("%"));
    QCOMPARE(tb->font_size_combo->itemText(0), QStringLiteral("Mixed"));
    // One Mixed entry and fifteen sizes make sixteen, so the last size is at index 15. Mixed holds
    // index 0, and the sizes therefore start at index 1.
    QCOMPARE(tb->font_size_combo->count(), 16);
    QCOMPARE(tb->font_size_combo->itemText(1), QStringLiteral("11 pt"));
    QCOMPARE(tb->font_size_combo->itemText(15), QStringLiteral("72 pt"));
    QStringList spacing;
    for (int i = 0; i < tb->line_spacing_combo->count(); ++i) {
        spacing << tb->line_spacing_combo->itemText(i);
    }
    QCOMPARE(spacing,
             (QStringList{"Single (1.0)", "1.5", "Double (2.0)", "Triple (3.0)", "Custom"}));
    // The window is not shown in this test, so isVisible would be false for every control.
    // isHidden reads the widget's own hidden flag and can tell these controls from the rest.
    QVERIFY(tb->custom_line_spacing_spin->isHidden());
    QVERIFY(tb->disconnect_button->isHidden());
    QVERIFY(tb->doc_chip->isHidden());
    QVERIFY(tb->font_combo_container->isHidden());
    // The rows of the editor font list are drawn at 8 points, unlike the display font list, which
    // uses 10.
    QCOMPARE(tb->font_combo->itemData(0, Qt::FontRole).value<QFont>().pointSize(), 8);
    QVERIFY(tb->invert_button->isChecked());
    QVERIFY(!tb->lock_button->isChecked());
}

void TestToolbar::toggles_log_and_mirror_state() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    Toolbar* tb = app.toolbar();
    app.show();

    // A click runs the connected slots before it returns, so the state can be read on the next
    // line without waiting for the event loop.
    tb->lock_button->click();
    QVERIFY(app.state()->linked());
    QCOMPARE(tb->lock_button->toolTip(), QString::fromUtf8("Linked \u2014 click to unlink"));
    // Unlinking from elsewhere (dragging the edit scrollbar) unchecks the button.
    app.prompt_sync()->on_lock_toggled(false);
    // This is the way back from the model to the view: the button was not clicked this time, yet
    // both its checked state and its tooltip must follow.
    QVERIFY(!tb->lock_button->isChecked());
    QCOMPARE(tb->lock_button->toolTip(), QString::fromUtf8("Unlinked \u2014 click to link"));

    // Clicked twice, so that switching on and switching off each leave their own line in the log.
    tb->indicate_prompt_button->click();
    QVERIFY(app.state()->indicate_prompt());
    tb->indicate_prompt_button->click();
    QVERIFY(!app.state()->indicate_prompt());

    // Invert starts out checked, so a single click switches it off.
    tb->invert_button->click();
    QVERIFY(!app.state()->inverted());

    // The black screen is switched on through the app and off through the button. Had the button
    // not followed the first change, its click would ask for black again and the last check would
    // fail.
    app.on_black_screen_toggled(true);
    QVERIFY(tb->black_screen_button->isChecked());
    tb->black_screen_button->click();
    QVERIFY(!app.state()->black_screen());

    // For these buttons the test looks at nothing but the log line each click must leave.
    for (QToolButton* b : {tb->full_screen_button, tb->connect_button, tb->bookmarks_button,
                           tb->presidentials_button, tb->settings_button, tb->support_button}) {
        b->click();
    }
    // Read once, after all the clicks. The loop asks only whether each line is there, so neither
    // the order nor repeated lines matter. "Lock unlinked" must be present although the lock
    // button was clicked just once, because the unlinking came through prompt_sync.
    const QStringList log = action_log(app);
    for (const char* line :
         {"Lock linked", "Lock unlinked", "Indicate Prompt in Edit enabled",
          "Indicate Prompt in Edit disabled", "Invert B&W disabled", "Clicked 'Full Screen' button",
          "Clicked 'Connect to Google Doc' button", "Clicked 'bookmarks' button",
          "Clicked 'Presidentials' button", "Clicked 'Settings' button",
          "Opened 'Support' dialog"}) {
        QVERIFY2(log.contains(QString::fromUtf8(line)), line);
    }
}

void TestToolbar::connected_view_hides_format_group() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    Toolbar* tb = app.toolbar();
    // At 500 px the controls take several rows, so hiding the formatting group can make the
    // toolbar lower. In a window wide enough for one row the heights could come out equal and the
    // comparison below would fail.
    app.resize(500, app.height());
    // Lets the resize reach the layouts, so that the toolbar area has its new width when the
    // height is worked out from it.
    QCoreApplication::processEvents();
    const int wrapped = tb->flow_layout->heightForWidth(app.toolbar_area()->width());
    // Sets the look of a connected document directly, so the test needs no network and no account.
    tb->apply_connection_state(true);
    for (QWidget* w : tb->format_group) {
        QVERIFY(w->isHidden());
    }
    QVERIFY(tb->connect_button->isHidden());
    QVERIFY(!tb->disconnect_button->isHidden());
    QVERIFY(!tb->invert_button->isHidden());
    QVERIFY(tb->flow_layout->heightForWidth(app.toolbar_area()->width()) < wrapped);
    tb->apply_connection_state(false);
    QVERIFY(!tb->bold_button->isHidden());
    QVERIFY(tb->disconnect_button->isHidden());
    // Going back must give exactly the first height, which shows that no control stayed hidden or
    // was left behind visible.
    QCOMPARE(tb->flow_layout->heightForWidth(app.toolbar_area()->width()), wrapped);
}

// The logged text is not always built from the label. Export DOCX loses its dots, About leaves out
// the program name, Undo and Redo are logged as the bare word, and the Help entries name their
// menu.
void TestToolbar::menus_commands_and_logs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("open") << "open_action"
                          << "Open"
                          << "Selected 'Open' from menu";
    QTest::newRow("save") << "save_action"
                          << "Save"
                          << "Selected 'Save' from menu";
    QTest::newRow("save as") << "save_as_action"
                             << "Save As"
                             << "Selected 'Save As' from menu";
    QTest::newRow("export") << "export_docx_action"
                            << "Export DOCX..."
                            << "Selected 'Export DOCX' from menu";
    QTest::newRow("undo") << "undo_action"
                          << "Undo"
                          << "Undo";
    QTest::newRow("redo") << "redo_action"
                          << "Redo"
                          << "Redo";
    QTest::newRow("find") << "find_action"
                          << "Find/Replace"
                          << "Selected 'Find/Replace' from menu";
    QTest::newRow("support") << "support_action"
                             << "Support"
                             << "Selected 'Support' from Help menu";
    QTest::newRow("tour") << "restart_tour_action" << QString::fromUtf8("Restart Tour\u2026")
                          << QString::fromUtf8("Selected 'Restart Tour\u2026' from Help menu");
    QTest::newRow("about") << "about_action"
                           << "About Quorvelith"
                           << "Selected 'About' from Help menu";
}

void TestToolbar::menus_commands_and_logs() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, logged);
    qvtest::TempSettings temp;
    TeleprompterApp app;
    QStringList menus;
    for (QAction* a : app.menuBar()->actions()) {
        menus << a->text();
    }
    QCOMPARE(menus, (QStringList{"File", "Edit", "Voice", "Help"}));
    // Actions are found by name and not by label, so the label can be compared as a separate check
    // on the next lines.
    QAction* action = menu_action(&app, name);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    // Open, Save and Save As show their file dialogs; here they are cancelled.
    DocumentDialogs& dialogs = app.document_commands()->dialogs;
    dialogs.open_path = [](const QString&, const QString&, const QStringList&, const QString&,
                           DocumentDialogs::Reply<const FileChoice&> chosen) {
        // The reply is given at once, from inside the call, with a default FileChoice that stands
        // for a cancelled dialog. Nothing is then left pending when trigger returns.
        chosen(FileChoice{});
    };
    dialogs.save_path = [](const QString&, const QString&, const QStringList&, const QString&,
                           DocumentDialogs::Reply<const FileChoice&> chosen) {
        chosen(FileChoice{});
    };
    action->trigger();
    // The choice of the menu entry is logged even though the dialog was cancelled, so the line
    // records the click and not a finished open or save.
    QVERIFY2(action_log(app).contains(logged), qPrintable(logged));
    QCOMPARE(app.menus().find_action, menu_action(&app, QStringLiteral("find_action")));
    QCOMPARE(app.menus().find_action->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(app.menus().find_action->toolTip(), QStringLiteral("Find/Replace (Ctrl+F)"));
}

void TestToolbar::transforms_follow_the_selection() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    FormattingCommands* fc = app.formatting();
    QMenu* transform = app.findChild<QMenu*>(QStringLiteral("transform_menu"));
    QVERIFY(transform);
    // Label and tooltip are joined into one string per action, so a single comparison covers the
    // texts, their order and the number of entries.
    QStringList labels;
    for (QAction* a : transform->actions()) {
        labels << a->text() + QLatin1Char('|') + a->toolTip();
    }
    QCOMPARE(labels, (QStringList{"Uppercase|Uppercase (Ctrl+Shift+U)",
                                  "Lowercase|Lowercase (Ctrl+Shift+M)",
                                  "Title Case|Title Case (Ctrl+Shift+T)",
                                  "Sentence Case|Sentence Case (Ctrl+Shift+S)",
                                  "Tabs to Spaces|Tabs to Spaces (Ctrl+Shift+Tab)"}));
    app.html_edit()->setPlainText(QStringLiteral("hello world"));
    // Setting the text leaves no selection, so there is nothing to transform yet.
    QVERIFY(!fc->uppercase_action->isEnabled());
    // textCursor returns a copy. Moving it changes nothing in the editor until setTextCursor hands
    // it back, and that is the moment the actions become enabled. Positions 0 to 5 with the anchor
    // kept select "hello".
    QTextCursor c = app.html_edit()->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    app.html_edit()->setTextCursor(c);
    QVERIFY(fc->uppercase_action->isEnabled());
    fc->uppercase_action->trigger();
    // Only the selected word changes; the rest of the line must stay as it was.
    QCOMPARE(app.html_edit()->toPlainText(), QStringLiteral("HELLO world"));
    QVERIFY(action_log(app).contains(QStringLiteral("Applied Uppercase transformation")));
    // Moving the cursor without keeping the anchor drops the selection. A different action is
    // checked this time, to show that the whole group follows and not just Uppercase.
    app.html_edit()->moveCursor(QTextCursor::End);
    QVERIFY(!fc->tabs_to_spaces_action->isEnabled());
}

void TestToolbar::zoom_box_shows_without_notifying() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    // The spy must exist before the first change, as it counts only what is emitted after it is
    // made.
    QSignalSpy entered(app.toolbar(), &Toolbar::zoom_entered);
    // A zoom set in the state appears in the box without zoom_entered being emitted. Otherwise a
    // change made by the program would come back as if the user had typed it.
    app.state()->set_zoom(325);
    QCOMPARE(app.toolbar()->zoom_spin->value(), 325);
    QCOMPARE(entered.size(), 0);
    app.toolbar()->zoom_spin->setValue(150);
    QCOMPARE(app.state()->zoom(), 150);
    // One entry gives exactly one signal. The new state that comes back to the box must not cause
    // a second.
    QCOMPARE(entered.size(), 1);
}

void TestToolbar::lists_show_every_item_whole_data() {
    QTest::addColumn<double>("points");
    QTest::newRow("small interface font") << 9.0;
    QTest::newRow("default scale") << 13.5;
    QTest::newRow("large interface font") << 20.0;
}

void TestToolbar::lists_show_every_item_whole() {
    QFETCH(double, points);
    // The application font is shared by the whole process. The guard puts it back even when a
    // failed check returns early, and because it is declared before the app it runs after the app
    // is gone.
    const QFont saved = QApplication::font();
    auto restore = qScopeGuard([&] { QApplication::setFont(saved); });
    QFont ui = saved;
    ui.setPointSizeF(points);
    // Set before the app is built, so that the widgets are created under this font.
    QApplication::setFont(ui);
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    Toolbar* tb = app.toolbar();
    for (QComboBox* combo : {tb->display_font_combo, tb->font_size_combo, tb->line_spacing_combo}) {
        // Text at the interface scale, in the box and in its list.
        QCOMPARE(combo->font().pointSizeF(), points);
        // The display font list is left out here, since its rows carry fonts of their own at a
        // fixed size.
        if (combo != tb->display_font_combo) {
            QCOMPARE(combo->view()->font().pointSizeF(), points);
        }
        // Rebuilds the option a combo box hands to its style, so the style can say how wide the
        // text field is once the frame and the arrow are taken off. Comparing with the full width
        // of the box would let cut-off labels pass.
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.subControls = QStyle::SC_All;
        opt.frame = true;
        // The style draws the label 1 px inside the edit field on each side.
        const QRect field =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo)
                .adjusted(1, 0, -1, 0);
        const QFontMetrics fm(combo->font());
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            // The two pixels taken off above matter: in a field 66 px wide a 64 px label still
            // fits and a 65 px one does not.
            QVERIFY2(fm.horizontalAdvance(text) <= field.width(),
                     qPrintable(QStringLiteral("%1: '%2' needs %3 px, the box shows %4")
                                    .arg(combo->objectName(), text)
                                    .arg(fm.horizontalAdvance(text))
                                    .arg(field.width())));
        }
        QVERIFY(combo->height() >= fm.height());
    }
}

// The sizes go down to 50 by 50, smaller than the toolbar could ever fit in, to see what the
// window does when asked for too little.
void TestToolbar::every_control_reachable_when_small_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("start-up third") << QSize(640, 540);
    QTest::newRow("narrow") << QSize(420, 400);
    QTest::newRow("very narrow") << QSize(260, 400);
    QTest::newRow("narrow and short") << QSize(300, 120);
    QTest::newRow("tiny") << QSize(50, 50);
}

void TestToolbar::every_control_reachable_when_small() {
    QFETCH(QSize, size);
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.resize(size);
    QTRY_VERIFY(app.toolbar_area()->geometry().isValid());
    QCoreApplication::processEvents();
    // The size the window really has, not the one asked for: a window does not shrink below its
    // minimum size, and the controls have to fit into what is left.
    const QRect window = app.rect();
    int checked = 0;
    for (int i = 0; i < app.toolbar()->flow_layout->count(); ++i) {
        QWidget* w = app.toolbar()->flow_layout->itemAt(i)->widget();
        // Controls that are hidden on purpose, such as the disconnect button, have no place to
        // check.
        if (!w || w->isHidden()) {
            continue;
        }
        // Moves the control's corner into window coordinates, because its own position counts from
        // its parent and could not be compared with the window or the editor.
        const QRect where(w->mapTo(&app, QPoint(0, 0)), w->size());
        const QString name = w->objectName().isEmpty() ? w->toolTip() : w->objectName();
        QVERIFY2(window.contains(where),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside the %6x%7 window")
                                .arg(name)
                                .arg(where.x())
                                .arg(where.y())
                                .arg(where.width())
                                .arg(where.height())
                                .arg(window.width())
                                .arg(window.height())));
        // Not cut off by the toolbar area or hidden under the editor.
        QCOMPARE(w->visibleRegion().boundingRect(), w->rect());
        const QRect editor(app.stacked_widget()->mapTo(&app, QPoint(0, 0)),
                           app.stacked_widget()->size());
        QVERIFY2(!where.intersects(editor), qPrintable(name));
        ++checked;
    }
    // Guards against a loop that skipped everything and so passed. The layout holds 26 controls,
    // of which three start hidden, so 23 are expected to be checked.
    QVERIFY(checked > 20);
}

// Supplies main with a QApplication, which the widgets need before any of them is made. The moc
// include has to follow because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestToolbar)
#include "test_toolbar.moc"
