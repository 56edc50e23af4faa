/*
 * Starts the real program on a separate Xvfb display with global hotkeys enabled in its settings
 * file, gives the keyboard to a second X client and presses hotkeys through xdotool. The result is
 * read from two sides: the program's log shows that a hotkey was acted on, the peer's record shows
 * which keys reached it. Settings must be stored before the start, and the hotkeys reported active
 * before the first key.
 */
#include "support/program_run.h"
#include "support/x_peer_client.h"
#include "support/xvfb_server.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

// The real program with global hotkeys switched on, while another X client
// has the keyboard: the operator's hotkeys still drive the prompt.
class TestGlobalHotkeysE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hotkeys_drive_the_prompt_from_another_window();
};

void TestGlobalHotkeysE2E::hotkeys_drive_the_prompt_from_another_window() {
    XvfbServer x(QStringLiteral("1280x800x24"));
    QVERIFY2(x.ok(), "Xvfb did not start");
    QTemporaryDir home;
    {
        QDir().mkpath(home.path() + QStringLiteral("/config/MyCompany"));
        // The inner scope ends the QSettings object before the program starts; its destructor
        // writes the value to disk.
        QSettings store(home.path() + QStringLiteral("/config/MyCompany/Quorvelith.conf"),
                        QSettings::IniFormat);
        store.setValue(QStringLiteral("shortcuts/global_hotkeys_enabled"), true);
    }
    ProgramRun run(ProgramRun::environment_for(x.display(), home.path()));
    QVERIFY(run.start());
    QVERIFY2(run.wait_for_line(QStringLiteral("Activated global hotkeys")),
             qPrintable(run.lines().join('\n')));
    QVERIFY(run.wait_for_line(QStringLiteral("Opened scroll control dialog")));

    XPeerClient peer(x.display());
    QVERIFY(peer.ok());
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), peer.window_id()});

    // Counted before the key is sent, so the waits below accept only lines this press can have
    // caused.
    const int before = run.lines().size();
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+super+l")});
    QVERIFY2(run.wait_for_line(QStringLiteral("Increased scroll speed via global hotkey"), 20000,
                               before),
             qPrintable(run.lines().mid(before).join('\n')));
    QVERIFY(run.wait_for_line(QStringLiteral("Scrolling: amount="), 20000, before));
    const QString shot_dir = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!shot_dir.isEmpty()) {
        x.screenshot(shot_dir + QStringLiteral("/global_hotkey_scrolling.png"));
    }

    const int paused_from = run.lines().size();
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+super+k")});
    QVERIFY(run.wait_for_line(QStringLiteral("Paused scrolling via global hotkey"), 20000,
                              paused_from));
    // The peer kept the focus all along; the grabbed keys never reached it.
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")});
    // Keys arrive in order: once x is recorded, an l that had leaked to the peer would be recorded
    // too.
    QVERIFY(peer.wait_for_key_press('x'));
    QVERIFY(!peer.seen().contains(peer.keycode_for('l')));
    run.wait_for_exit(0);
}

QTEST_GUILESS_MAIN(TestGlobalHotkeysE2E)
#include "test_global_hotkeys_e2e.moc"
