/*
 * Drives the demo typewriter through its show without waiting in real time, and checks what it
 * types, how long it waits and how it is stopped. A Fixture joins a DemoTypewriter to a real
 * QTextEdit and to hooks that just count calls and hold flags, so a test can set the prompt's
 * state and read back what the demo asked for. The tests call tick() themselves in place of the
 * typing timer, then compare text, phase and timer interval. One test runs the event loop, to see
 * the posted closing stop fire.
 */
#include "demo/demo_typewriter.h"

#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <vector>

using qv::DemoTypewriter;

namespace {

// One scheduled step of the demo: what the editor holds before the pad, the
// phase, and the delay the typing timer was started with.
struct Step {
    QString typed;
    QString phase;
    int delay;
};

// The hooks capture this fixture, and demo is declared last so that the editor and the counters
// exist before it and outlive it. Moved further up, it would be built on members that are not yet
// initialised.
struct Fixture {
    QTextEdit editor;
    int starts = 0;
    int stops = 0;
    double started_speed = -1.0;
    double last_speed = 0.0;
    bool scrolling = false;
    bool at_end = false;
    int prompt_updates = 0;
    QString typed_when_scroll_started;
    DemoTypewriter demo;

    Fixture() : demo(&editor, hooks()) {}

    qv::DemoHooks hooks() {
        qv::DemoHooks h;
        h.start_scrolling = [this](double speed) {
            ++starts;
            started_speed = speed;
            scrolling = true;
            typed_when_scroll_started = typed();
        };
        h.stop_scrolling = [this] {
            ++stops;
            scrolling = false;
        };
        h.last_nonzero_speed = [this] { return last_speed; };
        h.scrolling_active = [this] { return scrolling; };
        h.prompt_at_end = [this] { return at_end; };
        h.update_prompt_now = [this] { ++prompt_updates; };
        return h;
    }

    QString typed() const {
        // The pad is PAD_LINES newlines at the end of the text, one character apiece, so chopping
        // that many characters leaves just what was typed. Right after start() the result is
        // empty.
        QString text = editor.toPlainText();
        if (demo.pad_active())
            text.chop(DemoTypewriter::PAD_LINES);
        return text;
    }

    // Fires the typing timer by hand until nothing more is scheduled,
    // recording every delay; the closing stop fires when it falls due.
    std::vector<Step> run_to_end() {
        std::vector<Step> steps;
        steps.push_back({typed(), demo.phase(), demo.typing_timer()->interval()});
        for (int guard = 0; guard < 5000 && demo.typing_timer()->isActive(); ++guard) {
            // Stopped first, so that an active timer after tick() means that this tick scheduled
            // another one. A delay of 0 still counts as active and is recorded. Nothing here runs
            // the event loop, so no timer fires by itself in between.
            demo.typing_timer()->stop();
            demo.tick();
            if (demo.typing_timer()->isActive())
                steps.push_back({typed(), demo.phase(), demo.typing_timer()->interval()});
        }
        return steps;
    }
};

// These are built from top to bottom, so their order matters: kBeforeWord is cut from kUpToAmazed,
// which joins the two passages. Dropping the 7 characters of "amazed." leaves the stem that the
// word cycle keeps.
const QString kFirst = DemoTypewriter::first_passage();
const QString kSecond = DemoTypewriter::second_passage();
const QString kUpToAmazed = kFirst + kSecond;
const QString kBeforeWord = kUpToAmazed.left(kUpToAmazed.size() - QString("amazed.").size());

} // namespace

class TestDemoTypewriter : public QObject {
    Q_OBJECT
private slots:
    void delays_data();
    void delays();
    void scrolling_starts_on_the_speaker_cue();
    void speed_data();
    void speed();
    void finished_show_leaves_text_and_waits();
    void shortcut_during_word_cycle_stops_and_drops_pad();
    void scroll_watch_ends_demo_at_prompt_end();
    void shortcut_exists_only_in_demo_mode();
};

void TestDemoTypewriter::delays_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("delay");

    QTest::newRow("start waits") << QString() << "typing" << 3000;
    QTest::newRow("letter") << "W"
                            << "typing" << 35;
    QTest::newRow("space ends word") << "Welcome "
                                     << "typing" << 55;
    QTest::newRow("exclamation") << "Welcome to Quorvelith!"
                                 << "typing" << 240;
    QTest::newRow("second space is no word") << "Welcome to Quorvelith!  "
                                             << "typing" << 55;
    QTest::newRow("line break") << "Welcome to Quorvelith!  \n"
                                << "typing" << 220;
    // The words so far are Welcome, to, Quorvelith!, This, is and the, which makes six, so 180 ms
    // is added to the 55 of the space. Had the second space after Quorvelith! counted as a word,
    // the pause would have come one word earlier, after "is ".
    QTest::newRow("sixth word adds pause") << "Welcome to Quorvelith!  \n\nThis is the "
                                           << "typing" << 55 + 180;
    QTest::newRow("period")
        << "Welcome to Quorvelith!  \n\nThis is the Edit Window where your source text lives."
        << "typing" << 240;
    QTest::newRow("pause after first passage") << kFirst << "pause_after_speaker" << 6000;
    // 35 ms at 0.5 x 5/7 of the speed.
    QTest::newRow("second passage fast letter") << kFirst + "I"
                                                << "typing_paste_fast" << 12;
    // 240 x 5/14 is 85.7 and the expected delay is 85: the fraction is cut off, not rounded. In
    // the same way 35 x 5/14 = 12.5 gives 12.
    QTest::newRow("second passage fast period")
        << kFirst + "It's a magnified view of the Edit Window and it's where you scroll."
        << "typing_paste_fast" << 85;
    // The finished second passage shows up in two steps with the same text, first with no wait and
    // then with 700 ms once the phase has changed. That is why a row is matched by phase as well
    // as by text.
    QTest::newRow("last character, no wait") << kUpToAmazed << "typing_paste_fast" << 0;
    QTest::newRow("pause before cycle") << kUpToAmazed << "word_cycle" << 700;
    QTest::newRow("deleting") << kBeforeWord + "amazed"
                              << "word_cycle" << 35;
    QTest::newRow("replacement letter, full speed") << kBeforeWord + "s"
                                                    << "word_cycle" << 35;
    QTest::newRow("between replacements") << kBeforeWord + "shocked."
                                          << "word_cycle" << 450;
    QTest::newRow("after WOWED") << kBeforeWord + "WOWED!\n\n"
                                 << "post_wowed_pause" << 5000;
    QTest::newRow("closing comma") << kBeforeWord + "WOWED!\n\nAlso,"
                                   << "post_wowed_typing" << 140;
}

void TestDemoTypewriter::delays() {
    QFETCH(QString, typed);
    QFETCH(QString, phase);
    QFETCH(int, delay);

    Fixture f;
    f.demo.start();
    const std::vector<Step> steps = f.run_to_end();
    for (const Step& step : steps) {
        if (step.typed == typed && step.phase == phase) {
            QCOMPARE(step.delay, delay);
            return;
        }
    }
    QFAIL(qPrintable("no step with phase " + phase + " after: " + typed));
}

void TestDemoTypewriter::scrolling_starts_on_the_speaker_cue() {
    Fixture f;
    f.demo.start();
    f.run_to_end();
    QCOMPARE(f.starts, 1);
    QVERIFY2(f.typed_when_scroll_started.endsWith("which is what the speaker sees"),
             qPrintable(f.typed_when_scroll_started.right(40)));
}

void TestDemoTypewriter::speed_data() {
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("expected");
    // With no earlier speed the demo falls back to 0.25, while 0.01 is raised to a floor of 0.05.
    QTest::newRow("none yet") << 0.0 << 0.25;
    QTest::newRow("operator's speed") << 0.6 << 0.6;
    QTest::newRow("too slow") << 0.01 << 0.05;
}

void TestDemoTypewriter::speed() {
    QFETCH(double, last);
    QFETCH(double, expected);
    Fixture f;
    f.last_speed = last;
    f.demo.start();
    f.run_to_end();
    QCOMPARE(f.started_speed, expected);
}

void TestDemoTypewriter::finished_show_leaves_text_and_waits() {
    Fixture f;
    f.editor.setPlainText("old script");
    f.demo.start();
    QCOMPARE(f.editor.toPlainText(), QString(DemoTypewriter::PAD_LINES, '\n'));
    f.run_to_end();
    QCOMPARE(f.typed(), kBeforeWord + "WOWED!\n\n" + DemoTypewriter::closing_sentence());
    QCOMPARE(f.demo.phase(), QString("wait_scroll_end"));
    QVERIFY(f.demo.active());
    QCOMPARE(f.prompt_updates, 1);
    QVERIFY(f.demo.scroll_watch()->isActive());
    // The closing stop of the scrolling is posted, not done at once.
    QVERIFY(f.demo.closing_stop_timer()->isActive());
    QCOMPARE(f.demo.closing_stop_timer()->interval(), 2000);
    QCOMPARE(f.stops, 0);
    // Let the posted stop fall due now rather than in two seconds.
    f.demo.closing_stop_timer()->start(0);
    // The event loop runs while this waits, and the scroll watch can fire in it. at_end must still
    // be false here, or the watch could find scrolling on at the prompt's end and end the demo.
    QTRY_COMPARE(f.stops, 1);
    // With the demo's scrolling stopped, the prompt's end no longer ends it.
    f.at_end = true;
    f.demo.scroll_watch_tick();
    QVERIFY(f.demo.active());
    f.demo.hotkey();
    QVERIFY(!f.demo.active());
    QCOMPARE(f.editor.toPlainText(),
             kBeforeWord + "WOWED!\n\n" + DemoTypewriter::closing_sentence());
}

void TestDemoTypewriter::shortcut_during_word_cycle_stops_and_drops_pad() {
    Fixture f;
    f.demo.start();
    for (int guard = 0; guard < 5000 && f.demo.phase() != "word_cycle"; ++guard)
        f.demo.tick();
    // The tick that enters word_cycle just sets the 700 ms pause. The next three take ".", "d" and
    // "e" off "amazed.", leaving "amaz".
    for (int i = 0; i < 3; ++i) // three deletions after the pause
        f.demo.tick();
    QCOMPARE(f.typed(), kBeforeWord + "amaz");
    f.demo.hotkey();
    QVERIFY(!f.demo.active());
    QCOMPARE(f.demo.phase(), QString("idle"));
    QVERIFY(!f.demo.typing_timer()->isActive());
    QVERIFY(!f.demo.scroll_watch()->isActive());
    QCOMPARE(f.editor.toPlainText(), kBeforeWord + "amaz");
    QCOMPARE(f.stops, 1);
    // Starting again begins from a clean editor.
    f.demo.hotkey();
    QVERIFY(f.demo.active());
    QCOMPARE(f.typed(), QString());
}

void TestDemoTypewriter::scroll_watch_ends_demo_at_prompt_end() {
    Fixture f;
    f.demo.start();
    for (int guard = 0; guard < 5000 && f.demo.phase() != "typing_paste_fast"; ++guard)
        f.demo.tick();
    QVERIFY(f.demo.scroll_watch()->isActive());
    QCOMPARE(f.demo.scroll_watch()->interval(), 150);
    // Two ticks that differ only in at_end: the first shows that the watch leaves a running demo
    // alone before the prompt's end, the second that it then stops scrolling, updates the prompt
    // once and removes the pad.
    f.demo.scroll_watch_tick();
    QVERIFY(f.demo.active());
    const QString typed = f.typed();
    f.at_end = true;
    f.demo.scroll_watch_tick();
    QVERIFY(!f.demo.active());
    QCOMPARE(f.demo.phase(), QString("idle"));
    QCOMPARE(f.stops, 1);
    QCOMPARE(f.prompt_updates, 1);
    QVERIFY(!f.demo.scroll_watch()->isActive());
    QVERIFY(!f.demo.typing_timer()->isActive());
    QCOMPARE(f.editor.toPlainText(), typed);
}

void TestDemoTypewriter::shortcut_exists_only_in_demo_mode() {
    Fixture f;
    QWidget window;
    QVERIFY(!f.demo.install_shortcut(&window, false));
    QVERIFY(window.findChildren<QShortcut*>().isEmpty());
    QShortcut* shortcut = f.demo.install_shortcut(&window, true);
    QVERIFY(shortcut);
    QCOMPARE(shortcut->key(), QKeySequence("Ctrl+Alt+Meta+V"));
    // The signal is emitted by hand, as the window is never shown and gets no key presses. One
    // activation starts the demo and the next one stops it.
    emit shortcut->activated();
    QVERIFY(f.demo.active());
    emit shortcut->activated();
    QVERIFY(!f.demo.active());
}

QTEST_MAIN(TestDemoTypewriter)
#include "test_demo_typewriter.moc"
