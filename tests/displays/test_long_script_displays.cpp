#include "support/program_run.h"
#include "support/sample_scripts.h"
#include "support/xorg_dummy.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace qvtest;

namespace {

XorgDummy* g_x = nullptr;

// The number a log line holds after `label` ("... label 123 ..."), or -1.
int number_after(const QString& line, const QString& label) {
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*(\\d+)"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// The real program on the two-monitor desktop with a show-length script
// (400,000 characters) opened from the command line: every display
// transition ends, the interface never stalls, and coming back from the
// external monitor or from full screen brings back the zoom and the words
// the talent was reading.
class TestLongScriptDisplays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void send_to_external_and_back();
    void escape_from_laptop_full_screen();
    void unplugging_the_external_brings_the_prompt_back();

private:
    QString xdo(const QStringList& args) { return g_x->run(QStringLiteral("xdotool"), args); }
    QString last_line_with(const QString& text);
    // Clicks a toolbar button whose place the program logged ("[UI] {name} at x,y").
    void click_button(const QString& name);
    // Waits for `text` in a line printed after line `from`; fails the test
    // with the log's tail when it does not come.
    bool wait_after(int from, const QString& text, int timeout_ms = 20000);
    // No stall report since line `from`.
    void verify_no_stall(int from);
    // Scrolls the laptop prompt with the wheel until its reading line is
    // past the script's first paragraphs.
    void scroll_prompt_into_script();
    int mark() { return run_->lines().size(); }

    QTemporaryDir home_;
    std::unique_ptr<ProgramRun> run_;
    QString main_id_;
};

QString TestLongScriptDisplays::last_line_with(const QString& text) {
    const QStringList lines = run_->lines().filter(text);
    return lines.isEmpty() ? QString() : lines.last();
}

bool TestLongScriptDisplays::wait_after(int from, const QString& text, int timeout_ms) {
    if (run_->wait_for_line(text, timeout_ms, from)) {
        return true;
    }
    const QStringList lines = run_->lines();
    QStringList tail;
    for (const QString& l : lines.mid(std::max(0, int(lines.size()) - 40))) {
        if (!l.startsWith(QStringLiteral("  #"))) {
            tail << l;
        }
    }
    qWarning("no \"%s\" in the log; its end:\n%s", qPrintable(text), qPrintable(tail.join('\n')));
    return false;
}

void TestLongScriptDisplays::verify_no_stall(int from) {
    const QStringList lines = run_->lines().mid(from);
    const QStringList stalls = lines.filter(QStringLiteral("[STALL]"));
    if (!stalls.isEmpty()) {
        // The first report's stack of the interface thread says where.
        const int at = lines.indexOf(stalls.first());
        qWarning("%s", qPrintable(lines.mid(at, 40).join('\n')));
    }
    QVERIFY2(stalls.isEmpty(), qPrintable(QStringLiteral("%1 stall reports").arg(stalls.size())));
}

void TestLongScriptDisplays::click_button(const QString& name) {
    const QString line = last_line_with(QStringLiteral("[UI] %1 at").arg(name));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("at (\\d+),(\\d+)")).match(line);
    QVERIFY2(m.hasMatch(), qPrintable(name));
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), main_id_, m.captured(1),
         m.captured(2)});
    xdo({QStringLiteral("click"), QStringLiteral("1")});
}

void TestLongScriptDisplays::scroll_prompt_into_script() {
    const QString id =
        xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
             QStringLiteral("^Quorvelith v1\\.1\\.3 Prompt$")})
            .section('\n', 0, 0);
    QVERIFY(!id.isEmpty());
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("100"),
         QStringLiteral("100")});
    // The periodic report names the prompt's top paragraph.
    for (int round = 0; round < 20; ++round) {
        xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("20"),
             QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("5")});
        const int from = mark();
        QVERIFY(wait_after(from, QStringLiteral("Prompt window top line:")));
        const int top = number_after(last_line_with(QStringLiteral("Prompt window top line:")),
                                     QStringLiteral("Prompt window top line:"));
        if (top >= 4) {
            return;
        }
    }
    QFAIL("the wheel did not scroll the prompt");
}

void TestLongScriptDisplays::initTestCase() {
    QVERIFY(!ProgramRun::program_path().isEmpty());
    QFile script(home_.filePath(QStringLiteral("show.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(numbered_items_script(400000).toUtf8());
    script.close();
    run_ = std::make_unique<ProgramRun>(ProgramRun::environment_for(g_x->display(), home_.path()));
    QVERIFY(run_->start({script.fileName()}));
    QVERIFY(wait_after(0, QStringLiteral("[MAIN] event loop running")));
    // A script this long is asked about before it opens; the operator says
    // yes once the box is on the screen and has the keyboard.
    QVERIFY(wait_after(0, QStringLiteral("[MAIN] large file: asking before opening")));
    bool opened = false;
    for (int attempt = 0; attempt < 40 && !opened; ++attempt) {
        const QString question = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("^Large File$")})
                                     .section('\n', 0, 0);
        if (!question.isEmpty()) {
            xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
            xdo({QStringLiteral("key"), QStringLiteral("alt+y")});
        }
        opened = run_->wait_for_line(QStringLiteral("Opened file: "), 500, 0);
    }
    QVERIFY(wait_after(0, QStringLiteral("Opened file: ")));
    QVERIFY(wait_after(0, QStringLiteral("[UI] External monitor button at")));
    QVERIFY(wait_after(0, QStringLiteral("external=DUMMY1")));
    // A search fails as a whole when a window it meets closes under it (the
    // question box just did): it is repeated until the title is there.
    QTRY_VERIFY_WITH_TIMEOUT(
        !(main_id_ = xdo({QStringLiteral("search"), QStringLiteral("--name"),
                          QStringLiteral("^Quorvelith v1\\.1\\.3 - show\\.txt$")})
                         .section('\n', 0, 0))
             .isEmpty(),
        20000);
    // The prompt shows the whole script (the rebuild is debounced).
    QVERIFY(wait_after(0, QStringLiteral("Updated prompt HTML")));
    scroll_prompt_into_script();
}

void TestLongScriptDisplays::cleanupTestCase() {
    if (g_x && g_x->run(QStringLiteral("xrandr"), {}).count(QStringLiteral(" connected")) < 2) {
        g_x->plug_external();
    }
}

void TestLongScriptDisplays::send_to_external_and_back() {
    for (int round = 1; round <= 2; ++round) {
        const int start = mark();
        int from = start;
        click_button(QStringLiteral("External monitor button"));
        QVERIFY(wait_after(from, QStringLiteral("Sent prompt to external monitor")));
        QVERIFY(wait_after(from, QStringLiteral("send_to_external: final zoom=")));
        const QString captured =
            last_line_with(QStringLiteral("send_to_external: captured laptop state"));
        const int zoom_before = number_after(captured, QStringLiteral("zoom="));
        const int paragraph_before = number_after(captured, QStringLiteral("in paragraph"));
        const QString external = last_line_with(QStringLiteral("send_to_external: final zoom="));

        from = mark();
        click_button(QStringLiteral("External monitor button"));
        QVERIFY(wait_after(from, QStringLiteral("Brought prompt back to desktop")));
        verify_no_stall(start);
        QVERIFY(zoom_before > 0 && paragraph_before >= 4);
        QVERIFY2(number_after(external, QStringLiteral("zoom=")) > zoom_before,
                 qPrintable(external));
        // The talent read on from the same words on the glass.
        QCOMPARE(number_after(external, QStringLiteral("in paragraph")), paragraph_before);
        // The laptop preview as it was: the zoom from before the send and the
        // paragraph the talent was reading, on every round trip.
        const QString back = last_line_with(QStringLiteral("bring_back_to_desktop: prompt at"));
        QVERIFY2(back.contains(QStringLiteral("(426, 0, 426x239) on DUMMY0")), qPrintable(back));
        QCOMPARE(number_after(back, QStringLiteral("zoom=")), zoom_before);
        QCOMPARE(number_after(back, QStringLiteral("in paragraph")), paragraph_before);
        // The deferred steps after the move ran too, and changed nothing.
        QVERIFY(wait_after(from, QStringLiteral("handle_prompt_screen_changed: factor=")));
        QVERIFY(wait_after(mark(), QStringLiteral("Prompt window top line:")));
        QVERIFY(run_->lines().mid(from).filter(QStringLiteral("Adjusted zoom")).isEmpty());
        qInfo("round %d: %s; %s", round,
              qPrintable(last_line_with(QStringLiteral("Sent prompt to external monitor ("))),
              qPrintable(last_line_with(QStringLiteral("Brought prompt back to desktop ("))));
        verify_no_stall(start);
    }
}

void TestLongScriptDisplays::escape_from_laptop_full_screen() {
    const int zoom_before =
        number_after(last_line_with(QStringLiteral("bring_back_to_desktop: prompt at")),
                     QStringLiteral("zoom="));
    const int start = mark();
    int from = start;
    click_button(QStringLiteral("Full Screen button"));
    QVERIFY(wait_after(from, QStringLiteral("Entered prompt full screen on laptop")));
    QVERIFY(wait_after(from, QStringLiteral("Adjusted zoom to show")));
    const int paragraph_before =
        number_after(last_line_with(QStringLiteral("Entered prompt full screen on laptop")),
                     QStringLiteral("in paragraph"));

    from = mark();
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id_});
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(wait_after(from, QStringLiteral("Exited prompt full screen on laptop")));
    const QString back = last_line_with(QStringLiteral("Exited prompt full screen on laptop"));
    QCOMPARE(number_after(back, QStringLiteral("zoom=")), zoom_before);
    QCOMPARE(number_after(back, QStringLiteral("in paragraph")), paragraph_before);
    QVERIFY(wait_after(mark(), QStringLiteral("Prompt window top line:")));
    qInfo("%s", qPrintable(back));
    verify_no_stall(start);
}

void TestLongScriptDisplays::unplugging_the_external_brings_the_prompt_back() {
    const int start = mark();
    int from = start;
    click_button(QStringLiteral("External monitor button"));
    QVERIFY(wait_after(from, QStringLiteral("send_to_external: final zoom=")));
    const QString captured =
        last_line_with(QStringLiteral("send_to_external: captured laptop state"));

    from = mark();
    QVERIFY(g_x->unplug_external());
    QVERIFY(wait_after(from, QStringLiteral("external monitor lost while the prompt was on it")));
    QVERIFY(wait_after(from, QStringLiteral("Brought prompt back to desktop")));
    const QString back = last_line_with(QStringLiteral("bring_back_to_desktop: prompt at"));
    QCOMPARE(number_after(back, QStringLiteral("zoom=")),
             number_after(captured, QStringLiteral("zoom=")));
    QCOMPARE(number_after(back, QStringLiteral("in paragraph")),
             number_after(captured, QStringLiteral("in paragraph")));
    QVERIFY(wait_after(mark(), QStringLiteral("Prompt window top line:")));
    qInfo("%s", qPrintable(last_line_with(QStringLiteral("Brought prompt back to desktop ("))));
    verify_no_stall(start);

    from = mark();
    QVERIFY(g_x->plug_external());
    QVERIFY(wait_after(from, QStringLiteral("external=DUMMY1")));
    QVERIFY(run_->running());
}

int main(int argc, char** argv) {
    XorgDummy x;
    if (!x.ok()) {
        std::fprintf(stderr, "two-monitor desktop did not start: %s\n", qPrintable(x.error()));
        return 1;
    }
    g_x = &x;
    QCoreApplication app(argc, argv);
    TestLongScriptDisplays test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_long_script_displays.moc"
