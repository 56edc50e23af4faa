/*
 * Sends synthetic key, mouse, wheel and focus events to a small window and checks what the
 * application-wide event filter writes to the recorder. Each test builds its own Fixture, triggers
 * input, and reads the result back with payloads_of(), which parses the recorded JSON. The filter
 * also calls a callback for each key press, so the tests can compare that count with the number of
 * records. The mouse test replaces the program's clock, and cleanup() takes that clock out again.
 */
#include "app/clock.h"
#include "diagnostics/diagnostics_event_filter.h"
#include "diagnostics/diagnostics_manager.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;
using Recorder = ZevavavuzAzevDiagnosticsManager;

namespace {

// Returns the payloads of one category in recording order. Events of other categories are skipped,
// so a test can count its own kind even when showing the window has recorded something else.
QList<QJsonObject> payloads_of(const Recorder& r, const QString& category) {
    QList<QJsonObject> out;
    for (const auto& e : r.events()) {
        const QJsonObject record = QJsonDocument::fromJson(e.json).object();
        if (record.value(QStringLiteral("category")).toString() == category) {
            out << record.value(QStringLiteral("payload")).toObject();
        }
    }
    return out;
}

// A window with a normal line edit, a password field and a key-ignoring
// child inside a named parent, watched by the application-wide filter.
struct Fixture {
    // The order of the members matters. The filter holds pointers to the recorder and to this
    // object, so it is declared last: it is built after them and destroyed before them.
    Recorder recorder;
    int key_presses = 0;
    QWidget window;
    // The window owns its child widgets through Qt's parent links, so these raw pointers are not
    // deleted here.
    QLineEdit* plain = new QLineEdit(&window);
    QLineEdit* password = new QLineEdit(&window);
    QWidget* panel = new QWidget(&window);
    QWidget* ignoring = new QWidget(panel);
    DiagnosticsEventFilter filter{&recorder, [this] { ++key_presses; }};

    Fixture() {
        plain->setObjectName(QStringLiteral("script_name"));
        // This field gets no object name, so its label in the records is its class name,
        // QLineEdit.
        password->setEchoMode(QLineEdit::Password);
        panel->setObjectName(QStringLiteral("panel"));
        ignoring->setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(plain);
        layout->addWidget(password);
        layout->addWidget(panel);
        ignoring->setMinimumSize(40, 40);
        window.resize(300, 200);
        window.show();
        // Installed last, so that building and showing the window happens before the filter starts
        // watching.
        filter.install();
    }
};

} // namespace

class TestInputCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function, even a failed one. The mouse test's clock refers
    // to a local variable, so it must not stay installed for the next test.
    void cleanup() { set_monotonic_clock(nullptr); }
    void keystrokes_record_what_was_typed();
    void password_fields_are_never_recorded();
    void ignored_key_is_recorded_once();
    void mouse_buttons_wheel_and_throttled_moves();
    void focus_changes_name_both_widgets();
};

void TestInputCapture::keystrokes_record_what_was_typed() {
    Fixture f;
    QTest::keyClicks(f.plain, QStringLiteral("Hi"));
    // QTest sends a press of Control itself before the press of Z, which gives H, i, Control and
    // Z: four presses.
    QTest::keyClick(f.plain, Qt::Key_Z, Qt::ControlModifier);
    const auto keys = payloads_of(f.recorder, QStringLiteral("keystroke"));
    // The modifier key is a key press of its own.
    QCOMPARE(keys.size(), 4);
    QCOMPARE(keys[0].value(QStringLiteral("text")).toString(), QStringLiteral("H"));
    QCOMPARE(keys[0].value(QStringLiteral("key")).toInt(), int(Qt::Key_H));
    QCOMPARE(keys[1].value(QStringLiteral("text")).toString(), QStringLiteral("i"));
    QCOMPARE(keys[2].value(QStringLiteral("key")).toInt(), int(Qt::Key_Control));
    QCOMPARE(keys[3].value(QStringLiteral("key")).toInt(), int(Qt::Key_Z));
    QCOMPARE(keys[3].value(QStringLiteral("modifiers")).toInt(), int(Qt::ControlModifier));
    QCOMPARE(keys[1].value(QStringLiteral("target")).toString(), QStringLiteral("script_name"));
    QCOMPARE(f.key_presses, 4);
    QVERIFY(f.recorder.events().back().active);
}

void TestInputCapture::password_fields_are_never_recorded() {
    Fixture f;
    f.password->setFocus();
    QTest::keyClicks(f.password, QStringLiteral("s3cr3tpass"));
    QCOMPARE(f.password->text(), QStringLiteral("s3cr3tpass"));
    const auto keys = payloads_of(f.recorder, QStringLiteral("keystroke"));
    // The password has ten characters, so ten presses are expected.
    QCOMPARE(keys.size(), 10); // the presses are there, their keys are not
    for (const QJsonObject& k : keys) {
        // isNull() is false for a missing entry, so the key must be present with the JSON value
        // null.
        QVERIFY(k.value(QStringLiteral("key")).isNull());
        QCOMPARE(k.value(QStringLiteral("text")).toString(), QString());
        QVERIFY(k.value(QStringLiteral("redacted")).toBool());
    }
    // Joins the JSON of every category, because the typed text could also show up outside the
    // keystroke records.
    QByteArray all;
    for (const auto& e : f.recorder.events()) {
        all += e.json;
    }
    QVERIFY(!all.contains("s3cr3t"));
    QCOMPARE(f.key_presses, 10);
}

void TestInputCapture::ignored_key_is_recorded_once() {
    Fixture f;
    // A plain widget ignores key presses, so the press travels on to its
    // parents; it is still one key press.
    QTest::keyClick(f.ignoring, Qt::Key_A);
    // Each press can pass through three widgets: ignoring, panel and window. Counting every
    // delivery would give 6 for the two clicks instead of 2.
    QTest::keyClick(f.ignoring, Qt::Key_A);
    const auto keys = payloads_of(f.recorder, QStringLiteral("keystroke"));
    QCOMPARE(keys.size(), 2);
    // The recorded target is the widget that got the press first; it has no name, so its class
    // name is used.
    QCOMPARE(keys[0].value(QStringLiteral("target")).toString(), QStringLiteral("QWidget"));
    QCOMPARE(f.key_presses, 2);
}

void TestInputCapture::mouse_buttons_wheel_and_throttled_moves() {
    Fixture f;
    double now = 100.0;
    // Time now moves only when the test changes now, so the throttling below does not depend on
    // how fast the test runs.
    set_monotonic_clock([&now] { return now; });

    QTest::mouseClick(f.panel, Qt::LeftButton, Qt::NoModifier, QPoint(7, 9));
    const auto mouse = payloads_of(f.recorder, QStringLiteral("mouse"));
    QCOMPARE(mouse.size(), 2);
    QCOMPARE(mouse[0].value(QStringLiteral("state")).toString(), QStringLiteral("press"));
    QCOMPARE(mouse[1].value(QStringLiteral("state")).toString(), QStringLiteral("release"));
    QCOMPARE(mouse[0].value(QStringLiteral("button")).toInt(), int(Qt::LeftButton));
    QCOMPARE(mouse[0].value(QStringLiteral("pos")).toObject().value(QStringLiteral("x")).toInt(),
             7);
    QCOMPARE(mouse[0].value(QStringLiteral("target")).toString(), QStringLiteral("panel"));

    // Moves: at most one per 0.15 s of the program's clock.
    auto move = [&](int x) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.panel, &e);
    };
    // The moves come at 100.0, 100.1 and 100.16. The second is 0.1 s after the first and is
    // dropped; the third is 0.16 s after the last recorded move and is kept. Measured from the
    // dropped move it would be only 0.06 s.
    move(1);
    now += 0.1;
    move(2);
    now += 0.06;
    move(3);
    const auto moves = payloads_of(f.recorder, QStringLiteral("mouse_move"));
    QCOMPARE(moves.size(), 2);
    QCOMPARE(moves[1].value(QStringLiteral("pos")).toObject().value(QStringLiteral("x")).toInt(),
             3);

    // The pixel delta is left empty and the angle delta is -120, one notch of a common wheel, so
    // the recorded delta must come from the angle.
    QWheelEvent wheel(QPointF(5, 5), f.panel->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.panel, &wheel);
    const auto wheels = payloads_of(f.recorder, QStringLiteral("scroll"));
    QCOMPARE(wheels.size(), 1);
    QCOMPARE(wheels[0].value(QStringLiteral("delta")).toObject().value(QStringLiteral("y")).toInt(),
             -120);
}

void TestInputCapture::focus_changes_name_both_widgets() {
    Fixture f;
    // Keyboard focus goes to a widget only while its window is active.
    QApplication::setActiveWindow(&f.window);
    f.plain->setFocus();
    f.password->setFocus();
    const auto changes = payloads_of(f.recorder, QStringLiteral("focus_change"));
    QVERIFY(!changes.isEmpty());
    // Activating the window may record focus changes of its own, so only the last one is checked:
    // from the named field to the unnamed one.
    QCOMPARE(changes.last().value(QStringLiteral("old")).toString(), QStringLiteral("script_name"));
    QCOMPARE(changes.last().value(QStringLiteral("new")).toString(), QStringLiteral("QLineEdit"));
    QCOMPARE(diagnostics_object_label(nullptr), QStringLiteral("None"));
}

QTEST_MAIN(TestInputCapture)
#include "test_input_capture.moc"
