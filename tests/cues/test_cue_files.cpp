// Cues in the script file, inside the real main window: saved beside the
// other marks and back on reopening, files without them opening as before,
// and Save As to a format that cannot keep them asking first.
#include "../documents/document_recorder.h"
#include "bookmarks/bookmark_manager.h"
#include "cues/cue_marker_manager.h"
#include "documents/app_data.h"
#include "documents/document_commands.h"
#include "documents/document_opener.h"
#include "editor/custom_text_edit.h"
#include "main_window/cue_wiring.h"
#include "main_window/teleprompter_app.h"
#include "markers/marker_undo_manager.h"
#include "support/temp_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using qvtest::read_all;
using qvtest::Recorder;
using qvtest::save;

namespace {

// In plain text the first paragraph takes 0 to 25 and the second starts at 26 after the break, so
// position 28 is inside "Tonight".
const QString SCRIPT = QStringLiteral("<p>Good evening and welcome.</p><p>Tonight: the news.</p>"
                                      "<p>Over to the weather.</p>");

// Reduces the manager's cues to place, name and target, in the manager's order, so they can be
// compared with the plain values used to make them.
QList<CueData> cues_of(TeleprompterApp& app) {
    QList<CueData> out;
    for (const CueMarker& c : app.cues()->manager()->cues()) {
        out << CueData{c.pos, c.name, c.target};
    }
    return out;
}

} // namespace

class TestCueFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saved_cues_come_back();
    void file_without_cues_opens_unchanged();
    void save_as_html_warns_and_leaves_cues_out_data();
    void save_as_html_warns_and_leaves_cues_out();
    void block_reading_data();
    void block_reading();

private:
    // Shared by all the tests and removed with the test object, so each test uses file names of
    // its own.
    QTemporaryDir dir_;
};

// Saves from one window and opens in a second, so whatever comes back can only have travelled
// through the file.
void TestCueFiles::saved_cues_come_back() {
    qvtest::TempSettings settings;
    const QString path = dir_.filePath(QStringLiteral("show.qvlith"));
    // The values are chosen to strain the writing and reading: an accented letter, quotes inside a
    // name, an empty name, and two cues on the same character.
    const QList<CueData> cues{{0, QStringLiteral("Lights up"), QStringLiteral("Desk")},
                              {28, QStringLiteral("Sting \u00e9 \"1\""), QStringLiteral("Sound")},
                              {28, QString(), QStringLiteral("Desk")}};
    {
        // Lives only inside this block, so the first window is gone before the second one opens
        // the file.
        TeleprompterApp a;
        Recorder rec;
        // Message boxes are noted in rec.boxes instead of waiting for someone to answer, so an
        // unexpected warning fails the test and does not hang it.
        rec.install(a.document_commands());
        a.html_edit()->setHtml(SCRIPT);
        for (const CueData& c : cues) {
            QVERIFY(a.cues()->manager()->add_cue_at(c.pos, c.name, c.target, UndoMode::None));
        }
        a.document_commands()->save_format = QStringLiteral("qvlith");
        QVERIFY(save(a.document_commands(), path));
        // This format can keep cues, so saving must not warn about losing marks.
        QVERIFY(rec.boxes.isEmpty());
    }
    TeleprompterApp b;
    Recorder rec;
    rec.install(b.document_commands());
    b.document_opener()->open_file(path);
    QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.boxes.join('\n')));
    // Same places, names and targets, in the order they were in.
    QList<CueData> expected{cues.at(0), cues.at(2), cues.at(1)};
    QCOMPARE(cues_of(b).size(), 3);
    QCOMPARE(cues_of(b).at(0), expected.at(0));
    // The two cues at 28 are compared as a set, which leaves their order relative to each other
    // open. Name and target are joined so that a swapped pair would still be noticed.
    QSet<QString> at28;
    for (const CueData& c : cues_of(b).mid(1)) {
        QCOMPARE(c.pos, 28);
        at28 << c.name + QLatin1Char('>') + c.target;
    }
    QCOMPARE(at28,
             (QSet<QString>{QStringLiteral("Sting \u00e9 \"1\">Sound"), QStringLiteral(">Desk")}));
    // Opening a script is not an edit: nothing to undo.
    QVERIFY(!b.undo_manager()->can_undo());
}

// Covers a file that has other marks but no cues, opened over a script that does have one.
void TestCueFiles::file_without_cues_opens_unchanged() {
    qvtest::TempSettings settings;
    const QString path = dir_.filePath(QStringLiteral("plain.qvlith"));
    {
        TeleprompterApp a;
        Recorder rec;
        rec.install(a.document_commands());
        a.html_edit()->setHtml(SCRIPT);
        // The bookmark gives the file something to carry besides text. It is counted after
        // reopening, so a missing cue list must not stop the other marks from being read.
        a.bookmark_manager()->create_bookmark_at(5, QStringLiteral("B"), false);
        a.document_commands()->save_format = QStringLiteral("qvlith");
        QVERIFY(save(a.document_commands(), path));
    }
    // A file with no cues carries no cue list: as older versions wrote it.
    QVERIFY(!read_all(path).contains("cue_markers"));
    TeleprompterApp b;
    Recorder rec;
    rec.install(b.document_commands());
    b.html_edit()->setHtml(QStringLiteral("<p>Another script entirely</p>"));
    // Left over on purpose: opening the file has to remove this cue, although the file says
    // nothing about cues.
    b.cues()->manager()->add_cue_at(3, QStringLiteral("Old"), QStringLiteral("Desk"));
    b.document_opener()->open_file(path);
    QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.boxes.join('\n')));
    QCOMPARE(b.html_edit()->toPlainText(), QStringLiteral("Good evening and welcome.\nTonight: "
                                                          "the news.\nOver to the weather."));
    QCOMPARE(b.bookmark_manager()->bookmarks.size(), 1);
    // The last script's cues have no place in this one.
    QVERIFY(cues_of(b).isEmpty());
}

void TestCueFiles::save_as_html_warns_and_leaves_cues_out_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("nominal: Save Anyway") << true;
    QTest::newRow("nominal: Cancel") << false;
}

// Saving to a format without room for cues asks once. The answer decides both the result of the
// save and whether a file is written at all.
void TestCueFiles::save_as_html_warns_and_leaves_cues_out() {
    QFETCH(bool, answer);
    qvtest::TempSettings settings;
    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    // Decides in advance how the recorder answers the warning: true goes on with the save, false
    // cancels it.
    rec.marker_loss_answer = answer;
    app.html_edit()->setHtml(SCRIPT);
    // Cues only: no bookmark, no stand marker.
    app.cues()->manager()->add_cue_at(3, QStringLiteral("Go"), QStringLiteral("Desk"));
    app.html_edit()->document()->setModified(true);
    // The answer becomes part of the name, loss-1.html or loss-0.html, so the file written by the
    // first row cannot make the cancelled save look as if it had written one.
    const QString path = dir_.filePath(QStringLiteral("loss-%1.html").arg(answer));
    QCOMPARE(save(app.document_commands(), path), answer);
    QCOMPARE(rec.boxes, QStringList{"Marker Loss"});
    QCOMPARE(QFile::exists(path), answer);
    if (answer) {
        QVERIFY(!read_all(path).contains("cue_markers"));
        // The target's name is searched for too, in case a cue leaked into the page under some
        // other key.
        QVERIFY(!read_all(path).contains("Desk"));
    }
    // The cue stays in the open script either way.
    QCOMPARE(cues_of(app).size(), 1);
}

void TestCueFiles::block_reading_data() {
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("count"); // -1: absent
    // The second cue has no name and still counts, because only the place and the target are
    // required.
    QTest::newRow("nominal: two cues")
        << R"({"cue_markers": [{"pos": 4, "name": "a", "target": "T"}, {"pos": 9, "target": "U"}]})"
        << 2;
    QTest::newRow("nominal: no list") << R"({"bookmarks": []})" << -1;
    // The three entries lack a target, a place and the object form in turn. The list itself was
    // there, so the result is an empty list and not an absent one.
    QTest::newRow("robustness: a cue without target or place is dropped")
        << R"({"cue_markers": [{"pos": 4, "name": "a"}, {"name": "b", "target": "T"}, 7]})" << 0;
    // A value of the wrong type is treated as if the key were missing, which keeps it apart from
    // an empty list.
    QTest::newRow("robustness: not a list") << R"({"cue_markers": "http://evil/"})" << -1;
}

// Tells an absent list from an empty one through the optional, then writes the result out and
// reads it again to see that nothing changes on the way.
void TestCueFiles::block_reading() {
    QFETCH(QString, block);
    QFETCH(int, count);
    const AppData d = parse_app_data(QJsonDocument::fromJson(block.toUtf8()).object());
    QCOMPARE(d.cue_markers.has_value(), count >= 0);
    if (count >= 0) {
        QCOMPARE(d.cue_markers->size(), count);
        // And written back as read.
        const QString json = app_data_to_json(d, true);
        const AppData again = parse_app_data(QJsonDocument::fromJson(json.toUtf8()).object());
        // value_or() lets an empty list come back either as empty or as absent, so the row with 0
        // cues passes whether or not the writer leaves out the key.
        QCOMPARE(again.cue_markers.value_or(QList<CueData>()), *d.cue_markers);
    }
}

QTEST_MAIN(TestCueFiles)
#include "test_cue_files.moc"
