/*
 * Runs the real key grabs of GlobalHotkeyManager against a private Xvfb server. A second X client,
 * the peer, holds the keyboard focus, and xdotool presses the keys, so each press either goes to
 * the manager through its grab or arrives at the peer. The tests look at both ends: the
 * action_triggered signal on one side and the keys the peer has seen on the other. The server is
 * started once and its display name exported before a manager exists; the peer is new for each
 * test and each data row.
 */
#include "hotkeys/global_hotkey_manager.h"
#include "hotkeys/hotkey_manager.h"
#include "settings_dialog/shortcut_settings_dialog.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"
#include "support/x_peer_client.h"
#include "support/xvfb_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

using namespace qv;
using namespace qvtest;

namespace {
// X gives Latin letters keysyms equal to their character codes, so the plain characters serve
// here.
constexpr uint32_t XK_L = 'l';
constexpr uint32_t XK_J = 'j';
constexpr uint32_t XK_U = 'u';
constexpr uint32_t XK_X = 'x';
const int CHORD = Qt::CTRL | Qt::META | Qt::ALT;
} // namespace

// The program's key grabs on a real X server, with another X client beside
// it: the peer has the keyboard focus, so a key reaches the program only
// through its grab.
class TestX11KeyGrab : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void combination_reaches_the_program_whatever_the_locks_data();
    void combination_reaches_the_program_whatever_the_locks();
    void switching_off_gives_the_key_back();
    void changed_hotkeys_move_the_grab();
    void suspension_gives_the_key_back_for_the_time();
    void combination_held_by_another_client_is_named();

private:
    void key(const QString& keys);
    // The manager comes back switched off with three hotkeys set; each test activates it itself.
    std::unique_ptr<GlobalHotkeyManager> make_manager();
    // Declared before peer_, so the peer is destroyed first, while its server still runs.
    std::unique_ptr<XvfbServer> x_;
    std::unique_ptr<XPeerClient> peer_;
};

void TestX11KeyGrab::initTestCase() {
    x_ = std::make_unique<XvfbServer>(QStringLiteral("1280x800x24"));
    QVERIFY2(x_->ok(), "Xvfb did not start");
    // The monitor opens its own connection to the display named here.
    qputenv("DISPLAY", x_->display().toLocal8Bit());
}

void TestX11KeyGrab::init() {
    // A new peer starts with no recorded keys, so seen() holds nothing from an earlier row.
    peer_ = std::make_unique<XPeerClient>(x_->display());
    QVERIFY(peer_->ok());
    // Waits with --sync for the focus to move; a key sent earlier could miss the peer.
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), peer_->window_id()});
}

void TestX11KeyGrab::key(const QString& keys) {
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

std::unique_ptr<GlobalHotkeyManager> TestX11KeyGrab::make_manager() {
    // No monitor is passed in, so the manager uses the real one for the platform.
    auto manager = std::make_unique<GlobalHotkeyManager>(nullptr, nullptr);
    manager->update_shortcuts({{QStringLiteral("increase"), QKeySequence(CHORD | Qt::Key_L)},
                               {QStringLiteral("decrease"), QKeySequence(CHORD | Qt::Key_J)},
                               {QStringLiteral("stop"), QKeySequence(CHORD | Qt::Key_K)}});
    return manager;
}

// X matches a grab against the exact modifier state, in which Num Lock and Caps Lock count as
// modifiers. A grab for the bare combination would fail while a lock is on, hence one row for each
// of the four states.
void TestX11KeyGrab::combination_reaches_the_program_whatever_the_locks_data() {
    QTest::addColumn<QStringList>("locks");
    QTest::newRow("no lock") << QStringList();
    QTest::newRow("Num Lock on") << QStringList{QStringLiteral("Num_Lock")};
    QTest::newRow("Caps Lock on") << QStringList{QStringLiteral("Caps_Lock")};
    QTest::newRow("both on") << QStringList{QStringLiteral("Num_Lock"),
                                            QStringLiteral("Caps_Lock")};
}

void TestX11KeyGrab::combination_reaches_the_program_whatever_the_locks() {
    QFETCH(QStringList, locks);
    auto manager = make_manager();
    QVERIFY2(manager->is_supported(), qPrintable(manager->failure_reason()));
    QVERIFY2(manager->set_active(true), qPrintable(manager->failure_reason()));
    QSignalSpy spy(manager.get(), &GlobalHotkeyManager::action_triggered);
    // The locks change after activation, so the grabs already in place have to cover them.
    for (const QString& lock : locks) {
        key(lock);
    }
    key(QStringLiteral("ctrl+alt+super+l"));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("increase"));
    // The lock keys toggle: pressed again they are off for the next row.
    for (const QString& lock : locks) {
        key(lock);
    }
    // The grabbed key never reached the focused peer; a plain key after it does.
    key(QStringLiteral("x"));
    // This plain key is also a marker: keys arrive in order, so once x is here an earlier l would
    // already be in seen().
    QVERIFY(peer_->wait_for_key_press(XK_X));
    QVERIFY(!peer_->seen().contains(peer_->keycode_for(XK_L)));
}

void TestX11KeyGrab::switching_off_gives_the_key_back() {
    auto manager = make_manager();
    QVERIFY(manager->set_active(true));
    QVERIFY(manager->set_active(false));
    QSignalSpy spy(manager.get(), &GlobalHotkeyManager::action_triggered);
    key(QStringLiteral("ctrl+alt+super+l"));
    QVERIFY(peer_->wait_for_key_press(XK_L));
    QCOMPARE(spy.count(), 0);
}

void TestX11KeyGrab::changed_hotkeys_move_the_grab() {
    auto manager = make_manager();
    QVERIFY(manager->set_active(true));
    QSignalSpy spy(manager.get(), &GlobalHotkeyManager::action_triggered);
    // The whole table is replaced, so the old grabs for L, J and K all go and U is the one that
    // remains.
    manager->update_shortcuts({{QStringLiteral("increase"), QKeySequence(CHORD | Qt::Key_U)}});
    QVERIFY(manager->is_active());
    key(QStringLiteral("ctrl+alt+super+u"));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("increase"));
    // The old combination is free again.
    key(QStringLiteral("ctrl+alt+super+l"));
    QVERIFY(peer_->wait_for_key_press(XK_L));
    QVERIFY(!peer_->seen().contains(peer_->keycode_for(XK_U)));
}

void TestX11KeyGrab::suspension_gives_the_key_back_for_the_time() {
    auto manager = make_manager();
    QVERIFY(manager->set_active(true));
    QSignalSpy spy(manager.get(), &GlobalHotkeyManager::action_triggered);
    manager->set_suspended(true);
    key(QStringLiteral("ctrl+alt+super+j"));
    // Waiting for the peer makes sure that this press is over before the grab is taken again.
    QVERIFY(peer_->wait_for_key_press(XK_J));
    manager->set_suspended(false);
    key(QStringLiteral("ctrl+alt+super+j"));
    // Two presses were sent but one action results: the press made during suspension is not
    // delivered later.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("decrease"));
}

void TestX11KeyGrab::combination_held_by_another_client_is_named() {
    // The peer holds the slow-down combination first.
    QVERIFY(peer_->grab_key(XK_J, XPeerClient::CONTROL | XPeerClient::ALT | XPeerClient::SUPER));
    TempSettings settings;
    PromptState state;
    HotkeyManager hotkeys;
    hotkeys.load_from_settings(HotkeyManager::default_table());
    auto manager = make_manager();
    bool enabled = false;
    SettingsDialogContext context;
    context.state = &state;
    context.hotkeys = &hotkeys;
    context.global_hotkeys = manager.get();
    context.global_hotkeys_enabled = [&enabled] { return enabled; };
    // Plays the application's part for the dialog: enabled becomes true just when the manager
    // really started. Here on is true and set_active() returns false, so enabled stays false and
    // the dialog is told of the failure.
    context.set_global_hotkeys_enabled = [&](bool on, bool) {
        const bool ok = manager->set_active(on);
        enabled = ok && on;
        return ok;
    };
    ShortcutSettingsDialog dialog(context);
    dialog.show();
    dialog.global_switch->click();

    // The box is looked up right after click() returns, so it has to be open without blocking the
    // caller.
    QMessageBox* box = dialog.findChild<QMessageBox*>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Global Hotkeys"));
    // The message names J, the one combination in conflict, and not the other two.
    QCOMPARE(box->text(),
             QStringLiteral("Global hotkeys could not be activated.\n\n"
                            "Control+Meta+Alt+J is already taken by another application, which "
                            "holds it system-wide. Choose another combination, or close that "
                            "application."));
    // The switch must fall back to off, or it would show a state that the manager does not have.
    QVERIFY(!dialog.global_switch->isChecked());
    QVERIFY(!manager->is_active());
    // Nothing stays grabbed: the speed-up combination reaches the peer.
    key(QStringLiteral("ctrl+alt+super+l"));
    QVERIFY(peer_->wait_for_key_press(XK_L));
}

// Written out because the platform plugin is chosen when QApplication is constructed, so the
// variable has to be set before that.
int main(int argc, char** argv) {
    // The widgets draw offscreen; the key grabs use the private X server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestX11KeyGrab test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_key_grab.moc"
