/*
 * Exercises the DOCX export from both ends: the function that writes a QTextDocument to a path,
 * and the command that puts a file dialog and messages around it. Most tests fill a document,
 * write it through export_of into one shared temporary folder, then read the package back, either
 * as raw XML or through docx_to_html into a second document that is compared with the expected
 * text. Further tests force writes to fail and compare path helpers with tables. The file size
 * limit comes from POSIX calls, so the code needs a platform that has them.
 */
#include "documents/document_roundtrip/docx_export.h"
#include "documents/document_roundtrip/docx_package.h"
#include "documents/document_roundtrip/docx_reader.h"
#include "documents/docx_export_command.h"
#include "state/app_services.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace qv;
using namespace qv::document_roundtrip;

namespace {

// Qt can hold a font family as a single name or as a list, depending on how the format was made.
// The single name wins, the first list entry is the fallback, and an empty string means the format
// names no family.
QString family_of(const QTextCharFormat& f) {
    if (!f.fontFamily().isEmpty()) {
        return f.fontFamily();
    }
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// The runs of a document as "text{B I U family size #rrggbb}", runs joined
// by "|" and blocks by " ¶ "; a line separator shows as "/", and a run of
// line separators alone shows without its format.
QString describe(const QTextDocument& doc) {
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QStringList runs;
        // Starts empty in each block, so two paragraphs with the same format are not merged across
        // the block border.
        QString last_format;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QString text = frag.text();
            text.replace(QChar(QChar::LineSeparator), QLatin1Char('/'));
            // True when the run consists of separators alone. A typed slash counts the same way
            // after the replacement above, so test texts should not contain a run made only of
            // slashes.
            if (text.count(QLatin1Char('/')) == text.size()) {
                runs << text;
                // The entry just added has no brace. Forgetting the format makes the next run
                // start its own entry, since the joining branch below needs a brace to insert
                // before.
                last_format.clear();
                continue;
            }
            const QTextCharFormat f = frag.charFormat();
            QStringList parts;
            if (f.fontWeight() >= QFont::Bold) {
                parts << QStringLiteral("B");
            }
            if (f.fontItalic()) {
                parts << QStringLiteral("I");
            }
            if (f.fontUnderline()) {
                parts << QStringLiteral("U");
            }
            // The family and size are written even when unset, as an empty name or 0, so a format
            // the export failed to write shows up as a difference. A missing brush gives "none",
            // which keeps a run without a colour apart from one that is explicitly black.
            parts << family_of(f) << QString::number(f.fontPointSize())
                  << (f.foreground().style() == Qt::NoBrush ? QStringLiteral("none")
                                                            : f.foreground().color().name());
            const QString format = parts.join(QLatin1Char(' '));
            if (!runs.isEmpty() && format == last_format) {
                // Qt may split one run; the descriptor joins it again.
                QString& prev = runs.last();
                // Inserts before the last brace, so braces in the text itself do no harm: "a{Arial
                // 12 #000000}" followed by "b" in the same format becomes "ab{Arial 12 #000000}".
                prev.insert(prev.lastIndexOf(QLatin1Char('{')), text);
            } else {
                runs << text + QLatin1Char('{') + format + QLatin1Char('}');
            }
            last_format = format;
        }
        blocks << runs.join(QLatin1Char('|'));
    }
    return blocks.join(QStringLiteral(" \u00b6 "));
}

// Opens the package again on each call, so the bytes are those on disk at that moment. Tests use
// it to look at the written markup itself, without the reader in between.
QByteArray document_part(const QString& path) {
    const DocxPackage package = DocxPackage::open_file(path);
    QByteArray xml;
    package.read_part("word/document.xml", &xml);
    return xml;
}

// A file that cannot be opened gives a null string, so the caller's comparison fails instead of
// this helper stopping the test.
QString read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark left in place would make the first line of a converted text differ from
    // the expected one by an invisible character.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text;
}

// The "plain:" prefix is six characters long, hence mid(6). Rows use it where HTML parsing would
// change the input before the export sees it, as with runs of blanks, control characters or an
// empty line: "plain:a\n\nb" gives three blocks.
void load(QTextDocument& doc, const QString& content) {
    if (content.startsWith(QLatin1String("plain:"))) {
        doc.setPlainText(content.mid(6));
    } else {
        doc.setHtml(content);
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase, and calls a
// slot named with _data first to fill the rows of its partner. A renamed test must therefore keep
// its _data slot in step. The temporary folders live as long as this object.
class TestDocxExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void round_trip_data();
    void round_trip();
    void blanks_and_tabs_are_written();
    void lists_keep_their_numbering_data();
    void lists_keep_their_numbering();
    void half_points_data();
    void half_points();
    void opens_in_libreoffice();
    void failed_write_keeps_the_old_file();
    void unwritable_targets_data();
    void unwritable_targets();
    void suggested_path_data();
    void suggested_path();
    void extension_data();
    void extension();
    void command_flow();
    void real_dialogs_do_not_wait();

private:
    QString export_of(const QTextDocument& doc);
    QTemporaryDir dir_;
    // A LibreOffice user profile of its own, so the conversions neither change nor depend on the
    // settings of the user who runs the tests.
    QTemporaryDir profile_;
    // Raised before each use, so the first export is export1.docx and no row reads a file left by
    // another.
    int counter_ = 0;
};

// When a check fails here, Qt Test runs none of the other tests, so they can take both folders as
// given.
void TestDocxExport::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(profile_.isValid());
}

// Returns the path, or "failed: " and the reason. A test macro cannot be used here because it
// leaves the function with a plain return, so callers check that the returned path exists and
// print the string when it does not, which shows the export's error.
QString TestDocxExport::export_of(const QTextDocument& doc) {
    const QString path = dir_.filePath(QStringLiteral("export%1.docx").arg(++counter_));
    const DocxExportResult result = export_qt_document_to_docx(doc, path);
    return result.ok ? path : QStringLiteral("failed: ") + result.error;
}

// The family and size set the document's default font, and the expected column is in the notation
// of describe. The paragraph count is checked separately against the written XML.
void TestDocxExport::round_trip_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<QString>("expected");
    const QString a = QStringLiteral("Arial");
    // The content names no font, so this family and the 20 points can reach the result only
    // through the document's default font.
    QTest::newRow("nominal: plain text takes the default family, size and black")
        << "Liberation Serif" << 20.0 << "<p>Hello world</p>" << 1
        << "Hello world{Liberation Serif 20 #000000}";
    // The blanks between the formatted words are runs of their own in the default format, which is
    // why " {Arial 12 #000000}" stands between the words.
    QTest::newRow("nominal: bold, italic and underline words")
        << a << 12.0 << "<p>a <b>b</b> <i>c</i> <u>d</u> <b><i><u>e</u></i></b></p>" << 1
        << "a {Arial 12 #000000}|b{B Arial 12 #000000}| {Arial 12 #000000}|"
           "c{I Arial 12 #000000}| {Arial 12 #000000}|d{U Arial 12 #000000}| {Arial 12 "
           "#000000}|e{B I U Arial 12 #000000}";
    QTest::newRow("nominal: family, size and colour of a run")
        << a << 12.0
        << "<p><span style=\"font-family:'DejaVu Serif'; font-size:30pt; "
           "color:#ff8000\">Orange</span> rest</p>"
        << 1 << "Orange{DejaVu Serif 30 #ff8000}| rest{Arial 12 #000000}";
    QTest::newRow("nominal: half-point sizes are kept")
        << a << 12.0 << "<p><span style=\"font-size:10.5pt\">small</span></p>" << 1
        << "small{Arial 10.5 #000000}";
    // At 96 pixels and 72 points to the inch, 40 px is 40 * 72 / 96 = 30 pt.
    QTest::newRow("nominal: pixel sizes become points")
        << a << 12.0 << "<p><span style=\"font-size:40px\">big</span></p>" << 1
        << "big{Arial 30 #000000}";
    QTest::newRow("nominal: paragraphs in order")
        << a << 12.0 << "<p>one</p><p>two</p><p>three</p>" << 3
        << "one{Arial 12 #000000} \u00b6 two{Arial 12 #000000} \u00b6 three{Arial 12 #000000}";
    QTest::newRow("edge: a soft line break stays inside one paragraph")
        << a << 12.0 << "<p>first<br>second</p>" << 1 << "first/second{Arial 12 #000000}";
    // The break belongs to the bold run, so the slash stands before the brace with the text
    // instead of forming an entry of its own.
    QTest::newRow("edge: a line break at the end of a paragraph is kept")
        << a << 12.0 << "<p><b>end<br></b></p><p>next</p>" << 2
        << "end/{B Arial 12 #000000} \u00b6 next{Arial 12 #000000}";
    // The reader turns an empty paragraph into a line break, so the block comes back holding a
    // single separator, which describe shows as "/" with no format.
    QTest::newRow("edge: empty script is one empty paragraph") << a << 12.0 << "" << 1 << "/";
    QTest::newRow("edge: empty paragraph between two")
        << a << 12.0 << "plain:a\n\nb" << 3
        << "a{Arial 12 #000000} \u00b6 / \u00b6 b{Arial 12 #000000}";
    QTest::newRow("edge: markup characters and non-ASCII text")
        << a << 12.0 << "<p>&lt;tag&gt; &amp; \"q\" \u00e9 \u2713 \u65e5\u672c \U0001F600</p>" << 1
        << "<tag> & \"q\" \u00e9 \u2713 \u65e5\u672c \U0001F600{Arial 12 #000000}";
    QTest::newRow("edge: control characters are dropped")
        << a << 12.0 << QStringLiteral("plain:a\u0001b\u001fc\ufffed") << 1
        << "abcd{Arial 12 #000000}";
    QTest::newRow("edge: lone surrogates are dropped, pairs kept")
        << a << 12.0
        << QStringLiteral("plain:a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) +
               QStringLiteral("c\U0001F3AC")
        << 1 << "abc\U0001F3AC{Arial 12 #000000}";
    // The blank before the newline ends the first paragraph, so this covers blanks at both edges
    // of a paragraph as well as inside it.
    QTest::newRow("edge: tabs and runs of blanks are kept")
        << a << 12.0 << QStringLiteral("plain:  two  spaces\tand a tab \nnext") << 2
        << "  two  spaces\tand a tab {Arial 12 #000000} \u00b6 next{Arial 12 #000000}";
    // Without pre-wrap in the input, HTML parsing would drop these blanks before the export ran
    // and the row would prove nothing.
    QTest::newRow("edge: blanks at the edges of a soft line are kept")
        << a << 12.0 << "<p style=\"white-space:pre-wrap\"> a <br> b </p>" << 1
        << " a / b {Arial 12 #000000}";
    // Qt keeps an image in the text as the single character U+FFFC. With it gone, x and y have the
    // same format and come out as one entry.
    QTest::newRow("edge: an image's object character is dropped")
        << a << 12.0 << "<p>x<img src=\"missing.png\">y</p>" << 1 << "xy{Arial 12 #000000}";
}

// Writes the row's document, counts the paragraphs in the XML, then imports the file into a fresh
// document and compares the descriptions. A difference can come from the exporter or from the
// reader, as both take part.
void TestDocxExport::round_trip() {
    QFETCH(QString, family);
    QFETCH(double, size);
    QFETCH(QString, content);
    QFETCH(int, paragraphs);
    QFETCH(QString, expected);

    QTextDocument doc;
    QFont font(family);
    font.setPointSizeF(size);
    doc.setDefaultFont(font);
    load(doc, content);
    const QString path = export_of(doc);
    // After a failed export the path holds the error text, so printing it gives the reason.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // Matches only the bare and the self-closed tag, so <w:pPr> is not counted by mistake. An
    // exporter that began to put attributes on paragraphs would need another pattern here.
    QCOMPARE(document_part(path).count("<w:p>") + document_part(path).count("<w:p/>"), paragraphs);

    // Back through our own reader, as an import would read it.
    QTextDocument back;
    // This document keeps its own default font, so the family and size in the description have to
    // come from formatting carried by the file.
    back.setHtml(docx_to_html(path));
    QCOMPARE(describe(back), expected);
}

// The expected column lists one marker for each paragraph, joined by commas, as the lambda in the
// test builds it.
void TestDocxExport::lists_keep_their_numbering_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::newRow("numbers") << "<ol><li>a</li><li>b</li><li>c</li></ol>" << "1.,2.,3.";
    QTest::newRow("letters") << "<ol type=\"a\"><li>a</li><li>b</li></ol>" << "a.,b.";
    QTest::newRow("capital roman")
        << "<ol type=\"I\"><li>a</li><li>b</li><li>c</li><li>d</li></ol>" << "I.,II.,III.,IV.";
    QTest::newRow("bullets") << "<ul><li>a</li><li>b</li></ul>" << "disc,disc";
    // The second list must start at 1 again. Lists that shared one numbering in the file would
    // give "2." or "3." here.
    QTest::newRow("each list counts on its own")
        << "<ol><li>a</li><li>b</li></ol><p>between</p><ol><li>c</li></ol>" << "1.,2.,-,1.";
    // The inner list is a level of its own with its own format, so its letters start at a while
    // the outer item keeps its number.
    QTest::newRow("a second level")
        << "<ol><li>top</li><ol type=\"a\"><li>sub</li><li>sub</li></ol></ol>" << "1.,a.,b.";
    // These are Qt's own style properties. They replace the usual dot after the number, so the
    // markers are "(1)" and "(2)" without one.
    QTest::newRow("prefix and suffix")
        << "<ol style=\"-qt-list-number-prefix: '('; -qt-list-number-suffix: ')';\">"
           "<li>a</li><li>b</li></ol>"
        << "(1),(2)";
}

void TestDocxExport::lists_keep_their_numbering() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    // The markers as the editor shows them: the number's text, or the
    // bullet's shape; "-" for a paragraph outside the lists.
    auto markers = [](const QTextDocument& doc) {
        QStringList out;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const QTextList* list = b.textList();
            if (!list) {
                // Empty blocks outside lists leave no entry, so blank paragraphs that an HTML
                // import may leave around a list do not affect the result.
                if (!b.text().isEmpty()) {
                    out << QStringLiteral("-");
                }
                continue;
            }
            switch (list->format().style()) {
            case QTextListFormat::ListDisc:
                out << QStringLiteral("disc");
                break;
            case QTextListFormat::ListCircle:
                out << QStringLiteral("circle");
                break;
            case QTextListFormat::ListSquare:
                out << QStringLiteral("square");
                break;
            default:
                // For numbered styles the text holds the prefix, the counted position and the
                // suffix, so one string shows a wrong start, a wrong number format and a wrong
                // suffix alike.
                out << list->itemText(b);
            }
        }
        return out.join(QLatin1Char(','));
    };
    QTextDocument doc;
    doc.setHtml(html);
    // Checked before the export, so a mistake in the row's HTML shows here and is not taken for a
    // fault of the round trip.
    QCOMPARE(markers(doc), expected);
    const QString path = export_of(doc);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QTextDocument back;
    back.setHtml(docx_to_html(path));
    QCOMPARE(markers(back), expected);
}

// Looks at the markup as well as the text, because the reader could hide a package that another
// program would read differently.
void TestDocxExport::blanks_and_tabs_are_written() {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("  two  spaces\tand a tab "));
    const QString path = export_of(doc);
    const QByteArray xml = document_part(path);
    // The tab has to be an element of its own, which splits the text in two. Each piece needs
    // xml:space="preserve", since a consumer may otherwise strip blanks at the edges, such as the
    // two at the start and the one at the end.
    QVERIFY2(xml.contains("<w:t xml:space=\"preserve\">  two  spaces</w:t><w:tab/>"
                          "<w:t xml:space=\"preserve\">and a tab </w:t>"),
             xml.constData());
    // The reader gives them back as text.
    QVERIFY(docx_to_html(path).contains(
        QStringLiteral("; white-space: pre-wrap\">  two  spaces\tand a tab </span>")));
}

// DOCX stores font sizes as whole numbers of half points, so 10.5 pt is written as 21 and anything
// finer has to be rounded.
void TestDocxExport::half_points_data() {
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("half_points");
    QTest::newRow("whole") << 12.0 << 24;
    QTest::newRow("half") << 10.5 << 21;
    // 10.25 pt is 20.5 half points and 10.75 pt is 21.5. Ties go to the even neighbour, so the
    // first becomes 20 and the second 22; ordinary rounding would give 21 for the first.
    QTest::newRow("quarter rounds half to even (down)") << 10.25 << 20;
    QTest::newRow("quarter rounds half to even (up)") << 10.75 << 22;
    // 0.1 pt would round to 0, so the result is held at 2 half points, which is 1 pt. At the other
    // end 5000 pt would be 10000 and is held at 3276, which is 1638 pt.
    QTest::newRow("too small") << 0.1 << 2;
    QTest::newRow("too large") << 5000.0 << 3276;
}

void TestDocxExport::half_points() {
    QFETCH(double, points);
    QFETCH(int, half_points);
    QCOMPARE(docx_half_points(points), half_points);
}

// Has an independent program read the export. A mistake shared by the exporter and the project's
// own reader would pass round_trip but not this test. It is skipped where soffice is not on the
// path.
void TestDocxExport::opens_in_libreoffice() {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        QSKIP("soffice is not installed");
    }
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p>Good evening, <b>everyone</b>.</p>"
                               "<p><i>Slanted</i> and <span style=\"color:#ff0000\">red</span> and "
                               "<u>underlined</u></p><p>line one<br>line two</p>"
                               "<p>Caf\u00e9 &amp; cr\u00e8me \u2013 \u65e5\u672c</p>"
                               "<ol type=\"a\"><li>alpha</li><li>beta</li></ol>"));
    // An empty paragraph before the fourth.
    QTextCursor cursor(doc.findBlockByNumber(3));
    // The cursor stands at the start of block 3, so the new block takes that paragraph's text
    // along and leaves an empty one in front of it. Four paragraphs and two list items make six
    // blocks, and this one makes seven.
    cursor.insertBlock();
    QCOMPARE(doc.blockCount(), 7);
    const QString path = export_of(doc);
    QVERIFY2(QFile::exists(path), qPrintable(path));

    const QString out_dir = dir_.filePath(QStringLiteral("soffice-out"));
    QDir().mkpath(out_dir);
    // One start for both conversions: each start costs seconds.
    for (const QString& format :
         {QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("html")}) {
        // Each format has a process of its own. The wait below ends one before the next begins,
        // which matters because both use the same profile folder.
        QProcess p;
        p.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(profile_.path()).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                          QStringLiteral("--outdir"), out_dir, path});
        // Three minutes leave room for a slow first start, when LibreOffice has to set up the
        // empty profile. The wait also returns false when the program could not be started.
        QVERIFY(p.waitForFinished(180000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }
    // LibreOffice names its output after the input, so export1.docx gives export1.txt and
    // export1.html in the output folder.
    const QString base = QFileInfo(path).completeBaseName();
    const QString text = read_file(QDir(out_dir).filePath(base + QStringLiteral(".txt")));
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    // Only the empty lines at the end go. The one in the middle stands for the empty paragraph and
    // must stay.
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    // List items come indented, with their numbers.
    for (QString& line : lines) {
        line = line.trimmed();
    }
    // Seven blocks give eight lines, because the soft line break splits the third paragraph into
    // two lines of text.
    const QStringList expected{QStringLiteral("Good evening, everyone."),
                               QStringLiteral("Slanted and red and underlined"),
                               QStringLiteral("line one"),
                               QStringLiteral("line two"),
                               QString(),
                               QStringLiteral("Caf\u00e9 & cr\u00e8me \u2013 \u65e5\u672c"),
                               QStringLiteral("a. alpha"),
                               QStringLiteral("b. beta")};
    QCOMPARE(lines.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));

    // LibreOffice understood the run formatting, not only the text.
    const QString html =
        read_file(QDir(out_dir).filePath(base + QStringLiteral(".html"))).toLower();
    // The pattern allows further tags between the bold tag and the word, such as a font tag, since
    // their number and order are up to LibreOffice. The HTML was put in lower case above, so the
    // searched words are in lower case too.
    QVERIFY2(html.contains(QRegularExpression(QStringLiteral("<b>(<[^>]*>)*everyone"))),
             qPrintable(html));
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<i>(<[^>]*>)*slanted"))));
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<u>(<[^>]*>)*underlined"))));
    // The colour may sit in any attribute: the pattern runs to the end of that tag and over
    // further tags up to the word.
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("#ff0000[^>]*>(<[^>]*>)*red"))));
}

// Shows that an export which fails half way leaves the previous file as it was. The target gets a
// folder of its own, so the listing near the end shows any extra file the failed export left
// behind.
void TestDocxExport::failed_write_keeps_the_old_file() {
    const QString folder = dir_.filePath(QStringLiteral("full-disk"));
    QVERIFY(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("script.docx"));
    // 3000 bytes are more than the 2000 allowed below, so a file rewritten under the limit could
    // not equal the old content.
    const QByteArray old_bytes(3000, 'o');
    {
        // The inner block closes the file, which puts the old bytes on disk before the export
        // starts.
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old_bytes);
    }
    // Random letters do not compress: the package is far above the limit.
    QString text;
    // A random choice among 26 letters carries about 4.7 bits, so 40000 of them need some 23 KB
    // even when compressed well, against a limit of 2000 bytes.
    for (int i = 0; i < 40000; ++i) {
        text += QChar('a' + QRandomGenerator::global()->bounded(26));
    }
    QTextDocument doc;
    doc.setPlainText(text);

    // The file size limit makes every write past 2000 bytes fail as a full
    // disk would, in the middle of writing.
    rlimit old_limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default this signal ends the process when a write passes the limit. With it ignored, the
    // write returns an error that the export can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    small.rlim_cur = 2000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const DocxExportResult result = export_qt_document_to_docx(doc, target);
    // Put back before the checks, because a failed check leaves the function at once and the small
    // limit would then hit the later tests and the test log.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    QVERIFY(!result.ok);
    // The message has to name the target the user chose, whatever file was being written when the
    // error came.
    QVERIFY2(result.error.contains(target), qPrintable(result.error));
    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old_bytes);
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // found.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"script.docx"});

    // Without the limit the same export replaces the file.
    QVERIFY(export_qt_document_to_docx(doc, target).ok);
    // A ZIP package starts with the letters PK, so the old content is gone. Both are ASCII and
    // come through the UTF-8 decoding unchanged.
    QVERIFY(read_file(target).startsWith(QStringLiteral("PK")));
}

// The paths are relative to the temporary folder. In the first row the parent folder does not
// exist and the export must not create it; in the second a folder already has the target's name.
void TestDocxExport::unwritable_targets_data() {
    QTest::addColumn<QString>("relative");
    QTest::newRow("robustness: a missing folder") << "no/such/folder/out.docx";
    QTest::newRow("robustness: a folder in the way") << "a-folder.docx";
}

void TestDocxExport::unwritable_targets() {
    QFETCH(QString, relative);
    // Runs for each row. mkpath also succeeds when the folder is already there, so the second run
    // does no harm.
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("a-folder.docx")));
    const QString target = dir_.filePath(relative);
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("text"));
    const DocxExportResult result = export_qt_document_to_docx(doc, target);
    QVERIFY(!result.ok);
    // The reason names the file and the system's cause.
    QVERIFY2(result.error.startsWith(QStringLiteral("Cannot write ") + target + ": "),
             qPrintable(result.error));
    // A longer message proves that some cause follows the prefix. The wording is the system's and
    // may vary, so it is not compared.
    QVERIFY(result.error.size() > (QStringLiteral("Cannot write ") + target + ": ").size());
    // Asks for a regular file, not for mere existence, because in the second row the path does
    // exist, as a folder.
    QVERIFY(!QFileInfo(target).isFile());
}

void TestDocxExport::suggested_path_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("untitled") << QString() << "Quorvelith Export.docx";
    QTest::newRow("script file") << "/home/op/shows/evening.qvlith"
                                 << "/home/op/shows/evening.docx";
    // Only the part after the last dot is replaced, so "news.v2.quorvelith" keeps its "v2".
    QTest::newRow("only the last extension") << "/home/op/news.v2.quorvelith"
                                             << "/home/op/news.v2.docx";
    QTest::newRow("html file") << "/tmp/a b/script.html"
                               << "/tmp/a b/script.docx";
}

void TestDocxExport::suggested_path() {
    QFETCH(QString, current);
    QFETCH(QString, suggested);
    // A null string in the row stands for a document without a file and becomes an empty optional,
    // for which the command offers its fixed default name.
    const std::optional<QString> file =
        current.isNull() ? std::nullopt : std::optional<QString>(current);
    QCOMPARE(DocxExportCommand::suggested_path(file), suggested);
}

void TestDocxExport::extension_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/tmp/out"
                                  << "/tmp/out.docx";
    // The extension is added, not swapped, so the name as chosen stays visible in the result.
    QTest::newRow("other extension") << "/tmp/out.doc"
                                     << "/tmp/out.doc.docx";
    QTest::newRow("already docx") << "/tmp/out.docx"
                                  << "/tmp/out.docx";
    // The check ignores case, so a name in capitals is left exactly as chosen and gets no second
    // extension.
    QTest::newRow("upper case docx") << "/tmp/OUT.DOCX"
                                     << "/tmp/OUT.DOCX";
}

void TestDocxExport::extension() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(DocxExportCommand::with_docx_extension(chosen), written);
}

// Replaces both of the command's user-facing hooks and goes through it three times: a cancel, a
// success and a failure. The variables are captured by reference, so setting answer between the
// calls decides what the next dialog returns.
void TestDocxExport::command_flow() {
    QTextEdit editor;
    editor.setHtml(QStringLiteral("<p>Script <b>text</b></p>"));
    AppServices services;
    // Only the path matters, as the command derives its suggestion from it. The file itself is not
    // created by this test.
    std::optional<QString> current = dir_.filePath(QStringLiteral("show.qvlith"));
    DocxExportCommand command(&editor, &services, nullptr, [&] { return current; });
    QString offered;
    QString answer;
    // The dialog answers at once; an empty answer is a cancel, which never
    // calls back.
    command.choose_file = [&](const QString& suggested,
                              const std::function<void(const QString&)>& chosen) {
        // Recorded before the answer is looked at, so the suggestion can be checked after a cancel
        // as well.
        offered = suggested;
        if (!answer.isEmpty()) {
            // Called before choose_file returns, so the export and its message are done when
            // on_export_docx comes back and the checks need no event loop.
            chosen(answer);
        }
    };
    QStringList messages;
    command.show_message = [&](DocxExportCommand::MessageKind kind, const QString& title,
                               const QString& text) {
        // The kind is kept as its number: the expected strings start with 0 for the success and 1
        // for the failure, so reordering the enumerators breaks them.
        messages << QString::number(int(kind)) + QLatin1Char('|') + title + QLatin1Char('|') + text;
    };

    // Cancelled: nothing written, nothing shown.
    command.on_export_docx();
    QCOMPARE(offered, dir_.filePath(QStringLiteral("show.docx")));
    QVERIFY(messages.isEmpty());
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("show.docx"))));

    // A name without the extension gets it, and the editor's text is written.
    answer = dir_.filePath(QStringLiteral("chosen"));
    command.on_export_docx();
    const QString written = answer + QStringLiteral(".docx");
    // Comparing the whole list also proves there was exactly one message. The path in it is the
    // one with the added extension, not the one that was chosen.
    QCOMPARE(messages, QStringList{QStringLiteral("0|Exported DOCX|Saved to:\n") + written});
    QTextDocument back;
    back.setHtml(docx_to_html(written));
    QCOMPARE(back.toPlainText(), QStringLiteral("Script text"));

    // A failure is a warning with the reason; nothing is written.
    messages.clear();
    // Ends in .docx already, so the command leaves the name alone and the message can be compared
    // with answer itself.
    answer = dir_.filePath(QStringLiteral("missing/folder/x.docx"));
    command.on_export_docx();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QStringLiteral("1|Export DOCX Failed|Failed to export "
                                                        "DOCX:\nCannot write ") +
                                         answer),
             qPrintable(messages.first()));
    QVERIFY(!QFile::exists(answer));
}

// Leaves both hooks at their defaults to cover the real widgets. They are looked up as children of
// the window, so the command has to parent them to it.
void TestDocxExport::real_dialogs_do_not_wait() {
    QWidget window;
    QTextEdit editor(&window);
    editor.setPlainText(QStringLiteral("From the dialog"));
    AppServices services;
    DocxExportCommand command(&editor, &services, &window, [] { return std::nullopt; });
    command.on_export_docx();
    // The call returned with the dialog open: it runs no loop of its own.
    auto* dialog = window.findChild<QFileDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Export DOCX"));
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Word Document (*.docx)")});
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    // Only the file name is compared, because the folder the dialog starts in depends on the
    // machine.
    QCOMPARE(dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1),
             QStringLiteral("Quorvelith Export.docx"));

    const QString target = dir_.filePath(QStringLiteral("from-dialog.docx"));
    dialog->selectFile(target);
    // QFileDialog declares accept as protected while QDialog has it public, hence the cast. The
    // function is virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    // The file exists as soon as accept returns, so the export runs directly from the dialog's
    // signal.
    QVERIFY(QFile::exists(target));
    // The box is open while the test goes on, so the message does not wait for an answer either.
    auto* box = window.findChild<QMessageBox*>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Exported DOCX"));
    QCOMPARE(box->text(), QStringLiteral("Saved to:\n") + target);
}

// Creates a QApplication, which the text editors and dialogs in these tests need.
QTEST_MAIN(TestDocxExport)
#include "test_docx_export.moc"
