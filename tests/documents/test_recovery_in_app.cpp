// The close question and crash recovery inside the real main window: a quit
// that really saves, the recovery copy after each pause in the typing, and
// the copy offered after an unclean exit.
#include "bookmarks/bookmark_manager.h"
#include "document_recorder.h"
#include "documents/crash_recovery.h"
#include "documents/document_commands.h"
#include "documents/document_opener.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "support/temp_settings.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qv;
using qvtest::read_all;
using qvtest::Recorder;
using qvtest::save;
using qvtest::write_all;

class TestRecoveryInApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quit_question_really_saves();
    void recovery_copy_follows_a_pause();
    void recovery_offered_after_unclean_exit_data();
    void recovery_offered_after_unclean_exit();

private:
    // Holds the files named by the recovery rows and lasts as long as the test object, across all
    // rows.
    QTemporaryDir dir_;
};

void TestRecoveryInApp::quit_question_really_saves() {
    // Declared before the app, so it exists when the app is built and is destroyed after it.
    qvtest::TempSettings settings;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.qvlith"));
    write_all(path,
              "<DOCUMENT trusted=\"1\">\n<html><body><p>Before</p></body></html>\n</DOCUMENT>");
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    app.show();
    app.document_opener()->open_file(path);
    QCOMPARE(app.html_edit()->toPlainText(), QStringLiteral("Before"));
    // textCursor() returns a copy, but inserting through it edits the shared document, which is
    // what sets the modified flag.
    QTextCursor c = app.html_edit()->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" and after"));
    QVERIFY(app.html_edit()->document()->isModified());
    QVERIFY(app.windowTitle().contains(QStringLiteral("q.qvlith")));
    rec.question_answer = QMessageBox::Yes;
    // Queued so that the request runs inside exec() below; a quit made before the loop starts
    // would not end it.
    QTimer::singleShot(0, &app, &TeleprompterApp::request_quit);
    QTimer guard;
    guard.setSingleShot(true);
    // If the quit never ends the loop, this does after ten seconds with 99, so the comparison with
    // 0 fails instead of the test hanging.
    connect(&guard, &QTimer::timeout, qApp, [] { qApp->exit(99); });
    guard.start(10000);
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(!app.isVisible());
    // Read back from disk: an accepted question and a closed window alone would not show that the
    // text was written.
    QVERIFY(QString::fromUtf8(read_all(path)).contains(QStringLiteral("Before and after")));
}

void TestRecoveryInApp::recovery_copy_follows_a_pause() {
    qvtest::TempSettings settings;
    QTemporaryDir dir;
    const QString user_file = dir.filePath(QStringLiteral("mine.qvlith"));
    write_all(user_file, "<DOCUMENT trusted=\"1\">\n<p>Saved</p>\n</DOCUMENT>");
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    app.document_opener()->open_file(user_file);
    CrashRecovery* recovery = app.crash_recovery();
    app.open_startup_documents(QString());
    const QString copy = recovery->own_copy_path();
    QVERIFY(copy.startsWith(recovery->folder()));
    QVERIFY(!recovery->idle_timer()->isActive());

    // Each change restarts the short pause; the longest wait does not move.
    app.html_edit()->insertPlainText(QStringLiteral("Unsaved "));
    QVERIFY(recovery->idle_timer()->isActive());
    QCOMPARE(recovery->idle_timer()->interval(), 2000);
    QVERIFY(recovery->max_wait_timer()->isActive());
    QCOMPARE(recovery->max_wait_timer()->interval(), 5000);
    // Someone typing a key every second would put off a 2000 ms pause without end. The 5000 ms
    // wait, counted from the first unsaved change, bounds that, so a second edit must not raise
    // its remaining time.
    const int waited = recovery->max_wait_timer()->remainingTime();
    app.html_edit()->insertPlainText(QStringLiteral("words "));
    QVERIFY(recovery->max_wait_timer()->remainingTime() <= waited);
    QVERIFY(!QFile::exists(copy));
    // Emitting the timer's signal by name runs its connected slots at once, which spares the test
    // the real two seconds.
    QMetaObject::invokeMethod(recovery->idle_timer(), "timeout");
    QVERIFY(QFile::exists(copy));
    QVERIFY(QString::fromUtf8(read_all(copy)).contains(QStringLiteral("Unsaved words")));
    // The copy has a path of its own, so the file it belongs to is recorded beside it, in the
    // ".source" file checked at the end.
    QCOMPARE(CrashRecovery::source_of(copy), user_file);
    QVERIFY(!recovery->max_wait_timer()->isActive());
    // Writing the recovery copy must leave the user's own file unchanged, byte for byte.
    QCOMPARE(read_all(user_file),
             QByteArray("<DOCUMENT trusted=\"1\">\n<p>Saved</p>\n</DOCUMENT>"));

    // Saving makes the copy pointless; a clean exit removes it.
    QVERIFY(save(app.document_commands(), user_file));
    QMetaObject::invokeMethod(recovery->idle_timer(), "timeout");
    QVERIFY(!QFile::exists(copy));
    app.html_edit()->insertPlainText(QStringLiteral("more "));
    // The second way to a copy: the longest wait runs out although the pause never came.
    QMetaObject::invokeMethod(recovery->max_wait_timer(), "timeout");
    QVERIFY(QFile::exists(copy));
    // Text is still unsaved here, yet a clean finish removes both the copy and its ".source" file.
    recovery->finish_cleanly();
    QVERIFY(!QFile::exists(copy));
    QVERIFY(!QFile::exists(copy + QStringLiteral(".source")));
}

void TestRecoveryInApp::recovery_offered_after_unclean_exit_data() {
    // The dialog's enum travels as an int, and the test casts it back.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("titled"); // the copy names the file it belongs to
    QTest::newRow("restored, untitled") << int(DocumentDialogs::Recovery::Restore) << false;
    QTest::newRow("restored under its file's name")
        << int(DocumentDialogs::Recovery::Restore) << true;
    QTest::newRow("discarded") << int(DocumentDialogs::Recovery::Discard) << true;
    QTest::newRow("kept for the next start") << int(DocumentDialogs::Recovery::Keep) << true;
}

void TestRecoveryInApp::recovery_offered_after_unclean_exit() {
    QFETCH(int, answer);
    QFETCH(bool, titled);
    const auto recovery = DocumentDialogs::Recovery(answer);
    qvtest::TempSettings settings;
    // The process ids of programs that have ended.
    auto dead_pid = [] {
        // The id is read between start and finish because processId() returns 0 once the process
        // is no longer running.
        QProcess gone;
        gone.start(QStringLiteral("true"), QStringList());
        gone.waitForStarted();
        const qint64 pid = gone.processId();
        gone.waitForFinished();
        return pid;
    };
    const qint64 older_pid = dead_pid();
    const qint64 newest_pid = dead_pid();
    TeleprompterApp app;
    Recorder rec;
    rec.recovery_answer = recovery;
    rec.install(app.document_commands());
    const QString folder = app.crash_recovery()->folder();
    // The folder and both copies must be in place before open_startup_documents(), which is the
    // call that asks about them.
    QVERIFY(QDir().mkpath(folder));
    const QString older =
        QDir(folder).filePath(QStringLiteral("recovery-%1.qvlith").arg(older_pid));
    write_all(older, "<DOCUMENT trusted=\"1\">\n<p>Old crash</p>\n</DOCUMENT>");
    {
        // Both copies are written within moments of each other, and process ids are no reliable
        // sign of age. Moving this one back two days gives them a clear order. setFileTime() needs
        // the file to be open.
        QFile aged(older);
        QVERIFY(aged.open(QIODevice::ReadWrite));
        QVERIFY(aged.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                 QFileDevice::FileModificationTime));
    }
    const QString copy =
        QDir(folder).filePath(QStringLiteral("recovery-%1.qvlith").arg(newest_pid));
    // The filename attribute says "Untitled.qvlith" in every row, so the titled rows show that the
    // name comes from the ".source" file. The single bookmark in the settings block is counted
    // after a restore.
    write_all(copy, "<DOCUMENT trusted=\"1\" filename=\"Untitled.qvlith\">\n<html><body><p>"
                    "Recovered words</p><script id=\"app-data\" type=\"application/settings\">"
                    "{\"bookmarks\": [{\"pos\": 2, \"name\": \"R\", \"is_custom\": false}]}"
                    "</script>\n</body></html>\n</DOCUMENT>");
    const QString source = dir_.filePath(QStringLiteral("evening news.qvlith"));
    // The file at this path is never created, so a restore has to work from the copy alone.
    if (titled) {
        write_all(copy + QStringLiteral(".source"), source.toUtf8());
    }
    const QString named = dir_.filePath(QStringLiteral("named.txt"));
    write_all(named, "From the command line");
    // A file named at startup competes with the recovery: a restored copy takes its place, while
    // Discard and Keep let it open.
    app.open_startup_documents(named);
    // Two copies exist but exactly one question is expected, naming the file without its folder.
    QCOMPARE(rec.boxes, QStringList{QStringLiteral("Recover|") +
                                    (titled ? QStringLiteral("evening news.qvlith")
                                            : QStringLiteral("Untitled"))});
    // The older crash's copy is superseded either way.
    QVERIFY(!QFile::exists(older));
    QCOMPARE(QFile::exists(copy), recovery == DocumentDialogs::Recovery::Keep);
    if (recovery == DocumentDialogs::Recovery::Restore) {
        QCOMPARE(app.html_edit()->toPlainText(), QStringLiteral("Recovered words"));
        // The recovered words are not yet in the user's file, so the document must count as
        // unsaved.
        QVERIFY(app.html_edit()->document()->isModified());
        QCOMPARE(app.bookmark_manager()->bookmarks.size(), 1);
        // An unset path reads as an empty string here, so an untitled restore must not take on the
        // copy's own path.
        QCOMPARE(app.document_commands()->current_file_path.value_or(QString()),
                 titled ? source : QString());
        QVERIFY(app.windowTitle().contains(titled ? QStringLiteral("evening news.qvlith")
                                                  : QStringLiteral("Untitled")));
    } else {
        QCOMPARE(app.html_edit()->toPlainText(), QStringLiteral("From the command line"));
        QVERIFY(app.windowTitle().contains(QStringLiteral("named.txt")));
    }
}

QTEST_MAIN(TestRecoveryInApp)
#include "test_recovery_in_app.moc"
