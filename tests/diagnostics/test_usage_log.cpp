/*
 * Checks the usage log package from end to end: its contents, the file name it is saved under, and
 * the support dialog that saves it. fill() records three known events, and the package is then
 * opened with unzip, gunzip and python3, so it is read by programs other than the one that wrote
 * it. The dialog tests click through the real widgets and follow the result through signals and
 * the message box. Those tools must be installed on the machine that runs the tests.
 */
#include "diagnostics/diagnostics_manager.h"
#include "diagnostics/support_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using Recorder = ZevavavuzAzevDiagnosticsManager;

namespace {

// Runs a standard tool and returns its standard output.
QByteArray run_tool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    // Failures come back as marker text, which matches no expected output. The comparison in the
    // calling test then fails and shows the marker.
    if (!p.waitForStarted(10000)) {
        return "<not started>";
    }
    p.write(input);
    // Closing the input tells the tool that no more data follows; gunzip would otherwise keep
    // waiting for the rest.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << program << args << p.readAllStandardError();
        return "<failed>";
    }
    return p.readAllStandardOutput();
}

// Lists packages left in the system's temporary folder. A match counts whoever wrote it, so a test
// that makes a package directly has to remove it.
QStringList temp_packages() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("quorvelith_usage_*")}, QDir::Files);
}

// Uses a different recorder call for each event, which gives the categories keystroke, action_log
// and window_state in that order. The letter ä checks the text encoding.
void fill(Recorder& r) {
    r.record_event(QStringLiteral("keystroke"),
                   QJsonObject{{QStringLiteral("key"), int(Qt::Key_A)},
                               {QStringLiteral("text"), QStringLiteral("ä")},
                               {QStringLiteral("modifiers"), 0},
                               {QStringLiteral("target"), QStringLiteral("html_edit")}});
    r.record_action(QStringLiteral("Clicked 'Full Screen' button"));
    r.record_window_state(QStringLiteral("move"), QRect(10, 20, 800, 600));
}

} // namespace

class TestUsageLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usage_log_opens_with_standard_tools();
    void save_path_gets_zip_extension_data();
    void save_path_gets_zip_extension();
    void support_dialog_saves_usage_log();
    void support_dialog_reports_failure();
};

void TestUsageLog::usage_log_opens_with_standard_tools() {
    Recorder r;
    // Prompt geometry is left unset on purpose of the null check further down; the other values
    // are looked up in snapshot.json.
    r.set_snapshot_provider([] {
        DiagnosticsSnapshotState s;
        s.window_geometry = QRect(1, 2, 1000, 700);
        s.current_file = QStringLiteral("/home/op/Script.qvlith");
        return s;
    });
    fill(r);
    const UsageLogPackage package =
        r.package_payload(QStringLiteral("note ✓"), QStringLiteral("support_download"));
    QVERIFY(package.zip_path.endsWith(QStringLiteral(".zip")));
    QCOMPARE(package.session_id, r.session_id());

    // The -Z1 option prints just the names, one per line, so this also fixes the order of the two
    // entries.
    const QByteArray listing = run_tool(QStringLiteral("unzip"), {"-Z1", package.zip_path});
    QCOMPARE(listing, QByteArray("events.jsonl.gz\nsnapshot.json\n"));
    const QByteArray verbose = run_tool(QStringLiteral("unzip"), {"-v", package.zip_path});
    // Defl: marks a compressed entry in the verbose listing. Two matches mean that neither entry
    // is merely stored.
    QVERIFY2(verbose.count("Defl:") == 2, verbose.constData());

    const QByteArray gz =
        run_tool(QStringLiteral("unzip"), {"-p", package.zip_path, "events.jsonl.gz"});
    const QByteArray jsonl = run_tool(QStringLiteral("gunzip"), {"-c"}, gz);
    // The events are joined by line breaks with none at the end. A trailing one would make split()
    // return an extra empty line, and the count below would be 4 instead of 3.
    QVERIFY(!jsonl.endsWith('\n'));
    const QList<QByteArray> lines = jsonl.split('\n');
    QCOMPARE(lines.size(), int(r.events().size()));
    QStringList categories;
    for (const QByteArray& line : lines) {
        QJsonParseError error{};
        const QJsonObject record = QJsonDocument::fromJson(line, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        categories << record.value(QStringLiteral("category")).toString();
    }
    QCOMPARE(categories, (QStringList{"keystroke", "action_log", "window_state"}));
    QVERIFY(jsonl.contains(QStringLiteral("\"text\":\"ä\"").toUtf8()));

    const QByteArray snapshot =
        run_tool(QStringLiteral("unzip"), {"-p", package.zip_path, "snapshot.json"});
    QVERIFY(snapshot.startsWith("{\n  \"session_id\": "));
    // A standard JSON parser reads it.
    QVERIFY(run_tool(QStringLiteral("python3"), {"-m", "json.tool"}, snapshot).startsWith("{"));
    const QJsonObject s = QJsonDocument::fromJson(snapshot).object();
    const QStringList keys = {
        "session_id",   "request_id",         "created",         "reason",
        "note",         "app_version",        "window_geometry", "prompt_geometry",
        "current_file", "prompt_on_external", "screens",         "platform",
        "hw_model",     "cpu_arch",           "hostname",        "runtime_version",
        "queue_size",   "events_in_buffer",   "crash_payload"};
    // QJsonObject does not keep the order of the file, so the order is checked in the raw bytes.
    // Each key must start after the one before it; a missing key gives -1, which is not greater
    // than last and fails as well.
    int last = -1;
    for (const QString& key : keys) {
        const int at = snapshot.indexOf(QStringLiteral("\"%1\":").arg(key).toUtf8());
        QVERIFY2(at > last, qPrintable(key));
        last = at;
    }
    // Together with the loop above this rules out additional keys.
    QCOMPARE(s.size(), keys.size());
    QCOMPARE(s.value(QStringLiteral("request_id")).toString(), package.request_id);
    QCOMPARE(s.value(QStringLiteral("reason")).toString(), QStringLiteral("support_download"));
    QCOMPARE(s.value(QStringLiteral("note")).toString(), QStringLiteral("note ✓"));
    // The default -1 makes a missing or non-numeric value fail instead of passing as 0. The
    // default true on the next line does the same for false.
    QCOMPARE(s.value(QStringLiteral("queue_size")).toInt(-1), 0);
    QCOMPARE(s.value(QStringLiteral("crash_payload")).toBool(true), false);
    QCOMPARE(s.value(QStringLiteral("events_in_buffer")).toInt(), 3);
    // The entry must be there with the value null; a missing one would not count as null.
    QVERIFY(s.value(QStringLiteral("prompt_geometry")).isNull());
    QVERIFY(s.value(QStringLiteral("hw_model")).isNull()); // not macOS
    QCOMPARE(s.value(QStringLiteral("current_file")).toString(),
             QStringLiteral("/home/op/Script.qvlith"));
    QVERIFY(snapshot.contains("\"window_geometry\": {\n    \"x\": 1,\n    \"y\": 2,\n    \"w\": "
                              "1000,\n    \"h\": 700\n  }"));
    QVERIFY(s.value(QStringLiteral("created")).toString().endsWith(QLatin1Char('Z')));
    // Nobody else deletes this package, as no dialog was involved.
    QFile::remove(package.zip_path);
}

// An existing extension is recognised in either case and kept as typed. Another extension is not
// replaced: Log.txt becomes Log.txt.zip.
void TestUsageLog::save_path_gets_zip_extension_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension") << "/d/Log"
                                  << "/d/Log.zip";
    QTest::newRow("zip") << "/d/Log.zip"
                         << "/d/Log.zip";
    QTest::newRow("upper case") << "/d/Log.ZIP"
                                << "/d/Log.ZIP";
    QTest::newRow("other extension") << "/d/Log.txt"
                                     << "/d/Log.txt.zip";
}

void TestUsageLog::save_path_gets_zip_extension() {
    QFETCH(QString, chosen);
    QFETCH(QString, expected);
    QCOMPARE(usage_log_save_path(chosen), expected);
}

void TestUsageLog::support_dialog_saves_usage_log() {
    Recorder r;
    fill(r);
    SupportDownloadDialog dialog(nullptr, &r, QStringLiteral("help@example.invalid"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Support"));
    QCOMPARE(dialog.minimumWidth(), 560);
    auto* text = dialog.findChild<QLabel*>(QStringLiteral("support_text"));
    QVERIFY(text->text().contains(QStringLiteral("<b>help@example.invalid</b>")));
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    dialog.show();

    QTemporaryDir dir;
    // The spy has to be connected before the click, since it only sees signals sent after it was
    // created.
    QSignalSpy saved(&dialog, &SupportDownloadDialog::usage_log_saved);
    QTest::mouseClick(dialog.download_button(), Qt::LeftButton);
    // The file chooser is open but does not block, so the click has returned and the test can
    // operate the chooser itself.
    QFileDialog* chooser = dialog.save_dialog();
    QVERIFY(chooser);
    QCOMPARE(chooser->windowTitle(), QStringLiteral("Save Usage Log"));
    QCOMPARE(chooser->nameFilters(), QStringList{QStringLiteral("Zip Files (*.zip)")});
    QVERIFY(chooser->selectedFiles().value(0).endsWith(QStringLiteral("Quorvelith_Usage_Log.zip")));
    chooser->selectFile(dir.filePath(QStringLiteral("MyLog")));
    // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
    // possible, and as the function is virtual, the version of QFileDialog still runs.
    static_cast<QDialog*>(chooser)->accept(); // as the Save button does

    QCOMPARE(saved.size(), 1);
    // The name was chosen without an extension, so the saved file must carry the added .zip.
    const QString path = dir.filePath(QStringLiteral("MyLog.zip"));
    QCOMPARE(saved.front().front().toString(), path);
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(run_tool(QStringLiteral("unzip"), {"-Z1", path}),
             QByteArray("events.jsonl.gz\nsnapshot.json\n"));
    QMessageBox* box = dialog.result_box();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Download Complete"));
    QCOMPARE(box->text(), QStringLiteral("Saved to:\n%1").arg(path));
    box->accept();
    // After a successful save no copy of the package may remain in the temporary folder.
    QVERIFY(temp_packages().isEmpty());

    QTest::mouseClick(dialog.okay_button(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestUsageLog::support_dialog_reports_failure() {
    Recorder r;
    fill(r);
    SupportDownloadDialog dialog(nullptr, &r, QString());
    dialog.show();
    // Failure has its own signal, so a caller can tell the outcomes apart without reading the
    // message box.
    QSignalSpy failed(&dialog, &SupportDownloadDialog::usage_log_failed);
    QTest::mouseClick(dialog.download_button(), Qt::LeftButton);
    QTemporaryDir dir;
    // A folder that does not exist cannot take the file.
    dialog.save_dialog()->selectFile(dir.filePath(QStringLiteral("missing/folder/Log.zip")));
    static_cast<QDialog*>(dialog.save_dialog())->accept();
    QCOMPARE(failed.size(), 1);
    QMessageBox* box = dialog.result_box();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Download Failed"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    // Only the fixed beginning is compared, because the reason after it can differ between
    // systems.
    QVERIFY(box->text().startsWith(QStringLiteral("Could not save usage log:\n")));
    // The missing folder must not be created just to make the save succeed.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/folder/Log.zip"))));
    QVERIFY(temp_packages().isEmpty()); // the temporary package is gone either way
    box->accept();
}

// The dialogs are widgets and need a QApplication, which this macro creates; the GUI-less variant
// would not do.
QTEST_MAIN(TestUsageLog)
#include "test_usage_log.moc"
