// The real boxes and file dialogs of the document commands inside the main
// window: each opens window-modal and the command returns at once (no event
// loop of its own); the answer, given by clicking the shown box, carries the
// command on.
#include "bookmarks/bookmark_manager.h"
#include "documents/document_commands.h"
#include "documents/document_opener.h"
#include "docx_fixture.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "support/temp_settings.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace qv;

namespace {

// The visible top-level box or dialog of type T named `name`, or null.
template <typename T> T* shown(const QString& name) {
    // Searching the top-level widgets finds a box without any pointer from the command that opened
    // it. The visibility test skips boxes that are already answered but not yet deleted.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && d->objectName() == name) {
            return d;
        }
    }
    return nullptr;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Finds buttons that have no standard role to ask for, such as "Save Anyway". The text must match
// exactly; the result is null when no button has it.
QAbstractButton* button_with_text(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

} // namespace

// Each test declares its TempSettings before the window, so the settings outlive the window that
// uses them. Boxes are looked up right after the command returns, which is itself the check that
// they open without a nested event loop.
class TestDocumentDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quit_question_data();
    void quit_question();
    void save_as_through_the_file_dialog();
    void marker_loss_box_cancels_the_save();
    void import_box_answers_the_import_data();
    void import_box_answers_the_import();

private:
    // Shared by all tests and rows of the class, so each test uses file names of its own.
    QTemporaryDir dir_;
};

void TestDocumentDialogs::quit_question_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Yes: saved, then quits") << int(QMessageBox::Yes) << false << true << true;
    QTest::newRow("No: quits, file as it was") << int(QMessageBox::No) << false << true << false;
    QTest::newRow("Cancel: keeps running") << int(QMessageBox::Cancel) << false << false << false;
    // The Escape row presses a key instead of a button, so its button value is never used.
    QTest::newRow("Escape: as Cancel") << int(QMessageBox::NoButton) << true << false << false;
}

void TestDocumentDialogs::quit_question() {
    QFETCH(int, button);
    QFETCH(bool, escape);
    QFETCH(bool, quits);
    QFETCH(bool, saved);
    qvtest::TempSettings settings;
    const QString path = dir_.filePath(QStringLiteral("quit.qvlith"));
    {
        // The inner scope closes the file, which flushes it, before the window opens it. Each row
        // writes it anew because the Yes row changes it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<DOCUMENT trusted=\"1\">\n<html><body><p>Words</p></body></html>\n</DOCUMENT>");
    }
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.document_opener()->open_file(path);
    QTextCursor c = app.html_edit()->textCursor();
    c.movePosition(QTextCursor::End);
    // An edit through the cursor marks the document as modified, which is what makes the quit ask.
    c.insertText(QStringLiteral(" and more"));

    app.request_quit();
    // The quit returned with the question still open: nothing waited for it.
    QMessageBox* box = shown<QMessageBox>(QStringLiteral("save_question"));
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Save Changes"));
    QCOMPARE(box->text(), QStringLiteral("Do you want to save changes before closing?"));
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QVERIFY(app.isVisible());
    if (escape) {
        QTest::keyClick(box, Qt::Key_Escape);
    } else {
        box->button(QMessageBox::StandardButton(button))->click();
    }
    if (quits) {
        // The window closes after the click has returned, so this polls instead of checking once.
        QTRY_VERIFY(!app.isVisible());
    } else {
        // A close would come through a zero timer: two turns of the loop run it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(app.isVisible());
        QVERIFY(app.html_edit()->document()->isModified());
    }
    QVERIFY(!shown<QMessageBox>(QStringLiteral("save_question")));
    // The file began with "Words" alone, so the longer text can be there only if the quit saved
    // it. The No row thus proves that the edit was dropped.
    QCOMPARE(QString::fromUtf8(read_all(path)).contains(QStringLiteral("Words and more")), saved);
}

void TestDocumentDialogs::save_as_through_the_file_dialog() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.html_edit()->setPlainText(QStringLiteral("Typed into the dialog"));
    app.html_edit()->document()->setModified(true);
    // Empty means that the command has not answered yet, which a plain bool could not tell apart
    // from "not written".
    std::optional<bool> written;
    app.document_commands()->on_save_as([&](bool w) { written = w; });
    QVERIFY(!written);
    QFileDialog* dialog = shown<QFileDialog>(QStringLiteral("save_dialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Save As"));
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("QVLITH Files (*.qvlith)"));
    QCOMPARE(dialog->nameFilters(), (QStringList{"QVLITH Files (*.qvlith)", "HTML Files (*.html)",
                                                 "Text Files (*.txt)", "All Files (*)"}));
    // This is the object name of the line edit in Qt's own file dialog; a native dialog would have
    // no such child to type into.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->clear();
    // An absolute path without an extension, so the dialog's current folder plays no part and the
    // name is left for the filter to complete.
    const QString target = dir_.filePath(QStringLiteral("typed"));
    QTest::keyClicks(name, target);
    QTest::keyClick(name, Qt::Key_Return);
    // The callback arrives once the dialog has been accepted and the file saved, so the test waits
    // for an answer first and looks at its value afterwards.
    QTRY_VERIFY(written.has_value());
    QVERIFY(*written);
    // The QVLITH filter gives the name its extension.
    QVERIFY(read_all(target + QStringLiteral(".qvlith")).startsWith("<DOCUMENT trusted=\"1\""));
    QCOMPARE(*app.document_commands()->current_file_path, target + QStringLiteral(".qvlith"));
    QVERIFY(!app.html_edit()->document()->isModified());
}

void TestDocumentDialogs::marker_loss_box_cancels_the_save() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.html_edit()->setPlainText(QStringLiteral("A script with a bookmark"));
    // One bookmark is enough to make a save to .html ask, since that format would lose it.
    app.bookmark_manager()->create_bookmark_at(2, QStringLiteral("B"), false);
    app.html_edit()->document()->setModified(true);
    const QString path = dir_.filePath(QStringLiteral("lossy.html"));
    std::optional<bool> written;
    app.document_commands()->save_file(path, [&](bool w) { written = w; });
    QMessageBox* box = shown<QMessageBox>(QStringLiteral("marker_loss_box"));
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Marker Loss"));
    QCOMPARE(box->text(), QStringLiteral("Your document contains bookmarks or presidential marks "
                                         "which will be lost in the saved document."));
    QVERIFY(!written);
    QAbstractButton* cancel = button_with_text(box, QStringLiteral("Cancel"));
    QVERIFY(cancel);
    cancel->click();
    QTRY_VERIFY(written.has_value());
    // Cancelling still calls back, with false, so whoever started the save learns that it ended.
    // The file must not exist and the edits must still count as unsaved.
    QVERIFY(!*written);
    QVERIFY(!QFile::exists(path));
    QVERIFY(app.html_edit()->document()->isModified());

    // Back to unanswered, so that the value seen below comes from the second save. The same path
    // is used again to show that the first refusal was not remembered.
    written.reset();
    app.document_commands()->save_file(path, [&](bool w) { written = w; });
    box = shown<QMessageBox>(QStringLiteral("marker_loss_box"));
    QVERIFY(box);
    button_with_text(box, QStringLiteral("Save Anyway"))->click();
    // value_or turns both "no answer yet" and "not written" into false, so the poll ends only on a
    // successful save.
    QTRY_VERIFY(written.value_or(false));
    QVERIFY(QFile::exists(path));
}

void TestDocumentDialogs::import_box_answers_the_import_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("imported");
    QTest::newRow("Continue: with formatting") << "Continue" << false << true;
    QTest::newRow("Continue, plain text ticked") << "Continue" << true << true;
    // The expected result depends on the button and, for an import, on the tick: plain text must
    // lose the bold run and change the save format.
    QTest::newRow("Cancel: script kept") << "Cancel" << false << false;
}

void TestDocumentDialogs::import_box_answers_the_import() {
    QFETCH(QString, button);
    QFETCH(bool, plain);
    QFETCH(bool, imported);
    qvtest::TempSettings settings;
    const QString docx = dir_.filePath(QStringLiteral("boxed.docx"));
    // One bold run is the whole body; its weight later tells a formatted import from a plain one.
    // Styles and numbering stay null, so those parts are absent.
    QVERIFY(qvtest::write_docx(docx, QStringLiteral("<w:p><w:r><w:rPr><w:b/></w:rPr>"
                                                    "<w:t>Imported words</w:t></w:r></w:p>")));
    TeleprompterApp app;
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.html_edit()->setPlainText(QStringLiteral("Script in progress"));
    app.document_opener()->open_file(docx);
    QMessageBox* box = shown<QMessageBox>(QStringLiteral("import_box"));
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("DOCX Import"));
    QCOMPARE(box->text(),
             QStringLiteral("Import is best-effort. Some formatting may look different."));
    QCOMPARE(box->checkBox()->text(), QStringLiteral("Import as plain text (most reliable)"));
    QVERIFY(!box->checkBox()->isChecked());
    // The tick is set before the button is clicked, because the click is what sends both answers
    // on.
    box->checkBox()->setChecked(plain);
    button_with_text(box, button)->click();
    // A cancelled import must leave nothing running and the old script in place. The turn of the
    // event loop gives a wrongly started import the chance to show itself.
    if (!imported) {
        QCoreApplication::processEvents();
        QVERIFY(!app.document_opener()->import_running());
        QCOMPARE(app.html_edit()->toPlainText(), QStringLiteral("Script in progress"));
        return;
    }
    // The text arrives after the click has returned, so both the text and the end of the import
    // are polled.
    QTRY_COMPARE(app.html_edit()->toPlainText(), QStringLiteral("Imported words"));
    QTRY_VERIFY(!app.document_opener()->import_running());
    QCOMPARE(app.document_commands()->save_format,
             plain ? QStringLiteral("text") : QStringLiteral("html"));
    QTextCursor c(app.html_edit()->document());
    // charFormat describes the character before the cursor, so position 2 reads the "m" of
    // "Imported".
    c.setPosition(2);
    QCOMPARE(c.charFormat().fontWeight() >= QFont::Bold, !plain);
}

QTEST_MAIN(TestDocumentDialogs)
#include "test_document_dialogs.moc"
