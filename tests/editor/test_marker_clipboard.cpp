/*
 * Drives an editor fixture through cut, copy, paste, undo and redo, and checks where bookmarks and
 * stand markers land in the text. Copying puts the text on the clipboard together with custom
 * formats for bookmarks, stand markers and formatted text; pasting reads them back and shifts
 * their offsets to the place of insertion. Two tests go below the editor: they build the marker
 * payload by hand, decode it with extract_presidential_metadata() and pass the result to
 * reconcile_pasted_markers(), which changes the preset list it is given. The clipboard outlives
 * each test's fixture, so a test fills it before it pastes.
 */
#include "editing_fixture.h"

#include "clipboard/marker_clipboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QtTest>

using namespace qv;
using qvtest::EditingFixture;
using qvtest::PRESET_A;
using qvtest::PRESET_B;

namespace {
// Offsets used below: "Bravo" starts at 22, "Charlie" at 50, and the text is 68 characters long.
// The tests look the words up with indexOf(), but fixed offsets such as 0 to 5 ("Alpha") depend on
// this wording.
const QString TEXT =
    QStringLiteral("Alpha opens the show. Bravo holds two marks here. Charlie closes it.");
using Marks = QList<QPair<int, QString>>;

// Builds one preset record as it stands in the clipboard payload. A style without a shape is
// written with an empty string, so the "shape" key is present either way.
QJsonObject preset_json(const QString& id, const QString& name, const PresetStyle& style,
                        const QJsonObject& heights) {
    return QJsonObject{{QStringLiteral("preset_id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("style"),
                        QJsonObject{{QStringLiteral("shape"), style.shape.value_or(QString())},
                                    {QStringLiteral("color"), style.color}}},
                       {QStringLiteral("heights"), heights}};
}

// Wraps a payload as clipboard data; the caller owns the result. QJsonDocument is built from an
// array or from an object, not from a QJsonValue, hence the two branches: the bare array is the
// version 2 form, the object the version 3 form.
QMimeData* marker_mime(const QJsonValue& payload) {
    auto* data = new QMimeData();
    data->setText(QStringLiteral("pasted"));
    data->setData(MIME_PRESIDENTIAL_MARKERS, payload.isArray()
                                                 ? QJsonDocument(payload.toArray()).toJson()
                                                 : QJsonDocument(payload.toObject()).toJson());
    return data;
}
} // namespace

// Cut, copy and paste with the markers inside the text, and the presets a
// paste brings along.
class TestMarkerClipboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copied_bookmarks_paste_at_their_offsets();
    void cut_and_paste_moves_a_bookmark();
    void paste_over_a_bookmark_keeps_it_in_one_step();
    void foreign_paste_is_plain_text();
    void trusted_copy_keeps_formatting();
    void undecodable_markers_still_paste_the_text();
    void reconcile_presets_data();
    void reconcile_presets();
    void legacy_markers_build_presets();
    void stand_marker_travels_with_its_preset();
};

// The copied range is 22 to 50, so the bookmarks at 22 and 28 are at offsets 0 and 6 within it.
// Pasting 28 characters at position 0 puts the copies at 0 and 6 and pushes the originals to 50
// and 56.
void TestMarkerClipboard::copied_bookmarks_paste_at_their_offsets() {
    EditingFixture f(TEXT);
    const int bravo = TEXT.indexOf(QStringLiteral("Bravo"));
    const int charlie = TEXT.indexOf(QStringLiteral("Charlie"));
    f.bookmarks->create_bookmark_at(bravo, QStringLiteral("Bravo"), true);
    f.bookmarks->create_bookmark_at(bravo + 6, QStringLiteral("Unnamed"), false);
    f.select(bravo, charlie);
    QTest::keyClick(&f.edit, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    // The bookmarks travel in a format of their own, beside a flag that marks the data as the
    // editor's own copy.
    QVERIFY(copied->hasFormat(MIME_BOOKMARKS));
    QCOMPARE(copied->data(MIME_INTERNAL), QByteArrayLiteral("1"));

    f.place_cursor(0);
    // The argument is true in the tests whose clipboard carries markers and false in the others;
    // the call's result is checked each time.
    QVERIFY(f.press_paste(true));
    const int len = charlie - bravo;
    QCOMPARE(f.text(), TEXT.mid(bravo, len) + TEXT);
    QCOMPARE(f.bookmark_list(), (Marks{{0, QStringLiteral("Bravo")},
                                       {6, QStringLiteral("Unnamed")},
                                       {bravo + len, QStringLiteral("Bravo")},
                                       {bravo + len + 6, QStringLiteral("Unnamed")}}));
    // The copies keep the flag that tells a name given by hand from a default one, not just the
    // name.
    QVERIFY(f.bookmarks->bookmarks.at(0).is_custom);
    QVERIFY(!f.bookmarks->bookmarks.at(1).is_custom);

    // One undo takes the text and both bookmarks; redo brings all back.
    f.press_undo();
    QCOMPARE(f.text(), TEXT);
    QCOMPARE(f.bookmark_list(),
             (Marks{{bravo, QStringLiteral("Bravo")}, {bravo + 6, QStringLiteral("Unnamed")}}));
    f.press_redo();
    QCOMPARE(f.text(), TEXT.mid(bravo, len) + TEXT);
    QCOMPARE(f.bookmarks->bookmarks.size(), 4);
    QCOMPARE(f.bookmarks->bookmarks.at(1).position, 6);
}

// The bookmark at 24 is 2 characters into the cut range. The cut leaves 40 characters, and pasting
// at their end puts the bookmark at 42.
void TestMarkerClipboard::cut_and_paste_moves_a_bookmark() {
    EditingFixture f(TEXT);
    const int bravo = TEXT.indexOf(QStringLiteral("Bravo"));
    const int charlie = TEXT.indexOf(QStringLiteral("Charlie"));
    f.bookmarks->create_bookmark_at(bravo + 2, QStringLiteral("Mid"), true);
    f.select(bravo, charlie);
    QTest::keyClick(&f.edit, Qt::Key_X, Qt::ControlModifier);
    // The bookmark has to leave with the text. If it stayed behind at the edge of the cut, the
    // paste would make a second one.
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
    const QString rest = f.text();

    f.place_cursor(rest.size());
    QVERIFY(f.press_paste(true));
    QCOMPARE(f.text(), rest + TEXT.mid(bravo, charlie - bravo));
    QCOMPARE(f.bookmark_list(), (Marks{{rest.size() + 2, QStringLiteral("Mid")}}));

    // Each step undoes whole: the paste, then the cut with its bookmark.
    f.press_undo();
    QCOMPARE(f.text(), rest);
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
    f.press_undo();
    QCOMPARE(f.text(), TEXT);
    QCOMPARE(f.bookmark_list(), (Marks{{bravo + 2, QStringLiteral("Mid")}}));
}

// The copied "Alpha" has a bookmark at offset 2, and it replaces "Charlie" at 50 to 57, which has
// one at 53. The new word covers 50 to 55, so 53 still lies inside it: the old bookmark stays
// there and the copied one lands at 52.
void TestMarkerClipboard::paste_over_a_bookmark_keeps_it_in_one_step() {
    EditingFixture f(TEXT);
    f.bookmarks->create_bookmark_at(2, QStringLiteral("Copied"), true);
    f.select(0, 5);
    f.edit.copy();
    const int charlie = TEXT.indexOf(QStringLiteral("Charlie"));
    f.bookmarks->create_bookmark_at(charlie + 3, QStringLiteral("Kept"), true);
    f.select(charlie, charlie + 7);
    QVERIFY(f.press_paste(true));
    // The replaced word's bookmark stays inside the new text, the pasted one joins it.
    QCOMPARE(f.bookmark_list(), (Marks{{2, QStringLiteral("Copied")},
                                       {charlie + 2, QStringLiteral("Copied")},
                                       {charlie + 3, QStringLiteral("Kept")}}));
    // A single undo has to bring back the replaced word and take away the pasted bookmark, so the
    // removal of the old text and the insertion must share one step.
    f.press_undo();
    QCOMPARE(f.text(), TEXT);
    QCOMPARE(f.bookmark_list(),
             (Marks{{2, QStringLiteral("Copied")}, {charlie + 3, QStringLiteral("Kept")}}));
}

// Text from another program takes on the format at the cursor, here italic, and loses its own
// bold, colour and heading.
void TestMarkerClipboard::foreign_paste_is_plain_text() {
    EditingFixture f(TEXT);
    f.place_cursor(0);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    // This has to follow place_cursor(): moving the cursor would replace the format with that of
    // the text around it.
    f.edit.setCurrentCharFormat(italic);
    auto* data = new QMimeData();
    data->setHtml(QStringLiteral("<b style=\"color:#ff0000\">Loud</b> <h1>words</h1>"));
    data->setText(QStringLiteral("Loud words"));
    // The clipboard takes ownership of the data, so the test doesn't delete it.
    QApplication::clipboard()->setMimeData(data);
    QVERIFY(f.press_paste(false));
    QVERIFY(f.text().startsWith(QStringLiteral("Loud words") + TEXT.left(5)));
    QTextCursor c(f.edit.document());
    // charFormat() describes the character before the position, so 2 reads the "o" of the pasted
    // "Loud".
    c.setPosition(2);
    QVERIFY(c.charFormat().fontItalic());
    QVERIFY(c.charFormat().fontWeight() <= QFont::Normal);
    QVERIFY(c.charFormat().foreground().color() != QColor(255, 0, 0));
    // The heading in the HTML would have started a paragraph of its own; a single block shows that
    // the plain text was used.
    QCOMPARE(f.edit.document()->blockCount(), 1);

    // A program that offers only HTML (and answers a text request with it).
    auto* html_only = new QMimeData();
    html_only->setHtml(QStringLiteral("<p><b>Only</b> html</p>"));
    html_only->setText(html_only->html());
    QApplication::clipboard()->setMimeData(html_only);
    f.place_cursor(0);
    QVERIFY(f.press_paste(false));
    // The tags must be gone although the text request returned them, and the paragraph must not
    // leave a line break before the "Loud" of the first paste.
    QVERIFY2(f.text().startsWith(QStringLiteral("Only htmlLoud")), qPrintable(f.text()));
}

// Runs the same copy and paste with the trusted callback answering true and then false. The extra
// HTML format is offered, and the bold survives, just in the first case.
void TestMarkerClipboard::trusted_copy_keeps_formatting() {
    for (const bool trusted : {true, false}) {
        // Braces are needed here: with round brackets the line would declare a function instead of
        // a fixture.
        EditingFixture f{QString()};
        f.edit.setHtml(QStringLiteral("<p><b>Bold</b> plain</p>"));
        f.clipboard->trusted = [trusted] { return trusted; };
        f.select(0, 10);
        f.edit.copy();
        QCOMPARE(QApplication::clipboard()->mimeData()->hasFormat(MIME_TRUSTED_HTML), trusted);
        f.place_cursor(10);
        QVERIFY(f.press_paste(false));
        QTextCursor c(f.edit.document());
        // "Bold plain" is 10 characters long and is pasted again at 10, so position 12 reads the
        // second letter of the pasted "Bold". The text before the insertion is not bold, so bold
        // found here came with the paste.
        c.setPosition(12);
        QCOMPARE(c.charFormat().fontWeight() > QFont::Normal, trusted);
    }
}

// Both marker formats hold broken JSON, one malformed and one cut short. The paste must still
// succeed with the plain text and add no markers, rather than fail as a whole.
void TestMarkerClipboard::undecodable_markers_still_paste_the_text() {
    EditingFixture f(TEXT);
    auto* data = new QMimeData();
    data->setText(QStringLiteral("Text "));
    data->setData(MIME_BOOKMARKS, QByteArrayLiteral("[{not json"));
    data->setData(MIME_PRESIDENTIAL_MARKERS, QByteArrayLiteral("{\"version\":"));
    QApplication::clipboard()->setMimeData(data);
    f.place_cursor(0);
    QVERIFY(f.press_paste(false));
    QCOMPARE(f.text(), QStringLiteral("Text ") + TEXT);
    QVERIFY(f.bookmarks->bookmarks.isEmpty());
    QVERIFY(f.markers->markers.isEmpty());
}

// Each row gives the preset records that arrive with one marker, the id its marker should end up
// with (an empty list if the marker is dropped), and how many presets are added.
void TestMarkerClipboard::reconcile_presets_data() {
    QTest::addColumn<QJsonArray>("incoming");
    QTest::addColumn<QStringList>("marker_ids");
    QTest::addColumn<int>("new_presets");
    QTest::addColumn<bool>("new_style_is_free");
    const PresetStyle a = PRESET_STYLE_POOL.at(0);
    const PresetStyle c = PRESET_STYLE_POOL.at(2);
    const QJsonObject a_heights{{QStringLiteral("1"), 10}, {QStringLiteral("2"), 4}};
    QTest::newRow("same preset maps to itself")
        << QJsonArray{preset_json(PRESET_A, QStringLiteral("Intro"), a, a_heights)}
        << QStringList{PRESET_A} << 0 << true;
    // "new" is not a real id but a sign to the test that the id is generated, so it can only be
    // checked to differ from the old one.
    QTest::newRow("renamed since: a copy under a new id and a free style")
        << QJsonArray{preset_json(PRESET_A, QStringLiteral("Old intro"), a, a_heights)}
        << QStringList{QStringLiteral("new")} << 1 << true;
    QTest::newRow("missing preset comes back under its id")
        << QJsonArray{preset_json(QStringLiteral("gone-id"), QStringLiteral("Gone"), c,
                                  QJsonObject{{QStringLiteral("3"), 7}})}
        << QStringList{QStringLiteral("gone-id")} << 1 << true;
    QTest::newRow("missing preset whose style is taken gets a free one")
        << QJsonArray{preset_json(QStringLiteral("gone-id"), QStringLiteral("Gone"), a,
                                  QJsonObject{{QStringLiteral("3"), 7}})}
        << QStringList{QStringLiteral("gone-id")} << 1 << true;
    QTest::newRow("no preset record: marker kept only when its preset exists")
        << QJsonArray{} << QStringList{} << 0 << true;
}

void TestMarkerClipboard::reconcile_presets() {
    QFETCH(QJsonArray, incoming);
    QFETCH(QStringList, marker_ids);
    QFETCH(int, new_presets);
    QFETCH(bool, new_style_is_free);
    EditingFixture f(TEXT);
    // With no preset record the marker refers to an id the fixture doesn't know, and so must be
    // dropped.
    const QString id =
        incoming.isEmpty()
            ? QStringLiteral("unknown")
            : incoming.first().toObject().value(QStringLiteral("preset_id")).toString();
    const QJsonObject payload{
        {QStringLiteral("version"), 3},
        {QStringLiteral("markers"),
         QJsonArray{QJsonObject{{QStringLiteral("offset"), 2}, {QStringLiteral("preset_id"), id}}}},
        {QStringLiteral("presets"), incoming},
        {QStringLiteral("selection_length"), 6}};
    std::unique_ptr<QMimeData> data(marker_mime(payload));
    const auto clip = extract_presidential_metadata(data.get());
    QVERIFY(clip);
    // Counted beforehand because reconcile_pasted_markers() adds presets to the list itself.
    const int before = f.markers->presets.presets.size();
    const PastedMarkerPlacement placed =
        reconcile_pasted_markers(f.markers->presets, *clip, 20, 6, TEXT.size());
    QCOMPARE(f.markers->presets.presets.size() - before, new_presets);
    QCOMPARE(placed.presets_added, new_presets > 0);
    QCOMPARE(placed.markers.size(), marker_ids.size());
    if (marker_ids.isEmpty()) {
        return;
    }
    // The text is taken to be inserted at 20 and the marker's offset is 2, which gives 22.
    QCOMPARE(placed.markers.first().first, 22);
    const QString placed_id = placed.markers.first().second;
    if (marker_ids.first() == QLatin1String("new")) {
        QVERIFY(placed_id != PRESET_A);
    } else {
        QCOMPARE(placed_id, marker_ids.first());
    }
    // An added preset must not share its style with another one. Its own entry is left out of the
    // comparison, since it would match itself.
    if (new_presets > 0 && new_style_is_free) {
        const Preset* added = f.markers->presets.get_preset_by_id(placed_id);
        QVERIFY(added);
        for (const Preset& p : f.markers->presets.presets) {
            if (p.preset_id != placed_id) {
                QVERIFY2(!(p.style == added->style), qPrintable(p.name));
            }
        }
    }
}

// Old records hold one stand's height each. The two at offset 3 become a single marker whose
// preset has both heights, so three records give two markers.
void TestMarkerClipboard::legacy_markers_build_presets() {
    EditingFixture f(TEXT);
    // Version 2: a bare list of per-stand heights; offset 40 lies past the
    // 10 pasted characters and lands on the last one.
    const QJsonArray legacy{QJsonObject{{QStringLiteral("offset"), 3},
                                        {QStringLiteral("stand_id"), 1},
                                        {QStringLiteral("height_in"), 5}},
                            QJsonObject{{QStringLiteral("offset"), 3},
                                        {QStringLiteral("stand_id"), 2},
                                        {QStringLiteral("height_in"), 6}},
                            QJsonObject{{QStringLiteral("offset"), 40},
                                        {QStringLiteral("stand_id"), 1},
                                        {QStringLiteral("height_in"), 9}}};
    std::unique_ptr<QMimeData> data(marker_mime(legacy));
    const auto clip = extract_presidential_metadata(data.get());
    QVERIFY(clip);
    QCOMPARE(clip->version, 2);
    const PastedMarkerPlacement placed =
        reconcile_pasted_markers(f.markers->presets, *clip, 0, 10, TEXT.size());
    QCOMPARE(placed.markers.size(), 2);
    QCOMPARE(placed.markers.at(0).first, 3);
    QCOMPARE(placed.markers.at(1).first, 10);
    const Preset* first = f.markers->presets.get_preset_by_id(placed.markers.at(0).second);
    const Preset* second = f.markers->presets.get_preset_by_id(placed.markers.at(1).second);
    QVERIFY(first && second);
    QCOMPARE(first->name, QStringLiteral("Legacy Paste 1"));
    QCOMPARE(first->heights, (QMap<int, int>{{1, 5}, {2, 6}}));
    QCOMPARE(second->name, QStringLiteral("Legacy Paste 2"));
    // The second record names stand 1 alone; the height of stand 2 is carried over from the marker
    // before it. Dropping that carry-over would give just {1: 9}.
    QCOMPARE(second->heights, (QMap<int, int>{{1, 9}, {2, 6}}));
    QVERIFY(!(first->style == second->style));
}

// The copied range 0 to 10 has a stand marker at 4. Pasted at the end of the 68 characters, it
// lands at 72, and its preset is restored under the same id.
void TestMarkerClipboard::stand_marker_travels_with_its_preset() {
    EditingFixture f(TEXT);
    // Without a step of its own in the history, this marker stays in place when the paste is
    // undone.
    f.markers->add_marker_at(4, PRESET_B, UndoMode::None);
    f.select(0, 10);
    f.edit.copy();
    // The preset is deleted before the paste: it comes back from the clipboard.
    f.markers->delete_preset(PRESET_B);
    // The spy is set up after the copy and the deletion, so the one signal it counts comes from
    // the paste.
    QSignalSpy presets(f.clipboard, &EditorClipboard::presets_pasted);
    f.place_cursor(TEXT.size());
    QVERIFY(f.press_paste(true));
    QCOMPARE(presets.size(), 1);
    const Preset* back = f.markers->presets.get_preset_by_id(PRESET_B);
    QVERIFY(back);
    QCOMPARE(back->name, QStringLiteral("Speech"));
    // Deleting the preset did not remove the marker at 4: it still refers to the id, which is one
    // reason the preset must come back under that same id.
    QCOMPARE(f.marker_list(), (Marks{{4, PRESET_B}, {TEXT.size() + 4, PRESET_B}}));
    f.press_undo();
    QCOMPARE(f.marker_list(), (Marks{{4, PRESET_B}}));
    QCOMPARE(f.text(), TEXT);
}

QTEST_MAIN(TestMarkerClipboard)
#include "test_marker_clipboard.moc"
