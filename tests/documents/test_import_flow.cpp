// Imports inside the main window with the real converters: the window keeps
// running while LibreOffice converts, the progress dialog offers Cancel,
// Cancel ends the converter's whole process group, and a finished import
// replaces the script as an untitled document.
#include "documents/document_commands.h"
#include "documents/document_opener.h"
#include "documents/document_roundtrip/async_conversion.h"
#include "documents/document_roundtrip/import_converter.h"
#include "documents/recent_files.h"
#include "docx_fixture.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "support/document_look.h"
#include "support/temp_settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>
#include <QtTest>

using namespace qv;

namespace {

// \fs24 counts half points, so the text is set in 12 pt. "Imported bold words." and "Second line."
// are the words that the tests look for after an import.
const QByteArray RTF = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                       "\\f0\\fs24 Imported {\\b bold} words.\\par Second line.\\par}";

// Process ids whose process group is `group` (the converter and its helpers).
QList<qint64> group_members(qint64 group) {
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& e : entries) {
        bool ok = false;
        // The folder also lists names such as "self", "." and "..", which aren't numbers and so
        // aren't processes.
        const qint64 pid = e.toLongLong(&ok);
        if (!ok) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open; it is then left out like one that
        // was never there.
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        // Fields after the command's closing parenthesis: state ppid pgrp ...
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Zombies are left out because they no longer run and may wait a while to be reaped. The
        // size check covers a line that came back empty.
        if (fields.size() > 2 && fields.at(0) != "Z" && fields.at(2).toLongLong() == group) {
            out << pid;
        }
    }
    return out;
}

} // namespace

// Each test builds a fresh application through make_app, which swaps the message boxes for
// recorders, then opens a file and lets the event loop turn until import_running() is false. Only
// after that are the editor, the save format and the recorded boxes compared.
class TestImportFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rtf_import_keeps_the_window_running();
    void imported_script_reopens_as_it_was();
    void cancel_kills_the_converter_group_and_keeps_the_script();
    void plain_text_choice_data();
    void plain_text_choice();
    void docx_through_the_built_in_reader();
    void import_box_cancel_changes_nothing();
    void paragraph_style_sizes_survive_the_import();
    void office_layout_survives_the_import();
    void content_decides_under_a_text_name_data();
    void content_decides_under_a_text_name();

private:
    // The answer is what the import question gets: the first value says whether to go ahead, the
    // second whether to take plain text. app_ owns the result, so the pointer is valid until the
    // next call.
    TeleprompterApp* make_app(ImportChoice answer);

    QTemporaryDir dir_;
    QTemporaryDir profile_;
    QString rtf_;
    // The boxes shown, in order: "title|text" for information and warnings, the title alone for
    // the import question.
    QStringList boxes_;
    // Declared before app_, so on destruction the application goes first and still has its
    // settings while it closes.
    std::unique_ptr<qvtest::TempSettings> settings_;
    std::unique_ptr<TeleprompterApp> app_;
};

void TestImportFlow::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        // Skipping here skips the whole class, including the tests that don't convert with
        // LibreOffice.
        QSKIP("LibreOffice is not installed");
    }
    // Gives the converter a profile apart from the user's, so that a LibreOffice already open on
    // the desktop doesn't interfere.
    document_roundtrip::set_soffice_profile_dir(profile_.path());
    rtf_ = dir_.filePath(QStringLiteral("script.rtf"));
    QFile f(rtf_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(RTF);
}

TeleprompterApp* TestImportFlow::make_app(ImportChoice answer) {
    // The previous application has to be gone before its settings are replaced on the next line.
    app_.reset();
    settings_ = std::make_unique<qvtest::TempSettings>();
    // The tour's sample must not stand in the prompt for the imported script.
    QSettings(QStringLiteral("Quorvelith"), QStringLiteral("Quorvelith"))
        .setValue(QStringLiteral("tour_auto_start_enabled"), false);
    app_ = std::make_unique<TeleprompterApp>();
    // Cleared after construction, so that the list starts empty for the boxes of the test itself.
    boxes_.clear();
    DocumentDialogs& d = app_->document_commands()->dialogs;
    d.info = [this](const QString& t, const QString& x) { boxes_ << t + '|' + x; };
    d.warn = d.info;
    // Replies at once instead of showing a dialog, so open_file goes on without waiting for a
    // click. The answer is captured by value because the function outlives this call.
    d.confirm_import = [this, answer](const QString& title,
                                      DocumentDialogs::Reply<const ImportChoice&> answered) {
        boxes_ << title;
        answered(answer);
    };
    app_->show();
    return app_.get();
}

void TestImportFlow::rtf_import_keeps_the_window_running() {
    TeleprompterApp* app = make_app({true, false});
    app->document_opener()->open_file(rtf_);
    // open_file has returned while the conversion is still going on; an import that blocked would
    // already be finished here.
    QVERIFY(app->document_opener()->import_running());
    // The event loop turns while LibreOffice works: a timer keeps firing.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    // The macro processes events while it waits, which is also what lets the conversion report its
    // end. The long limit allows for a slow first start of LibreOffice with an empty profile.
    QTRY_VERIFY_WITH_TIMEOUT(!app->document_opener()->import_running(), 120000);
    QVERIFY2(ticks > 5, "the window stood still during the conversion");
    QCOMPARE(boxes_, QStringList{"RTF Import"});
    const QString text = app->html_edit()->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Imported bold words.")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Second line.")));
    // Without a current path a later save can't overwrite the RTF with another format, although
    // the RTF still heads the list of recent files.
    QVERIFY(!app->document_commands()->current_file_path);
    QVERIFY(app->windowTitle().contains(QStringLiteral("Untitled")));
    QCOMPARE(app->document_commands()->save_format, QStringLiteral("html"));
    QCOMPARE(app->recent_files()->files().value(0), rtf_);
    // Filling the editor must not count as an edit, or closing right after an import would ask to
    // save.
    QVERIFY(!app->html_edit()->document()->isModified());
}

void TestImportFlow::imported_script_reopens_as_it_was() {
    // LibreOffice wraps the sized text in <font size="3">: the script must
    // show in the sizes it is saved in.
    TeleprompterApp* app = make_app({true, false});
    app->document_opener()->open_file(rtf_);
    QTRY_VERIFY_WITH_TIMEOUT(!app->document_opener()->import_running(), 120000);
    // Taken as a list of strings, a copy that survives the application: make_app below destroys
    // the window and its document.
    const QStringList imported = qvtest::document_look(*app->html_edit()->document());
    const QString path = dir_.filePath(QStringLiteral("imported.qvlith"));
    app->document_commands()->save_format = QStringLiteral("qvlith");
    bool written = false;
    app->document_commands()->save_file(path, [&](bool w) { written = w; });
    // Checked right after the call, so save_file has to give its answer before it returns.
    QVERIFY(written);

    // From here on the first pointer is dangling. The second application reads the script from
    // disk with nothing left over in memory.
    TeleprompterApp* reopened = make_app({true, false});
    // No waiting here: the program's own format is read without a converter and is in the editor
    // when the call returns.
    reopened->document_opener()->open_file(path);
    const QStringList back = qvtest::document_look(*reopened->html_edit()->document());
    QCOMPARE(back, imported);
}

void TestImportFlow::cancel_kills_the_converter_group_and_keeps_the_script() {
    TeleprompterApp* app = make_app({true, false});
    app->html_edit()->setPlainText(QStringLiteral("Script in progress"));
    // Set explicitly so that the end of the test can tell whether the unsaved state survived the
    // cancelled import.
    app->html_edit()->document()->setModified(true);
    app->document_opener()->open_file(rtf_);
    document_roundtrip::AsyncConversion* conversion = app->document_opener()->conversion();
    QVERIFY(conversion);
    // The id is positive only once the process has started, and the group can't be looked up
    // before that.
    QTRY_VERIFY(conversion->process_id() > 0);
    // Used as the group id as well, which works because the converter leads a process group of its
    // own. If it didn't, the group would come up empty in the check before the click.
    const qint64 group = conversion->process_id();
    QProgressDialog* progress = app->document_opener()->progress_dialog();
    QVERIFY(progress);
    // The dialog may appear with some delay, and the button needs to be visible for a real mouse
    // click.
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 10000);
    // Shows that the group has members before the cancel; without this the later check for an
    // empty group would prove nothing.
    QVERIFY(!group_members(group).isEmpty());
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Not polled: the import counts as over as soon as the click has been handled, even if the
    // processes take longer to end.
    QVERIFY(!app->document_opener()->import_running());
    QTRY_VERIFY_WITH_TIMEOUT(group_members(group).isEmpty(), 10000);
    QCOMPARE(app->html_edit()->toPlainText(), QStringLiteral("Script in progress"));
    QVERIFY(app->html_edit()->document()->isModified());
    // The dialog may be deleted from the event loop later on, so its pointer is given time to
    // become null.
    QTRY_VERIFY(!app->document_opener()->progress_dialog());
}

void TestImportFlow::plain_text_choice_data() {
    QTest::addColumn<bool>("plain");
    QTest::newRow("formatted") << false;
    QTest::newRow("plain text") << true;
}

void TestImportFlow::plain_text_choice() {
    QFETCH(bool, plain);
    TeleprompterApp* app = make_app({true, plain});
    app->document_opener()->open_file(rtf_);
    QTRY_VERIFY_WITH_TIMEOUT(!app->document_opener()->import_running(), 120000);
    QVERIFY(app->html_edit()->toPlainText().contains(QStringLiteral("Imported bold words.")));
    // The choice in the import question also decides the format of a later save: "text" for plain
    // text, "html" otherwise.
    QCOMPARE(app->document_commands()->save_format,
             plain ? QStringLiteral("text") : QStringLiteral("html"));
    QTextCursor c(app->html_edit()->document());
    // charFormat() describes the character before the cursor, so one past the start of "bold"
    // reads its "b".
    c.setPosition(app->html_edit()->toPlainText().indexOf(QStringLiteral("bold")) + 1);
    // One comparison serves both rows: bold has to be there when formatting was kept and missing
    // when plain text was chosen.
    QCOMPARE(c.charFormat().fontWeight() >= QFont::Bold, !plain);
}

void TestImportFlow::docx_through_the_built_in_reader() {
    const QString docx = dir_.filePath(QStringLiteral("script.docx"));
    QVERIFY(qvtest::write_docx(
        docx, QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Heading words</w:t></w:r></w:p>"
                             "<w:p><w:r><w:t>Body words</w:t></w:r></w:p>")));
    TeleprompterApp* app = make_app({true, false});
    app->document_opener()->open_file(docx);
    // A shorter limit than for the RTF tests, as no LibreOffice has to start for this format.
    QTRY_VERIFY_WITH_TIMEOUT(!app->document_opener()->import_running(), 30000);
    QCOMPARE(boxes_, QStringList{"DOCX Import"});
    QCOMPARE(app->html_edit()->toPlainText(), QStringLiteral("Heading words\nBody words"));
    QTextCursor c(app->html_edit()->document());
    // Position 2 reads the format of the "e" in "Heading", inside the run marked bold.
    c.setPosition(2);
    QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(!app->document_commands()->doc_is_trusted);
    // Save As proposes the imported document's name as a script file.
    QString suggested;
    // Takes the place of the file dialog, notes the proposed name and answers with an empty
    // choice. It refers to a local variable, so it may run only while this test does.
    app->document_commands()->dialogs.save_path =
        [&](const QString&, const QString& name, const QStringList&, const QString&,
            DocumentDialogs::Reply<const FileChoice&> chosen) {
            suggested = name;
            chosen(FileChoice{});
        };
    app->document_commands()->on_save();
    // Folder and stem come from the imported file and only the extension changes: script.docx
    // leads to script.qvlith.
    QCOMPARE(suggested, dir_.filePath(QStringLiteral("script.qvlith")));
}

void TestImportFlow::paragraph_style_sizes_survive_the_import() {
    // LibreOffice gives the body's size through a class of its style sheet
    // ("p.western { font-size: 12pt }"), the intro's inline.
    const QString rtf = dir_.filePath(QStringLiteral("styled.rtf"));
    {
        QFile f(rtf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two paragraph styles in half points: \fs28 is 14 pt for the intro and \fs24 is 12 pt for
        // the body, the sizes expected at the end.
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                "{\\stylesheet{\\s0\\fs24 Normal;}{\\s1\\fs28\\b Intro;}}"
                "\\pard\\s1\\fs28\\b Intro words of the story.\\par"
                "\\pard\\s0\\fs24 Body words follow in twelve point.\\par}");
    }
    TeleprompterApp* app = make_app({true, false});
    app->document_opener()->open_file(rtf);
    QTRY_VERIFY_WITH_TIMEOUT(!app->document_opener()->import_running(), 120000);
    QTextDocument* doc = app->html_edit()->document();
    const QString text = doc->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Body words follow")), qPrintable(text));
    // Reads the second character of the words, since the cursor stands two past their start. Text
    // without a size of its own is shown in the document's default font, so that size counts
    // instead.
    auto size_at = [&](const QString& words) {
        QTextCursor c(doc);
        c.setPosition(text.indexOf(words) + 2);
        const QTextCharFormat f = c.charFormat();
        return f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                         : doc->defaultFont().pointSizeF();
    };
    QCOMPARE(size_at(QStringLiteral("Intro words")), 14.0);
    QCOMPARE(size_at(QStringLiteral("Body words")), 12.0);
}

void TestImportFlow::office_layout_survives_the_import() {
    // LibreOffice pretty-prints its HTML and sizes a table for a 12 pt page.
    const QString rtf = dir_.filePath(QStringLiteral("layout.rtf"));
    {
        QFile f(rtf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The sample has a paragraph, a table and a numbered list. \cellx gives right edges in
        // twentieths of a point, so 1200 and 2400 make two columns of 60 pt, narrow enough to
        // force line breaks in the cells.
        f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
                "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
                "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
                "\\pard\\fs24 Intro paragraph.\\par"
                "\\trowd\\cellx1200\\cellx2400\\intbl Anchor second\\cell Weather forecast\\cell\\row"
                "\\pard\\ls1\\fi-360\\li720\\fs24 First item\\par"
                "\\pard\\ls1\\fi-360\\li720\\fs24 Second item\\par"
                "\\pard\\fs24 Body.\\par}");
    }
    TeleprompterApp* app = make_app({true, false});
    // Shown before the import, so that the prompt really lays out the text and has lines to
    // examine.
    app->prompt_window()->show();
    app->document_opener()->open_file(rtf);
    QTRY_VERIFY_WITH_TIMEOUT(!app->document_opener()->import_running(), 120000);
    QTextDocument* doc = app->html_edit()->document();
    QVERIFY2(doc->toPlainText().contains(QStringLiteral("First item")),
             qPrintable(doc->toPlainText()));
    // No block carries a character in another size than its words: a 30 pt
    // space after a list item's 12 pt words lifts its number above them.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // The comparison is strict on purpose: fontPointSize() gives 0 for a fragment without
            // a size, which fails here as well.
            QVERIFY2(it.fragment().charFormat().fontPointSize() == 12.0,
                     qPrintable(QStringLiteral("'%1' in '%2'")
                                    .arg(it.fragment().text(), b.text())));
        }
    }
    // On the prompt, at its size, the cells' words break only between words.
    // A rebuild may put a new view in place: read the one shown each time.
    auto prompt = [app] { return app->prompt_window()->current_edit; };
    // The prompt follows the editor with some delay, so its text is waited for after the import
    // has ended.
    QTRY_VERIFY2_WITH_TIMEOUT(prompt()->toPlainText().contains(QStringLiteral("Weather")),
                              qPrintable(prompt()->toPlainText()), 20000);
    int cells = 0;
    for (QTextBlock b = prompt()->document()->begin(); b.isValid(); b = b.next()) {
        // Blocks outside a table have none and are passed over; the intro, the list and the body
        // aren't limited by a column.
        if (!QTextCursor(b).currentTable()) {
            continue;
        }
        ++cells;
        QTextLayout* layout = b.layout();
        // Stops before the last line, whose end is the end of the block and no break. This also
        // keeps the index "end" inside the text.
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Index of the first character of the next line. "Weather forecast" broken after
            // "Weather " gives 8 with a space at 7, which passes; broken after "Weath" it gives 5,
            // with letters on both sides, which fails.
            const int end = line.textStart() + line.textLength();
            QVERIFY2(b.text().at(end - 1).isSpace() || b.text().at(end).isSpace(),
                     qPrintable(QStringLiteral("'%1' broken after '%2'")
                                    .arg(b.text(), b.text().left(end))));
        }
    }
    // Without this the test would also pass if the table were lost on the way and no cell had been
    // checked.
    QVERIFY(cells >= 2);
}

void TestImportFlow::import_box_cancel_changes_nothing() {
    TeleprompterApp* app = make_app({false, false});
    app->html_edit()->setPlainText(QStringLiteral("Untouched"));
    app->document_opener()->open_file(rtf_);
    // Checked without waiting: a refused import must not start a converter at all.
    QVERIFY(!app->document_opener()->import_running());
    QCOMPARE(boxes_, QStringList{"RTF Import"});
    QCOMPARE(app->html_edit()->toPlainText(), QStringLiteral("Untouched"));
}

void TestImportFlow::content_decides_under_a_text_name_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Empty when the file is to be imported under its misleading name; otherwise the start of the
    // error text that is to appear.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("DOCX named .txt") << "docx"
                                     << "notes.txt"
                                     << "Heading words\nBody words"
                                     << "";
    QTest::newRow("Word 97 named .txt") << "doc"
                                        << "notes.txt"
                                        << "Imported bold words."
                                        << "";
    QTest::newRow("RTF named .qvlith") << "rtf"
                                       << "notes.qvlith"
                                       << "Imported bold words."
                                       << "";
    QTest::newRow("PDF named .txt")
        << "pdf"
        << "notes.txt"
        << ""
        << "Failed to open file: Unsupported MIME type: application/pdf";
    QTest::newRow("random bytes named .html")
        << "random"
        << "page.html"
        << ""
        << "Failed to open file: Unsupported MIME type: application/octet-stream";
}

void TestImportFlow::content_decides_under_a_text_name() {
    QFETCH(QString, content);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    // A folder per row, because several rows use the same name, notes.txt.
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (content == QLatin1String("docx")) {
        QVERIFY(qvtest::write_docx(path,
                                   QStringLiteral("<w:p><w:r><w:t>Heading words</w:t></w:r></w:p>"
                                                  "<w:p><w:r><w:t>Body words</w:t></w:r></w:p>")));
    } else if (content == QLatin1String("doc")) {
        // A real Word 97-2003 file, written by LibreOffice from the RTF.
        QProcess soffice;
        soffice.start(
            document_roundtrip::detect_converter_tools().at(QStringLiteral("soffice")).path,
            {QStringLiteral("-env:UserInstallation=file://") + profile_.path(),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("doc:MS Word 97"), QStringLiteral("--outdir"), dir.path(), rtf_});
        // Waits here because the converted file is the input of the test; the import itself starts
        // further down.
        QVERIFY(soffice.waitForFinished(120000));
        // LibreOffice names its output after the input, script.rtf to script.doc. Renaming it
        // hides the Word content behind the text name.
        QVERIFY(QFile::rename(dir.filePath(QStringLiteral("script.doc")), path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (content == QLatin1String("rtf")) {
            f.write(RTF);
        } else if (content == QLatin1String("pdf")) {
            // The header identifies the type. The comment line with four bytes above 127 is
            // customary in PDF files and marks them as binary.
            f.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n");
        } else {
            QByteArray noise(4096, '\0');
            for (int i = 0; i < noise.size(); ++i) {
                // Looks like noise but is the same in every run: 13, then 151, then 38. The values
                // stay between 0 and 250 and repeat after 251 bytes, so the detected type can't
                // vary.
                noise[i] = char((i * 7919 + 13) % 251);
            }
            f.write(noise);
        }
    }
    TeleprompterApp* app = make_app({true, false});
    app->html_edit()->setPlainText(QStringLiteral("Script in progress"));
    app->document_opener()->open_file(path);
    QTRY_VERIFY_WITH_TIMEOUT(!app->document_opener()->import_running(), 120000);
    if (!refusal.isEmpty()) {
        QCOMPARE(boxes_.size(), 1);
        // Only the beginning is compared, so the box may add details after the type.
        QVERIFY2(boxes_.first().startsWith(QStringLiteral("Error|") + refusal),
                 qPrintable(boxes_.first()));
        // A refused file must leave the script that was open as it was.
        QCOMPARE(app->html_edit()->toPlainText(), QStringLiteral("Script in progress"));
        return;
    }
    // Its text, not its bytes; no import box, and the warning that formatting
    // was dropped.
    QTRY_VERIFY_WITH_TIMEOUT(app->html_edit()->toPlainText().contains(text), 5000);
    // "rtf1" would appear if the raw markup had been loaded as text, which is what the name
    // .qvlith alone would suggest.
    QVERIFY(!app->html_edit()->toPlainText().contains(QStringLiteral("rtf1")));
    QCOMPARE(boxes_.size(), 1);
    QVERIFY2(boxes_.first().startsWith(QStringLiteral("Formatting Warning|")),
             qPrintable(boxes_.join('\n')));
    // The result is plain text without a path, so saving can't write text over the Word or RTF
    // file that was opened.
    QCOMPARE(app->document_commands()->save_format, QStringLiteral("text"));
    QVERIFY(!app->document_commands()->current_file_path);
    QCOMPARE(app->recent_files()->files().value(0), path);
}

// Creates a full QApplication, which the window, the dialogs and the simulated click need.
QTEST_MAIN(TestImportFlow)
#include "test_import_flow.moc"
