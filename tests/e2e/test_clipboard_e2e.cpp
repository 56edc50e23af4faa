/*
 * Drives one running program with xdotool and plays the other clipboard client with xclip.
 * initTestCase starts the X server and the program, then finds and focuses the main window; both
 * tests share that program, its window id and its text. Their order matters, and QtTest keeps the
 * order of declaration: the copy test leaves "Loud pasted words" at the end of the script, and the
 * replace test then expects exactly one "pasted" to replace.
 */
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

// The clipboard and Find and Replace in the real program, with xclip as the
// other program on the same X display.
class TestClipboardE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void copy_gives_other_programs_plain_text();
    void replace_all_from_the_find_dialog();
    void cleanupTestCase();

private:
    void key(const QString& keys) {
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }
    // Reads the clipboard through a fresh xclip each time. With no target, xclip asks for plain
    // text; a type such as text/html asks for that form, and the special target TARGETS returns
    // the list of types the owner offers.
    QString clip(const QString& target = QString()) {
        QStringList args{QStringLiteral("-o"), QStringLiteral("-selection"),
                         QStringLiteral("clipboard")};
        if (!target.isEmpty()) {
            args << QStringLiteral("-t") << target;
        }
        return x_->run(QStringLiteral("xclip"), args);
    }
    // Another client owns the clipboard with this content of this type
    // (xclip stays to serve it until someone else takes the clipboard).
    bool offer(const QString& type, const QByteArray& content) {
        QProcess xclip;
        // This process need not have DISPLAY set to the test's own X server, so it is put in
        // explicitly.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x_->display());
        xclip.setProcessEnvironment(env);
        // The xclip that stays in the background inherits these channels. With the null device it
        // holds no pipe to this QProcess open.
        xclip.setStandardOutputFile(QProcess::nullDevice());
        xclip.setStandardErrorFile(QProcess::nullDevice());
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-i"), QStringLiteral("-selection"),
                     QStringLiteral("clipboard"), QStringLiteral("-t"), type});
        if (!xclip.waitForStarted()) {
            return false;
        }
        xclip.write(content);
        // xclip reads its input to the end before it takes the clipboard, so without this it would
        // keep waiting for more.
        xclip.closeWriteChannel();
        // The xclip started here exits once its background copy has taken over, so finishing with
        // code 0 is the normal case and not a sign that the clipboard was given up.
        return xclip.waitForFinished(10000) && xclip.exitCode() == 0;
    }
    // Members are destroyed in reverse order, so run_ goes before the home directory and the X
    // server it depends on.
    std::unique_ptr<XvfbServer> x_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<ProgramRun> run_;
    QString main_id_;
};

void TestClipboardE2E::initTestCase() {
    x_ = std::make_unique<XvfbServer>();
    QVERIFY2(x_->ok(), "Xvfb did not start");
    home_ = std::make_unique<QTemporaryDir>();
    run_ = std::make_unique<ProgramRun>(ProgramRun::environment_for(x_->display(), home_->path()));
    QVERIFY(run_->start());
    QVERIFY(run_->wait_for_line(QStringLiteral("[MAIN] event loop running")));
    main_id_ =
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                 QStringLiteral("^Quorvelith v[0-9.]+ - Untitled")})
            .split(QLatin1Char('\n'))
            .first();
    QVERIFY(!main_id_.isEmpty());
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id_});
}

void TestClipboardE2E::copy_gives_other_programs_plain_text() {
    // The sample script's first line, copied in the program.
    key(QStringLiteral("ctrl+Home"));
    key(QStringLiteral("shift+End"));
    key(QStringLiteral("ctrl+c"));
    QVERIFY(run_->wait_for_line(QStringLiteral("Ctrl+C pressed in edit window")));
    QString first_line;
    // The log line reports the key press, not a filled clipboard, so the clipboard is polled. The
    // assignment inside the condition keeps the last text read for the checks below.
    QTRY_VERIFY_WITH_TIMEOUT(!(first_line = clip()).isEmpty(), 10000);
    QVERIFY2(!first_line.contains(QLatin1Char('<')), qPrintable(first_line));
    const QString targets = clip(QStringLiteral("TARGETS"));
    QVERIFY2(targets.contains(QStringLiteral("application/x-quorvelith-internal")),
             qPrintable(targets));
    QVERIFY(targets.contains(QStringLiteral("text/html")));

    // HTML from another program arrives as plain text: copied back out of
    // the program, the pasted line carries none of its bold or colour.
    QVERIFY(offer(QStringLiteral("text/html"),
                  QByteArrayLiteral("<b style=\"color:#ff0000\">Loud</b> <i>pasted</i> words")));
    QTRY_COMPARE_WITH_TIMEOUT(clip(QStringLiteral("text/html")).contains(QStringLiteral("<b")),
                              true, 10000);
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id_});
    key(QStringLiteral("ctrl+End"));
    // A new line of its own, so that Shift+Home after the paste selects the pasted words and
    // nothing else.
    key(QStringLiteral("Return"));
    key(QStringLiteral("ctrl+v"));
    QVERIFY(run_->wait_for_line(QStringLiteral("Ctrl+V pressed in edit window")));
    key(QStringLiteral("shift+Home"));
    key(QStringLiteral("ctrl+c"));
    // The offered HTML has tags in it, so a match with these bare words shows that the program's
    // own copy has replaced it. The text/html read next then comes from the program as well.
    QTRY_COMPARE_WITH_TIMEOUT(clip(), QStringLiteral("Loud pasted words"), 10000);
    const QString html = clip(QStringLiteral("text/html"));
    // Checked before the missing styles: an empty answer would contain none of them either and
    // would pass.
    QVERIFY2(html.contains(QStringLiteral("Loud pasted words")), qPrintable(html));
    QVERIFY2(!html.contains(QStringLiteral("font-weight:600")) &&
                 !html.contains(QStringLiteral("#ff0000")) &&
                 !html.contains(QStringLiteral("font-style:italic")),
             qPrintable(html));
}

void TestClipboardE2E::replace_all_from_the_find_dialog() {
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id_});
    key(QStringLiteral("ctrl+f"));
    // The dialog is a separate window with its own id. Until it has the focus, typed text would go
    // to whichever window has it.
    const QString dialog = x_->run(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--sync"),
                                    QStringLiteral("--name"), QStringLiteral("^Find and Replace$")})
                               .split(QLatin1Char('\n'))
                               .first();
    QVERIFY(!dialog.isEmpty());
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
    // Relies on the find field having the focus when the dialog opens, and on Tab leading from
    // there to the replacement field.
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("pasted")});
    key(QStringLiteral("Tab"));
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("REPLACED")});

    // Replace All is the third of four buttons across the bottom row.
    const QString geometry =
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), dialog});
    // The --shell form prints lines such as WIDTH=400. mid(6) and mid(7) cut off "WIDTH=" and
    // "HEIGHT="; a line that is missing leaves 0, which the check below rejects.
    int w = 0;
    int h = 0;
    for (const QString& line : geometry.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("WIDTH="))) {
            w = line.mid(6).toInt();
        } else if (line.startsWith(QStringLiteral("HEIGHT="))) {
            h = line.mid(7).toInt();
        }
    }
    QVERIFY(w >= 400 && h > 0);
    // With four equal buttons the middle of the third lies at 5/8 of the width: at 400 wide each
    // takes 100, the third runs from 200 to 300, and 400 * 5 / 8 = 250. The click lands 22 pixels
    // above the bottom edge, so a change to the button row's order or height needs a change here.
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                        dialog, QString::number(w * 5 / 8), QString::number(h - 22),
                                        QStringLiteral("click"), QStringLiteral("1")});
    // Kept in a variable and verified only after the screenshot, because a failing QVERIFY returns
    // at once and would leave no picture of the dialog.
    const bool replaced =
        run_->wait_for_line(QStringLiteral("Replaced all 'pasted' with 'REPLACED' (1 times)"));
    const QString shot = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath()))
                             .filePath(QStringLiteral("find_replace.png"));
    QVERIFY(x_->screenshot(shot));
    const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!keep.isEmpty()) {
        // QFile::copy does not overwrite, so a picture from an earlier run has to go first.
        QFile::remove(keep + QStringLiteral("/find_replace.png"));
        QFile::copy(shot, keep + QStringLiteral("/find_replace.png"));
    }
    QVERIFY(replaced);
    // The box reports the count without blocking the program.
    const QString box = x_->run(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--sync"),
                                 QStringLiteral("--name"), QStringLiteral("^Replace All$")});
    QVERIFY(!box.isEmpty());
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    key(QStringLiteral("Return"));

    // One undo in the editor takes the replacement back.
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id_});
    key(QStringLiteral("ctrl+z"));
    key(QStringLiteral("ctrl+End"));
    key(QStringLiteral("shift+Home"));
    key(QStringLiteral("ctrl+c"));
    QTRY_COMPARE_WITH_TIMEOUT(clip(), QStringLiteral("Loud pasted words"), 10000);
}

// Runs after the last test, even a failed one, while the X server and the home directory still
// exist.
void TestClipboardE2E::cleanupTestCase() {
    run_.reset();
}

QTEST_GUILESS_MAIN(TestClipboardE2E)
#include "test_clipboard_e2e.moc"
