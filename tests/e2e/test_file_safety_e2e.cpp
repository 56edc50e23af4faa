/*
 * Drives the real program with keys on a virtual X server, then checks its windows, its log and
 * the bytes left on disk. One server and one driver are made in initTestCase and shared, while
 * every test starts its own program with a new home folder, so recovery copies and settings do not
 * pass from one to the next. Where older log lines could match, a test notes the log's length
 * before it acts and looks only at what follows. Most data-driven rows differ in the box expected
 * and the key that answers it.
 */
#include "documents/script_file_format.h"
#include "support/desktop_driver.h"
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qvtest;

namespace {

// Start of a regular expression for the window title; callers add the document part. The ending
// matters: "Untitled$" matches an unmodified script, "Untitled\*$" one with unsaved changes.
const QString MAIN_WINDOW = QStringLiteral("^Quorvelith v1\\.1\\.3 - ");

// A file that cannot be opened gives an empty array, the same as an empty file, so callers compare
// the result with content they know.
QByteArray read_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small tmpfs mounted for the life of the object, so a test can fill a
// real disk.
class SmallDisk {
public:
    // Mounting needs an existing folder, hence mkpath. It also needs rights the test user may
    // lack, so failure is recorded for the caller to act on and does not fail the test here.
    SmallDisk(const QString& path, const QString& size) : path_(path) {
        QDir().mkpath(path);
        QProcess mount;
        mount.setProcessChannelMode(QProcess::MergedChannels);
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=") + size, QStringLiteral("tmpfs"), path});
        // The exit code means something only after a normal end, so it is looked at last. A mount
        // that timed out, crashed or did not start leaves the flag false.
        mounted_ = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit &&
                   mount.exitCode() == 0;
        // With the channels merged this holds mount's error text, which ends up in the skip
        // message.
        why_ = QString::fromLocal8Bit(mount.readAll()).trimmed();
    }
    ~SmallDisk() {
        // Unmounts only what this object mounted. The lazy form detaches the folder even while a
        // process still has something open on it, and a check that fails midway gets here too,
        // because it returns from the test.
        if (mounted_) {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path_});
        }
    }
    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    // Writes a filler file until the disk refuses another byte; true when the
    // disk ended full.
    bool fill() const {
        QFile filler(QDir(path_).filePath(QStringLiteral("filler")));
        // Unbuffered, so that a write reaches the disk at once and its result tells whether there
        // was room. With a buffer the refusal would show up later.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return false;
        }
        // Whole blocks first for speed, then single bytes for a remainder smaller than a block. A
        // disk of 256k takes at most 64 blocks of 4096 bytes, fewer when a script is already on
        // it.
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("f", 1) == 1) {
        }
        return true;
    }

private:
    QString path_;
    bool mounted_ = false;
    QString why_;
};

} // namespace

// A script's file is never lost or silently replaced: saves that cannot be
// completed, names changed after the Save As dialog, unsaved work when
// another file is opened, and damaged script files, in the real program.
class TestFileSafetyE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void save_onto_a_full_disk_keeps_the_old_file();
    void save_as_never_replaces_another_script_unasked_data();
    void save_as_never_replaces_another_script_unasked();
    void open_asks_about_unsaved_changes();
    void damaged_script_opens_untitled_data();
    void damaged_script_opens_untitled();
    void large_file_asks_or_is_refused_data();
    void large_file_asks_or_is_refused();

private:
    // Starts the program with a fresh home folder and waits for its loop.
    std::unique_ptr<ProgramRun> start(const QTemporaryDir& home, const QStringList& args = {});
    // Ctrl+O: the Open dialog, the path typed.
    void open_through_dialog(const QString& path);
    // Ctrl+S of an untitled script: the Save As dialog, the name typed.
    void save_as_through_dialog(const QString& path);

    // The driver is given a raw pointer to the server. Members are destroyed in reverse order, so
    // the driver goes first; keep the server declared above it.
    std::unique_ptr<XvfbServer> x_;
    std::unique_ptr<DesktopDriver> d_;
    QTemporaryDir dir_;
};

void TestFileSafetyE2E::initTestCase() {
    x_ = std::make_unique<XvfbServer>();
    QVERIFY2(x_->ok(), "Xvfb did not start");
    d_ = std::make_unique<DesktopDriver>(x_.get());
}

std::unique_ptr<ProgramRun> TestFileSafetyE2E::start(const QTemporaryDir& home,
                                                     const QStringList& args) {
    auto run =
        std::make_unique<ProgramRun>(ProgramRun::environment_for(x_->display(), home.path()));
    // QVERIFY returns without a value and cannot be used in a function that returns one. Failure
    // is therefore a null pointer, which callers check before using the run.
    if (!run->start(args) || !run->wait_for_line(QStringLiteral("[MAIN] event loop running"))) {
        return nullptr;
    }
    return run;
}

void TestFileSafetyE2E::save_as_through_dialog(const QString& path) {
    const QString dialog = d_->window(QStringLiteral("^Save As$"));
    // A failed check leaves this helper only. The calling test is marked as failed but goes on to
    // its next statement.
    QVERIFY2(!dialog.isEmpty(), qPrintable(d_->titles()));
    d_->focus(dialog);
    // Selects the name the dialog suggests, so that the typed path replaces it and is not added to
    // it.
    d_->key(QStringLiteral("ctrl+a"));
    d_->type(path);
    d_->key(QStringLiteral("Return"));
}

void TestFileSafetyE2E::open_through_dialog(const QString& path) {
    // The chord goes to the window that has the focus, so the caller must have focused the main
    // window first.
    d_->key(QStringLiteral("ctrl+o"));
    const QString dialog = d_->window(QStringLiteral("^Open File$"));
    QVERIFY2(!dialog.isEmpty(), qPrintable(d_->titles()));
    d_->focus(dialog);
    d_->type(path);
    d_->key(QStringLiteral("Return"));
}

void TestFileSafetyE2E::save_onto_a_full_disk_keeps_the_old_file() {
    SmallDisk disk(dir_.filePath(QStringLiteral("small-disk")), QStringLiteral("256k"));
    if (!disk.mounted()) {
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here: ") + disk.why()));
    }
    // The script is on the small disk and the home folder is not, so the program can still write
    // its recovery copy when the script's disk is full.
    const QString script = dir_.filePath(QStringLiteral("small-disk/news.qvlith"));
    QTemporaryDir home;
    auto run = start(home);
    QVERIFY(run);
    d_->focus(d_->window(MAIN_WINDOW + QStringLiteral("Untitled")));
    d_->key(QStringLiteral("ctrl+End"));
    d_->type(QStringLiteral(" First version of the news."));
    d_->key(QStringLiteral("ctrl+s"));
    save_as_through_dialog(script);
    QVERIFY2(run->wait_for_line(QStringLiteral("Saved file: ") + script),
             qPrintable(run->lines().join('\n')));
    // Kept as the reference: after the failed save the file must match these bytes exactly.
    const QByteArray first = read_bytes(script);
    QVERIFY(first.contains("First version of the news."));

    // Filled after the first save, so that save succeeds and leaves a file to lose. The second one
    // then finds no room.
    QVERIFY(disk.fill());
    const QString main = d_->window(MAIN_WINDOW + QStringLiteral("news\\.qvlith$"));
    QVERIFY2(!main.isEmpty(), qPrintable(d_->titles()));
    d_->focus(main);
    const int before_edit = run->lines().size();
    d_->key(QStringLiteral("ctrl+End"));
    d_->type(QStringLiteral(" Second version."));
    // The wait comes before the save because the copy with the second version is looked for at the
    // end, as proof that the failed save did not remove it.
    QVERIFY(
        run->wait_for_line(QStringLiteral("[MAIN] recovery copy written: "), 20000, before_edit));
    d_->key(QStringLiteral("ctrl+s"));

    const QString box = d_->window(QStringLiteral("^Save Failed$"));
    QVERIFY2(!box.isEmpty(), qPrintable(run->lines().mid(before_edit).join('\n')));
    // The system's own reason has to be in the message, which shows that the save failed for lack
    // of space and not for some other cause.
    QVERIFY2(
        run->wait_for_line(QStringLiteral("Save failed: %1 (No space left on device)").arg(script),
                           5000, before_edit),
        qPrintable(run->lines().mid(before_edit).join('\n')));
    QVERIFY(!run->lines().mid(before_edit).join('\n').contains(QStringLiteral("Saved file: ")));
    // The old file whole, and nothing of the attempt left beside it.
    QCOMPARE(read_bytes(script), first);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show. The
    // list is sorted by name, which puts the filler first.
    QCOMPARE(
        QDir(dir_.filePath(QStringLiteral("small-disk"))).entryList(QDir::Files | QDir::Hidden),
        QStringList({QStringLiteral("filler"), QStringLiteral("news.qvlith")}));
    d_->focus(box);
    d_->key(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(d_->absent(QStringLiteral("^Save Failed$")), 10000);

    // Still modified: the title says so, the recovery copy stays and Quit asks.
    QVERIFY2(d_->title(main).endsWith(QLatin1Char('*')), qPrintable(d_->title(main)));
    // The copy is named after the process id, as in recovery-1234.qvlith for process 1234. The
    // search goes through all folders under home, hidden ones included, so the test need not know
    // where copies are kept.
    QDirIterator copies(home.path(), {QStringLiteral("recovery-%1.qvlith").arg(run->pid())},
                        QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QVERIFY2(copies.hasNext(), "the recovery copy is gone");
    QVERIFY(read_bytes(copies.next()).contains("Second version."));
    d_->focus(main);
    d_->key(QStringLiteral("ctrl+q"));
    const QString question = d_->window(QStringLiteral("^Save Changes$"));
    QVERIFY2(!question.isEmpty(), qPrintable(d_->titles()));
    // Quit must wait for the answer, so the process is still there while the question is open.
    QVERIFY(run->running());
}

void TestFileSafetyE2E::save_as_never_replaces_another_script_unasked_data() {
    QTest::addColumn<QString>("typed");   // the name typed into the dialog
    QTest::addColumn<QString>("box");     // the box that must come
    QTest::addColumn<QString>("answer");  // the key that answers it
    QTest::addColumn<QString>("written"); // the file written, empty for none
    // The typed extension is kept and its format's rules apply: HTML holds no
    // bookmarks.
    QTest::newRow("typed .html under the script filter") << "other.html"
                                                         << "^Marker Loss$"
                                                         << "Return"
                                                         << "other.html";
    // ".qvlith" is added to a bare name; that file exists and is not the one
    // the dialog asked about. Return takes the default, No.
    QTest::newRow("bare name meets an existing script") << "other"
                                                        << "^Replace File$"
                                                        << "Return"
                                                        << "";
}

void TestFileSafetyE2E::save_as_never_replaces_another_script_unasked() {
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QTemporaryDir folder;
    const QString other = folder.filePath(QStringLiteral("other.qvlith"));
    // What this script says does not matter to the program here; the bytes serve to show at the
    // end that nobody wrote to the file.
    const QByteArray other_bytes =
        "<DOCUMENT trusted=\"1\" filename=\"other.qvlith\"><p>Another script.</p></DOCUMENT>";
    {
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(other_bytes);
    }
    QTemporaryDir home;
    auto run = start(home);
    QVERIFY(run);
    d_->focus(d_->window(MAIN_WINDOW + QStringLiteral("Untitled")));
    // The bookmark at the start is what makes the HTML row ask about marker loss. The words typed
    // after it give the save something to lose and mark the script as modified.
    d_->key(QStringLiteral("ctrl+Home"));
    d_->key(QStringLiteral("ctrl+k"));
    QVERIFY(run->wait_for_line(QStringLiteral("Added bookmark at position 0")));
    d_->key(QStringLiteral("ctrl+End"));
    d_->type(QStringLiteral(" Words of this script."));
    const int before_save = run->lines().size();
    d_->key(QStringLiteral("ctrl+s"));
    save_as_through_dialog(folder.filePath(typed));
    const QString asked = d_->window(box);
    QVERIFY2(!asked.isEmpty(),
             qPrintable(d_->titles() + '\n' + run->lines().mid(before_save).join('\n')));
    d_->focus(asked);
    d_->key(answer);
    // An empty name means the save was declined. Typing "other" leads to other.qvlith, which
    // exists; Return answers No, so the program logs that path and the script stays untitled and
    // modified.
    if (written.isEmpty()) {
        QVERIFY(run->wait_for_line(QStringLiteral("Save As not replacing ") + other, 10000,
                                   before_save));
        QVERIFY2(!d_->window(MAIN_WINDOW + QStringLiteral("Untitled\\*$")).isEmpty(),
                 qPrintable(d_->titles()));
    } else {
        const QString path = folder.filePath(written);
        QVERIFY2(run->wait_for_line(QStringLiteral("Saved file: ") + path, 10000, before_save),
                 qPrintable(run->lines().mid(before_save).join('\n')));
        const QByteArray saved = read_bytes(path);
        QVERIFY(saved.contains("Words of this script."));
        // The HTML file has the trusted marker but not the DOCUMENT wrapper of a .qvlith file, so
        // the typed extension decided the format.
        QVERIFY(saved.contains("QUORVELITH_TRUSTED"));
        QVERIFY(!saved.startsWith("<DOCUMENT"));
    }
    // Holds for both rows: in the HTML row the path saved ends in other.html, which does not
    // contain the other script's path.
    QVERIFY(
        !run->lines().mid(before_save).join('\n').contains(QStringLiteral("Saved file: ") + other));
    QCOMPARE(read_bytes(other), other_bytes);
}

void TestFileSafetyE2E::open_asks_about_unsaved_changes() {
    QTemporaryDir folder;
    const QString news = folder.filePath(QStringLiteral("news.txt"));
    {
        QFile f(news);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("The evening news.\n");
    }
    // This file does not exist yet, so saving to it later raises no question about replacing.
    const QString kept = folder.filePath(QStringLiteral("kept.qvlith"));
    QTemporaryDir home;
    auto run = start(home);
    QVERIFY(run);
    const QString main = d_->window(MAIN_WINDOW + QStringLiteral("Untitled"));
    d_->focus(main);
    d_->key(QStringLiteral("ctrl+End"));
    d_->type(QStringLiteral(" Unsaved words."));
    const int before_open = run->lines().size();

    // Cancel: the document stays as it is.
    open_through_dialog(news);
    QString question = d_->window(QStringLiteral("^Save Changes$"));
    QVERIFY2(!question.isEmpty(), qPrintable(run->lines().mid(before_open).join('\n')));
    d_->focus(question);
    d_->key(QStringLiteral("Escape"));
    // The program's own line is awaited first, because looking for a missing "Opened file" line
    // proves something only after the decision has been made.
    QVERIFY(run->wait_for_line(QStringLiteral("Cancelled opening file"), 10000, before_open));
    QVERIFY(!run->lines().mid(before_open).join('\n').contains(QStringLiteral("Opened file: ")));
    QVERIFY2(d_->title(main).endsWith(QStringLiteral("Untitled*")), qPrintable(d_->title(main)));

    // Yes: the work is saved first, then the file opens.
    d_->focus(main);
    open_through_dialog(news);
    question = d_->window(QStringLiteral("^Save Changes$"));
    QVERIFY(!question.isEmpty());
    d_->focus(question);
    // Yes leads to the Save As dialog, since the script has no name yet. Opening goes on after
    // that save.
    d_->key(QStringLiteral("alt+y"));
    save_as_through_dialog(kept);
    QVERIFY2(run->wait_for_line(QStringLiteral("Opened file: ") + news, 20000, before_open),
             qPrintable(run->lines().mid(before_open).join('\n')));
    // Read once the log shows the other file opened, so by then the unsaved words must already be
    // on disk.
    QVERIFY(read_bytes(kept).contains("Unsaved words."));
    QVERIFY(!d_->window(MAIN_WINDOW + QStringLiteral("news\\.txt$")).isEmpty());
}

void TestFileSafetyE2E::damaged_script_opens_untitled_data() {
    QTest::addColumn<QString>("cut"); // where the file ends
    QTest::addColumn<bool>("damaged");
    // "nowhere" matches neither branch that cuts, so this row keeps the whole file. It is the
    // control: the same content must open normally when it is complete.
    QTest::newRow("whole file") << "nowhere" << false;
    QTest::newRow("cut inside the settings block") << "settings" << true;
    QTest::newRow("cut before the settings block") << "text" << true;
}

void TestFileSafetyE2E::damaged_script_opens_untitled() {
    QFETCH(QString, cut);
    QFETCH(bool, damaged);
    // Written with the program's own function and holding one bookmark, so the uncut file must log
    // "Loaded 1 bookmarks".
    const QString whole = qv::script_file::compose_saved_text(
        QStringLiteral(".qvlith"), qv::script_file::FORMAT_QVLITH,
        QStringLiteral("<html><body><p>Good evening, here is the news.</p>"
                       "<p>Second story of the night.</p></body></html>"),
        QString(),
        QStringLiteral("{\"bookmarks\": [{\"pos\": 0, \"name\": \"Headlines\", "
                       "\"is_custom\": true}], \"current_index\": 0}"),
        QStringLiteral("news.qvlith"));
    QByteArray bytes = whole.toUtf8();
    if (cut == QLatin1String("settings")) {
        // "Headlines" is the bookmark's name in the settings, so the cut falls in the middle of
        // their JSON. The other cut, at "Second story", loses the second paragraph and whatever
        // follows it.
        bytes.truncate(bytes.indexOf("Headlines"));
    } else if (cut == QLatin1String("text")) {
        bytes.truncate(bytes.indexOf("Second story"));
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("news.qvlith"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir home;
    auto run = start(home, {path});
    QVERIFY(run);
    if (!damaged) {
        QVERIFY(run->wait_for_line(QStringLiteral("Opened file: ") + path));
        QVERIFY(run->wait_for_line(QStringLiteral("Loaded 1 bookmarks")));
        QVERIFY(!d_->window(MAIN_WINDOW + QStringLiteral("news\\.qvlith$")).isEmpty());
        return;
    }
    const QString box = d_->window(QStringLiteral("^Damaged File$"));
    QVERIFY2(!box.isEmpty(), qPrintable(d_->titles() + '\n' + run->lines().join('\n')));
    QVERIFY(!run->lines().join('\n').contains(QStringLiteral("Opened file: ")));
    d_->focus(box);
    d_->key(QStringLiteral("Return"));
    // The star and the missing name go together: what could be read counts as unsaved work and is
    // no longer tied to the damaged file.
    const QString main = d_->window(MAIN_WINDOW + QStringLiteral("Untitled\\*$"));
    QVERIFY2(!main.isEmpty(), qPrintable(d_->titles()));
    // Ctrl+S asks for a name instead of writing over what is left of the file.
    d_->focus(main);
    d_->key(QStringLiteral("ctrl+s"));
    const QString dialog = d_->window(QStringLiteral("^Save As$"));
    QVERIFY2(!dialog.isEmpty(), qPrintable(d_->titles()));
    d_->focus(dialog);
    d_->key(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(d_->absent(QStringLiteral("^Save As$")), 10000);
    // Opening, declining the name and closing the dialog must leave the damaged file byte for byte
    // as it was, so it can still be examined or repaired.
    QCOMPARE(read_bytes(path), bytes);
    QVERIFY(!run->lines().join('\n').contains(QStringLiteral("Saved file: ")));
}

void TestFileSafetyE2E::large_file_asks_or_is_refused_data() {
    QTest::addColumn<int>("kilobytes");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("logged");
    // The text in the last column is the start of a log line; the path is added when it is
    // awaited. Above one size the program refuses outright, while at 450 KB it asks and Return
    // declines.
    QTest::newRow("50 MB refused") << 50 * 1024 << "^File Too Large$"
                                   << "Return"
                                   << "[MAIN] open refused: ";
    QTest::newRow("450 KB asked, declined") << 450 << "^Large File$"
                                            << "Return"
                                            << "[MAIN] large file not opened: ";
    QTest::newRow("450 KB asked, opened") << 450 << "^Large File$"
                                          << "alt+y"
                                          << "Opened file: ";
}

void TestFileSafetyE2E::large_file_asks_or_is_refused() {
    QFETCH(int, kilobytes);
    QFETCH(QString, box);
    QFETCH(QString, answer);
    QFETCH(QString, logged);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("huge.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray line = "The anchor reads one more line of the very long script.\n";
        const qint64 wanted = qint64(kilobytes) * 1024;
        QByteArray chunk;
        // Large files are written in chunks of about 1 MB to keep the number of writes low. A line
        // has 56 bytes, so a chunk ends at 18725 lines, or 1,048,600 bytes.
        while (chunk.size() < 1024 * 1024) {
            chunk += line;
        }
        while (f.size() + chunk.size() <= wanted) {
            f.write(chunk);
        }
        // Lines fill what is left, so the file ends at or just above the wanted size. For 450 KB
        // no chunk fits: 8229 lines make 460,824 bytes where 460,800 were wanted.
        while (f.size() < wanted) {
            f.write(line);
        }
    }
    QTemporaryDir home;
    auto run = start(home);
    QVERIFY(run);
    d_->focus(d_->window(MAIN_WINDOW + QStringLiteral("Untitled")));
    const int before_open = run->lines().size();
    open_through_dialog(path);
    const QString asked = d_->window(box);
    QVERIFY2(!asked.isEmpty(),
             qPrintable(d_->titles() + '\n' + run->lines().mid(before_open).join('\n')));
    d_->focus(asked);
    d_->key(answer);
    // The long limit is for the row that opens the file, where the whole text has to be loaded
    // first.
    QVERIFY2(run->wait_for_line(logged + path, 60000, before_open),
             qPrintable(run->lines().mid(before_open).join('\n')));
    const QString after = run->lines().mid(before_open).join('\n');
    if (!logged.startsWith(QLatin1String("Opened"))) {
        // Nothing was laid out, so the window never stood still.
        QVERIFY2(!after.contains(QStringLiteral("[STALL]")), qPrintable(after));
        QVERIFY(!after.contains(QStringLiteral("Opened file: ")));
        // No star in the title: refusing or declining a file must not mark the script that is open
        // as changed.
        QVERIFY(!d_->window(MAIN_WINDOW + QStringLiteral("Untitled$")).isEmpty());
    }
}

// No GUI application is needed in the test process itself; the windows belong to the program it
// starts.
QTEST_GUILESS_MAIN(TestFileSafetyE2E)
#include "test_file_safety_e2e.moc"
