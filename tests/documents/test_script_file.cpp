/*
 * Checks the text form of a script file in both directions. Saving places a JSON settings block in
 * the HTML, then adds a trust comment or an outer wrapper depending on extension and format;
 * reading strips these again and returns content, trust, save format and settings. Further tests
 * cover the JSON itself, damaged or very large input, and file type detection from the first
 * bytes. Most cases are table rows, and the save and read halves are joined where a value has to
 * survive the whole trip.
 */
#include "documents/app_data.h"
#include "documents/mime_detection.h"
#include "documents/script_file_format.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

using namespace qv;
using namespace qv::script_file;

// The script file as text: how a save lays it out and how the reading steps
// take it apart again, without any window.
class TestScriptFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saved_layout_data();
    void saved_layout();
    void trusted_comment_placement_data();
    void trusted_comment_placement();
    void composed_text_equals_step_by_step_data();
    void composed_text_equals_step_by_step();
    void reading_steps_data();
    void reading_steps();
    void app_data_json_keeps_order_and_escapes();
    void app_data_round_trip();
    void names_that_close_the_block_survive_the_file();
    void app_data_validation_data();
    void app_data_validation();
    void hostile_input_never_crashes_data();
    void hostile_input_never_crashes();
    void huge_text_file_reads_as_plain_text();
    void mime_sniffing_data();
    void mime_sniffing();

private:
    // Reads with the real type detection. The detector is a callback, so a test can also call
    // read_script_text() itself with a fixed answer.
    static ReadResult read(const QString& text, const QString& ext) {
        return read_script_text(text, ext,
                                [](const QByteArray& d) { return _detect_mime_type(d); });
    }
};

namespace {
const QString QT_HTML = QStringLiteral(
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\">\n<html><head><meta name=\"qrichtext\" "
    "content=\"1\" /></head><body>\n<p><b>Hello</b></p></body></html>");
}

// Two separate rules meet in these rows. The wrapper comes with a script extension or the qvlith
// format, the trusted comment with the html format or a web page extension, and one file can get
// both. Text saves get neither, and .txt counts as text even when the format says html.
void TestScriptFile::saved_layout_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<bool>("trusted_comment");
    QTest::addColumn<bool>("block");
    QTest::newRow("nominal: .qvlith") << ".qvlith"
                                      << "qvlith" << true << false << true;
    QTest::newRow("nominal: older .quorvelith") << ".quorvelith"
                                                << "html" << true << true << true;
    QTest::newRow("nominal: .html") << ".html"
                                    << "html" << false << true << true;
    QTest::newRow("format decides: no extension, qvlith") << ""
                                                          << "qvlith" << true << false << true;
    QTest::newRow("both apply: .html saved as qvlith") << ".html"
                                                       << "qvlith" << true << true << true;
    QTest::newRow("text: .txt") << ".txt"
                                << "html" << false << false << false;
    QTest::newRow("text: format text, no extension") << ""
                                                     << "text" << false << false << false;
}

void TestScriptFile::saved_layout() {
    QFETCH(QString, ext);
    QFETCH(QString, format);
    QFETCH(bool, wrapped);
    QFETCH(bool, trusted_comment);
    QFETCH(bool, block);
    const QString json = QStringLiteral("{\"version\": 1}");
    // The old block differs from a new one in the case of its id and in its line breaks. If
    // removal missed it, the case-blind count of app-data below would be 2 instead of 1.
    const QString old_block =
        QStringLiteral("<script ID=\"App-Data\" type=\"application/settings\">\n{}\n</script>");
    QString html = QT_HTML;
    html.replace(QStringLiteral("</body>"), old_block + QStringLiteral("</body>"));
    const QString text = compose_saved_text(ext, format, html, QStringLiteral("Hello"), json,
                                            QStringLiteral("a.qvlith"));
    // A text save is just the plain text argument; the HTML, the settings and the file name leave
    // no trace in it.
    if (!block) {
        QCOMPARE(text, QStringLiteral("Hello"));
        return;
    }
    QCOMPARE(text.startsWith(QStringLiteral("<DOCUMENT trusted=\"1\" filename=\"a.qvlith\">\n")),
             wrapped);
    QCOMPARE(text.endsWith(QStringLiteral("\n</DOCUMENT>")), wrapped);
    QCOMPARE(text.contains(TRUSTED_HTML_COMMENT), trusted_comment);
    QCOMPARE(text.count(TRUSTED_HTML_COMMENT), trusted_comment ? 1 : 0);
    // One block, the new one, right before the closing body tag.
    QCOMPARE(text.count(QStringLiteral("app-data"), Qt::CaseInsensitive), 1);
    QVERIFY(text.contains(QStringLiteral("<script id=\"app-data\" type=\"application/settings\">") +
                          json + QStringLiteral("</script>\n</body>")));
}

// The comment goes after the head tag if there is one, else after the html tag, else at the very
// start. After a tag the line break comes before the comment; at the start it comes after it. Text
// that already has the comment comes back unchanged.
void TestScriptFile::trusted_comment_placement_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    const QString c = TRUSTED_HTML_COMMENT;
    QTest::newRow("after head") << "<html><head><title>t</title></head></html>"
                                << "<html><head>\n" + c + "<title>t</title></head></html>";
    QTest::newRow("after html without head")
        << "<html lang=\"en\"><body>x</body></html>"
        << "<html lang=\"en\">\n" + c + "<body>x</body></html>";
    QTest::newRow("at the start without either") << "<p>x</p>" << c + "\n<p>x</p>";
    QTest::newRow("never twice") << c + "<p>x</p>" << c + "<p>x</p>";
}

void TestScriptFile::trusted_comment_placement() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(add_trusted_comment(html), expected);
}

void TestScriptFile::composed_text_equals_step_by_step_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("file_name");
    AppData d;
    d.bookmarks = QList<BookmarkData>{{3, QStringLiteral("Caf\u00e9 \U0001F600"), true}};
    d.presidential_markers = QList<MarkerData>{{5, QStringLiteral("p1")}};
    const QString json = app_data_to_json(d, true);
    QString long_html = QT_HTML;
    // A long body with accents, dashes and emoji makes the buffer grow far beyond the short
    // samples. Each emoji takes two UTF-16 units, so a wrong length count would shift the text
    // after it.
    QString paragraphs;
    for (int i = 0; i < 2000; ++i) {
        paragraphs += QStringLiteral("<p>Line %1: \u00e9\u2014\U0001F600 <b>bold</b></p>\n").arg(i);
    }
    long_html.replace(QStringLiteral("<p><b>Hello</b></p>"), paragraphs);
    const QString c = TRUSTED_HTML_COMMENT;
    QTest::newRow("nominal: script file") << ".qvlith"
                                          << "qvlith" << long_html << json << "a.qvlith";
    QTest::newRow("nominal: web page") << ".html"
                                       << "html" << long_html << json << "a.html";
    QTest::newRow("nominal: older script file, HTML format")
        << ".quorvelith"
        << "html" << QT_HTML << json << "a.quorvelith";
    QTest::newRow("nominal: no extension, script format") << ""
                                                          << "qvlith" << QT_HTML << json << "a";
    // Quotes, the ampersand and angle brackets all have a meaning inside the wrapper's filename
    // attribute.
    QTest::newRow("both: web page saved as script, name to escape")
        << ".html"
        << "qvlith" << QT_HTML << json << "a \"b\" & <c>.html";
    // The id appears in single quotes and without quotes, and one closing tag has a space before
    // its bracket. The script with another id stands between the two old blocks, so a removal
    // reaching from the first opening to the last closing tag would lose it.
    QTest::newRow("robustness: two old blocks in any case, across lines")
        << ".qvlith"
        << "qvlith"
        << "<html><body><p>x</p><SCRIPT Id='APP-DATA'>\n{}\n</script >"
           "<script id=\"other\">keep</script><script id=app-data>{\n}</SCRIPT></body></html>"
        << json << "a.qvlith";
    // Taking the block out joins "</bo" and "dy>" into a closing body tag that the input didn't
    // contain. The place for the new block must therefore be looked up in the text as it is after
    // the removal.
    QTest::newRow("robustness: removing a block joins a closing body tag")
        << ".html"
        << "html"
        << "<html><body><p>x</p></bo<script id=\"app-data\">{}</script>dy></html>" << json
        << "a.html";
    QTest::newRow("robustness: no closing body tag") << ".qvlith"
                                                     << "qvlith"
                                                     << "<p>x</p>" << json << "a.qvlith";
    QTest::newRow("robustness: two closing body tags, upper case")
        << ".html"
        << "html"
        << "<HTML><BODY>a</BODY>b</BODY></HTML>" << json << "a.html";
    QTest::newRow("robustness: trusted comment already there")
        << ".html"
        << "html"
        << "<html><head>" + c + "</head><body>x</body></html>" << json << "a.html";
    // The step-by-step chain inserts the block before it looks for the comment, so that search
    // also sees the JSON. The one-buffer save has to come to the same result, although it may
    // handle the parts separately.
    QTest::newRow("robustness: trusted comment only in the block")
        << ".html"
        << "html" << QT_HTML << "{\"name\": \"" + c + "\"}"
        << "a.html";
    // The same goes for the search for a head tag: here the only one is text inside a settings
    // value.
    QTest::newRow("robustness: the only head tag is in the block") << ".html"
                                                                   << "qvlith"
                                                                   << "<p>x</p></body>"
                                                                   << "{\"name\": \"<head x>\"}"
                                                                   << "a.html";
    QTest::newRow("robustness: neither head nor html tag") << ".html"
                                                           << "html"
                                                           << "<p>x</p>" << json << "a.html";
    QTest::newRow("robustness: neither head nor html tag, saved as script")
        << ".html"
        << "qvlith"
        << "<p>x</p>" << json << "a.html";
    // Half a surrogate pair has no valid UTF-8 form, so a detour through UTF-8 would replace it.
    // The composed text must keep the unit itself.
    QTest::newRow("robustness: lone surrogate kept as it is")
        << ".qvlith"
        << "qvlith" << QT_HTML + QChar(0xD800) << json << "a.qvlith";
}

void TestScriptFile::composed_text_equals_step_by_step() {
    QFETCH(QString, ext);
    QFETCH(QString, format);
    QFETCH(QString, html);
    QFETCH(QString, json);
    QFETCH(QString, file_name);
    // The save builds the file in one buffer; it must equal the plain chain
    // of steps, character for character.
    QString expected = insert_app_data_block(remove_app_data_block(html), json);
    if (format == FORMAT_HTML || ext == ".html" || ext == ".htm") {
        expected = add_trusted_comment(expected);
    }
    // Wrapping comes last, so the trusted comment and the settings block both end up inside the
    // DOCUMENT element.
    if (format == FORMAT_QVLITH || is_script_extension(ext)) {
        expected = wrap_document(expected, file_name);
    }
    // Both ways in: a shared copy of the caller's text, and the editor's
    // HTML handed over as a save does.
    QCOMPARE(compose_saved_text(ext, format, html, QString(), json, file_name), expected);
    // This call has to be the last use of html, whose content is unspecified after the move.
    QCOMPARE(compose_saved_text(ext, format, std::move(html), QString(), json, file_name),
             expected);
}

// Each row gives the expected branch, trust and save format, plus pieces that must or must not
// appear in the content. Checking pieces instead of the full text leaves room for differences in
// how normalised HTML is written.
void TestScriptFile::reading_steps_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("branch");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("save_format");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QString styled = QStringLiteral(
        "<html><head><style>.c{font-weight:bold}</style></head><body><p class=\"c\">Styled</p>"
        "</body></html>");
    // The wrapper ends at the first closing tag, so the text between the two closing tags is
    // dropped along with the text outside.
    QTest::newRow("first DOCUMENT only")
        << "before<DOCUMENT trusted=\"1\" filename=\"x\">\n<html><body><p>inner</p></body></html>\n"
           "</DOCUMENT>after</DOCUMENT>tail"
        << ".qvlith" << int(ReadBranch::Html) << true << "qvlith" << QStringList{"inner"}
        << QStringList{"before", "after", "tail", "DOCUMENT"};
    // The copy is needed because replace() edits in place, and the next row uses the unmarked
    // text. These two rows share the same page: with the comment its class survives, without it
    // the styles and class attributes are gone.
    QTest::newRow("trusted html kept as is")
        << QString(styled).replace("<head>", "<head>\n" + TRUSTED_HTML_COMMENT) << ".html"
        << int(ReadBranch::Html) << true << "html" << QStringList{"class=\"c\"", "Styled"}
        << QStringList{};
    QTest::newRow("untrusted html normalised")
        << styled << ".html" << int(ReadBranch::Html) << false << "html" << QStringList{"Styled"}
        << QStringList{"class=", "<style"};
    // The extension doesn't settle the branch. Content that looks like HTML is read as HTML and is
    // also saved back as html, while the next row stays plain text.
    QTest::newRow(".txt holding html") << "<html><body><p>Hi <b>there</b></p></body></html>"
                                       << ".txt" << int(ReadBranch::Html) << false << "html"
                                       << QStringList{"there"} << QStringList{};
    QTest::newRow(".txt plain") << "Just words\nand lines"
                                << ".txt" << int(ReadBranch::PlainText) << false << "text"
                                << QStringList{"Just words\nand lines"} << QStringList{};
    QTest::newRow("app-data block never in the content")
        << "<DOCUMENT trusted=\"1\">\n<html><body><p>Script</p><script id=\"app-data\" "
           "type=\"application/settings\">{\"zoom\": 150}</script>\n</body></html>\n</DOCUMENT>"
        << ".qvlith" << int(ReadBranch::Html) << true << "qvlith" << QStringList{"Script"}
        << QStringList{"app-data", "zoom"};
    // The sample has no line break between its edges, so finding none in the content shows that
    // both ends were trimmed. The two spaces before the trailing breaks must stay.
    QTest::newRow("html: edge newlines and BOM trimmed, spaces kept")
        << QString(QChar(0xFEFF)) + "\r\n<!-- QUORVELITH_TRUSTED -->  <p>words</p>  \n\n"
        << ".html" << int(ReadBranch::Html) << true << "html"
        << QStringList{"<!-- QUORVELITH_TRUSTED -->  <p>words</p>  "}
        << QStringList{"\n", QString(QChar(0xFEFF))};
}

void TestScriptFile::reading_steps() {
    QFETCH(QString, text);
    QFETCH(QString, ext);
    QFETCH(int, branch);
    QFETCH(bool, trusted);
    QFETCH(QString, save_format);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const ReadResult r = read(text, ext);
    QCOMPARE(int(r.branch), branch);
    QCOMPARE(r.trusted, trusted);
    QCOMPARE(r.save_format, save_format);
    for (const QString& p : present) {
        QVERIFY2(r.content.contains(p), qPrintable(p + " missing in: " + r.content));
    }
    for (const QString& a : absent) {
        QVERIFY2(!r.content.contains(a), qPrintable(a + " present in: " + r.content));
    }
}

void TestScriptFile::app_data_json_keeps_order_and_escapes() {
    AppData d;
    d.bookmarks = QList<BookmarkData>{{3, QStringLiteral("Caf\u00e9 \u2014 \"one\""), true}};
    d.current_index = 0;
    d.font_family = QStringLiteral("Arial");
    d.presidential_markers = QList<MarkerData>{{5, QStringLiteral("p1")}};
    const QString json = app_data_to_json(d, true);
    const QStringList keys{"version",
                           "bookmarks",
                           "current_index",
                           "zoom",
                           "font_family",
                           "font_size",
                           "line_spacing",
                           "invert",
                           "black_screen",
                           "edit_scroll_ratio",
                           "prompt_scroll_ratio",
                           "left_margin",
                           "right_margin",
                           "eyeline",
                           "page_bg_color",
                           "display_font",
                           "presidential_markers"};
    // Each key has to start after the one before it. A missing key gives -1, which is never
    // greater than the last position, so it fails as well, even as the first key.
    int at = -1;
    for (const QString& key : keys) {
        const int found = json.indexOf('"' + key + '"');
        QVERIFY2(found > at, qPrintable(key));
        at = found;
    }
    for (const QChar c : json) {
        QVERIFY2(c.unicode() < 0x80, "non-ASCII character written unescaped");
    }
    // The expected text has the escapes as they stand in the file: lower-case hex digits for the
    // accent and the dash, and a backslash before each inner quote.
    QVERIFY(json.contains(QStringLiteral("Caf\\u00e9 \\u2014 \\\"one\\\"")));
    // No display font was set above, and an unset value is still written, as null, so the key
    // keeps its place in the order.
    QVERIFY(json.contains(QStringLiteral("\"display_font\": null")));

    // Without markers: lists empty and the selection 0.
    const QJsonObject plain = QJsonDocument::fromJson(app_data_to_json(d, false).toUtf8()).object();
    QCOMPARE(plain.value("bookmarks").toArray().size(), 0);
    QCOMPARE(plain.value("presidential_markers").toArray().size(), 0);
    // The fallback of -5 makes a missing or non-numeric key fail instead of passing as 0.
    QCOMPARE(plain.value("current_index").toInt(-5), 0);
}

// Sends one filled-in set of settings through JSON text and back. Fields read through a star or an
// arrow can be unset, while current_index is a plain value.
void TestScriptFile::app_data_round_trip() {
    AppData d;
    d.bookmarks = QList<BookmarkData>{{0, "A", false}, {10, "Custom \u00fc", true}};
    d.current_index = 1;
    d.zoom = 175;
    d.font_family = QStringLiteral("Liberation Serif");
    d.font_size = 36.0;
    d.line_spacing = LineSpacingData{QStringLiteral("custom"), 2.3};
    d.invert = false;
    d.black_screen = true;
    d.edit_scroll_ratio = 0.25;
    d.prompt_scroll_ratio = 0.5;
    d.left_margin = 40;
    d.right_margin = 12;
    // The values are positional. The checks below pin several of them to their fields: 40.5 is
    // center_x_percent, 128 alpha, "bar" the shape and 150 play_marker_scale.
    d.eyeline = EyelineData{
        false, 40.5, 30, 60, 20, QStringLiteral("#ff0000"), 128, QStringLiteral("bar"), 150};
    d.page_bg_color = QStringLiteral("#123456");
    d.display_font = QStringLiteral("Verdana");
    d.presidential_markers = QList<MarkerData>{{7, "p"}};
    const QJsonDocument doc = QJsonDocument::fromJson(app_data_to_json(d, true).toUtf8());
    QVERIFY(doc.isObject());
    const AppData back = parse_app_data(doc.object());
    QCOMPARE(*back.bookmarks, *d.bookmarks);
    QCOMPARE(back.current_index, 1);
    QCOMPARE(*back.zoom, 175);
    QCOMPARE(*back.font_family, *d.font_family);
    QCOMPARE(*back.font_size, 36.0);
    QCOMPARE(back.line_spacing->type, QStringLiteral("custom"));
    // 2.3 has no exact binary form, but QCOMPARE allows for tiny rounding differences between
    // doubles.
    QCOMPARE(back.line_spacing->value, 2.3);
    QCOMPARE(*back.black_screen, true);
    QCOMPARE(*back.prompt_scroll_ratio, 0.5);
    QCOMPARE(*back.left_margin, 40);
    QCOMPARE(back.eyeline->center_x_percent, 40.5);
    QCOMPARE(back.eyeline->alpha, 128);
    QCOMPARE(back.eyeline->shape, QStringLiteral("bar"));
    QCOMPARE(back.eyeline->play_marker_scale, 150);
    QCOMPARE(*back.page_bg_color, *d.page_bg_color);
    QCOMPARE(*back.display_font, *d.display_font);
    QCOMPARE(back.presidential_markers->size(), 1);
    QCOMPARE(back.presidential_markers->first().preset_id, QStringLiteral("p"));
}

void TestScriptFile::names_that_close_the_block_survive_the_file() {
    // A bookmark named after the closing tag must not end the settings
    // block early: the file would reopen without any of its settings.
    AppData d;
    // The second name uses capitals and a space before the bracket, which HTML still accepts as a
    // closing script tag, so escaping only the exact lower-case form would not be enough.
    d.bookmarks = QList<BookmarkData>{{0, QStringLiteral("Intro </script> end"), true},
                                      {4, QStringLiteral("</SCRIPT >"), true}};
    d.current_index = 1;
    d.zoom = 150;
    // The value is a bracket, a backslash and a slash. JSON may write a slash as backslash plus
    // slash, so this checks that a backslash belonging to the name isn't lost when the text is
    // read back.
    d.display_font = QStringLiteral("<\\/odd");
    const QString text =
        compose_saved_text(QStringLiteral(".qvlith"), FORMAT_QVLITH,
                           QStringLiteral("<html><body><p>Hello</p></body></html>"), QString(),
                           app_data_to_json(d, true), QStringLiteral("show.qvlith"));
    // A fixed type keeps this test independent of the detection code.
    const ReadResult r = read_script_text(text, QStringLiteral(".qvlith"), [](const QByteArray&) {
        return QStringLiteral("text/html");
    });
    // The error is checked before the settings so that a failure prints its reason; the settings
    // must then exist before they are dereferenced.
    QVERIFY2(r.elements.settings_error.isEmpty(), qPrintable(r.elements.settings_error));
    QVERIFY(r.elements.settings);
    const AppData back = parse_app_data(*r.elements.settings);
    QCOMPARE(*back.bookmarks, *d.bookmarks);
    QCOMPARE(*back.zoom, 150);
    QCOMPARE(*back.display_font, *d.display_font);
}

void TestScriptFile::app_data_validation_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("error"); // empty: no error
    // The %1 slot takes an optional alpha entry, so the next two rows differ in that key alone.
    const QString eyeline = QStringLiteral(
        "\"eyeline\": {\"enabled\": true, \"center_x_percent\": 50, \"y_slider_value\": 50, "
        "\"width_percent\": 50, \"height_percent\": 50, \"color\": \"#00ff7f\"%1}");
    QTest::newRow("robustness: eyeline without alpha") << "{" + eyeline.arg("") + "}"
                                                       << "eyeline has no 'alpha'";
    QTest::newRow("nominal: eyeline without shape and scale")
        << "{" + eyeline.arg(", \"alpha\": 200") + "}"
        << "";
    // The message counts bookmarks from zero, so the first one is bookmark 0.
    QTest::newRow("robustness: bookmark without name")
        << "{\"bookmarks\": [{\"pos\": 1, \"is_custom\": false}]}"
        << "bookmark 0 has no 'name'";
    QTest::newRow("robustness: line spacing without value")
        << "{\"line_spacing\": {\"type\": \"fixed\"}}"
        << "line_spacing has no 'value'";
    // A known key with a value of the wrong type is skipped without an error, unlike an entry that
    // lacks a required part, as in the rows above.
    QTest::newRow("robustness: wrong types are ignored")
        << "{\"zoom\": \"big\", \"font_size\": [1], \"invert\": 3, \"left_margin\": {}, "
           "\"presidential_markers\": 5, \"display_font\": 7, \"bookmarks\": []}"
        << "";
    // These numbers fit in no integer type. Parsing must neither fail nor leave a zoom of zero or
    // below.
    QTest::newRow("robustness: huge numbers")
        << "{\"zoom\": 1e300, \"left_margin\": -1e300, \"presidential_markers\": [{\"pos\": 1e99, "
           "\"preset_id\": \"x\"}]}"
        << "";
}

void TestScriptFile::app_data_validation() {
    QFETCH(QString, json);
    QFETCH(QString, error);
    const QJsonObject block = QJsonDocument::fromJson(json.toUtf8()).object();
    // Broken JSON in a row would parse to an empty object and raise no error, so a typo could pass
    // as a valid case.
    QVERIFY(!block.isEmpty());
    try {
        const AppData d = parse_app_data(block);
        // Getting this far means nothing was thrown, which is right only for rows that expect no
        // error.
        QVERIFY2(error.isEmpty(), "no error raised");
        // The one row that gets here with an eyeline leaves out shape and scale, so these are the
        // defaults for missing keys.
        if (d.eyeline) {
            QCOMPARE(d.eyeline->shape, QStringLiteral("play_left"));
            QCOMPARE(d.eyeline->play_marker_scale, 100);
        }
        QVERIFY(!d.zoom || *d.zoom > 0);
    } catch (const AppDataError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), error);
    }
}

void TestScriptFile::hostile_input_never_crashes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("ext");
    QByteArray random(64 * 1024, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator gen(42);
    for (char& c : random) {
        c = char(gen.bounded(256));
    }
    AppData d;
    d.bookmarks = QList<BookmarkData>{{1, "b", false}};
    const QString full = compose_saved_text(".qvlith", "qvlith", QT_HTML, QString(),
                                            app_data_to_json(d, true), "t.qvlith");
    QTest::newRow("random bytes as .qvlith") << random << ".qvlith";
    QTest::newRow("random bytes as .txt") << random << ".txt";
    // Losing the last third also removes the closing wrapper tag at the end.
    QTest::newRow("truncated script file") << full.left(full.size() * 2 / 3).toUtf8() << ".qvlith";
    // The key has 9 letters, followed by a quote, a colon and a space, so 12 characters end the
    // text just before the value of bookmarks.
    QTest::newRow("block cut inside the JSON")
        << full.left(full.indexOf("bookmarks") + 12).toUtf8() << ".qvlith";
    QTest::newRow("unclosed wrapper and script")
        << QByteArray(
               "<DOCUMENT trusted=\"1\"><script id=\"app-data\" type=\"application/settings\">{")
        << ".qvlith";
    // Three wrappers are opened and only one is closed, so the tags can't be paired up.
    QTest::newRow("nested wrappers")
        << QByteArray("<DOCUMENT><DOCUMENT><DOCUMENT>x</DOCUMENT>") << ".qvlith";
    QTest::newRow("empty") << QByteArray() << ".qvlith";
}

void TestScriptFile::hostile_input_never_crashes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, ext);
    // Follows the path of a real file, from bytes to text to the reading steps, so decoding gets
    // the broken bytes too.
    const ReadResult r = read(decode_file_bytes(bytes), ext);
    if (r.elements.settings) {
        // Settings that parse as JSON may still be incomplete. An AppDataError with a message is
        // an accepted outcome; any other exception fails the test.
        try {
            parse_app_data(*r.elements.settings);
        } catch (const AppDataError& e) {
            QVERIFY(std::strlen(e.what()) > 0);
        }
    }
    // Once settings have been read, their block must be gone from the content. If it was too
    // damaged to read, remains of it may stay.
    QVERIFY(!r.content.contains(QStringLiteral("application/settings")) || !r.elements.settings);
}

void TestScriptFile::huge_text_file_reads_as_plain_text() {
    QByteArray line("The quick brown fox jumps over the lazy dog again and again.\n");
    QByteArray big;
    // The loop stops at the first size of 50 MiB or more, so it overshoots by less than one line,
    // and the extra line in the reserve avoids a reallocation. With 61 bytes a line it ends 29
    // bytes above the limit.
    big.reserve(50 * 1024 * 1024 + line.size());
    while (big.size() < 50 * 1024 * 1024) {
        big += line;
    }
    const ReadResult r = read(decode_file_bytes(big), QStringLiteral(".txt"));
    QCOMPARE(int(r.branch), int(ReadBranch::PlainText));
    // The text is pure ASCII, so bytes and characters match one to one. Equal sizes also show that
    // the final line break was kept.
    QCOMPARE(r.content.size(), big.size());
}

void TestScriptFile::mime_sniffing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // White space before the first tag is skipped. The empty path shows that the bytes alone are
    // enough here.
    QTest::newRow("html after whitespace") << QByteArray("\n  <!DOCTYPE html><p>") << ""
                                           << "text/html";
    QTest::newRow("body tag") << QByteArray("<BODY>x") << ""
                              << "text/html";
    // The zip signature alone can't tell a Word file from another archive, so the file name
    // decides, in any letter case. The signature itself also matches in lower case, as the next
    // row shows.
    QTest::newRow("zip named docx") << QByteArray("PK\x03\x04rest") << "/a/B.DOCX"
                                    << "application/vnd.openxmlformats-officedocument."
                                       "wordprocessingml.document";
    QTest::newRow("zip otherwise") << QByteArray("pk\x03\x04rest") << "/a/b.bin"
                                   << "application/zip";
    // The name says text, but the name of a Word part inside the archive outweighs the extension.
    QTest::newRow("zip holding word parts")
        << QByteArray("PK\x03\x04..word/document.xml..") << "/a/notes.txt"
        << "application/vnd.openxmlformats-officedocument."
           "wordprocessingml.document";
    QTest::newRow("RTF") << QByteArray(" {\\rtf1\\ansi x}") << "/a/notes.txt"
                         << "text/rtf";
    // A QByteArray built from a C string ends at the first zero byte, so this one holds just the
    // eight signature bytes.
    QTest::newRow("Word 97 compound file")
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00") << "/a/notes.txt"
        << "application/x-ole-storage";
    QTest::newRow("PDF") << QByteArray("%PDF-1.7\n") << ""
                         << "application/pdf";
    QTest::newRow("anything else") << QByteArray("\x01\x02") << ""
                                   << "application/octet-stream";
}

void TestScriptFile::mime_sniffing() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(sniff_mime_type(bytes, path), expected);
}

// This variant creates a QCoreApplication, so the tests run without a window system.
QTEST_GUILESS_MAIN(TestScriptFile)
#include "test_script_file.moc"
