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
#include "support/temp_settings.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

namespace {

const QByteArray RTF = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                       "\\f0\\fs24 Imported {\\b bold} words.\\par Second line.\\par}";

// Process ids whose process group is `group` (the converter and its helpers).
QList<qint64> group_members(qint64 group) {
    QList<qint64> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& e : entries) {
        bool ok = false;
        const qint64 pid = e.toLongLong(&ok);
        if (!ok) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        // Fields after the command's closing parenthesis: state ppid pgrp ...
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(0) != "Z" && fields.at(2).toLongLong() == group) {
            out << pid;
        }
    }
    return out;
}

} // namespace

class TestImportFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rtf_import_keeps_the_window_running();
    void cancel_kills_the_converter_group_and_keeps_the_script();
    void plain_text_choice_data();
    void plain_text_choice();
    void docx_through_the_built_in_reader();
    void import_box_cancel_changes_nothing();

private:
    TeleprompterApp* make_app(ImportChoice answer);

    QTemporaryDir dir_;
    QTemporaryDir profile_;
    QString rtf_;
    QStringList boxes_;
    std::unique_ptr<qvtest::TempSettings> settings_;
    std::unique_ptr<TeleprompterApp> app_;
};

void TestImportFlow::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        QSKIP("LibreOffice is not installed");
    }
    document_roundtrip::set_soffice_profile_dir(profile_.path());
    rtf_ = dir_.filePath(QStringLiteral("script.rtf"));
    QFile f(rtf_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(RTF);
}

TeleprompterApp* TestImportFlow::make_app(ImportChoice answer) {
    app_.reset();
    settings_ = std::make_unique<qvtest::TempSettings>();
    app_ = std::make_unique<TeleprompterApp>();
    boxes_.clear();
    DocumentDialogs& d = app_->document_commands()->dialogs;
    d.info = [this](const QString& t, const QString& x) { boxes_ << t + '|' + x; };
    d.warn = d.info;
    d.confirm_import = [this, answer](const QString& title) {
        boxes_ << title;
        return answer;
    };
    app_->show();
    return app_.get();
}

void TestImportFlow::rtf_import_keeps_the_window_running() {
    TeleprompterApp* app = make_app({true, false});
    app->document_opener()->open_file(rtf_);
    QVERIFY(app->document_opener()->import_running());
    // The event loop turns while LibreOffice works: a timer keeps firing.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(!app->document_opener()->import_running(), 120000);
    QVERIFY2(ticks > 5, "the window stood still during the conversion");
    QCOMPARE(boxes_, QStringList{"RTF Import"});
    const QString text = app->html_edit()->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Imported bold words.")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Second line.")));
    QVERIFY(!app->document_commands()->current_file_path);
    QVERIFY(app->windowTitle().contains(QStringLiteral("Untitled")));
    QCOMPARE(app->document_commands()->save_format, QStringLiteral("html"));
    QCOMPARE(app->recent_files()->files().value(0), rtf_);
    QVERIFY(!app->html_edit()->document()->isModified());
}

void TestImportFlow::cancel_kills_the_converter_group_and_keeps_the_script() {
    TeleprompterApp* app = make_app({true, false});
    app->html_edit()->setPlainText(QStringLiteral("Script in progress"));
    app->html_edit()->document()->setModified(true);
    app->document_opener()->open_file(rtf_);
    document_roundtrip::AsyncConversion* conversion = app->document_opener()->conversion();
    QVERIFY(conversion);
    QTRY_VERIFY(conversion->process_id() > 0);
    const qint64 group = conversion->process_id();
    QProgressDialog* progress = app->document_opener()->progress_dialog();
    QVERIFY(progress);
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 10000);
    QVERIFY(!group_members(group).isEmpty());
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!app->document_opener()->import_running());
    QTRY_VERIFY_WITH_TIMEOUT(group_members(group).isEmpty(), 10000);
    QCOMPARE(app->html_edit()->toPlainText(), QStringLiteral("Script in progress"));
    QVERIFY(app->html_edit()->document()->isModified());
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
    QCOMPARE(app->document_commands()->save_format,
             plain ? QStringLiteral("text") : QStringLiteral("html"));
    QTextCursor c(app->html_edit()->document());
    c.setPosition(app->html_edit()->toPlainText().indexOf(QStringLiteral("bold")) + 1);
    QCOMPARE(c.charFormat().fontWeight() >= QFont::Bold, !plain);
}

void TestImportFlow::docx_through_the_built_in_reader() {
    const QString docx = dir_.filePath(QStringLiteral("script.docx"));
    QVERIFY(qvtest::write_docx(
        docx, QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Heading words</w:t></w:r></w:p>"
                             "<w:p><w:r><w:t>Body words</w:t></w:r></w:p>")));
    TeleprompterApp* app = make_app({true, false});
    app->document_opener()->open_file(docx);
    QTRY_VERIFY_WITH_TIMEOUT(!app->document_opener()->import_running(), 30000);
    QCOMPARE(boxes_, QStringList{"DOCX Import"});
    QCOMPARE(app->html_edit()->toPlainText(), QStringLiteral("Heading words\nBody words"));
    QTextCursor c(app->html_edit()->document());
    c.setPosition(2);
    QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(!app->document_commands()->doc_is_trusted);
}

void TestImportFlow::import_box_cancel_changes_nothing() {
    TeleprompterApp* app = make_app({false, false});
    app->html_edit()->setPlainText(QStringLiteral("Untouched"));
    app->document_opener()->open_file(rtf_);
    QVERIFY(!app->document_opener()->import_running());
    QCOMPARE(boxes_, QStringList{"RTF Import"});
    QCOMPARE(app->html_edit()->toPlainText(), QStringLiteral("Untouched"));
}

QTEST_MAIN(TestImportFlow)
#include "test_import_flow.moc"
