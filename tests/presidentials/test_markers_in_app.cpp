// The stand markers inside the main window: the presidentials button's
// Mark at Cursor, the lane beside the text, and the scroll hook.
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "presidentials/presidential_marker_manager.h"
#include "support/temp_settings.h"

#include <QMenu>
#include <QToolButton>
#include <QtTest>

using namespace qv;

class TestMarkersInApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mark_at_cursor_from_the_presidentials_button();
};

void TestMarkersInApp::mark_at_cursor_from_the_presidentials_button() {
    qvtest::TempSettings settings;
    {
        PresetLibrary stored;
        stored.presets << stored.create_preset(QStringLiteral("Intro"), QMap<int, int>{{1, 4}},
                                               PRESET_STYLE_POOL.at(0), QStringLiteral("p-intro"))
                       << stored.create_preset(QStringLiteral("Close"), QMap<int, int>{{1, 9}},
                                               PRESET_STYLE_POOL.at(1), QStringLiteral("p-close"));
        stored.save_global_prez_schema();
    }
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    PresidentialMarkerManager* manager = app.presidential_marker_manager();
    QVERIFY(manager);
    QCOMPARE(manager->presets.presets.size(), 2);
    QCOMPARE(app.html_edit()->presidential_marker_manager, manager);

    QTextCursor c = app.html_edit()->textCursor();
    c.setPosition(12);
    app.html_edit()->setTextCursor(c);
    app.toolbar()->presidentials_button->click();
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = app.findChild<QMenu*>(QStringLiteral("mark_at_cursor_menu"))) &&
                menu->isVisible());
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Mark at Cursor: Close"));
    menu->actions().at(1)->trigger();
    menu->close();

    QCOMPARE(manager->markers.size(), 1);
    QCOMPARE(manager->markers.at(0).pos, 12);
    QCOMPARE(manager->markers.at(0).preset_id, QStringLiteral("p-close"));
    // The pill sits in the lane between the bookmark gutter and the text.
    QWidget* lane = app.html_edit()->marker_lane();
    QTRY_VERIFY(lane->isVisible());
    QCOMPARE(manager->markers.at(0).widget->parentWidget(), lane);
    QVERIFY(!lane->geometry().intersects(app.html_edit()->viewport()->geometry()));
    QVERIFY(!lane->geometry().intersects(app.html_edit()->left_gutter()->geometry()));

    // The new marker is selected: Delete removes it, not a character.
    const QString text = app.html_edit()->toPlainText();
    QCOMPARE(manager->current_index, 0);
    app.html_edit()->setFocus();
    QTest::keyClick(app.html_edit(), Qt::Key_Delete);
    QCOMPARE(manager->markers.size(), 0);
    QCOMPARE(app.html_edit()->toPlainText(), text);
}

QTEST_MAIN(TestMarkersInApp)
#include "test_markers_in_app.moc"
