/*
 * Checks that GlobalHotkeyManager turns key sequences into system-wide combinations, hands them to
 * a platform monitor and reports a matching press as a named action. FakeMonitor stands in for the
 * system: it keeps what start() was given, and press() feeds the stored handler as a real key
 * event would. Fixture builds a manager around that fake with three hotkeys and collects the log
 * lines, so a test drives the manager from one side and inspects the monitor from the other. Two
 * table-driven tests need no monitor: one for normalise(), one for the rule that decides whether
 * X11 hotkeys are available.
 */
#include "hotkeys/global_hotkey_manager.h"
#include "platform/global_key_monitor.h"

#include <QSignalSpy>
#include <QtTest>

using namespace qv;
using platform::GlobalCombination;

namespace {

// Records what the manager asks of the system and lets the test press keys.
class FakeMonitor : public platform::GlobalKeyMonitor {
public:
    bool is_supported = true;
    QString reason;
    // Non-empty text makes start() fail and becomes the failure reason, as when another program
    // owns a combination.
    QString refusal;
    bool watching = false;
    // Counts attempts, refused ones included, so a test can tell a restart from a monitor that was
    // left running.
    int starts = 0;
    QList<GlobalCombination> watched;
    Handler handler;

    bool supported() const override { return is_supported; }
    QString failure_reason() const override { return reason; }
    // A refused start leaves watched, handler and watching as they were; the reason is set before
    // returning so that the manager can read it straight after the false result.
    bool start(const QList<GlobalCombination>& combinations, Handler h) override {
        ++starts;
        if (!refusal.isEmpty()) {
            reason = refusal;
            return false;
        }
        watched = combinations;
        handler = std::move(h);
        watching = true;
        return true;
    }
    // The handler and the watched list survive a stop, so tests must look at watching to learn
    // whether the monitor runs.
    void stop() override { watching = false; }
    bool running() const override { return watching; }
    // Needs an earlier successful start(), which is what sets handler. The modifiers are sorted
    // because normalise() yields them alphabetically: Ctrl, Meta, Alt becomes Alt, Ctrl, Meta, and
    // an unsorted list would not compare equal.
    void press(const QString& key, QStringList modifiers) {
        std::sort(modifiers.begin(), modifiers.end());
        // The label stays empty, so a match has to come from key and modifiers alone.
        handler({key, modifiers, QString()});
    }
};

// Not to be copied or moved, because the log callback captures this. The manager is declared last
// and therefore destroyed first, while log still exists for any line written during its
// destruction.
struct Fixture {
    FakeMonitor* monitor = nullptr;
    QStringList log;
    std::unique_ptr<GlobalHotkeyManager> manager;
    Fixture() {
        auto m = std::make_unique<FakeMonitor>();
        // Taken before the move below empties m. The manager owns the monitor from then on, so
        // this pointer is good for as long as the manager lives.
        monitor = m.get();
        manager = std::make_unique<GlobalHotkeyManager>(
            nullptr, [this](const QString& line) { log << line; }, std::move(m));
        const int chord = Qt::CTRL | Qt::META | Qt::ALT;
        // Set while the manager is off, so the start count is still 0 when a test begins and the
        // first activation makes it 1.
        manager->update_shortcuts({{QStringLiteral("increase"), QKeySequence(chord | Qt::Key_L)},
                                   {QStringLiteral("decrease"), QKeySequence(chord | Qt::Key_J)},
                                   {QStringLiteral("stop"), QKeySequence(chord | Qt::Key_K)}});
    }
};

} // namespace

class TestGlobalHotkeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalise_data();
    void normalise();
    void matching_press_runs_its_action_after_the_callback();
    void shift_added_does_nothing();
    void unsupported_refuses_with_the_reason();
    void refused_start_leaves_it_off();
    void changed_hotkeys_restart_the_monitor_while_active();
    void suspension_pauses_watching();
    void x11_availability_data();
    void x11_availability();
};

// The two outputs order modifiers differently: the list is alphabetical (Alt, Ctrl, Meta, Shift),
// for comparison, while the label reads Control, Meta, Alt, Shift, for people.
void TestGlobalHotkeys::normalise_data() {
    QTest::addColumn<QKeySequence>("sequence");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("modifiers");
    QTest::addColumn<QString>("label");
    const QStringList three{QStringLiteral("Alt"), QStringLiteral("Ctrl"), QStringLiteral("Meta")};
    QTest::newRow("nominal: the default speed-up")
        << QKeySequence(Qt::CTRL | Qt::META | Qt::ALT | Qt::Key_L) << "L" << three
        << "Control+Meta+Alt+L";
    QTest::newRow("nominal: arrow") << QKeySequence(Qt::CTRL | Qt::META | Qt::ALT | Qt::Key_Right)
                                    << "Right" << three << "Control+Meta+Alt+Right";
    // Key and label may differ: the key keeps the name Escape while the label shortens it to Esc.
    // Return is likewise shown as Enter.
    QTest::newRow("nominal: Escape") << QKeySequence(Qt::CTRL | Qt::Key_Escape) << "Escape"
                                     << QStringList{QStringLiteral("Ctrl")} << "Control+Esc";
    QTest::newRow("nominal: Return") << QKeySequence(Qt::META | Qt::Key_Return) << "Return"
                                     << QStringList{QStringLiteral("Meta")} << "Meta+Enter";
    // Shift stays a modifier and the key stays 5; it does not turn into the symbol that Shift+5
    // types.
    QTest::newRow("nominal: digit with Shift")
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_5) << "5"
        << QStringList{QStringLiteral("Ctrl"), QStringLiteral("Shift")} << "Control+Shift+5";
    QTest::newRow("nominal: only the first chord")
        << QKeySequence(Qt::CTRL | Qt::Key_J, Qt::Key_A) << "J"
        << QStringList{QStringLiteral("Ctrl")} << "Control+J";
}

void TestGlobalHotkeys::normalise() {
    QFETCH(QKeySequence, sequence);
    QFETCH(QString, key);
    QFETCH(QStringList, modifiers);
    QFETCH(QString, label);
    const auto c = GlobalHotkeyManager::normalise(sequence);
    // Returns from the test on an empty result, so the dereferences below are reached with a
    // value.
    QVERIFY(c);
    QCOMPARE(c->key, key);
    QCOMPARE(c->modifiers, modifiers);
    QCOMPARE(c->label, label);
}

void TestGlobalHotkeys::matching_press_runs_its_action_after_the_callback() {
    Fixture f;
    QVERIFY(f.manager->set_active(true));
    QCOMPARE(f.log, QStringList{QStringLiteral("Activated global hotkeys")});
    QCOMPARE(f.monitor->watched.size(), 3);
    QSignalSpy spy(f.manager.get(), &GlobalHotkeyManager::action_triggered);
    f.monitor->press(QStringLiteral("J"),
                     {QStringLiteral("Ctrl"), QStringLiteral("Meta"), QStringLiteral("Alt")});
    // Not from inside the system's callback.
    QCOMPARE(spy.count(), 0);
    // Runs the event loop until the signal arrives. The count was 0 right after press() because
    // delivery is deferred to that loop.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("decrease"));
}

// Modifiers must match exactly: Ctrl+Meta+Alt+Shift+L is not Ctrl+Meta+Alt+L.
void TestGlobalHotkeys::shift_added_does_nothing() {
    Fixture f;
    QVERIFY(f.manager->set_active(true));
    QSignalSpy spy(f.manager.get(), &GlobalHotkeyManager::action_triggered);
    f.monitor->press(QStringLiteral("L"), {QStringLiteral("Ctrl"), QStringLiteral("Meta"),
                                           QStringLiteral("Alt"), QStringLiteral("Shift")});
    // A matching press afterwards arrives alone.
    f.monitor->press(QStringLiteral("K"),
                     {QStringLiteral("Ctrl"), QStringLiteral("Meta"), QStringLiteral("Alt")});
    QTRY_COMPARE(spy.count(), 1);
    // Signals arrive in press order, so a wrongly accepted L would stand first here as "increase".
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("stop"));
}

void TestGlobalHotkeys::unsupported_refuses_with_the_reason() {
    Fixture f;
    // Changed after the manager was built, so support has to be asked for at activation and not
    // remembered from construction.
    f.monitor->is_supported = false;
    f.monitor->reason = QStringLiteral("Global hotkeys are not available in a Wayland session.");
    QVERIFY(!f.manager->set_active(true));
    QCOMPARE(f.log, QStringList{QStringLiteral("Global hotkeys unavailable: Global hotkeys are not "
                                               "available in a Wayland session.")});
    QVERIFY(!f.manager->is_active());
    // With no reason from the monitor the manager falls back to its own text, "unsupported
    // platform". The log is cleared too, so the next comparison sees just the second attempt.
    f.monitor->reason.clear();
    f.log.clear();
    QVERIFY(!f.manager->set_active(true));
    QCOMPARE(f.log,
             QStringList{QStringLiteral("Global hotkeys unavailable: unsupported platform")});
    // Switching off an inactive manager is fine.
    QVERIFY(f.manager->set_active(false));
}

void TestGlobalHotkeys::refused_start_leaves_it_off() {
    Fixture f;
    f.monitor->refusal =
        QStringLiteral("Control+Meta+Alt+J is already taken by another application");
    QVERIFY(!f.manager->set_active(true));
    QVERIFY(!f.manager->is_active());
    // The monitor's text is passed on unchanged; the prefix "Failed to activate global hotkeys: "
    // belongs to the log line.
    QCOMPARE(f.manager->failure_reason(), f.monitor->refusal);
    QCOMPARE(f.log, QStringList{QStringLiteral("Failed to activate global hotkeys: ") +
                                f.monitor->refusal});
}

void TestGlobalHotkeys::changed_hotkeys_restart_the_monitor_while_active() {
    Fixture f;
    QVERIFY(f.manager->set_active(true));
    QCOMPARE(f.monitor->starts, 1);
    // The new table replaces the old one: "stop" is gone, and "decrease" with its empty sequence
    // is not watched. Two entries go in and one combination comes out.
    f.manager->update_shortcuts(
        {{QStringLiteral("increase"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
         {QStringLiteral("decrease"), QKeySequence()}});
    QCOMPARE(f.monitor->starts, 2);
    QVERIFY(f.monitor->watching);
    QCOMPARE(f.monitor->watched.size(), 1);
    QCOMPARE(f.monitor->watched.first().label, QStringLiteral("Control+Shift+U"));
    QSignalSpy spy(f.manager.get(), &GlobalHotkeyManager::action_triggered);
    f.monitor->press(QStringLiteral("U"), {QStringLiteral("Ctrl"), QStringLiteral("Shift")});
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("increase"));

    // While off, a change only updates the lookup.
    QVERIFY(f.manager->set_active(false));
    f.manager->update_shortcuts({});
    QCOMPARE(f.monitor->starts, 2);
}

void TestGlobalHotkeys::suspension_pauses_watching() {
    Fixture f;
    QVERIFY(f.manager->set_active(true));
    f.manager->set_suspended(true);
    QVERIFY(!f.monitor->watching);
    // Suspension is separate from being active: the monitor stops but the manager still counts as
    // on, which is how it knows to start again on resume.
    QVERIFY(f.manager->is_active());
    f.manager->set_suspended(false);
    QVERIFY(f.monitor->watching);
    // Suspended while off: nothing starts on resume.
    QVERIFY(f.manager->set_active(false));
    f.manager->set_suspended(true);
    f.manager->set_suspended(false);
    QVERIFY(!f.monitor->watching);
}

// The first four columns are the arguments of x11_unavailable_reason(). An empty reason_contains
// means that X11 hotkeys are available.
void TestGlobalHotkeys::x11_availability_data() {
    QTest::addColumn<QString>("qt_platform");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("reason_contains");
    QTest::newRow("nominal: X11 session") << "xcb"
                                          << "x11"
                                          << ""
                                          << ":0"
                                          << "";
    // The Qt platform need not be xcb: a named display is enough when nothing points to Wayland.
    QTest::newRow("nominal: offscreen with a display") << "offscreen"
                                                       << ""
                                                       << ""
                                                       << ":5"
                                                       << "";
    QTest::newRow("Wayland platform") << "wayland"
                                      << "wayland"
                                      << "wayland-0"
                                      << ""
                                      << "Wayland session";
    // Both xcb and a display are present here, yet the Wayland session decides and the hotkeys are
    // refused.
    QTest::newRow("XWayland under a Wayland session") << "xcb"
                                                      << "wayland"
                                                      << "wayland-0"
                                                      << ":0"
                                                      << "Wayland session";
    QTest::newRow("no display") << "xcb"
                                << ""
                                << ""
                                << ""
                                << "DISPLAY is empty";
}

void TestGlobalHotkeys::x11_availability() {
    QFETCH(QString, qt_platform);
    QFETCH(QString, session);
    QFETCH(QString, wayland);
    QFETCH(QString, display);
    QFETCH(QString, reason_contains);
    const QString reason = platform::x11_unavailable_reason(qt_platform, session, wayland, display);
    if (reason_contains.isEmpty()) {
        QCOMPARE(reason, QString());
    } else {
        QVERIFY2(reason.contains(reason_contains), qPrintable(reason));
    }
}

// No widgets are used, so a QCoreApplication is enough; its event loop is still needed to deliver
// the deferred action signals.
QTEST_GUILESS_MAIN(TestGlobalHotkeys)
#include "test_global_hotkeys.moc"
