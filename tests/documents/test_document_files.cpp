// Saving and opening script files inside the real main window: the round
// trip of every saved field, the refusals, write faults, bad files, recent
// files. The close question and crash recovery have a file of their own.
#include "app/atomic_file.h"
#include "bookmarks/bookmark_manager.h"
#include "document_recorder.h"
#include "documents/crash_recovery.h"
#include "documents/document_commands.h"
#include "documents/document_opener.h"
#include "documents/recent_files.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "presidentials/presidential_marker_manager.h"
#include "prompt/prompt_sync.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>
#include <optional>

#include <unistd.h>

using namespace qv;
using qvtest::read_all;
using qvtest::Recorder;
using qvtest::save;
using qvtest::write_all;

namespace {

// QTextCursor::charFormat describes the character before the cursor, so the cursor goes one behind
// the word's first letter: "Bold" at 0 is read from position 1. The first occurrence counts. The
// word must be in the text, since a miss (-1) would quietly read position 0.
QTextCharFormat format_at(QTextEdit* edit, const QString& word) {
    const int at = edit->toPlainText().indexOf(word);
    QTextCursor c(edit->document());
    c.setPosition(at + 1);
    return c.charFormat();
}

// As plain text this is 144 characters with the paragraph breaks. The bookmarks (0 to 120) and
// markers (10 and 75) of the round trip must stay inside that length, so keep it in mind when
// shortening the script.
const QString SCRIPT_HTML = QStringLiteral(
    "<p><b>Bold</b> words, <i>slanted</i> words, <span style=\"color:#ff0000\">red</span> and "
    "<u>underlined</u>.</p><p>Second paragraph of the script.</p><p>Third paragraph.</p>"
    "<p>Fourth paragraph here.</p><p>Fifth and last paragraph.</p>");

} // namespace

// Each test builds its own window with a Recorder on its dialogs and drives it through the same
// commands as the menus. The TempSettings object is declared before the windows in every test, so
// it is destroyed after them. The functions ending in _data supply the rows for the test of the
// same name.
class TestDocumentFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void round_trip_keeps_every_field_data();
    void round_trip_keeps_every_field();
    void save_as_rules_data();
    void save_as_rules();
    void marker_loss_to_html();
    void interrupted_write_keeps_old_file();
    void write_errors_are_shown_data();
    void write_errors_are_shown();
    void bad_files_are_refused_data();
    void bad_files_are_refused();
    void damaged_script_files_data();
    void damaged_script_files();
    void recent_files_list();
    void every_load_starts_from_the_base_format_data();
    void every_load_starts_from_the_base_format();
    void saved_font_is_the_listed_family();
    void file_dialogs_start_in_the_last_folder();
    void failed_save_as_keeps_the_open_file();
    void dropped_files_open_after_the_question();

private:
    // Shared by several tests, which keep apart by using different file names. Names beginning
    // with "kept" belong to the interrupted write test, which lists them, and a folder called
    // "missing" must not be created here. Tests that check the whole folder content make a folder
    // of their own.
    QTemporaryDir dir_;
};

void TestDocumentFiles::round_trip_keeps_every_field_data() {
    QTest::addColumn<int>("spacing_index");
    QTest::addColumn<double>("custom_value");
    // Index 4 is the custom entry of the spacing list. For the fixed row the custom value is set
    // as well but not compared after loading.
    QTest::newRow("fixed 1.5") << 1 << 1.0;
    QTest::newRow("custom 2.3") << 4 << 2.3;
}

// Sets every field to a recognizable value in one window, saves, and reads the file back in a
// second window. The values differ from each other, so two fields swapped on the way would be
// noticed.
void TestDocumentFiles::round_trip_keeps_every_field() {
    QFETCH(int, spacing_index);
    QFETCH(double, custom_value);
    qvtest::TempSettings settings;
    {
        // Stored before the first window is built, so that both windows can find the preset
        // "p-intro". No preset "p-gone" is ever stored; it stands for one that was deleted.
        PresetLibrary stored;
        stored.presets << stored.create_preset(QStringLiteral("Intro"), QMap<int, int>{{1, 4}},
                                               PRESET_STYLE_POOL.at(0), QStringLiteral("p-intro"));
        stored.save_global_prez_schema();
    }
    const QString path = dir_.filePath(QStringLiteral("round %1.qvlith").arg(spacing_index));
    QString text;
    QString family;
    Eyeline eyeline;
    {
        TeleprompterApp a;
        Recorder rec;
        rec.install(a.document_commands());
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        a.html_edit()->setHtml(SCRIPT_HTML);
        text = a.html_edit()->toPlainText();
        BookmarkManager* bm = a.bookmark_manager();
        const QList<int> positions{0, 40, 70, 95, 120};
        // The fourth bookmark is the custom one. Its accented letter also checks that names pass
        // through the file's encoding unharmed.
        for (int i = 0; i < positions.size(); ++i) {
            bm->create_bookmark_at(positions[i],
                                   i == 3 ? QStringLiteral("My own \u00e9 name")
                                          : QStringLiteral("Bookmark %1").arg(i + 1),
                                   i == 3);
        }
        PresidentialMarkerManager* pm = a.presidential_marker_manager();
        pm->add_marker_at(10, QStringLiteral("p-intro"), UndoMode::None);
        // The last argument marks the preset as missing. The marker must survive saving and
        // loading with its id and that mark, instead of being dropped because its preset can't be
        // found.
        pm->add_marker_at(75, QStringLiteral("p-gone"), UndoMode::None, true);
        a.prompt_sync()->update_zoom_from_spin(150);
        // The script's font: a family as the font list shows it, without a
        // foundry.
        QComboBox* fonts = a.toolbar()->font_combo;
        // A family listed with its foundry looks like "C059 [UKWN]", hence the search for a
        // bracket. The search starts at index 1, so the list needs a second entry without one, or
        // the check below fails.
        for (int i = 1; i < fonts->count() && family.isEmpty(); ++i) {
            if (!fonts->itemText(i).contains(QLatin1Char('['))) {
                family = fonts->itemText(i);
            }
        }
        QVERIFY(!family.isEmpty());
        // The base font is set to 30 and the text itself to 36. Different sizes are needed here:
        // the checks after loading expect 36, and would prove nothing about the text's own size if
        // the base had the same.
        a.document_commands()->settings()->apply_editor_base_font(family, 30.0);
        a.html_edit()->selectAll();
        a.formatting()->set_font_size_value(36);
        // Drops the selection, so that the steps after it don't act on selected text.
        a.html_edit()->moveCursor(QTextCursor::Start);
        a.toolbar()->line_spacing_combo->setCurrentIndex(spacing_index);
        a.toolbar()->custom_line_spacing_spin->setValue(custom_value);
        a.state()->set_margins({150, 25});
        // A copy is changed and set back as a whole, so the fields not named here keep their
        // current values.
        eyeline = a.state()->eyeline();
        eyeline.center_x_percent = 42;
        eyeline.y_slider_value = 33;
        eyeline.width_percent = 70;
        eyeline.height_percent = 15;
        eyeline.color = QStringLiteral("#ff8800");
        eyeline.alpha = 120;
        eyeline.marker_scale = 125;
        a.state()->set_eyeline(eyeline);
        a.state()->set_page_background(QColor(QStringLiteral("#203040")));
        a.toolbar()->invert_button->setChecked(false);
        a.document_commands()->save_format = QStringLiteral("qvlith");
        // Selected after all bookmarks exist and right before saving. Of five entries, 2 is the
        // middle one, so a load that falls back to the first or the last bookmark fails the
        // comparison.
        bm->select_index(2);
        QCOMPARE(bm->current_index, 2);
        QVERIFY(save(a.document_commands(), path));
        // A successful save must clear the modified flag, and with this format it must not ask
        // about losing markers.
        QVERIFY(!a.html_edit()->document()->isModified());
        QVERIFY(rec.boxes.isEmpty());
    }
    // The wrapper element has to be the very first thing in the file. The name is compared up to
    // "round" only, since the rest depends on the row.
    QVERIFY(read_all(path).startsWith("<DOCUMENT trusted=\"1\" filename=\"round"));

    TeleprompterApp b;
    Recorder rec;
    rec.install(b.document_commands());
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    b.document_opener()->open_file(path);
    QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.boxes.join('\n')));
    CustomTextEdit* edit = b.html_edit();
    QCOMPARE(edit->toPlainText(), text);
    // "app-data" is the id of the settings block in the file. Finding it in the editor would mean
    // that the block was taken for script text.
    QVERIFY(!edit->toPlainText().contains(QStringLiteral("app-data")));
    QVERIFY(format_at(edit, QStringLiteral("Bold")).fontWeight() >= QFont::Bold);
    QVERIFY(format_at(edit, QStringLiteral("slanted")).fontItalic());
    QVERIFY(format_at(edit, QStringLiteral("underlined")).fontUnderline());
    QCOMPARE(format_at(edit, QStringLiteral("red")).foreground().color(), QColor(Qt::red));
    QCOMPARE(format_at(edit, QStringLiteral("Second")).fontPointSize(), 36.0);
    // Formats, bookmarks, markers and page settings are all applied during loading, and none of
    // that may count as a change by the user.
    QVERIFY(!edit->document()->isModified());
    QVERIFY(b.windowTitle().contains(QFileInfo(path).fileName()));

    BookmarkManager* bm = b.bookmark_manager();
    QCOMPARE(bm->bookmarks.size(), 5);
    QCOMPARE(bm->bookmarks.at(1).position, 40);
    QCOMPARE(bm->bookmarks.at(3).name, QStringLiteral("My own \u00e9 name"));
    QVERIFY(bm->bookmarks.at(3).is_custom);
    QVERIFY(!bm->bookmarks.at(4).is_custom);
    QCOMPARE(bm->current_index, 2);
    PresidentialMarkerManager* pm = b.presidential_marker_manager();
    QCOMPARE(pm->markers.size(), 2);
    QCOMPARE(pm->markers.at(0).pos, 10);
    QCOMPARE(pm->markers.at(0).preset_id, QStringLiteral("p-intro"));
    QCOMPARE(pm->markers.at(1).preset_id, QStringLiteral("p-gone"));
    // The missing state is expected again after loading, next to the kept id "p-gone".
    QVERIFY(pm->markers.at(1).missing_preset);

    QCOMPARE(b.state()->zoom(), 150);
    QCOMPARE(b.toolbar()->font_combo->currentText(), family);
    QCOMPARE(b.toolbar()->font_size_combo->currentData().toDouble(), 36.0);
    QCOMPARE(edit->document()->defaultFont().family(), family);
    QCOMPARE(b.toolbar()->line_spacing_combo->currentIndex(), spacing_index);
    // With a fixed spacing the custom value isn't in use, so nothing is promised about it.
    if (spacing_index == 4) {
        QCOMPARE(b.toolbar()->custom_line_spacing_spin->value(), custom_value);
    }
    QCOMPARE(b.state()->margins().left, 150);
    QCOMPARE(b.state()->margins().right, 25);
    const Eyeline& got = b.state()->eyeline();
    // QCOMPARE wants the same type on both sides, so the percentages are compared with doubles,
    // and alpha and the marker scale with ints.
    QCOMPARE(got.center_x_percent, 42.0);
    QCOMPARE(got.y_slider_value, 33.0);
    QCOMPARE(got.width_percent, 70.0);
    QCOMPARE(got.height_percent, 15.0);
    // The letter case of the hex digits may change on the way; the color must not.
    QCOMPARE(got.color.toLower(), QStringLiteral("#ff8800"));
    QCOMPARE(got.alpha, 120);
    QCOMPARE(got.marker_scale, 125);
    QCOMPARE(b.state()->page_background(), QColor(QStringLiteral("#203040")));
    // State and button are checked separately, since one could be restored without the other.
    QCOMPARE(b.state()->inverted(), false);
    QVERIFY(!b.toolbar()->invert_button->isChecked());
}

// Each row gives the typed name and the chosen filter, then the file expected on disk and its
// kind. For a refusal the name is empty and kind holds the whole box as "title|text".
void TestDocumentFiles::save_as_rules_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("written"); // empty: nothing written
    QTest::addColumn<QString>("kind");    // "qvlith", "html", "text" or the box shown
    QTest::newRow("QVLITH filter keeps a typed .html") << "show.html"
                                                       << "QVLITH Files (*.qvlith)"
                                                       << "show.html"
                                                       << "html";
    // The QVLITH filter adds its extension to a name without one. The text filter further down
    // leaves such a name as it is.
    QTest::newRow("QVLITH filter names a bare name") << "show"
                                                     << "QVLITH Files (*.qvlith)"
                                                     << "show.qvlith"
                                                     << "qvlith";
    // "v2" is not an extension the program writes, so it stays part of the name and ".qvlith" is
    // appended, not put in its place.
    QTest::newRow("QVLITH filter keeps another extension in the name") << "take.v2"
                                                                       << "QVLITH Files (*.qvlith)"
                                                                       << "take.v2.qvlith"
                                                                       << "qvlith";
    QTest::newRow("text filter, no extension") << "notes"
                                               << "Text Files (*.txt)"
                                               << "notes"
                                               << "text";
    QTest::newRow("HTML filter") << "page.html"
                                 << "HTML Files (*.html)"
                                 << "page.html"
                                 << "html";
    // The typed .txt decides the format although the HTML filter is selected, so the file must
    // hold plain text.
    QTest::newRow("extension beats filter") << "plain.txt"
                                            << "HTML Files (*.html)"
                                            << "plain.txt"
                                            << "text";
    // The extension is refused even under the "All Files" filter, before anything is written.
    QTest::newRow("rtf refused") << "old.rtf"
                                 << "All Files (*)"
                                 << ""
                                 << "Not supported|RTF files are no longer supported. Please use "
                                    "DOCX or TXT.";
    QTest::newRow("docx restricted") << "w.docx"
                                     << "All Files (*)"
                                     << ""
                                     << "Export Restricted|QVLITH can only export HTML, QVLITH, "
                                        "or TXT.";
}

// Runs Save As with the row's answer from the file dialog. A refusal must leave no file and an
// unsaved document; a success must update the path, the title, the modified flag and the recent
// files together.
void TestDocumentFiles::save_as_rules() {
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, written);
    QFETCH(QString, kind);
    qvtest::TempSettings settings;
    QTemporaryDir dir;
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    rec.save_choice = {dir.filePath(chosen), filter};
    app.html_edit()->setHtml(QStringLiteral("<p>Hello <b>there</b></p>"));
    // Set by hand so that both outcomes can be seen: a refusal has to keep the flag, a save has to
    // clear it.
    app.html_edit()->document()->setModified(true);
    app.document_commands()->on_save_as();
    if (written.isEmpty()) {
        QCOMPARE(rec.boxes, QStringList{kind});
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(app.html_edit()->document()->isModified());
        return;
    }
    // The exact list also catches a second file, such as a leftover from writing or a copy under
    // the name as typed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    const QString content = QString::fromUtf8(read_all(dir.filePath(written)));
    if (kind == QLatin1String("text")) {
        // The bold tag is gone and no line break is added at the end.
        QCOMPARE(content, QStringLiteral("Hello there"));
    } else {
        // Both marks are checked for both kinds: a QVLITH file has the wrapper and not the
        // comment, an HTML file has the comment and not the wrapper.
        QCOMPARE(content.startsWith(QStringLiteral("<DOCUMENT")), kind == QLatin1String("qvlith"));
        QCOMPARE(content.contains(QStringLiteral("<!-- QUORVELITH_TRUSTED -->")),
                 kind == QLatin1String("html"));
    }
    QCOMPARE(*app.document_commands()->current_file_path, dir.filePath(written));
    QVERIFY(app.windowTitle().contains(written));
    QVERIFY(!app.html_edit()->document()->isModified());
    // value(0) gives an empty string when the list is empty, so a missing entry fails the
    // comparison instead of stopping the program.
    QCOMPARE(app.recent_files()->files().value(0), dir.filePath(written));
}

// Saving a script with bookmarks as HTML asks first. Refusing must write nothing and keep the
// document unsaved; accepting writes the file with empty marker lists.
void TestDocumentFiles::marker_loss_to_html() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    app.html_edit()->setHtml(QStringLiteral("<p>Some script words</p>"));
    app.bookmark_manager()->create_bookmark_at(5, QStringLiteral("B"), false);
    app.bookmark_manager()->select_index(0);
    app.html_edit()->document()->setModified(true);
    const QString path = dir_.filePath(QStringLiteral("loss.html"));
    rec.marker_loss_answer = false;
    // Refused first, while the file does not exist yet, so the check that nothing was written is
    // meaningful.
    QVERIFY(!save(app.document_commands(), path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(app.html_edit()->document()->isModified());
    rec.marker_loss_answer = true;
    QVERIFY(save(app.document_commands(), path));
    // The question comes again for the second save; the first answer is not remembered. The extra
    // parentheses keep the macro from splitting the list at its comma.
    QCOMPARE(rec.boxes, (QStringList{"Marker Loss", "Marker Loss"}));
    const QString html = QString::fromUtf8(read_all(path));
    // Compared as text, so the space after the colon matters. The bookmark made above must be
    // gone, not just hidden.
    QVERIFY(html.contains(QStringLiteral("\"bookmarks\": []")));
    QVERIFY(html.contains(QStringLiteral("\"current_index\": 0")));
    QVERIFY(html.contains(QStringLiteral("\"presidential_markers\": []")));
}

// Stops a save just before the new text takes the old file's place and checks that the old file is
// still whole, on disk and when opened again.
void TestDocumentFiles::interrupted_write_keeps_old_file() {
    qvtest::TempSettings settings;
    const QString path = dir_.filePath(QStringLiteral("kept.qvlith"));
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    DocumentCommands* dc = app.document_commands();
    app.html_edit()->setPlainText(QStringLiteral("First version"));
    dc->save_format = QStringLiteral("qvlith");
    QVERIFY(save(dc, path));
    // The bytes of the finished first save are what the file must still hold after the stopped
    // one.
    const QByteArray first = read_all(path);

    app.html_edit()->setPlainText(QStringLiteral("Second version, never committed"));
    app.html_edit()->document()->setModified(true);
    bool stopped = false;
    set_atomic_write_hook([&](const QString& p) {
        // The new text is written in full beside the old file at this point.
        stopped = p == path;
        return false;
    });
    const bool written = save(dc, path);
    // The hook is set for the whole process and refers to local variables. It is removed before
    // the first check, because a failing QVERIFY leaves the function at once and later saves would
    // still run into it.
    set_atomic_write_hook({});
    QVERIFY(stopped);
    QVERIFY(!written);
    QCOMPARE(read_all(path), first);
    // The pattern also finds a temporary file whose name begins like the target, so this shows
    // that the stopped save cleaned up.
    QCOMPARE(QDir(dir_.path()).entryList({"kept*"}, QDir::Files), QStringList{"kept.qvlith"});
    QVERIFY(app.html_edit()->document()->isModified());
    QCOMPARE(rec.boxes.size(), 1);
    QVERIFY(rec.boxes.first().startsWith(QStringLiteral("Save Failed|")));

    TeleprompterApp other;
    Recorder rec2;
    rec2.install(other.document_commands());
    other.document_opener()->open_file(path);
    QCOMPARE(other.html_edit()->toPlainText(), QStringLiteral("First version"));
}

void TestDocumentFiles::write_errors_are_shown_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("folder is a file") << "notdir";
    QTest::newRow("folder does not exist") << "missing";
}

// A save that can't be written must give one box with the path and the system's reason, and leave
// the document marked as unsaved.
void TestDocumentFiles::write_errors_are_shown() {
    QFETCH(QString, kind);
    qvtest::TempSettings settings;
    QTemporaryDir dir;
    QString path;
    if (kind == QLatin1String("readonly")) {
        // Permission bits don't hold back root, so the save would succeed there and the row would
        // fail for no good reason.
        if (::geteuid() == 0) {
            QSKIP("root writes into read-only folders");
        }
        QDir(dir.path()).mkdir(QStringLiteral("ro"));
        // Read and execute without write: the folder can be entered and listed, but no file can be
        // created in it.
        QFile::setPermissions(dir.filePath(QStringLiteral("ro")),
                              QFile::ReadOwner | QFile::ExeOwner);
        path = dir.filePath(QStringLiteral("ro/s.qvlith"));
    } else if (kind == QLatin1String("notdir")) {
        // A regular file stands where the path needs a folder, which is a different system error
        // from a missing folder.
        write_all(dir.filePath(QStringLiteral("plainfile")), "x");
        path = dir.filePath(QStringLiteral("plainfile/s.qvlith"));
    } else {
        // The missing parent folders are not created by the save; it has to fail.
        path = dir.filePath(QStringLiteral("no/such/folder/s.qvlith"));
    }
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    app.html_edit()->setPlainText(QStringLiteral("Words"));
    app.html_edit()->document()->setModified(true);
    QVERIFY(!save(app.document_commands(), path));
    QCOMPARE(rec.boxes.size(), 1);
    const QString box = rec.boxes.first();
    // Title and text are joined by "|", and the path is followed by a colon and a line break, with
    // the reason on the next line.
    QVERIFY2(box.startsWith(QStringLiteral("Save Failed|Could not save ") + path + ":\n"),
             qPrintable(box));
    // section with 1 returns everything after the first line break. The wording differs between
    // systems, so just some text is required: "No such file" would pass with 12 characters.
    QVERIFY2(box.section('\n', 1).trimmed().size() > 3, "the system's reason is missing");
    QVERIFY(app.html_edit()->document()->isModified());
}

void TestDocumentFiles::bad_files_are_refused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: the file does not exist
    QTest::addColumn<QString>("error");
    // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
    QByteArray random(4096, '\0');
    QRandomGenerator gen(7);
    for (char& c : random) {
        c = char(gen.bounded(256));
    }
    QTest::newRow("missing rtf") << "gone.rtf" << QByteArray() << "does not exist.";
    QTest::newRow("missing script") << "gone.qvlith" << QByteArray() << "does not exist.";
    // QByteArray("") is empty but not null, so this file is created with 0 bytes. QByteArray() in
    // the rows above is null and leaves the file out, which leads to a different message.
    QTest::newRow("empty doc") << "empty.doc" << QByteArray("") << "is empty (0 bytes).";
    QTest::newRow("random rtf") << "noise.rtf" << random
                                << "noise.rtf is not an RTF document: its content is";
    QTest::newRow("random doc") << "noise.doc" << random
                                << "noise.doc is not a Word document: its content is";
    QTest::newRow("zip named docx but html")
        << "page.docx" << QByteArray("<html><body>x</body></html>")
        << "page.docx is not a DOCX document: its content is";
    // Without an extension the content has to decide, and the message names the type found.
    QTest::newRow("pdf without extension")
        << "report" << QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n")
        << "Unsupported MIME type: application/pdf";
}

// Opening a file that can't be read must show one error and leave the current script alone,
// including its unsaved state.
void TestDocumentFiles::bad_files_are_refused() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    qvtest::TempSettings settings;
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isNull()) {
        write_all(path, content);
    }
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    app.html_edit()->setPlainText(QStringLiteral("The current script"));
    app.html_edit()->document()->setModified(true);
    app.document_opener()->open_file(path);
    // The refusal is complete when open_file returns; no import may go on in the background and
    // replace the script later.
    QVERIFY(!app.document_opener()->import_running());
    // The one box is the error itself. A question about the unsaved script would make it two.
    QCOMPARE(rec.boxes.size(), 1);
    QVERIFY2(rec.boxes.first().startsWith(QStringLiteral("Error|Failed to open file: ")),
             qPrintable(rec.boxes.first()));
    // The row holds just a part of the message, because text such as the detected content type
    // follows it.
    QVERIFY2(rec.boxes.first().contains(error), qPrintable(rec.boxes.first()));
    QCOMPARE(app.html_edit()->toPlainText(), QStringLiteral("The current script"));
    QVERIFY(app.html_edit()->document()->isModified());
}

void TestDocumentFiles::damaged_script_files_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown"); // text in the editor afterwards
    QTest::addColumn<QString>("box");   // empty: no box
    // Head ends right after the opening tag of the settings block and tail starts with its closing
    // tag, so a row can put its own JSON between them.
    const QByteArray head = "<DOCUMENT trusted=\"1\" filename=\"d.qvlith\">\n<html><body><p>Kept "
                            "text</p><script id=\"app-data\" type=\"application/settings\">";
    const QByteArray tail = "</script>\n</body></html>\n</DOCUMENT>";
    const QString damaged = QStringLiteral("Damaged File|d.qvlith is damaged: its bookmarks and "
                                           "settings could not be read. The text was recovered.");
    // The closing brace is missing, so none of the settings can be read.
    QTest::newRow("invalid JSON") << head + "{\"zoom\": 150," + tail << "Kept text" << damaged;
    // The eyeline has two of its fields. One incomplete object is enough to make the whole block
    // count as damaged.
    QTest::newRow("eyeline missing fields")
        << head + "{\"eyeline\": {\"enabled\": true, \"color\": \"#ffffff\"}}" + tail << "Kept text"
        << damaged;
    // Here the eyeline has the fields that the row above lacks, but zoom, bookmarks and colors
    // have the wrong type. That is valid JSON with unusable values and must load without a box.
    QTest::newRow("wrong-typed values")
        << head +
               "{\"zoom\": \"x\", \"bookmarks\": \"no\", \"eyeline\": {\"enabled\": 1, "
               "\"center_x_percent\": 1, \"y_slider_value\": 2, \"width_percent\": 3, "
               "\"height_percent\": 4, \"color\": 5, \"alpha\": 6}, \"page_bg_color\": 7}" +
               tail
        << "Kept text"
        << "";
    // Cutting 20 bytes before the end of head stops inside the opening script tag, just after
    // type="ap, so neither settings nor closing tags are left.
    QTest::newRow("truncated") << (head + "{\"zoom\": 150}" + tail).left(head.size() - 20)
                               << "Kept text" << damaged;
    // Six bytes more than head keep {"zoom and nothing after it: the block has begun but is never
    // closed.
    QTest::newRow("cut inside the settings block")
        << (head + "{\"zoom\": 150}" + tail).left(head.size() + 6) << "Kept text" << damaged;
    // A complete wrapper without settings is not damage. The closing tag is what tells it from a
    // file that was cut off.
    QTest::newRow("whole wrapper without a settings block")
        << QByteArray("<DOCUMENT trusted=\"1\">\n<html><body><p>Kept text</p></body></html>\n"
                      "</DOCUMENT>")
        << "Kept text"
        << "";
    // An older form: no wrapper, a mark at the end, and bookmarks in a block of their own with
    // "pos" for the position.
    QTest::newRow("legacy bookmark block")
        << QByteArray("<html><body><p>Old script</p><script type=\"application/bookmarks\" "
                      "id=\"bookmark-data\">{\"bookmarks\": [{\"pos\": 4, \"name\": \"Old\", "
                      "\"is_custom\": true}], \"current_index\": 0}</script></body></html>\n"
                      "<!-- QUORVELITH_TRUSTED -->")
        << "Old script"
        << "";
}

// Opens one damaged or unusual file per row. The text must be recovered each time, and the box
// appears just for the rows that name one.
void TestDocumentFiles::damaged_script_files() {
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    QFETCH(QString, box);
    qvtest::TempSettings settings;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.qvlith"));
    write_all(path, content);
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    // Read before opening, to show later that a settings block which can't be parsed changes
    // nothing.
    const int zoom = app.state()->zoom();
    app.document_opener()->open_file(path);
    QCOMPARE(rec.boxes, box.isEmpty() ? QStringList() : QStringList{box});
    QVERIFY2(app.html_edit()->toPlainText().contains(shown),
             qPrintable(app.html_edit()->toPlainText()));
    // The settings must not spill into the script as text, even where their block was cut off and
    // has no closing tag.
    QVERIFY(!app.html_edit()->toPlainText().contains(QStringLiteral("zoom")));
    // A damaged file is not saved over unasked: untitled and unsaved.
    QCOMPARE(!app.document_commands()->current_file_path, !box.isEmpty());
    QCOMPARE(app.html_edit()->document()->isModified(), !box.isEmpty());
    // currentDataTag returns a char pointer. Comparing it with a QLatin1String compares the
    // characters, not the addresses.
    if (QTest::currentDataTag() == QLatin1String("invalid JSON")) {
        QCOMPARE(app.state()->zoom(), zoom);
    }
    if (QTest::currentDataTag() == QLatin1String("legacy bookmark block")) {
        QCOMPARE(app.bookmark_manager()->bookmarks.size(), 1);
        QCOMPARE(app.bookmark_manager()->bookmarks.first().name, QStringLiteral("Old"));
    }
}

// Follows the recent files list through its limit, a repeated entry, a deleted file and the menu
// built from it.
void TestDocumentFiles::recent_files_list() {
    qvtest::TempSettings settings;
    QTemporaryDir dir;
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    RecentFiles* recent = app.recent_files();
    QStringList paths;
    // Twelve entries go in, newest first, so s11 ends up on top and the list must have been cut to
    // its limit.
    for (int i = 0; i < 12; ++i) {
        paths << dir.filePath(QStringLiteral("s%1.txt").arg(i));
        write_all(paths.last(), "script " + QByteArray::number(i));
        recent->update_recent_files(paths.last());
    }
    QCOMPARE(recent->files().size(), RecentFiles::MAX_RECENT);
    QCOMPARE(recent->files().first(), paths.at(11));
    // Reopening moves an entry to the top without a duplicate.
    recent->update_recent_files(paths.at(5));
    QCOMPARE(recent->files().first(), paths.at(5));
    QCOMPARE(recent->files().count(paths.at(5)), 1);
    // The file is deleted behind the program's back. Choosing it must show a box and also remove
    // the entry from the list.
    QFile::remove(paths.at(11));
    app.document_opener()->on_open_recent(paths.at(11));
    QCOMPARE(rec.boxes,
             QStringList{"File Not Found|The file " + paths.at(11) + " no longer exists."});
    QVERIFY(!recent->files().contains(paths.at(11)));
    QMenu* menu = app.findChild<QMenu*>(QStringLiteral("recent_menu"));
    QVERIFY(menu && menu->isEnabled());
    QCOMPARE(menu->actions().size(), recent->files().size());
    // The menu shows the bare file name and keeps the full path in the tooltip, so files of the
    // same name can be told apart.
    QCOMPARE(menu->actions().first()->text(), QStringLiteral("s5.txt"));
    QCOMPARE(menu->actions().first()->toolTip(), paths.at(5));
    // Moving s5 up gave s5, s11, s10 and so on, and s11 was removed since, so the second entry is
    // s10. Opening it puts it on top.
    menu->actions().at(1)->trigger();
    QCOMPARE(app.html_edit()->toPlainText(), QStringLiteral("script 10"));
    QCOMPARE(recent->files().first(), paths.at(10));
}

void TestDocumentFiles::every_load_starts_from_the_base_format_data() {
    QTest::addColumn<QString>("next"); // what replaces the formatted script
    QTest::addColumn<QByteArray>("content");
    // "new" is not a file name but selects the branch that clears the document and types; its
    // content stays unused.
    QTest::newRow("New, then typing") << "new" << QByteArray();
    QTest::newRow("open a text file") << "next.txt" << QByteArray("Plain words.\nMore words.");
    QTest::newRow("open an HTML file")
        << "next.html" << QByteArray("<html><body><p>Plain words.</p></body></html>");
}

// Formats of the previous script must not leak into the next one, whether that is typed after New
// or loaded from a file.
void TestDocumentFiles::every_load_starts_from_the_base_format() {
    QFETCH(QString, next);
    QFETCH(QByteArray, content);
    qvtest::TempSettings settings;
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    CustomTextEdit* edit = app.html_edit();
    // The caret in an imported headline: Courier, 20 pt, bold, red, and the
    // saved font of that script.
    app.document_commands()->settings()->apply_editor_base_font(QStringLiteral("Courier New"),
                                                                12.0);
    edit->setHtml(QStringLiteral("<p><span style=\"font-family:'Courier New'; font-size:20pt; "
                                 "font-weight:700; color:#ff0000;\">Imported headline</span></p>"));
    // At the end of the headline the caret takes on its format. The check after it makes sure of
    // this; without a bold caret there would be nothing to leak and the test would pass for
    // nothing.
    edit->moveCursor(QTextCursor::End);
    QVERIFY(edit->currentCharFormat().font().bold());
    if (next == QLatin1String("new")) {
        app.document_commands()->clear_document();
        // Typed as key presses, because typed text takes the caret's current format, which is
        // where a leftover would show.
        QTest::keyClicks(edit, QStringLiteral("Plain words."));
    } else {
        const QString path = dir_.filePath(next);
        write_all(path, content);
        app.document_opener()->open_file(path);
    }
    QVERIFY(edit->toPlainText().startsWith(QStringLiteral("Plain words.")));
    QTextCursor at(edit->document());
    // Position 3 gives the format of the third letter, inside "Plain".
    at.setPosition(3);
    const QTextCharFormat format = at.charFormat();
    // The check is that the properties are absent, not that their values look right: a format that
    // names a font or size itself would no longer follow the document's base font. Qt has two
    // properties for the family, so both are looked at.
    QVERIFY2(!format.hasProperty(QTextFormat::FontFamily) &&
                 !format.hasProperty(QTextFormat::FontFamilies),
             qPrintable(format.fontFamily()));
    QVERIFY(!format.hasProperty(QTextFormat::FontPointSize));
    QVERIFY(!format.hasProperty(QTextFormat::FontWeight));
    QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
    // The program's base font, not the last script's.
    QCOMPARE(edit->document()->defaultFont().pointSizeF(), 30.0);
    QCOMPARE(edit->document()->defaultFont().family(), QStringLiteral("Arial"));
}

// The file must store the family the document uses, not the entry the font list happens to show,
// and a stored name with a foundry must still lead to the plain family.
void TestDocumentFiles::saved_font_is_the_listed_family() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    // The hidden font list stands on a family Qt lists with its foundry,
    // as it does where Arial is only a stand-in.
    QComboBox* fonts = app.toolbar()->format_controls().font_combo;
    // Inserted at the top and made current, so a save that reads the list would write "C059
    // [UKWN]" and fail the check for Arial.
    fonts->insertItem(0, QStringLiteral("C059 [UKWN]"));
    fonts->setCurrentIndex(0);
    app.html_edit()->setPlainText(QStringLiteral("Words"));
    const QString path = dir_.filePath(QStringLiteral("font.qvlith"));
    QVERIFY(save(app.document_commands(), path));
    const QString saved = QString::fromUtf8(read_all(path));
    QVERIFY2(saved.contains(QStringLiteral("\"font_family\": \"Arial\"")),
             qPrintable(saved.right(400)));

    // A file saved with the decorated name opens in the listed family.
    QString decorated = saved;
    // Turns the saved file into one with the decorated name by replacing the text, which relies on
    // the exact spacing checked just above.
    decorated.replace(QStringLiteral("\"font_family\": \"Arial\""),
                      QStringLiteral("\"font_family\": \"C059 [UKWN]\""));
    write_all(path, decorated.toUtf8());
    app.document_opener()->open_file(path);
    // The foundry in brackets is cut off. The font needn't be installed, since QFont keeps the
    // family name it was given.
    QCOMPARE(app.html_edit()->document()->defaultFont().family(), QStringLiteral("C059"));
    // New starts in the program's base font again.
    app.document_commands()->clear_document();
    QCOMPARE(app.html_edit()->document()->defaultFont().family(), QStringLiteral("Arial"));
}

// The open dialog starts in the folder of the last opened file, and Save As for an untitled script
// suggests a name in that same folder.
void TestDocumentFiles::file_dialogs_start_in_the_last_folder() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    QString suggested;
    QStringList open_folders;
    // Replaces the Recorder's handlers after install, since those ignore the suggested name and
    // folder. Both replies are an empty choice, as if the dialog had been cancelled.
    app.document_commands()->dialogs.save_path =
        [&](const QString&, const QString& name, const QStringList&, const QString&,
            DocumentDialogs::Reply<const FileChoice&> chosen) {
            suggested = name;
            chosen(FileChoice{});
        };
    app.document_commands()->dialogs.open_path =
        [&](const QString&, const QString& folder, const QStringList& filters, const QString&,
            DocumentDialogs::Reply<const FileChoice&> chosen) {
            open_folders << folder;
            QVERIFY(filters.contains(QStringLiteral("RTF Files (*.rtf)")));
            chosen(FileChoice{});
        };
    // Nothing opened yet: the home folder, not the working directory.
    app.document_opener()->on_open();
    QTemporaryDir elsewhere;
    const QString opened = elsewhere.filePath(QStringLiteral("evening.txt"));
    write_all(opened, "Words of the evening.");
    app.document_opener()->open_file(opened);
    app.document_opener()->on_open();
    QCOMPARE(open_folders, (QStringList{QDir::homePath(), elsewhere.path()}));
    // The document becomes untitled again, so the suggestion can't come from the path of
    // evening.txt; just the folder is remembered, with the program's default file name.
    app.document_commands()->clear_document();
    app.html_edit()->insertPlainText(QStringLiteral("New words"));
    app.document_commands()->on_save_as();
    QCOMPARE(suggested, elsewhere.filePath(QStringLiteral("Quorvelith.qvlith")));
}

// A failed Save As must not move the document to the new path: path, title and unsaved state still
// belong to the file that was opened.
void TestDocumentFiles::failed_save_as_keeps_the_open_file() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    const QString open = dir_.filePath(QStringLiteral("open.qvlith"));
    write_all(open, "<DOCUMENT trusted=\"1\">\n<p>Open script</p>\n</DOCUMENT>");
    app.document_opener()->open_file(open);
    // Makes the document modified, so that the last check can tell whether the failed save cleared
    // the flag.
    app.html_edit()->insertPlainText(QStringLiteral("changed "));
    // A folder that does not exist: the write fails.
    rec.save_choice = {dir_.filePath(QStringLiteral("missing/new.qvlith")),
                       QStringLiteral("QVLITH Files (*.qvlith)")};
    app.document_commands()->on_save_as();
    QVERIFY(rec.boxes.join(' ').contains(QStringLiteral("Save Failed")));
    // current_file_path is optional. With value_or a lost path gives an empty string and a failed
    // comparison.
    QCOMPARE(app.document_commands()->current_file_path.value_or(QString()), open);
    QVERIFY(app.windowTitle().contains(QStringLiteral("open.qvlith")));
    QVERIFY(app.html_edit()->document()->isModified());
}

// Drops two files on an editor with unsaved work, once with Cancel and once with No as the answer
// to the save question.
void TestDocumentFiles::dropped_files_open_after_the_question() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    app.show();
    const QString first = dir_.filePath(QStringLiteral("dropped first.txt"));
    const QString second = dir_.filePath(QStringLiteral("dropped second.txt"));
    write_all(first, "The dropped script.");
    write_all(second, "Another script.");
    CustomTextEdit* edit = app.html_edit();
    edit->setPlainText(QStringLiteral("Unsaved work"));
    edit->document()->setModified(true);
    // Imitates a drop from a file manager, which offers the addresses both as URLs and as text.
    // The text part is there to show that it is not inserted into the script.
    auto drop = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
        data.setText(QUrl::fromLocalFile(first).toString());
        const QPoint at = edit->viewport()->rect().center();
        // Drag events for a QTextEdit arrive at its viewport, so they are sent there. The enter
        // event has to be accepted, as it would be in a real drag before the drop can follow.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &dropped);
    };
    // Cancel at the question: the work stays, and no address was typed in.
    rec.question_answer = QMessageBox::Cancel;
    drop();
    QCOMPARE(edit->toPlainText(), QStringLiteral("Unsaved work"));
    // The order matters: first the note that one file is opened at a time, naming the file left
    // out, then the question about unsaved work.
    QCOMPARE(rec.boxes.size(), 2);
    QVERIFY(rec.boxes.at(0).startsWith(QStringLiteral("One File at a Time|")));
    QVERIFY(rec.boxes.at(0).contains(QStringLiteral("dropped second.txt")));
    QVERIFY(rec.boxes.at(1).startsWith(QStringLiteral("Save Changes|")));
    // No: the first file opens.
    rec.question_answer = QMessageBox::No;
    drop();
    QCOMPARE(edit->toPlainText(), QStringLiteral("The dropped script."));
    QVERIFY(app.windowTitle().contains(QStringLiteral("dropped first.txt")));
}

// Creates the QApplication that the windows need and runs the private slots as tests. The moc file
// is included below because the class is declared in a .cpp file.
QTEST_MAIN(TestDocumentFiles)
#include "test_document_files.moc"
