#include "../documents/docx_fixture.h"
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace qvtest;

namespace {
const QByteArray RTF = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                       "\\f0\\fs28 The rich text {\\b opening} line.\\par Closing line.\\par}";
}

// Script files in the real program: File > Open with a typed path, the
// import box, the progress dialog of a LibreOffice import, Save As, a file
// on the command line, and the recovery copy after a kill.
class TestFilesE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void open_import_save_and_reopen();
    void recovery_after_kill();

private:
    QString xdotool(const QStringList& args, int timeout_ms = 10000) {
        return x_->run(QStringLiteral("xdotool"), args, timeout_ms);
    }
    // The first window whose title matches, waiting for it.
    QString window(const QString& title_regex) {
        // A search fails outright when a window it inspects closes under it
        // (a dialog going away), so it is repeated until the deadline.
        QDeadlineTimer deadline(30000);
        do {
            const QString found = xdotool({"search", "--name", title_regex}, 5000);
            if (!found.isEmpty()) {
                return found.section('\n', 0, 0);
            }
            QTest::qWait(100);
        } while (!deadline.hasExpired());
        return QString();
    }
    // The titles of all windows, for a failure message.
    QString titles() {
        QStringList out;
        const QStringList ids = xdotool({"search", "--name", "."}).split('\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const QString title = xdotool({"getwindowname", id});
            if (!title.isEmpty()) {
                out << title;
            }
        }
        return QStringLiteral("windows: ") + out.join(QStringLiteral(" | "));
    }
    void focus(const QString& id) { xdotool({"windowfocus", "--sync", id}); }
    void key(const QString& keys) { xdotool({"key", "--clearmodifiers", keys}); }
    void type(const QString& text) { xdotool({"type", "--delay", "20", text}); }
    void shot(const QString& name);
    // File > Open (Ctrl+O), the path typed into the dialog's name field.
    void open_through_dialog(const QString& path);

    std::unique_ptr<XvfbServer> x_;
    QTemporaryDir dir_;
    QTemporaryDir home_;
};

void TestFilesE2E::initTestCase() {
    x_ = std::make_unique<XvfbServer>();
    QVERIFY2(x_->ok(), "Xvfb did not start");
}

void TestFilesE2E::shot(const QString& name) {
    const QString path = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath())).filePath(name);
    QVERIFY(x_->screenshot(path));
    const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!keep.isEmpty()) {
        QFile::remove(keep + QLatin1Char('/') + name);
        QFile::copy(path, keep + QLatin1Char('/') + name);
    }
}

void TestFilesE2E::open_through_dialog(const QString& path) {
    focus(window(QStringLiteral("^Quorvelith v1\\.1\\.3 - ")));
    key(QStringLiteral("ctrl+o"));
    const QString dialog = window(QStringLiteral("^Open File$"));
    QVERIFY(!dialog.isEmpty());
    focus(dialog);
    type(path);
    key(QStringLiteral("Return"));
}

void TestFilesE2E::open_import_save_and_reopen() {
    const QString docx = dir_.filePath(QStringLiteral("briefing.docx"));
    QVERIFY(write_docx(
        docx,
        QStringLiteral("<w:p><w:r><w:rPr><w:b/><w:color w:val=\"C00000\"/><w:sz w:val=\"48\"/>"
                       "</w:rPr><w:t>Briefing heading</w:t></w:r></w:p>"
                       "<w:p><w:r><w:t>Opening words of the briefing.</w:t></w:r></w:p>")));
    const QString rtf = dir_.filePath(QStringLiteral("speech.rtf"));
    {
        QFile f(rtf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(RTF);
    }
    const QString saved = dir_.filePath(QStringLiteral("speech.qvlith"));

    ProgramRun run(ProgramRun::environment_for(x_->display(), home_.path()));
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));

    // DOCX through File > Open and the import box.
    open_through_dialog(docx);
    const QString box = window(QStringLiteral("^DOCX Import$"));
    QVERIFY(!box.isEmpty());
    shot(QStringLiteral("files_docx_import_box.png"));
    focus(box);
    key(QStringLiteral("Return"));
    QVERIFY2(run.wait_for_line(QStringLiteral("Opened DOCX file with formatting (best-effort): ") +
                               docx),
             qPrintable(run.lines().join('\n')));
    QTest::qWait(400);
    shot(QStringLiteral("files_docx_opened.png"));

    // RTF through LibreOffice: the progress dialog shows while it converts.
    const int before_rtf = run.lines().size();
    open_through_dialog(rtf);
    const QString rtf_box = window(QStringLiteral("^RTF Import$"));
    focus(rtf_box);
    key(QStringLiteral("Return"));
    const QString progress = window(QStringLiteral("^Importing RTF$"));
    QVERIFY2(!progress.isEmpty(), "no progress dialog");
    shot(QStringLiteral("files_rtf_progress.png"));
    QVERIFY2(
        run.wait_for_line(QStringLiteral("Opened RTF file with formatting (best-effort): ") + rtf,
                          120000, before_rtf),
        qPrintable(run.lines().mid(before_rtf).join('\n')));
    QTest::qWait(400);
    shot(QStringLiteral("files_rtf_opened.png"));

    // Save: an imported script is untitled, so Save asks for a name.
    focus(window(QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled")));
    key(QStringLiteral("ctrl+s"));
    const QString save_dialog = window(QStringLiteral("^Save As$"));
    focus(save_dialog);
    // Select whatever name the dialog suggests and replace it.
    key(QStringLiteral("ctrl+a"));
    type(saved);
    key(QStringLiteral("Return"));
    QVERIFY(run.wait_for_line(QStringLiteral("Saved file: ") + saved));
    QVERIFY2(!window(QStringLiteral("^Quorvelith v1\\.1\\.3 - speech\\.qvlith")).isEmpty(),
             qPrintable(titles()));
    const QString content = [&] {
        QFile f(saved);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    QVERIFY(
        content.startsWith(QStringLiteral("<DOCUMENT trusted=\"1\" filename=\"speech.qvlith\">")));
    QVERIFY(content.contains(QStringLiteral("Closing line.")));
    focus(window(QStringLiteral("^Quorvelith v1\\.1\\.3 - speech\\.qvlith")));
    key(QStringLiteral("ctrl+q"));
    QVERIFY(run.wait_for_exit(20000));
    QCOMPARE(run.exit_code(), 0);
    // The window never stood still long enough for the watchdog.
    const QStringList lines = run.lines();
    const int stall = lines.indexOf(QRegularExpression(QStringLiteral(".*\\[STALL\\].*")));
    if (stall >= 0) {
        qWarning().noquote() << lines.mid(std::max(0, stall - 10), 80).join('\n');
        // On a loaded machine the X server itself can answer late; what must
        // never happen is the window waiting on a converter or a file.
        const int end = lines.indexOf(QRegularExpression(QStringLiteral("^Thread .*")), stall + 2);
        const QString main_stack = lines.mid(stall, end - stall).join('\n');
        QVERIFY2(!main_stack.contains(QStringLiteral("waitFor")) &&
                     !main_stack.contains(QStringLiteral("document_roundtrip")) &&
                     !main_stack.contains(QStringLiteral("Document")),
                 qPrintable(main_stack));
    }

    // The saved file on the command line opens at start-up.
    ProgramRun again(ProgramRun::environment_for(x_->display(), home_.path()));
    QVERIFY(again.start({saved}));
    QVERIFY2(again.wait_for_line(QStringLiteral("Opened file: ") + saved),
             qPrintable(again.lines().join('\n')));
    const QString titled = window(QStringLiteral("^Quorvelith v1\\.1\\.3 - speech\\.qvlith$"));
    QVERIFY(!titled.isEmpty());
    QTest::qWait(400);
    shot(QStringLiteral("files_reopened_from_command_line.png"));
    focus(titled);
    key(QStringLiteral("ctrl+q"));
    QVERIFY(again.wait_for_exit(20000));
}

void TestFilesE2E::recovery_after_kill() {
    QTemporaryDir home;
    qint64 crashed_pid = 0;
    {
        ProgramRun run(ProgramRun::environment_for(x_->display(), home.path()));
        QVERIFY(run.start());
        QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
        focus(window(QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled")));
        key(QStringLiteral("ctrl+End"));
        const int before_typing = run.lines().size();
        type(QStringLiteral(" Words typed before the crash."));
        // The copy follows a short pause after the typing, with all of it:
        // a copy written while the keys still arrived is followed by another.
        QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] recovery copy written: "), 20000,
                                  before_typing));
        crashed_pid = run.pid();
        const QString copy_name = QStringLiteral("recovery-%1.qvlith").arg(crashed_pid);
        auto kept = [&] {
            QDirIterator copies(home.path(), {copy_name}, QDir::Files | QDir::Hidden,
                                QDirIterator::Subdirectories);
            QFile copy(copies.hasNext() ? copies.next() : QString());
            return copy.open(QIODevice::ReadOnly) ? QString::fromUtf8(copy.readAll()) : QString();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(kept().contains(QStringLiteral("Words typed before the crash.")),
                                  qPrintable(kept().right(600)), 20000);
        ::kill(pid_t(crashed_pid), SIGKILL);
        QVERIFY(run.wait_for_exit(10000));
    }
    {
        // Escape keeps the copy for the next start.
        ProgramRun later(ProgramRun::environment_for(x_->display(), home.path()));
        QVERIFY(later.start());
        const QString box = window(QStringLiteral("^Recover Script$"));
        QVERIFY2(!box.isEmpty(), qPrintable(later.lines().join('\n')));
        focus(box);
        key(QStringLiteral("Escape"));
        QVERIFY(later.wait_for_line(QStringLiteral("[MAIN] Recovered script kept for later: ")));
        ::kill(pid_t(later.pid()), SIGKILL);
        QVERIFY(later.wait_for_exit(10000));
    }
    ProgramRun run(ProgramRun::environment_for(x_->display(), home.path()));
    QVERIFY(run.start());
    const QString box = window(QStringLiteral("^Recover Script$"));
    QVERIFY2(!box.isEmpty(), qPrintable(run.lines().join('\n')));
    QTest::qWait(2000);
    shot(QStringLiteral("files_recovery_offered.png"));
    focus(box);
    key(QStringLiteral("Return"));
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] Restored recovered script from ")));
    QTest::qWait(400);
    shot(QStringLiteral("files_recovered.png"));
    // Taken once: the crashed run's copy is gone.
    const QString old_copy = QStringLiteral("recovery-%1.qvlith").arg(crashed_pid);
    QDirIterator it(home.path(), {QStringLiteral("recovery-*.qvlith")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QVERIFY2(QFileInfo(it.next()).fileName() != old_copy, "the recovered copy is still there");
    }
    ::kill(pid_t(run.pid()), SIGKILL);
    QVERIFY(run.wait_for_exit(10000));
}

QTEST_GUILESS_MAIN(TestFilesE2E)
#include "test_files_e2e.moc"
