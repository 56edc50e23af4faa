#include "diagnostics/diagnostics_manager.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "editor/formatting_commands.h"
#include "main_window/flow_layout.h"
#include "main_window/menus.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "prompt/prompt_sync.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

using namespace qv;

namespace {

QStringList action_log(TeleprompterApp& app) {
    QStringList lines;
    for (const auto& e : app.services()->diagnostics()->events()) {
        if (e.record.value(QStringLiteral("category")).toString() == QLatin1String("action_log")) {
            lines << e.record.value(QStringLiteral("payload"))
                         .toObject()
                         .value(QStringLiteral("text"))
                         .toString();
        }
    }
    return lines;
}

} // namespace

class TestToolbar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void metrics_data();
    void metrics();
    void compact_style_from_font_data();
    void compact_style_from_font();
    void display_font_list_marks_missing_fonts();
    void editor_font_list_order();
    void controls_in_order_with_tooltips();
    void toggles_log_and_mirror_state();
    void connected_view_hides_format_group();
    void menus_commands_and_logs_data();
    void menus_commands_and_logs();
    void transforms_follow_the_selection();
    void zoom_box_shows_without_notifying();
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

void TestToolbar::metrics() {
    QFETCH(int, line_height);
    QFETCH(int, button);
    QFETCH(int, icon);
    const ToolbarMetrics m = toolbar_metrics(line_height);
    QCOMPARE(m.button_size, button);
    QCOMPARE(m.icon_size, icon);
}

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
    if (points > 0) {
        QCOMPARE(s.font.pointSizeF(), points);
    } else {
        QCOMPARE(s.font.pixelSize(), pixels);
    }
    QCOMPARE(s.min_height, qRound(QFontMetrics(s.font).height() * 1.8));
    QCOMPARE(s.pad_v, 2);
    QCOMPARE(s.pad_h, 4);
}

void TestToolbar::display_font_list_marks_missing_fonts() {
    QComboBox combo;
    const QStringList fonts{QStringLiteral("Arial"), QStringLiteral("Helvetica"),
                            QStringLiteral("Tahoma")};
    fill_display_font_list(&combo, fonts, {QStringLiteral("Arial"), QStringLiteral("tahoma")});
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 3);
    const QStandardItem* helvetica = model->item(1);
    QCOMPARE(helvetica->text(), QStringLiteral("Helvetica"));
    QVERIFY(!helvetica->isEnabled());
    QCOMPARE(helvetica->toolTip(), QStringLiteral("Not installed on this system"));
    QCOMPARE(helvetica->foreground().color(), QColor(Qt::gray));
    for (int row : {0, 2}) {
        QVERIFY(model->item(row)->isEnabled());
        QVERIFY(model->item(row)->toolTip().isEmpty());
        QCOMPARE(model->item(row)->font().family(), fonts[row]);
        QCOMPARE(model->item(row)->font().pointSize(), 10);
    }
}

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
    QCOMPARE(static_cast<QLayout*>(tb->flow_layout), app.toolbar_area()->layout());
    QList<QWidget*> order;
    for (int i = 0; i < tb->flow_layout->count(); ++i) {
        order << tb->flow_layout->itemAt(i)->widget();
    }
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
                                   tb->support_button};
    QCOMPARE(order, expected);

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
        {tb->bookmarks_button, "Bookmarks"},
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
    QCOMPARE(tb->align_left_action->toolTip(), QStringLiteral("Align left (Ctrl+Shift+L)"));
    QCOMPARE(tb->align_center_action->toolTip(), QStringLiteral("Align center (Ctrl+Shift+E)"));
    QCOMPARE(tb->align_right_action->toolTip(), QStringLiteral("Align right (Ctrl+Shift+R)"));

    // Buttons are square at BUTTON_SIZE; the presidentials icon is larger.
    QCOMPARE(tb->bold_button->size(),
             QSize(app.toolbar()->metrics().button_size, app.toolbar()->metrics().button_size));
    QCOMPARE(tb->support_button->iconSize(),
             QSize(app.toolbar()->metrics().icon_size, app.toolbar()->metrics().icon_size));
    const int pres = qRound(app.toolbar()->metrics().icon_size * 1.1);
    QCOMPARE(tb->presidentials_button->iconSize(), QSize(pres, pres));

    // Contents of the lists.
    QCOMPARE(tb->zoom_spin->minimum(), 1);
    QCOMPARE(tb->zoom_spin->maximum(), 9999);
    QCOMPARE(tb->zoom_spin->singleStep(), 25);
    QCOMPARE(tb->zoom_spin->suffix(), QStringLiteral("%"));
    QCOMPARE(tb->font_size_combo->itemText(0), QStringLiteral("Mixed"));
    QCOMPARE(tb->font_size_combo->count(), 16);
    QCOMPARE(tb->font_size_combo->itemText(1), QStringLiteral("11 pt"));
    QCOMPARE(tb->font_size_combo->itemText(15), QStringLiteral("72 pt"));
    QStringList spacing;
    for (int i = 0; i < tb->line_spacing_combo->count(); ++i) {
        spacing << tb->line_spacing_combo->itemText(i);
    }
    QCOMPARE(spacing,
             (QStringList{"Single (1.0)", "1.5", "Double (2.0)", "Triple (3.0)", "Custom"}));
    QVERIFY(tb->custom_line_spacing_spin->isHidden());
    QVERIFY(tb->disconnect_button->isHidden());
    QVERIFY(tb->doc_chip->isHidden());
    QVERIFY(tb->font_combo_container->isHidden());
    QCOMPARE(tb->font_combo->itemData(0, Qt::FontRole).value<QFont>().pointSize(), 8);
    QVERIFY(tb->invert_button->isChecked());
    QVERIFY(!tb->lock_button->isChecked());
}

void TestToolbar::toggles_log_and_mirror_state() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    Toolbar* tb = app.toolbar();
    app.show();

    tb->lock_button->click();
    QVERIFY(app.state()->linked());
    QCOMPARE(tb->lock_button->toolTip(), QString::fromUtf8("Linked \u2014 click to unlink"));
    // Unlinking from elsewhere (dragging the edit scrollbar) unchecks the button.
    app.prompt_sync()->on_lock_toggled(false);
    QVERIFY(!tb->lock_button->isChecked());
    QCOMPARE(tb->lock_button->toolTip(), QString::fromUtf8("Unlinked \u2014 click to link"));

    tb->indicate_prompt_button->click();
    QVERIFY(app.state()->indicate_prompt());
    tb->indicate_prompt_button->click();
    QVERIFY(!app.state()->indicate_prompt());

    tb->invert_button->click();
    QVERIFY(!app.state()->inverted());

    app.on_black_screen_toggled(true);
    QVERIFY(tb->black_screen_button->isChecked());
    tb->black_screen_button->click();
    QVERIFY(!app.state()->black_screen());

    for (QToolButton* b : {tb->full_screen_button, tb->connect_button, tb->bookmarks_button,
                           tb->presidentials_button, tb->settings_button, tb->support_button}) {
        b->click();
    }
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
    app.resize(500, app.height());
    QCoreApplication::processEvents();
    const int wrapped = tb->flow_layout->heightForWidth(app.toolbar_area()->width());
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
    QCOMPARE(tb->flow_layout->heightForWidth(app.toolbar_area()->width()), wrapped);
}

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
    QCOMPARE(menus, (QStringList{"File", "Edit", "Help"}));
    QAction* action = menu_action(&app, name);
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    action->trigger();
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
    QVERIFY(!fc->uppercase_action->isEnabled());
    QTextCursor c = app.html_edit()->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    app.html_edit()->setTextCursor(c);
    QVERIFY(fc->uppercase_action->isEnabled());
    fc->uppercase_action->trigger();
    QCOMPARE(app.html_edit()->toPlainText(), QStringLiteral("HELLO world"));
    QVERIFY(action_log(app).contains(QStringLiteral("Applied Uppercase transformation")));
    app.html_edit()->moveCursor(QTextCursor::End);
    QVERIFY(!fc->tabs_to_spaces_action->isEnabled());
}

void TestToolbar::zoom_box_shows_without_notifying() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    QSignalSpy entered(app.toolbar(), &Toolbar::zoom_entered);
    app.state()->set_zoom(325);
    QCOMPARE(app.toolbar()->zoom_spin->value(), 325);
    QCOMPARE(entered.size(), 0);
    app.toolbar()->zoom_spin->setValue(150);
    QCOMPARE(app.state()->zoom(), 150);
    QCOMPARE(entered.size(), 1);
}

QTEST_MAIN(TestToolbar)
#include "test_toolbar.moc"
