/*
 * Types key combinations into the hotkey capture field and checks what it records, refuses or
 * restores. Most cases are rows of a table: type_steps turns a short script into key events with
 * matching modifiers, and the test then waits for the field to stop listening before it compares
 * value, warning and look. The remaining tests send events directly, to cover the listening
 * signal, loss of focus, key repeats and the font size that fits the field's width.
 */
#include "settings_dialog/hotkey_capture_edit.h"

#include <QSignalSpy>
#include <QtTest>

using namespace qv;

// The capture field as the user types into it: the keys of one combination,
// in the order a keyboard delivers them, then the 300 ms pause.
class TestHotkeyCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void capture_data();
    void capture();
    void listening_is_announced_once_and_focus_loss_finishes();
    void auto_repeat_is_ignored();
    void shared_point_size_fits_the_text();

private:
    // "press Ctrl" / "release K" steps separated by ";"; the modifiers held
    // during a step follow from the keys pressed and not yet released.
    static void type_steps(HotkeyCaptureEdit& field, const QString& script);
};

namespace {
// Modifiers and special keys come from the table; other names, such as the letters, are parsed by
// QKeySequence, whose first chord is the key itself because the name holds no modifier.
int key_of(const QString& name) {
    static const QMap<QString, int> keys{{QStringLiteral("Ctrl"), Qt::Key_Control},
                                         {QStringLiteral("Meta"), Qt::Key_Meta},
                                         {QStringLiteral("Alt"), Qt::Key_Alt},
                                         {QStringLiteral("Shift"), Qt::Key_Shift},
                                         {QStringLiteral("Esc"), Qt::Key_Escape},
                                         {QStringLiteral("Backspace"), Qt::Key_Backspace},
                                         {QStringLiteral("Delete"), Qt::Key_Delete},
                                         {QStringLiteral("Space"), Qt::Key_Space},
                                         {QStringLiteral("Right"), Qt::Key_Right},
                                         {QStringLiteral("F5"), Qt::Key_F5}};
    if (keys.contains(name)) {
        return keys.value(name);
    }
    return QKeySequence::fromString(name)[0];
}

// Ordinary keys map to NoModifier, so adding or removing the result leaves the held set as it was.
Qt::KeyboardModifier modifier_of(int key) {
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    default:
        return Qt::NoModifier;
    }
}
} // namespace

// For "press Ctrl; press K; release K; release Ctrl" the events carry no modifier, Control,
// Control and Control, in that order. A step must have two words with a single space between them.
void TestHotkeyCapture::type_steps(HotkeyCaptureEdit& field, const QString& script) {
    Qt::KeyboardModifiers held;
    for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splitting at ";" leaves a blank in front of the later steps; without the trim the first
        // part would be empty.
        const QStringList parts = step.trimmed().split(QLatin1Char(' '));
        const int key = key_of(parts.at(1));
        if (parts.at(0) == QLatin1String("press")) {
            // As on X11: the state of a modifier press does not include itself.
            QTest::keyPress(&field, Qt::Key(key), held);
            held |= modifier_of(key);
        } else {
            held &= ~Qt::KeyboardModifiers(modifier_of(key));
            // The release of a modifier still reports that modifier as held, the mirror image of
            // the press, so it is removed from the set first and added back for this one event.
            QTest::keyRelease(&field, Qt::Key(key), held | modifier_of(key));
        }
    }
}

void TestHotkeyCapture::capture_data() {
    QTest::addColumn<QKeySequence>("start");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QKeySequence>("expected");
    QTest::addColumn<QString>("warning");
    // The value most rows start from. A row that expects it again shows that the old shortcut was
    // kept; it has no key in common with what those scripts try to set as a shortcut.
    const QKeySequence before(Qt::META | Qt::ALT | Qt::CTRL | Qt::Key_L);

    QTest::newRow("nominal: Control held, K pressed and released, Control released")
        << QKeySequence(Qt::CTRL | Qt::Key_J) << "press Ctrl; press K; release K; release Ctrl"
        << QKeySequence(Qt::CTRL | Qt::Key_K) << QString();
    // The order of pressing and releasing the modifiers does not matter to the recorded value,
    // which is compared as one combination.
    QTest::newRow("nominal: Control+Meta+Alt+Right")
        << before
        << "press Ctrl; press Meta; press Alt; press Right; release Right; release Alt; "
           "release Meta; release Ctrl"
        << QKeySequence(Qt::CTRL | Qt::META | Qt::ALT | Qt::Key_Right) << QString();
    QTest::newRow("nominal: Meta+Shift+F5")
        << before << "press Meta; press Shift; press F5; release F5; release Shift; release Meta"
        << QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_F5) << QString();
    QTest::newRow("robustness: Shift alone records nothing")
        << before << "press Shift; release Shift" << before << QString();
    QTest::newRow("robustness: Control and Alt alone record nothing")
        << before << "press Ctrl; press Alt; release Alt; release Ctrl" << before << QString();
    // The script ends with Control still down: Escape finishes the capture without waiting for
    // releases.
    QTest::newRow("robustness: Escape cancels")
        << before << "press Ctrl; press Esc" << before << QString();
    // Clearing is a valid result of its own: an empty sequence and no warning, although it has
    // neither Control nor Meta.
    QTest::newRow("robustness: Backspace clears")
        << before << "press Backspace" << QKeySequence() << QString();
    QTest::newRow("robustness: Delete clears")
        << before << "press Delete" << QKeySequence() << QString();
    // A reserved combination keeps the old value and leaves a warning that names it.
    QTest::newRow("reserved: Control+Q")
        << before << "press Ctrl; press Q; release Q; release Ctrl" << before
        << "Control+Q is reserved. Choose another shortcut.";
    QTest::newRow("reserved: Control+Space")
        << before << "press Ctrl; press Space; release Space; release Ctrl" << before
        << "Control+Space is reserved. Choose another shortcut.";
    // Shift makes this a different combination from Control+O, and it is accepted.
    QTest::newRow("not reserved: Control+Shift+O")
        << before << "press Ctrl; press Shift; press O; release O; release Shift; release Ctrl"
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) << QString();
    // Alt and Shift count as modifiers but are not enough on their own.
    QTest::newRow("insufficient: Alt+Shift+P")
        << before << "press Alt; press Shift; press P; release P; release Shift; release Alt"
        << before << "Hotkeys must include Control or Meta.";
    QTest::newRow("insufficient: a plain letter")
        << before << "press P; release P" << before << "Hotkeys must include Control or Meta.";
}

// One row: set the start value, type the script, wait for the end of the capture.
void TestHotkeyCapture::capture() {
    QFETCH(QKeySequence, start);
    QFETCH(QString, script);
    QFETCH(QKeySequence, expected);
    QFETCH(QString, warning);
    HotkeyCaptureEdit field;
    field.setKeySequence(start);
    field.show();
    type_steps(field, script);
    // QTRY_VERIFY runs the event loop while it waits, which lets the pause timer fire; its default
    // limit is well above 300 ms.
    QTRY_VERIFY(!field.is_listening());
    QCOMPARE(field.keySequence(), expected);
    QCOMPARE(field.pending_warning(), warning);
    // Whatever the outcome, the field must drop its listening look, both the style and the
    // placeholder.
    QCOMPARE(field.styleSheet(), field.normal_style());
    QVERIFY(field.placeholderText().isEmpty());
}

void TestHotkeyCapture::listening_is_announced_once_and_focus_loss_finishes() {
    QWidget window;
    auto* field = new HotkeyCaptureEdit(&window);
    auto* other = new QLineEdit(&window);
    // Moved down so that the second field does not cover the first one, which has to receive the
    // click.
    other->move(0, 40);
    field->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_K));
    window.show();
    // Focus events are delivered only within an active window, and this test depends on the field
    // losing focus.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    // Attached after setFocus, so it counts only what the click and the keys cause.
    QSignalSpy spy(field, &HotkeyCaptureEdit::capture_listening_changed);

    QTest::mouseClick(field, Qt::LeftButton);
    QVERIFY(field->is_listening());
    QCOMPARE(field->text(), QString());
    QCOMPARE(field->placeholderText(), QStringLiteral("Press shortcut..."));
    QVERIFY(field->styleSheet().contains(QLatin1String("border: 2px solid #3A7BFF;")));
    QTest::keyPress(field, Qt::Key_Control);
    QTest::keyPress(field, Qt::Key_M, Qt::ControlModifier);
    // The click has already started the capture; the two key presses must not announce it a second
    // time.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);

    // Leaving the field before the pause ends finishes the capture at once.
    other->setFocus();
    // Checked without running the event loop, so the end comes from the focus change itself and
    // not from the pause timer.
    QVERIFY(!field->is_listening());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    // Control+M is reserved: the old value stays.
    QCOMPARE(field->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_K));
    // The field shows its value with spaces around the plus signs, and the old text is back after
    // the empty listening state.
    QCOMPARE(field->text(), QStringLiteral("Control + K"));
}

void TestHotkeyCapture::auto_repeat_is_ignored() {
    HotkeyCaptureEdit field;
    // Starting empty, the field can end with Control+L only if this capture recorded it.
    field.setKeySequence(QKeySequence());
    field.show();
    QTest::keyPress(&field, Qt::Key_Control);
    QTest::keyPress(&field, Qt::Key_L, Qt::ControlModifier);
    // A held key repeats; the repeats neither change the key nor restart the pause.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(&field, &repeat);
    QVERIFY(field.is_listening());
    QTest::keyRelease(&field, Qt::Key_L, Qt::ControlModifier);
    QTest::keyRelease(&field, Qt::Key_Control, Qt::ControlModifier);
    QTRY_VERIFY(!field.is_listening());
    QCOMPARE(field.keySequence(), QKeySequence(Qt::CTRL | Qt::Key_L));
}

// The fitting size depends on the text and the width of the field. Four modifiers and an arrow key
// make a long text, so the narrow case is sure to be tight.
void TestHotkeyCapture::shared_point_size_fits_the_text() {
    HotkeyCaptureEdit wide;
    wide.setKeySequence(QKeySequence(Qt::CTRL | Qt::META | Qt::ALT | Qt::SHIFT | Qt::Key_Right));
    wide.resize(400, 30);
    // With room to spare the font keeps its own size, but not less than 8. A font set in pixels
    // reports -1 as its point size, and then 8 is expected too.
    QCOMPARE(wide.fitting_point_size(), wide.font().pointSize() > 8 ? wide.font().pointSize() : 8);
    wide.resize(60, 30);
    // At 60 px the text does not fit, and the size stops at the lower limit instead of shrinking
    // on.
    QCOMPARE(wide.fitting_point_size(), HotkeyCaptureEdit::MIN_POINT_SIZE);
    wide.set_shared_point_size(9);
    // A size given from outside is used as it is, even though the field by itself would choose the
    // minimum at this width.
    QCOMPARE(wide.font().pointSize(), 9);
}

QTEST_MAIN(TestHotkeyCapture)
#include "test_hotkey_capture.moc"
