/*
 * Runs the teleprompter application on a two-monitor X server of its own and watches output
 * windows come and go. main starts that server, points Qt at it through the environment and hands
 * it to the test through a global pointer. The single test stores outputs by name and screen, then
 * unplugs a monitor, moves the main prompt and changes the list, looking windows up by name as it
 * goes. Its steps share one program, so a later step relies on the state the earlier ones left.
 */
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "outputs/output_manager.h"
#include "outputs/output_store.h"
#include "outputs/output_window.h"
#include "prompt/display_manager.h"
#include "prompt/output_view.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "prompt/resizable_rect.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"
#include "support/xorg_dummy.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtTest>

#include <QWindow>

#include <cstdio>
#include <memory>

using namespace qv;

namespace {

// Set by main before the test runs. It points at a local of main, so it stays valid for the whole
// run.
qvtest::XorgDummy* g_x = nullptr;

QString numbered_script(int paragraphs) {
    QStringList out;
    for (int i = 1; i <= paragraphs; ++i) {
        QString text = QStringLiteral("Paragraph %1.").arg(i, 3, 10, QLatin1Char('0'));
        // Whole sentences are added until 500 characters are reached, so a paragraph may run
        // somewhat over.
        while (text.size() < 500) {
            text += QStringLiteral(" The speaker reads on through paragraph %1 at an even pace.")
                        .arg(i);
        }
        out << text;
    }
    return out.join(QLatin1Char('\n'));
}

// Where the laid-out line holding pos starts.
int line_start(QTextDocument* doc, int pos) {
    const QTextBlock block = doc->findBlock(pos);
    const QTextLine line = block.layout()->lineForTextPosition(pos - block.position());
    return line.isValid() ? block.position() + line.textStart() : pos;
}

// temp comes before app because members are built in order and destroyed in reverse: it is there
// before the application starts and outlasts it.
struct Program {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    Program() {
        app.show();
        window()->show();
        window()->resize(640, 360);
        // The resize takes effect through the X server, and the scroll range read below depends on
        // the width the script wraps at.
        QTRY_COMPARE(view()->viewport()->size(), QSize(640, 360));
        app.html_edit()->setPlainText(numbered_script(150));
        // A scheduled update is dropped and the rebuild run at once, so the prompt holds the
        // script before its scroll range is read.
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
        bar()->setValue(bar()->maximum() / 2);
    }
    PromptWindow* window() const { return app.prompt_window(); }
    NonScrollableTextEdit* view() const { return app.prompt_window()->current_edit; }
    QScrollBar* bar() const { return view()->verticalScrollBar(); }
    // The output shows the main prompt's reading-line words at its own
    // reading line.
    bool same_line(const OutputView* output, QString* why) const {
        QTextDocument* doc = view()->document();
        const int main_pos = window()->reading_position();
        const int want = line_start(doc, main_pos);
        const int got = output->reading_line_span().first;
        *why = QStringLiteral("main reads char %1 (line from %2), output line from %3 \"%4\"")
                   .arg(main_pos)
                   .arg(want)
                   .arg(got)
                   .arg(doc->toPlainText().mid(got, 30));
        return want == got;
    }
};

} // namespace

// The output manager gives each stored output a window full screen on its
// screen while that screen is there and no other output (nor the main
// prompt, full screen) holds it.
class TestOutputManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manager_places_outputs_on_their_screens();
};

void TestOutputManager::manager_places_outputs_on_their_screens() {
    Program p;
    QScreen* external = nullptr;
    for (QScreen* s : QGuiApplication::screens()) {
        if (s->name() == QLatin1String("DUMMY1")) {
            external = s;
        }
    }
    // Without the second monitor the test ends here, before external is asked for its geometry.
    QVERIFY(external);
    OutputManager* manager = p.app.outputs();
    OutputConfig here;
    here.name = QStringLiteral("confidence");
    here.screen_name = QStringLiteral("DUMMY1");
    here.screen_geometry = external->geometry();
    // No connected screen has this name, so the output stays in the list without a window.
    OutputConfig away;
    away.name = QStringLiteral("glass");
    away.screen_name = QStringLiteral("unplugged-screen");
    away.screen_geometry = QRect(9000, 0, 1920, 1080);
    p.app.output_store()->set_outputs({here, away});
    QTRY_VERIFY(manager->window(QStringLiteral("confidence")));
    OutputWindow* w = manager->window(QStringLiteral("confidence"));
    QTRY_VERIFY(w->isVisible());
    // DUMMY1 stands to the right of the laptop screen, which is 1280 pixels wide, hence x = 1280.
    QTRY_COMPARE(w->geometry(), QRect(1280, 0, 1920, 1080));
    QCOMPARE(w->windowHandle()->screen()->name(), QStringLiteral("DUMMY1"));
    QVERIFY(!manager->window(QStringLiteral("glass")));

    // Unplugged, the output closes; plugged back, it returns full screen.
    QVERIFY(g_x->unplug(QStringLiteral("DUMMY1")));
    // The unplugging passes through the X server and Qt before the manager hears of it, so the
    // wait is longer than the default five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->window(QStringLiteral("confidence")), 15000);
    QVERIFY(g_x->plug(QStringLiteral("DUMMY1"), QStringLiteral("DUMMY0")));
    QTRY_VERIFY_WITH_TIMEOUT(manager->window(QStringLiteral("confidence")), 15000);
    // The output had no window in between, so the old pointer is done with and the name is looked
    // up afresh.
    w = manager->window(QStringLiteral("confidence"));
    QTRY_VERIFY(w->isVisible());
    QTRY_COMPARE(w->geometry(), QRect(1280, 0, 1920, 1080));

    // The main prompt sent to that screen: the output gives it up, and has
    // it back once the prompt comes home.
    QTRY_VERIFY(p.app.displays()->external_screen());
    p.app.displays()->send_to_external();
    QVERIFY(p.app.state()->on_external());
    QTRY_VERIFY(!manager->window(QStringLiteral("confidence")));
    p.app.displays()->bring_back_to_desktop();
    QTRY_VERIFY(manager->window(QStringLiteral("confidence")));

    // On the laptop, it gives way to the prompt full screen there.
    OutputConfig laptop = here;
    // The copy keeps the name confidence, so the same output has to move from DUMMY1 to DUMMY0.
    laptop.screen_name = QStringLiteral("DUMMY0");
    laptop.screen_geometry = QRect(0, 0, 1280, 800);
    p.app.output_store()->set_outputs({laptop, away});
    QTRY_VERIFY(manager->window(QStringLiteral("confidence")));
    // The window can exist before it reaches its place, so its geometry is waited for as well.
    QTRY_COMPARE(manager->window(QStringLiteral("confidence"))->geometry(), QRect(0, 0, 1280, 800));
    p.app.displays()->make_prompt_full_screen();
    QTRY_VERIFY(!manager->window(QStringLiteral("confidence")));
    p.app.displays()->exit_prompt_full_screen();
    QTRY_VERIFY(manager->window(QStringLiteral("confidence")));

    // Removed from the list, the window goes.
    p.app.output_store()->set_outputs({away});
    QTRY_VERIFY(!manager->window(QStringLiteral("confidence")));
    // glass is still stored, but its screen is absent, so it adds nothing to the count.
    QCOMPARE(manager->open_count(), 0);
}

int main(int argc, char** argv) {
    // The X server must exist before the application connects to it.
    qvtest::XorgDummy x;
    if (!x.ok()) {
        std::fprintf(stderr, "two-monitor desktop did not start: %s\n", qPrintable(x.error()));
        return 1;
    }
    g_x = &x;
    // Qt reads both variables while the application object is built; set later, they would leave
    // it on the caller's display.
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Built after x and so destroyed before it: the application leaves the display while the
    // server still runs.
    QApplication app(argc, argv);
    TestOutputManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_output_manager.moc"
