/*
 * Tests the rules that in-app hotkeys obey, then the manager that applies them. The table-driven
 * tests split a key sequence into modifiers and key, format those parts as text, and ask whether
 * the result is reserved or valid; the sanitise table checks which sequence survives and which
 * gives way to the default. The last two tests follow the same rules through HotkeyManager:
 * loading from settings repairs bad stored values, and an update reaches the live shortcut, the
 * settings and the change signal. Both create temporary settings before anything reads or writes a
 * value.
 */
#include "app/settings.h"
#include "hotkeys/hotkey_manager.h"
#include "hotkeys/hotkey_rules.h"
#include "support/temp_settings.h"

#include <QtTest>

using namespace qv;

namespace {
// Qt swaps two names on macOS, where Qt::CTRL is the Command key and Qt::META is Control. The same
// value therefore reads as Control+Meta+Alt on Linux and Command+Control+Option on macOS.
const int CHORD = Qt::META | Qt::ALT | Qt::CTRL;
}

class TestHotkeyRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void text_forms_data();
    void text_forms();
    void key_names_data();
    void key_names();
    void reserved_and_valid_data();
    void reserved_and_valid();
    void sanitise_data();
    void sanitise();
    void load_rewrites_bad_values();
    void update_and_apply();
};

// The mac flag is passed in as data, so both naming schemes are checked on whichever system runs
// the test.
void TestHotkeyRules::text_forms_data() {
    QTest::addColumn<QKeySequence>("sequence");
    QTest::addColumn<bool>("mac");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("compact");
    QTest::newRow("default increase, Linux")
        << QKeySequence(CHORD | Qt::Key_L) << false << "Control + Meta + Alt + L"
        << "Control+Meta+Alt+L";
    QTest::newRow("default increase, macOS")
        << QKeySequence(CHORD | Qt::Key_L) << true << "Command + Control + Option + L"
        << "Command+Control+Option+L";
    QTest::newRow("Command+O on macOS")
        << QKeySequence(Qt::CTRL | Qt::Key_O) << true << "Command + O"
        << "Command+O";
    // The order in the text is fixed and does not follow the order in which the flags are
    // combined.
    QTest::newRow("shift order last")
        << QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Right) << false << "Control + Shift + Right"
        << "Control+Shift+Right";
    QTest::newRow("two chords: first only")
        << QKeySequence(Qt::CTRL | Qt::Key_A, Qt::Key_B) << false << "Control + A"
        << "Control+A";
    // No key gives empty text in both forms, without a stray plus sign.
    QTest::newRow("empty") << QKeySequence() << false << ""
                           << "";
}

void TestHotkeyRules::text_forms() {
    QFETCH(QKeySequence, sequence);
    QFETCH(bool, mac);
    QFETCH(QString, display);
    QFETCH(QString, compact);
    // One split feeds both formatters, so the spaced and the compact text cannot disagree about
    // which modifiers are held.
    const HotkeyParts parts = hotkey_parts_from_sequence(sequence, mac);
    QCOMPARE(format_hotkey_text(parts.modifiers, parts.key), display);
    QCOMPARE(format_hotkey_compact(parts.modifiers, parts.key), compact);
}

// Several key codes may share a name: Return and keypad Enter both read "Enter". Backtab, which Qt
// reports for Shift+Tab, reads "Tab".
void TestHotkeyRules::key_names_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("name");
    QTest::newRow("space") << int(Qt::Key_Space) << "Space";
    QTest::newRow("return") << int(Qt::Key_Return) << "Enter";
    QTest::newRow("enter") << int(Qt::Key_Enter) << "Enter";
    QTest::newRow("backtab") << int(Qt::Key_Backtab) << "Tab";
    QTest::newRow("escape") << int(Qt::Key_Escape) << "Esc";
    QTest::newRow("F12") << int(Qt::Key_F12) << "F12";
    QTest::newRow("F35") << int(Qt::Key_F35) << "F35";
    QTest::newRow("digit") << int(Qt::Key_7) << "7";
    QTest::newRow("punctuation") << int(Qt::Key_BracketLeft) << "[";
    // Codes without a usable name, Key_unknown and 0, give an empty string, which callers can test
    // for.
    QTest::newRow("unknown") << int(Qt::Key_unknown) << "";
    QTest::newRow("none") << 0 << "";
}

void TestHotkeyRules::key_names() {
    QFETCH(int, key);
    QFETCH(QString, name);
    QCOMPARE(key_name(key), name);
}

// Reserved and valid are independent answers: Command+O is well formed and so valid, yet it is
// reserved. Code that accepts a hotkey has to ask both questions.
void TestHotkeyRules::reserved_and_valid_data() {
    QTest::addColumn<QKeySequence>("sequence");
    QTest::addColumn<bool>("mac");
    QTest::addColumn<bool>("reserved");
    QTest::addColumn<bool>("valid");
    QTest::newRow("Command+O reserved")
        << QKeySequence(Qt::CTRL | Qt::Key_O) << true << true << true;
    // Reservation goes by the exact modifiers, so adding Shift to a reserved combination frees it.
    QTest::newRow("Command+Shift+O free")
        << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) << true << false << true;
    // Qt::META is the physical Control key here because the row is evaluated with macOS rules.
    QTest::newRow("Control+Space on macOS")
        << QKeySequence(Qt::META | Qt::Key_Space) << true << true << true;
    QTest::newRow("Control+Q on Linux")
        << QKeySequence(Qt::CTRL | Qt::Key_Q) << false << true << true;
    // Alt and Shift together are not strong enough; Control or Meta has to be among the modifiers.
    // The Linux row with Meta alone shows that one of those is sufficient.
    QTest::newRow("Option+Shift+P invalid")
        << QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_P) << true << false << false;
    QTest::newRow("Meta alone is enough on Linux")
        << QKeySequence(Qt::META | Qt::Key_P) << false << false << true;
    QTest::newRow("plain key invalid") << QKeySequence(Qt::Key_P) << false << false << false;
}

void TestHotkeyRules::reserved_and_valid() {
    QFETCH(QKeySequence, sequence);
    QFETCH(bool, mac);
    QFETCH(bool, reserved);
    QFETCH(bool, valid);
    const HotkeyParts parts = hotkey_parts_from_sequence(sequence, mac);
    QCOMPARE(hotkey_is_reserved(parts.modifiers, parts.key, mac), reserved);
    QCOMPARE(hotkey_is_valid(parts.modifiers, parts.key, false, mac), valid);
}

void TestHotkeyRules::sanitise_data() {
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QKeySequence>("sequence");
    QTest::addColumn<bool>("allow_empty");
    QTest::addColumn<QKeySequence>("expected");
    // Has to equal the def in sanitise(), which is what the function under test receives as its
    // default.
    const QKeySequence def(Qt::CTRL | Qt::Key_K);
    // Absent and empty are different inputs: a value never stored gives the default even though
    // empty is allowed, while a stored empty one is kept as "no hotkey".
    QTest::newRow("absent gives default") << true << QKeySequence() << true << def;
    QTest::newRow("empty kept when allowed") << false << QKeySequence() << true << QKeySequence();
    QTest::newRow("empty refused") << false << QKeySequence() << false << def;
    QTest::newRow("reserved gives default")
        << false << QKeySequence(Qt::CTRL | Qt::Key_Q) << true << def;
    QTest::newRow("no strong modifier gives default")
        << false << QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_P) << true << def;
    QTest::newRow("good kept") << false << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B) << true
                               << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B);
}

void TestHotkeyRules::sanitise() {
    QFETCH(bool, absent);
    QFETCH(QKeySequence, sequence);
    QFETCH(bool, allow_empty);
    QFETCH(QKeySequence, expected);
    const QKeySequence def(Qt::CTRL | Qt::Key_K);
    // The absent flag turns into nullopt here; otherwise the sequence is passed even when it is
    // empty.
    QCOMPARE(sanitize_hotkey_sequence(absent ? std::nullopt : std::optional<QKeySequence>(sequence),
                                      def, allow_empty),
             expected);
}

// Stores one value of each kind: reserved (Ctrl+Q), without a strong modifier (Alt+Shift+P),
// deliberately empty, and good (Ctrl+Shift+Space). The first two must come back as defaults and
// the other two unchanged; next_bookmark is not stored at all and takes its default.
void TestHotkeyRules::load_rewrites_bad_values() {
    qvtest::TempSettings temp;
    {
        auto s = app_settings();
        s->setValue(QStringLiteral("shortcuts/create_bookmark"), QStringLiteral("Ctrl+Q"));
        s->setValue(QStringLiteral("shortcuts/increase_speed"), QStringLiteral("Alt+Shift+P"));
        s->setValue(QStringLiteral("shortcuts/decrease_speed"), QString());
        s->setValue(QStringLiteral("shortcuts/stop_scrolling"), QStringLiteral("Ctrl+Shift+Space"));
    }
    HotkeyManager manager;
    manager.load_from_settings(HotkeyManager::default_table());
    QCOMPARE(manager.hotkeys.value(QStringLiteral("create_bookmark")),
             QKeySequence(Qt::CTRL | Qt::Key_K));
    QCOMPARE(manager.hotkeys.value(QStringLiteral("increase_speed")),
             QKeySequence(CHORD | Qt::Key_L));
    // An empty stored value means that the user removed the hotkey, so the default must not
    // return.
    QVERIFY(manager.hotkeys.value(QStringLiteral("decrease_speed")).isEmpty());
    QCOMPARE(manager.hotkeys.value(QStringLiteral("stop_scrolling")),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space));
    QCOMPARE(manager.hotkeys.value(QStringLiteral("next_bookmark")),
             QKeySequence(CHORD | Qt::Key_Right));
    auto s = app_settings();
    // Bad stored values were rewritten; an action never stored stays unwritten.
    QCOMPARE(
        QKeySequence::fromString(s->value(QStringLiteral("shortcuts/create_bookmark")).toString()),
        QKeySequence(Qt::CTRL | Qt::Key_K));
    QCOMPARE(
        QKeySequence::fromString(s->value(QStringLiteral("shortcuts/increase_speed")).toString()),
        QKeySequence(CHORD | Qt::Key_L));
    QVERIFY(!s->contains(QStringLiteral("shortcuts/next_bookmark")));
}

void TestHotkeyRules::update_and_apply() {
    qvtest::TempSettings temp;
    HotkeyManager manager;
    manager.load_from_settings(HotkeyManager::default_table());
    QWidget w;
    int hits = 0;
    // The sequence passed is empty, yet the shortcut gets the key from the loaded table, found by
    // the action's name.
    QShortcut* shortcut = manager.register_action(
        QStringLiteral("increase_speed"), QKeySequence(), [&] { ++hits; }, &w);
    QCOMPARE(shortcut->key(), QKeySequence(CHORD | Qt::Key_L));
    // Created after loading, so it counts the two updates below and nothing from the load.
    QSignalSpy changed(&manager, &HotkeyManager::hotkeys_changed);
    manager.update_hotkeys(
        {{QStringLiteral("increase_speed"), QKeySequence(Qt::CTRL | Qt::Key_W)}});
    // Reserved: back to the default.
    QCOMPARE(shortcut->key(), QKeySequence(CHORD | Qt::Key_L));
    manager.update_hotkeys(
        {{QStringLiteral("increase_speed"), QKeySequence(Qt::CTRL | Qt::Key_U)}});
    QCOMPARE(shortcut->key(), QKeySequence(Qt::CTRL | Qt::Key_U));
    // The refused Ctrl+W update signals as well, although the key ended up at the default it
    // already had.
    QCOMPARE(changed.size(), 2);
    auto s = app_settings();
    // An update also writes to the settings, so the new key is there for the next load.
    QCOMPARE(
        QKeySequence::fromString(s->value(QStringLiteral("shortcuts/increase_speed")).toString()),
        QKeySequence(Qt::CTRL | Qt::Key_U));
    manager.unregister_shortcut(shortcut);
    QVERIFY(!manager.shortcuts.contains(QStringLiteral("increase_speed")));
    // A null shortcut is accepted and ignored, so callers need no check of their own.
    manager.unregister_shortcut(nullptr);
}

// QShortcut and QWidget need a full QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestHotkeyRules)
#include "test_hotkey_rules.moc"
