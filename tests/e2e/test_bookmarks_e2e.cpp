/*
 * Runs the real program on a virtual X display, sends it key presses with xdotool and judges the
 * result from outside, by its log lines and a screenshot. One display serves the whole test class,
 * while the program gets a temporary home folder. Order matters: the event loop must be running
 * and the main window focused before the first key, and the bookmarks must be logged before
 * navigation and the screenshot are checked.
 */
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

// Bookmarks placed and followed from the keyboard in the real program.
class TestBookmarksE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void five_bookmarks_from_the_keyboard();

private:
    void key(const QString& keys) {
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }
    std::unique_ptr<XvfbServer> x_;
};

void TestBookmarksE2E::initTestCase() {
    x_ = std::make_unique<XvfbServer>();
    QVERIFY2(x_->ok(), "Xvfb did not start");
}

void TestBookmarksE2E::five_bookmarks_from_the_keyboard() {
    QTemporaryDir home;
    ProgramRun run(ProgramRun::environment_for(x_->display(), home.path()));
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    // --sync waits until a matching window exists. The pattern is anchored at both ends to match
    // the whole title, and the first id is taken if several lines come back.
    const QString main_id =
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                 QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$")})
            .split(QLatin1Char('\n'))
            .first();
    QVERIFY(!main_id.isEmpty());
    // Keys are sent without a window id, so they go to whichever window has the focus.
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});

    // A bookmark at the start of the sample's first line, then at the start
    // of four further lines.
    key(QStringLiteral("ctrl+Home"));
    key(QStringLiteral("ctrl+k"));
    QVERIFY(run.wait_for_line(QStringLiteral("Added bookmark at position 0 with name")));
    for (int i = 0; i < 4; ++i) {
        key(QStringLiteral("Down"));
        key(QStringLiteral("Down"));
        key(QStringLiteral("Home"));
        key(QStringLiteral("ctrl+k"));
    }
    // The program handles the keys in its own process, after xdotool has returned, so the log is
    // polled until five lines are there.
    QTRY_COMPARE_WITH_TIMEOUT(
        run.lines().filter(QStringLiteral("Added bookmark at position")).size(), 5, 10000);
    QCOMPARE(run.lines().filter(QStringLiteral("Created bookmark via shortcut")).size(), 5);
    // Five distinct places.
    QSet<QString> places;
    for (const QString& line : run.lines().filter(QStringLiteral("Added bookmark at position"))) {
        // Split at spaces, "Added bookmark at position 0 with name" has "0" as field 4, counting
        // from zero. The set drops repeats, so two bookmarks at one place would leave fewer than
        // five.
        places << line.section(QLatin1Char(' '), 4, 4);
    }
    QCOMPARE(places.size(), 5);

    // Previous bookmark from the keyboard moves the cursor to one.
    key(QStringLiteral("ctrl+alt+super+Left"));
    QVERIFY(run.wait_for_line(QStringLiteral("Navigated to previous bookmark")));
    QVERIFY(run.wait_for_line(QStringLiteral("Moved cursor to bookmark position")));

    const QString shot = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath()))
                             .filePath(QStringLiteral("bookmarks.png"));
    // The numbered round buttons are red on the editor's white page, at its left edge.
    int red = 0;
    const QImage image = x_->screenshot_until(shot, [&red](const QImage& image) {
        // Reset on each call so that counts from separate shots do not add up; the last count
        // remains for the final check.
        red = 0;
        for (int y = 0; y < 540; ++y) {
            for (int x = 0; x < 60; ++x) {
                const QColor c(image.pixel(x, y));
                // Adds 1 for a red pixel. White also has a high red value, but fails on green and
                // blue.
                red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        }
        return red > 200;
    });
    QVERIFY(!image.isNull());
    const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!keep.isEmpty()) {
        // QFile::copy() does not overwrite, so a picture from an earlier run has to go first.
        QFile::remove(keep + QStringLiteral("/bookmarks.png"));
        QFile::copy(shot, keep + QStringLiteral("/bookmarks.png"));
    }
    QVERIFY2(red > 200, qPrintable(QString::number(red)));
    run.wait_for_exit(0);
}

QTEST_GUILESS_MAIN(TestBookmarksE2E)
#include "test_bookmarks_e2e.moc"
