/*
 * Runs the real program on an Xvfb display, acts on its windows through xdotool and judges the
 * result by log lines, window geometry and pixels of a screenshot. The X server is shared by the
 * tests, while each test starts a program of its own in a fresh home directory. A test first waits
 * for the event loop line, then looks up window ids by title, and only then sends input. Line
 * counts taken before an action separate its log output from what was there earlier.
 */
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

// The prompt window of the real program handled with the mouse and the
// window system: the play marker dragged, the window resized over a long
// pasted script.
class TestPromptE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the tests; if it fails, none of them runs, so they can use x_
    // without checking it.
    void initTestCase();
    void dragging_the_play_marker_moves_it();
    void resizing_keeps_the_words_at_the_reading_line();
    void space_on_the_prompt_plays_and_pauses();

private:
    QString xdotool(const QStringList& args) { return x_->run(QStringLiteral("xdotool"), args); }
    QString window_named(const QString& pattern);
    QRect geometry_of(const QString& id);
    // Vertical centre of the green play marker in the prompt window, from a
    // screenshot; -1 when none is seen.
    int marker_centre_y(const QRect& prompt, const QString& shot_name);
    std::unique_ptr<XvfbServer> x_;
};

void TestPromptE2E::initTestCase() {
    x_ = std::make_unique<XvfbServer>();
    QVERIFY2(x_->ok(), "Xvfb did not start");
}

// The search blocks until a window matches, so it can be called while the program is still opening
// its windows. The pattern is a regular expression, which is why callers escape the dots of the
// version and anchor the title. Only the first id is used; empty output splits into one empty
// string, so first() is valid and callers test for an empty id.
QString TestPromptE2E::window_named(const QString& pattern) {
    return xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                    pattern})
        .split(QLatin1Char('\n'))
        .first();
}

// Reads the NAME=value lines that xdotool prints with --shell: "X=320" is stored as 320 under "X".
// A missing name reads as 0, so a failed call ends as an empty rectangle at the origin and not as
// an error.
QRect TestPromptE2E::geometry_of(const QString& id) {
    QMap<QString, int> g;
    const QString out =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    for (const QString& kv : out.split(QLatin1Char('\n'))) {
        g[kv.section(QLatin1Char('='), 0, 0)] = kv.section(QLatin1Char('='), 1).toInt();
    }
    return QRect(g["X"], g["Y"], g["WIDTH"], g["HEIGHT"]);
}

int TestPromptE2E::marker_centre_y(const QRect& prompt, const QString& shot_name) {
    const QString shot = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath())).filePath(shot_name);
    if (!x_->screenshot(shot)) {
        return -1;
    }
    const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!keep.isEmpty()) {
        // QFile::copy does not overwrite an existing file, and the same shot name is used again on
        // each polling attempt.
        QFile::remove(keep + QLatin1Char('/') + shot_name);
        QFile::copy(shot, keep + QLatin1Char('/') + shot_name);
    }
    const QImage image(shot);
    qint64 sum = 0;
    int count = 0;
    // Scans the leftmost 30 px of the prompt over its full height. Rows are summed relative to the
    // top of the prompt, so a marker spread evenly over rows 190 to 210 gives 200 wherever the
    // window stands on the screen.
    for (int y = prompt.top(); y <= prompt.bottom(); ++y) {
        for (int x = prompt.left(); x < prompt.left() + 30; ++x) {
            const QColor c(image.pixel(x, y));
            // Strong green with little red and a middling blue: (30, 220, 120) counts, while white
            // fails on red and pure green on blue.
            if (c.green() > 200 && c.red() < 60 && c.blue() > 60 && c.blue() < 200) {
                sum += y - prompt.top();
                ++count;
            }
        }
    }
    // More than 20 matching pixels are required, so a few stray ones are not taken for the marker;
    // the same test keeps the division away from a zero count.
    return count > 20 ? int(sum / count) : -1;
}

void TestPromptE2E::dragging_the_play_marker_moves_it() {
    QTemporaryDir home;
    ProgramRun run(ProgramRun::environment_for(x_->display(), home.path()));
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    const QString prompt_id = window_named(QStringLiteral("^Quorvelith v1\\.1\\.3 Prompt$"));
    QVERIFY(!prompt_id.isEmpty());
    const QRect prompt = geometry_of(prompt_id);
    // The window can exist before its first painting is on the screen, so screenshots are repeated
    // until the marker shows up in one.
    QTRY_VERIFY(marker_centre_y(prompt, QStringLiteral("marker_before.png")) > 0);
    const int before = marker_centre_y(prompt, QStringLiteral("marker_before.png"));

    // Press on the marker and pull it 120 px down in small steps.
    const int x = prompt.x() + 10;
    // 10 px from the left edge lies inside the strip that was scanned. The measured row is
    // relative to the prompt, so the window's y is added to get a screen position.
    xdotool(
        {QStringLiteral("mousemove"), QString::number(x), QString::number(prompt.y() + before)});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    // Six steps of 20 px make the 120 px checked below, and the program sees a drag with positions
    // in between instead of one jump.
    for (int step = 1; step <= 6; ++step) {
        xdotool({QStringLiteral("mousemove"), QString::number(x),
                 QString::number(prompt.y() + before + 20 * step)});
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    // The marker is drawn where it was dropped (a program that died on the
    // way draws nothing), the window did not move ...
    int after = -1;
    // Starting from -1 makes the condition true at first, since before is positive, so at least
    // one screenshot is taken. Up to ten tries, 300 ms apart, give the program time to repaint;
    // the loop ends early once the marker is within 3 px of the drop point. A failed screenshot
    // counts as -1 and is tried again.
    for (int attempt = 0; attempt < 10 && std::abs(after - (before + 120)) > 3; ++attempt) {
        QTest::qWait(300);
        after = marker_centre_y(prompt, QStringLiteral("marker_after.png"));
    }
    QVERIFY2(std::abs(after - (before + 120)) <= 3,
             qPrintable(QStringLiteral("marker at %1, dropped at %2").arg(after).arg(before + 120)));
    // Position and size must both be unchanged: the press has to move the marker, not drag the
    // whole window.
    QCOMPARE(geometry_of(prompt_id), prompt);
    // ... and the program lives on: its two-second report still comes.
    const int lines_after_drag = run.lines().size();
    QVERIFY2(run.wait_for_line(QStringLiteral("Edit window top line"), 10000, lines_after_drag),
             qPrintable(run.lines().mid(std::max(0, run.lines().size() - 30)).join('\n')));
    QVERIFY(run.running());
}

void TestPromptE2E::resizing_keeps_the_words_at_the_reading_line() {
    // About 100 KB of numbered paragraphs, pasted into the editor.
    QStringList paragraphs;
    // Each paragraph grows by whole sentences until it has at least 800 characters, so 125 of them
    // exceed 100,000. The number is padded to three digits, as in "Paragraph 007.".
    for (int i = 1; i <= 125; ++i) {
        QString text = QStringLiteral("Paragraph %1.").arg(i, 3, 10, QLatin1Char('0'));
        while (text.size() < 800) {
            text += QStringLiteral(
                        " The speaker reads line after line of paragraph %1 at an even pace.")
                        .arg(i);
        }
        paragraphs << text;
    }
    QTemporaryDir home;
    QFile script(home.filePath(QStringLiteral("script.txt")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Newlines stand only between the paragraphs, none after the last, so the pasted text has
    // exactly 125 of them.
    script.write(paragraphs.join(QLatin1Char('\n')).toUtf8());
    script.close();

    ProgramRun run(ProgramRun::environment_for(x_->display(), home.path()));
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    const QString main_id = window_named(QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$"));
    const QString prompt_id = window_named(QStringLiteral("^Quorvelith v1\\.1\\.3 Prompt$"));
    QVERIFY(!main_id.isEmpty() && !prompt_id.isEmpty());

    // xclip stays in the background as the clipboard's owner until the paste.
    QVERIFY(
        x_->run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-i"), script.fileName()})
            .isEmpty());
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    // Everything is selected first so that the paste replaces the editor's text and paragraph
    // numbers count from the script's first one.
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
    // Taken just before the paste, so a prompt update logged during startup does not pass for the
    // one that carries the script.
    int mark = run.lines().size();
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+v")});
    QVERIFY(run.wait_for_line(QStringLiteral("Updated prompt HTML"), 30000, mark));

    // Scroll well into the script at top speed, then pause.
    for (int i = 0; i < 55; ++i) {
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                 QStringLiteral("ctrl+alt+super+l")});
    }
    const QRegularExpression top_line(QStringLiteral("Prompt window top line: (\\d+)"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Looks at the newest report only and needs its number to be 10 or more. The list is
            // tested for emptiness first because last() is not allowed on an empty list.
            const QStringList reports = run.lines().filter(top_line);
            return !reports.isEmpty() && top_line.match(reports.last()).captured(1).toInt() >= 10;
        }(),
        120000);
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
             QStringLiteral("ctrl+alt+super+k")});
    QVERIFY(run.wait_for_line(QStringLiteral("Paused scrolling via")));

    // Each resize reports what lies at the reading line once it is done.
    const QRegularExpression report(QStringLiteral(
        "Prompt resized to (\\d+)x(\\d+); reading line in paragraph (\\d+) at position (\\d+)"));
    // Resizes the prompt and returns the parsed report for exactly that size, or a match without a
    // result when no report comes within 20 seconds. The semicolon ends the size in the searched
    // text, so 640x54 is not found in "640x542;". If the same size is reported more than once, the
    // last report counts, as it describes the final state.
    auto resize_to = [&](const QSize& size) -> QRegularExpressionMatch {
        const int from = run.lines().size();
        xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), prompt_id,
                 QString::number(size.width()), QString::number(size.height())});
        const QString wanted =
            QStringLiteral("Prompt resized to %1x%2;").arg(size.width()).arg(size.height());
        if (!run.wait_for_line(wanted, 20000, from)) {
            return {};
        }
        return report.match(run.lines().mid(from).filter(wanted).last());
    };
    // A 2 px taller window barely moves the reading line: the starting point.
    const QRect prompt = geometry_of(prompt_id);
    // The size has to change for a resize to be reported, hence the 2 px: a prompt of 640x540
    // would be set to 640x542.
    const QRegularExpressionMatch start = resize_to(prompt.size() + QSize(0, 2));
    QVERIFY(start.hasMatch());
    const int paragraph = start.captured(3).toInt();
    const int position = start.captured(4).toInt();
    // Starting at paragraph 10 or later, and before the last one, leaves text on both sides of the
    // reading line, so a shift in either direction would show.
    QVERIFY2(paragraph >= 10 && paragraph < 125, qPrintable(start.captured(0)));

    const QList<QSize> sizes = {{760, 542},   {1000, 542}, {480, 400},
                                {1280, 1000}, {900, 300},  {640, 542}};
    // The sizes go wider, narrower, taller and lower, so the text wraps differently from step to
    // step. Each result is compared with the starting point and not with the previous size, so
    // small shifts cannot add up unnoticed. With a start position of 400, reports from 281 to 519
    // pass.
    for (const QSize& size : sizes) {
        const QRegularExpressionMatch m = resize_to(size);
        QVERIFY2(
            m.hasMatch(),
            qPrintable(QStringLiteral("no report for %1x%2").arg(size.width()).arg(size.height())));
        // The same paragraph, within a line of the same words.
        QVERIFY2(
            m.captured(3).toInt() == paragraph && std::abs(m.captured(4).toInt() - position) < 120,
            qPrintable(
                m.captured(0) +
                QStringLiteral(" (started in paragraph %1 at %2)").arg(paragraph).arg(position)));
        const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
        if (!keep.isEmpty()) {
            x_->screenshot(
                keep + QStringLiteral("/resized_%1x%2.png").arg(size.width()).arg(size.height()));
        }
    }
    QVERIFY(run.running());
}

void TestPromptE2E::space_on_the_prompt_plays_and_pauses() {
    QTemporaryDir home;
    ProgramRun run(ProgramRun::environment_for(x_->display(), home.path()));
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    const QString main_id = window_named(QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$"));
    const QString prompt_id = window_named(QStringLiteral("^Quorvelith v1\\.1\\.3 Prompt$"));
    QVERIFY(!main_id.isEmpty() && !prompt_id.isEmpty());
    // The part shared by the resume and the pause message, so a toggle in either direction is
    // found by it.
    const QString space_lines = QStringLiteral("scrolling via space on prompt");

    // A space typed in the editor is text; then Space on the prompt plays.
    // Keys arrive in order, so the first report shows which space toggled.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), prompt_id});
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    QVERIFY(run.wait_for_line(space_lines));
    // One line, and that one a resume: had the editor's space toggled as well, its line would
    // stand first and a second would follow.
    QCOMPARE(run.lines().filter(space_lines).size(), 1);
    QVERIFY(run.lines().filter(space_lines).first().contains(QStringLiteral("Resumed scrolling")));
    // Taken while playing. Scrolling has to be logged after this point, and so does the button's
    // paused state further down, which an earlier line of the same text must not satisfy.
    const int playing = run.lines().size();
    QVERIFY(run.wait_for_line(QStringLiteral("Scrolling: amount="), 10000, playing));

    // Space again pauses.
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    // Needs no start index: the checks above showed that the only space toggle so far was a
    // resume.
    QVERIFY(run.wait_for_line(QStringLiteral("Paused scrolling via space on prompt")));
    QVERIFY(run.wait_for_line(QStringLiteral("Updated play/pause button to paused state"), 10000,
                              playing));
    QVERIFY(run.running());
}

// The test process needs no GUI application object: the windows belong to the program it starts,
// and QImage works without one.
QTEST_GUILESS_MAIN(TestPromptE2E)
#include "test_prompt_e2e.moc"
