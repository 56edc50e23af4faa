/*
 * Checks the settings dialog against the state, hotkeys and store it edits. A Fixture supplies
 * what the main window would hand over, with a fake key monitor in place of the system one, and
 * builds the context the dialog is opened with. Tests work the real controls and look at three
 * places: the shared state, which follows the prompt settings at once, the settings store, which
 * changes on Apply or OK, and the dialog's own dirty and button states. Closing without Apply has
 * to bring the shared state back to the last applied values.
 */
#include "app/settings.h"
#include "hotkeys/global_hotkey_manager.h"
#include "hotkeys/hotkey_manager.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "settings_dialog/hotkey_capture_edit.h"
#include "settings_dialog/no_wheel_slider.h"
#include "settings_dialog/settings_record.h"
#include "settings_dialog/shortcut_settings_dialog.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextFrame>
#include <QtTest>

using namespace qv;

namespace {

// A system key monitor that accepts or refuses as the test says.
class FakeMonitor : public platform::GlobalKeyMonitor {
public:
    bool is_supported = true;
    // Empty means start succeeds; a text makes it fail with that text as the reason.
    QString refusal;
    QString reason;
    bool watching = false;

    bool supported() const override { return is_supported; }
    QString failure_reason() const override { return reason; }
    // The combinations and the handler are dropped, so no hotkey fires from this monitor. A
    // refusal leaves watching as it was and sets the reason only now, which is how a failure at
    // activation differs from a platform without support.
    bool start(const QList<platform::GlobalCombination>&, Handler) override {
        if (!refusal.isEmpty()) {
            reason = refusal;
            return false;
        }
        watching = true;
        return true;
    }
    void stop() override { watching = false; }
    bool running() const override { return watching; }
};

// What the main window gives the dialog: shared state, hotkeys, one prompt
// window, and a global switch kept the way the main window keeps it.
struct Fixture {
    // Members go in reverse order of declaration: the prompt, which is given a pointer to the
    // state, is destroyed before it, and the temporary settings go last.
    qvtest::TempSettings settings;
    PromptState state;
    AppServices services;
    HotkeyManager hotkeys;
    PromptWindow prompt{QStringLiteral("Prompt")};
    // Not owned: the monitor is handed to the global manager, and this pointer is for looking at
    // it while that manager lives.
    FakeMonitor* monitor = nullptr;
    std::unique_ptr<GlobalHotkeyManager> global;
    bool global_enabled = false;

    explicit Fixture(bool supported = true, const QString& refusal = QString()) {
        hotkeys.load_from_settings(HotkeyManager::default_table());
        prompt.set_state(&state);
        prompt.resize(640, 360);
        // As at start-up: the prompt places its eyeline region once.
        prompt.apply_eyeline(state.eyeline());
        auto m = std::make_unique<FakeMonitor>();
        m->is_supported = supported;
        m->refusal = refusal;
        if (!supported) {
            m->reason = QStringLiteral("Global hotkeys are not available in a Wayland session.");
        }
        monitor = m.get();
        global = std::make_unique<GlobalHotkeyManager>(nullptr, nullptr, std::move(m));
    }

    // Hands out pointers and lambdas that refer back to this Fixture, so the dialog must not
    // outlive it.
    SettingsDialogContext context() {
        SettingsDialogContext c;
        c.state = &state;
        c.services = &services;
        c.hotkeys = &hotkeys;
        c.prompt_windows = [this] { return QList<PromptWindow*>{&prompt}; };
        c.global_hotkeys = global.get();
        c.global_hotkeys_enabled = [this] { return global_enabled; };
        // The result tells whether the manager accepted the request, not whether hotkeys are on:
        // switching off may succeed and leave global_enabled false. The store is written only with
        // persist, so the dialog can try the switch live and save it on Apply.
        c.set_global_hotkeys_enabled = [this](bool enabled, bool persist) {
            const bool ok = global->set_active(enabled);
            global_enabled = ok && enabled;
            if (persist) {
                app_settings()->setValue(QStringLiteral("shortcuts/global_hotkeys_enabled"),
                                         global_enabled);
            }
            return ok;
        };
        return c;
    }
};

// Looks among the dialog's children, so the box must be parented to the dialog and shown without
// blocking the click that opened it. Hidden boxes are passed over, as a closed one may still exist
// until it is deleted. Returns null when there is no match.
QMessageBox* open_box(QWidget* dialog, const QString& title) {
    for (QMessageBox* box : dialog->findChildren<QMessageBox*>()) {
        if (box->windowTitle() == title && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Changes one control of the dialog the way the user would.
void change_control(ShortcutSettingsDialog& d, const QString& control, int value) {
    // Clicks and the shape do not use value: a click toggles the box, and the shape becomes the
    // circle in any case. The colour reads it as 0xRRGGBB, and a name that is no other control is
    // looked up among the hotkey action ids, with value as the key combination.
    if (control == QLatin1String("flip_vertical")) {
        d.flip_vertical->click();
    } else if (control == QLatin1String("flip_horizontal")) {
        d.flip_horizontal->click();
    } else if (control == QLatin1String("left_margin")) {
        d.left_margin->setValue(value);
    } else if (control == QLatin1String("right_margin")) {
        d.right_margin->setValue(value);
    } else if (control == QLatin1String("eyeline")) {
        d.eyeline_box->click();
    } else if (control == QLatin1String("transparency")) {
        d.transparency->setValue(value);
    } else if (control == QLatin1String("shape")) {
        d.shape->setCurrentIndex(d.shape->findData(QStringLiteral("circle")));
    } else if (control == QLatin1String("size")) {
        d.indicator_size->setValue(value);
    } else if (control == QLatin1String("position")) {
        d.position->setValue(value);
    } else if (control == QLatin1String("sensitivity")) {
        d.sensitivity->setValue(value);
    } else if (control == QLatin1String("global")) {
        d.global_switch->click();
    } else if (control == QLatin1String("color")) {
        d.color_button->click();
        auto* chooser = d.findChild<QColorDialog*>();
        // QVERIFY and QFAIL return from this helper only; the test is marked as failed but its
        // caller goes on.
        QVERIFY(chooser);
        // QColor ignores the alpha bits of a QRgb, so 0xff3366 gives an opaque colour.
        chooser->setCurrentColor(QColor(QRgb(value)));
        chooser->accept();
    } else if (const int field = ShortcutSettingsDialog::hotkey_action_ids().indexOf(control);
               field >= 0) {
        // The index of the id is also the index of the field, so the two lists must keep the same
        // order.
        d.hotkey_fields[field]->setKeySequence(QKeySequence(value));
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown control ") + control));
    }
}

// The prompt-side value a control changes live.
QString live_value(const PromptState& s, const QString& control) {
    // Related values share one string, so a change that disturbs its neighbour shows up too: with
    // only the vertical flip on, the text is 1/0. Controls outside the flips and margins give the
    // eyeline text, even sensitivity, hotkeys and the global switch, which have no part in it.
    const Eyeline& e = s.eyeline();
    if (control.startsWith(QLatin1String("flip"))) {
        return QStringLiteral("%1/%2").arg(s.flips().vertical).arg(s.flips().horizontal);
    }
    if (control.endsWith(QLatin1String("margin"))) {
        return QStringLiteral("%1/%2").arg(s.margins().left).arg(s.margins().right);
    }
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(e.focus)
        .arg(e.alpha)
        .arg(e.shape)
        .arg(e.marker_scale)
        .arg(e.y_slider_value)
        .arg(QColor(e.color).name());
}

} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opens_with_current_values();
    // A slot ending in _data fills the table for the slot named without it, which QtTest then runs
    // once per row.
    void close_restores_live_changes_data();
    void close_restores_live_changes();
    void apply_writes_the_store_data();
    void apply_writes_the_store();
    void duplicates_data();
    void duplicates();
    void duplicate_fields_block_ok_with_the_message();
    void cleared_hotkey_leaves_the_action_without_one();
    void change_and_change_back_is_not_dirty();
    void refused_global_switch_shows_the_reason_and_unchecks();
    void close_switches_global_hotkeys_back();
    void unsupported_global_hotkeys_disable_the_switch_with_the_reason();
    void listening_field_tells_the_main_window();
    void sliders_ignore_the_wheel();
    void margin_slider_moves_the_prompt_text_at_once();
};

void TestSettingsDialog::opens_with_current_values() {
    Fixture f;
    // Set before the dialog is built, because the dialog takes its starting values from the state
    // when it is constructed.
    f.state.set_margins({30, 12});
    f.state.set_flips({true, false});
    Eyeline e = f.state.eyeline();
    e.alpha = 200;
    e.shape = QStringLiteral("circle");
    f.state.set_eyeline(e);
    ShortcutSettingsDialog d(f.context());
    QCOMPARE(d.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(d.left_margin->value(), 30);
    QCOMPARE(d.right_margin->value(), 12);
    QVERIFY(d.flip_vertical->isChecked());
    // The slider counts the other way from alpha: 255 - 200 is 55.
    QCOMPARE(d.transparency->value(), 55);
    QCOMPARE(d.shape->currentData().toString(), QStringLiteral("circle"));
    QVERIFY(!d.position_row_usable());
    QCOMPARE(d.hotkey_fields[0]->text(), QStringLiteral("Control + Meta + Alt + L"));
    QCOMPARE(d.hotkey_fields[3]->text(), QStringLiteral("Control + K"));
    QCOMPARE(d.hotkey_fields[6]->text(), QStringLiteral("Control + Meta + Alt + V"));
    QVERIFY(!d.apply_button->isEnabled());
    QVERIFY(!d.is_dirty());
    // The position slider belongs to the play marker; the circle greys it,
    // and the eyeline controls stay where they are either way.
    d.eyeline_box->setChecked(true);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.position->isVisible());
    // Reference position for the shape column, taken while the circle is chosen; the column may
    // not shift when the shape changes.
    const int circle_x = d.shape->mapTo(&d, QPoint()).x();
    d.shape->setCurrentIndex(d.shape->findData(QStringLiteral("play_left")));
    QVERIFY(d.position_row_usable());
    // Layouts settle through posted events, so the position is polled until it matches or time
    // runs out.
    QTRY_COMPARE(d.shape->mapTo(&d, QPoint()).x(), circle_x);
    QCOMPARE(d.indicator_size->mapTo(&d, QPoint()).x(), d.position->mapTo(&d, QPoint()).x());
    d.shape->setCurrentIndex(d.shape->findData(QStringLiteral("circle")));
    QVERIFY(!d.position_row_usable());
    QVERIFY(d.position->isVisible());
    QTRY_COMPARE(d.shape->mapTo(&d, QPoint()).x(), circle_x);
}

void TestSettingsDialog::close_restores_live_changes_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    // Each row has to lead away from the default state, since the test first checks that the
    // control changes something at all. For controls that are clicked and for the shape the number
    // is not used.
    QTest::newRow("flip vertical") << "flip_vertical" << 0;
    QTest::newRow("flop horizontal") << "flip_horizontal" << 0;
    QTest::newRow("left margin") << "left_margin" << 120;
    QTest::newRow("right margin") << "right_margin" << 80;
    QTest::newRow("eyeline off") << "eyeline" << 0;
    QTest::newRow("eyeline transparency") << "transparency" << 100;
    QTest::newRow("eyeline shape") << "shape" << 0;
    QTest::newRow("eyeline size") << "size" << 250;
    QTest::newRow("eyeline position") << "position" << 90;
    QTest::newRow("eyeline colour") << "color" << int(0xff3366);
}

void TestSettingsDialog::close_restores_live_changes() {
    QFETCH(QString, control);
    QFETCH(int, value);
    Fixture f;
    ShortcutSettingsDialog d(f.context());
    d.show();
    const QString before = live_value(f.state, control);
    change_control(d, control, value);
    QVERIFY2(live_value(f.state, control) != before, "the change does not reach the prompt");
    QVERIFY(d.is_dirty());
    d.close_button->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(live_value(f.state, control), before);
    // Nothing was stored.
    QVERIFY(!QFile::exists(f.settings.app_store_file()) ||
            !app_settings()->contains(QStringLiteral("prompt_left_margin")));
}

void TestSettingsDialog::apply_writes_the_store_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    // The last column is the text form of the saved value: sliders keep their own number, such as
    // the transparency of 100 and not the alpha of 155, booleans read true or false, and hotkeys
    // use the Ctrl+Shift+U form, not the spelled-out one of the fields.
    QTest::newRow("left margin") << "left_margin" << 40 << "prompt_left_margin"
                                 << "40";
    QTest::newRow("right margin") << "right_margin" << 25 << "prompt_right_margin"
                                  << "25";
    QTest::newRow("flip vertical") << "flip_vertical" << 0 << "prompt_flip_vertical"
                                   << "true";
    QTest::newRow("flop horizontal") << "flip_horizontal" << 0 << "prompt_flip_horizontal"
                                     << "true";
    QTest::newRow("sensitivity") << "sensitivity" << 8 << "scroll_speed_magnitude"
                                 << "8";
    QTest::newRow("eyeline off") << "eyeline" << 0 << "eyeline/enabled"
                                 << "false";
    QTest::newRow("transparency") << "transparency" << 100 << "eyeline/transparency"
                                  << "100";
    QTest::newRow("shape") << "shape" << 0 << "eyeline/indicator_shape"
                           << "circle";
    QTest::newRow("indicator size") << "size" << 150 << "eyeline/play_marker_scale"
                                    << "150";
    QTest::newRow("hotkey") << "increase_speed" << int(Qt::CTRL | Qt::SHIFT | Qt::Key_U)
                            << "shortcuts/increase_speed"
                            << "Ctrl+Shift+U";
    QTest::newRow("follow voice hotkey")
        << "follow_voice" << int(Qt::CTRL | Qt::SHIFT | Qt::Key_V) << "shortcuts/follow_voice"
        << "Ctrl+Shift+V";
    QTest::newRow("global switch") << "global" << 0 << "shortcuts/global_hotkeys_enabled"
                                   << "true";
}

void TestSettingsDialog::apply_writes_the_store() {
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    Fixture f;
    ShortcutSettingsDialog d(f.context());
    QSignalSpy applied(&d, &ShortcutSettingsDialog::settings_applied);
    change_control(d, control, value);
    QVERIFY(d.apply_button->isEnabled());
    // Live changes do not reach the store.
    QVERIFY(!app_settings()->contains(key));

    d.apply_button->click();
    QCOMPARE(applied.count(), 1);
    // The key was absent before the click, so the value can only come from this Apply.
    QCOMPARE(app_settings()->value(key).toString(), stored);
    QVERIFY(!d.is_dirty());
    QVERIFY(!d.apply_button->isEnabled());
    // The applied state is the new reference: closing now undoes nothing.
    const QString applied_live = live_value(f.state, control);
    d.close_button->click();
    QCOMPARE(live_value(f.state, control), applied_live);
}

void TestSettingsDialog::duplicates_data() {
    QTest::addColumn<QList<QKeySequence>>("sequences");
    QTest::addColumn<QStringList>("expected");
    const QKeySequence l(Qt::CTRL | Qt::META | Qt::ALT | Qt::Key_L);
    QTest::newRow("nominal: all different")
        << QList<QKeySequence>{l, QKeySequence(Qt::CTRL | Qt::Key_J)} << QStringList();
    QTest::newRow("nominal: two the same")
        << QList<QKeySequence>{l, QKeySequence(Qt::CTRL | Qt::Key_J), l}
        << QStringList{QStringLiteral("Control+Meta+Alt+L: A, C")};
    // Fields 0, 2 and 3 share one combination, fields 1 and 4 the other. The groups come out in
    // the order in which each combination first appears, and the list is compared in that order.
    QTest::newRow("nominal: three the same and another pair")
        << QList<QKeySequence>{l, QKeySequence(Qt::CTRL | Qt::Key_J), l, l,
                               QKeySequence(Qt::CTRL | Qt::Key_J)}
        << QStringList{QStringLiteral("Control+Meta+Alt+L: A, C, D"),
                       QStringLiteral("Control+J: B, E")};
    QTest::newRow("robustness: empty fields are never duplicates")
        << QList<QKeySequence>{QKeySequence(), QKeySequence(), l} << QStringList();
    QTest::newRow("robustness: Shift makes another combination")
        << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_J),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J)}
        << QStringList();
    QTest::newRow("robustness: only the first chord counts")
        << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_J, Qt::Key_A),
                               QKeySequence(Qt::CTRL | Qt::Key_J)}
        << QStringList{QStringLiteral("Control+J: A, B")};
}

void TestSettingsDialog::duplicates() {
    QFETCH(QList<QKeySequence>, sequences);
    QFETCH(QStringList, expected);
    QList<HotkeyField> fields;
    for (int i = 0; i < sequences.size(); ++i) {
        // Labels run from A upward by position, so the rows can name the clashing fields by
        // letter.
        fields.append({QString(QChar('A' + i)), sequences[i]});
    }
    QStringList found;
    for (const DuplicateHotkey& d : find_duplicate_hotkeys(fields, false)) {
        found << d.compact_text + QStringLiteral(": ") + d.labels.join(QStringLiteral(", "));
    }
    QCOMPARE(found, expected);
}

void TestSettingsDialog::duplicate_fields_block_ok_with_the_message() {
    Fixture f;
    ShortcutSettingsDialog d(f.context());
    d.show();
    // Field 0 is Increase Speed and field 2 is stop_scrolling, which the dialog labels Pause /
    // Unpause. Copying one into the other makes a clash of just those two, so only their borders
    // turn red.
    d.hotkey_fields[2]->setKeySequence(d.hotkey_fields[0]->keySequence());
    for (int i = 0; i < ShortcutSettingsDialog::HOTKEY_COUNT; ++i) {
        QCOMPARE(d.hotkey_fields[i]->styleSheet().contains(QLatin1String("#d14343")),
                 i == 0 || i == 2);
    }
    // Dirty and valid are separate: the change counts, but the clash keeps Apply off.
    QVERIFY(d.is_dirty());
    QVERIFY(!d.apply_button->isEnabled());

    d.ok_button->click();
    QMessageBox* box = open_box(&d, QStringLiteral("Duplicate Hotkeys"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Each hotkey must be unique.\n"
                                         "The following shortcut(s) are duplicated:\n"
                                         "Control+Meta+Alt+L: Increase Speed, Pause / Unpause"));
    QVERIFY(d.isVisible());
    // OK was refused as a whole, so the manager still has the default for the field that was
    // changed.
    QCOMPARE(f.hotkeys.sequence_for(QStringLiteral("stop_scrolling")),
             HotkeyManager::default_table().value(QStringLiteral("stop_scrolling")));
    box->close();

    // Resolving the clash takes the red borders away.
    d.hotkey_fields[2]->setKeySequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    QVERIFY(!d.hotkey_fields[0]->styleSheet().contains(QLatin1String("#d14343")));
    QVERIFY(d.apply_button->isEnabled());
    d.ok_button->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(f.hotkeys.sequence_for(QStringLiteral("stop_scrolling")),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
}

void TestSettingsDialog::cleared_hotkey_leaves_the_action_without_one() {
    Fixture f;
    ShortcutSettingsDialog d(f.context());
    d.show();
    // The click makes the field listen; Backspace then clears it instead of being taken as the new
    // hotkey.
    QTest::mouseClick(d.hotkey_fields[4], Qt::LeftButton);
    QTest::keyClick(d.hotkey_fields[4], Qt::Key_Backspace);
    QCOMPARE(d.hotkey_fields[4]->text(), QString());
    QVERIFY(d.apply_button->isEnabled());
    d.apply_button->click();
    QCOMPARE(f.hotkeys.sequence_for(QStringLiteral("next_bookmark")), QKeySequence());
    QCOMPARE(app_settings()->value(QStringLiteral("shortcuts/next_bookmark")).toString(),
             QString());
    // And it stays empty at the next load.
    HotkeyManager reloaded;
    // A stored empty entry and a missing one both read as an empty string above. Only the reload
    // tells them apart: a missing entry would bring back the one from the default table, a stored
    // empty one must not.
    reloaded.load_from_settings(HotkeyManager::default_table());
    QCOMPARE(reloaded.sequence_for(QStringLiteral("next_bookmark")), QKeySequence());
}

void TestSettingsDialog::change_and_change_back_is_not_dirty() {
    Fixture f;
    ShortcutSettingsDialog d(f.context());
    const int start = d.left_margin->value();
    // Dirty is the result of comparing with the reference values, not a flag set by the first
    // change, so going back to the start clears it.
    d.left_margin->setValue(start + 50);
    QVERIFY(d.apply_button->isEnabled());
    d.left_margin->setValue(start);
    QVERIFY(!d.is_dirty());
    QVERIFY(!d.apply_button->isEnabled());
}

void TestSettingsDialog::refused_global_switch_shows_the_reason_and_unchecks() {
    const QString reason =
        QStringLiteral("Control+Meta+Alt+J is already taken by another application, which holds it "
                       "system-wide. Choose another combination, or close that application.");
    // The fake's start copies this refusal into its failure reason and returns false; the context
    // lambda passes the failure on, and the dialog puts the reason after its own first sentence
    // and takes the tick back.
    Fixture f(true, reason);
    ShortcutSettingsDialog d(f.context());
    d.show();
    QVERIFY(d.global_switch->isEnabled());
    d.global_switch->click();
    QMessageBox* box = open_box(&d, QStringLiteral("Global Hotkeys"));
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Global hotkeys could not be activated.\n\n") + reason);
    QVERIFY(!d.global_switch->isChecked());
    QVERIFY(!f.global_enabled);
    QVERIFY(!d.is_dirty());
}

void TestSettingsDialog::close_switches_global_hotkeys_back() {
    Fixture f;
    ShortcutSettingsDialog d(f.context());
    d.show();
    // The switch acts at once...
    d.global_switch->click();
    QVERIFY(f.global_enabled);
    // Both sides are checked: the flag the main window keeps and the monitor that would do the
    // listening.
    QVERIFY(f.monitor->watching);
    // ...and is not kept without Apply.
    d.close_button->click();
    QVERIFY(!f.global_enabled);
    QVERIFY(!f.monitor->watching);
    // Neither the live switch nor its undoing on close asks for persist, so the store stays
    // without the key.
    QVERIFY(!app_settings()->contains(QStringLiteral("shortcuts/global_hotkeys_enabled")));
}

void TestSettingsDialog::unsupported_global_hotkeys_disable_the_switch_with_the_reason() {
    // The Fixture gives an unsupported monitor its reason up front, so the dialog can show it
    // without trying to start anything.
    Fixture f(false);
    ShortcutSettingsDialog d(f.context());
    d.show();
    QVERIFY(!d.global_switch->isEnabled());
    QVERIFY(!d.permit_button->isEnabled());
    QVERIFY(d.global_unavailable_label->isVisible());
    QVERIFY(d.global_unavailable_label->text().contains(QLatin1String("Wayland")));
}

void TestSettingsDialog::listening_field_tells_the_main_window() {
    Fixture f;
    ShortcutSettingsDialog d(f.context());
    d.show();
    QSignalSpy spy(&d, &ShortcutSettingsDialog::hotkey_capture_active);
    QTest::mouseClick(d.hotkey_fields[1], Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toBool(), true);
    QTest::keyClick(d.hotkey_fields[1], Qt::Key_Escape);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toBool(), false);
    // Escape in the field cancels the capture, not the dialog.
    QVERIFY(d.isVisible());
}

void TestSettingsDialog::sliders_ignore_the_wheel() {
    Fixture f;
    ShortcutSettingsDialog d(f.context());
    d.show();
    for (NoWheelSlider* slider : {d.left_margin, d.transparency, d.indicator_size}) {
        const int before = slider->value();
        QWheelEvent wheel(QPointF(5, 5), slider->mapToGlobal(QPoint(5, 5)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &wheel);
        QCOMPARE(slider->value(), before);
    }
}

void TestSettingsDialog::margin_slider_moves_the_prompt_text_at_once() {
    Fixture f;
    f.prompt.show();
    ShortcutSettingsDialog d(f.context());
    d.right_margin->setValue(77);
    QCOMPARE(f.state.margins().right, 77);
    // The number goes from the slider to the shared state and on into the root frame of the
    // prompt's document, without Apply.
    QCOMPARE(f.prompt.current_edit->document()->rootFrame()->frameFormat().rightMargin(), 77.0);
}

QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
