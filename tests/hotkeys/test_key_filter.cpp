/*
 * Checks which key presses act as scroll speed hotkeys and which are left to the text field that
 * has the focus, mostly with that field in a second window. Each case builds a whole
 * TeleprompterApp on temporary settings, sends keys through QTest and reads the scroll manager's
 * speed factor to see whether a hotkey ran. The target window has to be active before the keys are
 * sent, so the cases wait for that first.
 */
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "hotkeys/hotkey_manager.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_window.h"
#include "scroll/in_app_shortcuts.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;

class TestKeyFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void speed_hotkeys_from_text_field_of_another_window();
    void plain_hotkey_types_but_ctrl_key_triggers();
    void capture_field_gets_keys_untouched();
    void editor_shortcut_runs_once();
};

namespace {
struct OtherWindow {
    QDialog dialog;
    // Declared after dialog because it needs it as parent; the dialog then deletes the field.
    QLineEdit* field = new QLineEdit(&dialog);
    OtherWindow() {
        auto* l = new QVBoxLayout(&dialog);
        l->addWidget(field);
        dialog.show();
        dialog.activateWindow();
        QApplication::setActiveWindow(&dialog);
        field->setFocus();
    }
};
const int CHORD = Qt::META | Qt::ALT | Qt::CTRL;
} // namespace

void TestKeyFilter::speed_hotkeys_from_text_field_of_another_window() {
    // Comes before the app so that the settings are in place while it is built and outlive it.
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    OtherWindow other;
    QTRY_COMPARE(QApplication::activeWindow(), &other.dialog);
    QCOMPARE(QApplication::focusWidget(), other.field);
    QTest::keyClick(other.field, Qt::Key_L,
                    Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier);
    QVERIFY(app.scroll_manager()->speed_factor() > 0.2);
    // An empty field shows that the chord was consumed and not also typed.
    QVERIFY(other.field->text().isEmpty());
    const double up = app.scroll_manager()->speed_factor();
    QTest::keyClick(other.field, Qt::Key_J,
                    Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier);
    QVERIFY(app.scroll_manager()->speed_factor() < up);
    QTest::keyClick(other.field, Qt::Key_K,
                    Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier);
    QCOMPARE(app.scroll_manager()->speed_factor(), 0.0);
    // Ordinary typing reaches the field.
    QTest::keyClicks(other.field, QStringLiteral("Lk j"));
    QCOMPARE(other.field->text(), QStringLiteral("Lk j"));
}

void TestKeyFilter::plain_hotkey_types_but_ctrl_key_triggers() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    // A legacy plain-key hotkey: typing it in a field must type it.
    app.hotkey_manager()->hotkeys[QStringLiteral("increase_speed")] = QKeySequence(Qt::Key_F7);
    OtherWindow other;
    QTRY_COMPARE(QApplication::activeWindow(), &other.dialog);
    QTest::keyClick(other.field, Qt::Key_F7);
    QCOMPARE(app.scroll_manager()->speed_factor(), 0.0);
    // The binding holds no Ctrl, yet F7 pressed with Ctrl sets it off, while the bare key above
    // left the speed at 0.
    QTest::keyClick(other.field, Qt::Key_F7, Qt::ControlModifier);
    QVERIFY(app.scroll_manager()->speed_factor() > 0.0);
}

void TestKeyFilter::capture_field_gets_keys_untouched() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    OtherWindow other;
    // The property on the focused field is what turns the hotkeys off here: the same chord raises
    // the speed in the first case.
    other.field->setProperty("is_hotkey_capture", true);
    QTRY_COMPARE(QApplication::activeWindow(), &other.dialog);
    QTest::keyClick(other.field, Qt::Key_L,
                    Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier);
    QCOMPARE(app.scroll_manager()->speed_factor(), 0.0);
}

void TestKeyFilter::editor_shortcut_runs_once() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    QApplication::setActiveWindow(&app);
    QTRY_COMPARE(QApplication::activeWindow(), &app);
    app.html_edit()->setFocus();
    const QString before = app.html_edit()->toPlainText();
    QTest::keyClick(app.html_edit(), Qt::Key_L,
                    Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier);
    // The size of one step from rest. If both the editor and the application acted on the press,
    // the speed would end up beyond it.
    const double one_step = 0.125 + app.scroll_manager()->hotkey_speed_delta();
    QVERIFY(qAbs(app.scroll_manager()->speed_factor() - one_step) < 1e-9);
    QCOMPARE(app.html_edit()->toPlainText(), before);
}

QTEST_MAIN(TestKeyFilter)
#include "test_key_filter.moc"
