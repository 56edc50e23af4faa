/*
 * Checks that a PromptState setter emits its signal only on a real change and only after the value
 * is stored, and that zoom changes reach listeners through that one state object. The first test
 * drives one setter after another through a shared template helper. The second changes one Eyeline
 * field per data row and expects equality to break. The third starts a whole TeleprompterApp and
 * moves the zoom by the toolbar box, by fitting lines and by leaving full screen, comparing the
 * signal's argument with what the state returns inside the handler.
 */
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "prompt/display_manager.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/prompt_state.h"
#include "support/sample_scripts.h"
#include "support/temp_settings.h"

#include <QSpinBox>
#include <QtTest>

#include <functional>

using namespace qv;
using qvtest::long_script;

namespace {

// Calls `set` with `changed` twice and `unchanged` (the value already held)
// once, and checks that `signal` fired once, after the value was stored.
template <typename T, typename Getter, typename Setter, typename Signal>
void check_one_signal_per_change(PromptState& state, Getter get, Setter set, Signal signal,
                                 const T& changed, const char* name) {
    // The caller must pass a `changed` value that differs from the one now held; with an equal
    // value the count would stay 0 and the second check would fail.
    int calls = 0;
    bool stored_before_signal = false;
    const auto connection = QObject::connect(&state, signal, &state, [&] {
        ++calls;
        // Reads back through the getter while the signal is being delivered, so a setter that
        // emits first and stores afterwards leaves this false.
        stored_before_signal = (state.*get)() == changed;
    });
    // Taking the held value from the getter keeps the helper free of assumptions about defaults.
    const T before = (state.*get)();
    (state.*set)(before);
    QVERIFY2(calls == 0, name);
    (state.*set)(changed);
    QVERIFY2(calls == 1, name);
    QVERIFY2(stored_before_signal, name);
    (state.*set)(changed);
    QVERIFY2(calls == 1, name);
    QObject::disconnect(connection);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in order. The slot ending
// in _data is not a test itself: it fills the table, and eyeline_equality then runs once per row.
class TestPromptState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void one_signal_per_real_change();
    void eyeline_equality_data();
    void eyeline_equality();
    void zoom_has_one_writer();
};

void TestPromptState::one_signal_per_real_change() {
    PromptState state;
    // One state serves all the calls, each touching a property not yet changed here. The values
    // must differ from the initial ones, so passing false for inverted relies on it starting as
    // true.
    check_one_signal_per_change(state, &PromptState::zoom, &PromptState::set_zoom,
                                &PromptState::zoom_changed, 325, "zoom");
    check_one_signal_per_change(state, &PromptState::inverted, &PromptState::set_inverted,
                                &PromptState::inverted_changed, false, "inverted");
    check_one_signal_per_change(state, &PromptState::black_screen, &PromptState::set_black_screen,
                                &PromptState::black_screen_changed, true, "black screen");
    check_one_signal_per_change(state, &PromptState::on_external, &PromptState::set_on_external,
                                &PromptState::external_changed, true, "external");
    check_one_signal_per_change(state, &PromptState::connected, &PromptState::set_connected,
                                &PromptState::connected_changed, true, "connected");
    check_one_signal_per_change(state, &PromptState::flips, &PromptState::set_flips,
                                &PromptState::flips_changed, Flips{false, true}, "flips");
    check_one_signal_per_change(state, &PromptState::margins, &PromptState::set_margins,
                                &PromptState::margins_changed, Margins{48, 12}, "margins");
    Eyeline eyeline;
    eyeline.rect = QRect(10, 20, 300, 80);
    check_one_signal_per_change(state, &PromptState::eyeline, &PromptState::set_eyeline,
                                &PromptState::eyeline_changed, eyeline, "eyeline");
    check_one_signal_per_change(
        state, &PromptState::page_background, &PromptState::set_page_background,
        &PromptState::page_background_changed, QColor(Qt::white), "page background");
    check_one_signal_per_change(state, &PromptState::scroll_sensitivity,
                                &PromptState::set_scroll_sensitivity,
                                &PromptState::scroll_sensitivity_changed, 9, "sensitivity");
    check_one_signal_per_change(state, &PromptState::linked, &PromptState::set_linked,
                                &PromptState::link_changed, true, "linked");
    check_one_signal_per_change(state, &PromptState::indicate_prompt,
                                &PromptState::set_indicate_prompt,
                                &PromptState::indicate_prompt_changed, true, "indicate prompt");
}

void TestPromptState::eyeline_equality_data() {
    QTest::addColumn<int>("field");
    const char* names[] = {"focus",    "shape",         "marker scale",   "centre x",
                           "y slider", "width percent", "height percent", "rect",
                           "colour",   "alpha"};
    // The row index selects the case in eyeline_equality, so names, loop bound and switch must
    // grow together. A row without a case would leave the copy equal to the base and fail.
    for (int i = 0; i < 10; ++i) {
        QTest::newRow(names[i]) << i;
    }
}

void TestPromptState::eyeline_equality() {
    QFETCH(int, field);
    const Eyeline base;
    Eyeline other = base;
    QVERIFY(other == base);
    // Each case must assign something other than the field's default, or the two objects would
    // still compare equal.
    switch (field) {
    case 0:
        other.focus = false;
        break;
    case 1:
        other.shape = QStringLiteral("circle");
        break;
    case 2:
        other.marker_scale = 150;
        break;
    case 3:
        other.center_x_percent = 40;
        break;
    case 4:
        other.y_slider_value = 30;
        break;
    case 5:
        other.width_percent = 60;
        break;
    case 6:
        other.height_percent = 20;
        break;
    case 7:
        other.rect = QRect(1, 2, 3, 4);
        break;
    case 8:
        other.color = QStringLiteral("#FF0000");
        break;
    case 9:
        other.alpha = 128;
        break;
    }
    // Both operators are checked, as one could be changed without the other.
    QVERIFY(!(other == base));
    QVERIFY(other != base);
}

void TestPromptState::zoom_has_one_writer() {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    PromptWindow* pw = app.prompt_window();
    pw->resize(800, 600);
    app.html_edit()->setPlainText(
        long_script(200, QStringLiteral("of the evening bulletin, read slowly.")));
    // Replaces the pending update with an immediate one, so the steps below do not depend on when
    // the event loop gets to it.
    app.prompt_sync()->cancel_scheduled_update();
    app.prompt_sync()->update_prompt_html();

    PromptState* state = app.state();
    QList<int> seen;
    // Holds what the state returned during each signal; it matches `seen` only if the state was
    // stored before listeners were told.
    QList<int> read_in_handler;
    connect(state, &PromptState::zoom_changed, this, [&](int zoom) {
        seen << zoom;
        read_in_handler << state->zoom();
    });

    // The zoom box.
    app.toolbar()->zoom_spin->setValue(150);
    QCOMPARE(seen, QList<int>{150});
    QCOMPARE(read_in_handler, QList<int>{150});

    // Fitting a number of lines.
    seen.clear();
    read_in_handler.clear();
    const int spacing = QFontMetrics(pw->current_edit->font()).lineSpacing();
    // Makes the window fifteen and a half unzoomed lines high: with a spacing of 20 pixels that is
    // 15 * 20 + 10 = 310. Fitting 10 lines then has to move the zoom away from 150.
    pw->resize(800, 15 * spacing + spacing / 2);
    app.prompt_sync()->adjust_zoom(10);
    // The fitted zoom depends on the font, so no fixed number is expected, just a single signal
    // that agrees with the state.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(read_in_handler, seen);
    QCOMPARE(state->zoom(), seen.first());

    // The display move: leaving full screen restores the zoom it had before.
    const int before_full_screen = state->zoom();
    app.displays()->make_prompt_full_screen();
    // Moves the zoom off the remembered value; without this, restoring it might change nothing and
    // emit nothing.
    app.toolbar()->zoom_spin->setValue(before_full_screen + 50);
    // Cleared only now, so that signals from entering full screen and from the box do not count
    // against the exit.
    seen.clear();
    read_in_handler.clear();
    app.displays()->exit_prompt_full_screen(QStringLiteral("test"));
    // A list of exactly one value also rules out a passing intermediate zoom on the way back.
    QCOMPARE(seen, QList<int>{before_full_screen});
    QCOMPARE(read_in_handler, QList<int>{before_full_screen});
    QCOMPARE(app.toolbar()->zoom_spin->value(), before_full_screen);
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPromptState)
#include "test_prompt_state.moc"
