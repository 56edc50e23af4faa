// The stand markers inside the main window: the presidentials button opens
// the stands panel after its beta warning, a card's Mark at Cursor places a
// marker in the lane beside the text.
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "presidentials/preset_card_widget.h"
#include "presidentials/presidential_marker_manager.h"
#include "presidentials/presidentials_dialog.h"
#include "support/temp_settings.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

using namespace qv;

class TestMarkersInApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mark_at_cursor_from_the_stands_panel();
};

void TestMarkersInApp::mark_at_cursor_from_the_stands_panel() {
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
    QVERIFY(app.html_edit()->marks().contains(static_cast<EditorMarks*>(manager)));

    QTextCursor c = app.html_edit()->textCursor();
    c.setPosition(12);
    app.html_edit()->setTextCursor(c);
    app.toolbar()->presidentials_button->click();
    // The beta warning comes first; the panel shows once it is answered.
    QMessageBox* warning = nullptr;
    QTRY_VERIFY(
        (warning = app.findChild<QMessageBox*>(QStringLiteral("presidentials_beta_warning"))) &&
        warning->isVisible());
    QCOMPARE(warning->windowTitle(), QStringLiteral("Presidentials Beta Warning"));
    QVERIFY(app.presidentials_dialog() && !app.presidentials_dialog()->isVisible());
    QTest::mouseClick(warning->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(app.presidentials_dialog()->isVisible());
    PresidentialsDialog* panel = app.presidentials_dialog();
    QTRY_COMPARE(panel->preset_cards().size(), 2);
    QTest::mouseClick(panel->preset_cards().at(1)->mark_button(), Qt::LeftButton);

    QCOMPARE(manager->markers.size(), 1);
    QCOMPARE(manager->markers.at(0).pos, 12);
    QCOMPARE(manager->markers.at(0).preset_id, QStringLiteral("p-close"));
    // Marking applied the preset's heights to the panel.
    QCOMPARE(panel->stand(1)->slider->value(), 9);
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

    // Closing the panel forgets it; the next opening warns again and builds
    // a new one, with the stands in their first order and sending off.
    panel->swap_stand_with_neighbor(1, +1);
    QCOMPARE(panel->get_display_stand_order_ids(), (QList<int>{2, 1}));
    panel->close();
    QTRY_VERIFY(!app.presidentials_dialog());
    app.toolbar()->presidentials_button->click();
    QTRY_VERIFY(
        (warning = app.findChild<QMessageBox*>(QStringLiteral("presidentials_beta_warning"))) &&
        warning->isVisible());
    QTest::mouseClick(warning->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(app.presidentials_dialog() && app.presidentials_dialog()->isVisible());
    QCOMPARE(app.presidentials_dialog()->get_display_stand_order_ids(), (QList<int>{1, 2}));
    QVERIFY(!app.presidentials_dialog()->send_button()->isChecked());
    // Pressing the button while it is shown only raises it: no second warning.
    // The button's handler decides at once, so nothing needs waiting for.
    app.toolbar()->presidentials_button->click();
    QVERIFY(
        !app.findChild<QMessageBox*>(QStringLiteral("presidentials_beta_warning")) ||
        !app.findChild<QMessageBox*>(QStringLiteral("presidentials_beta_warning"))->isVisible());
}

QTEST_MAIN(TestMarkersInApp)
#include "test_markers_in_app.moc"
