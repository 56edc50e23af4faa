/*
 * Exercises the conversion of RTF, DOC and HTML files to HTML text, with real soffice and pandoc
 * where they are installed and with small shell scripts posing as them elsewhere. initTestCase
 * writes the shared input files into one temporary folder and points soffice at a private profile;
 * the tests then call import_to_html or its helper functions and look at the returned HTML or the
 * error message. The converter search paths and the timeout are global settings, so a test sets
 * them before it imports and cleanup puts them back afterwards. Scripts report what they saw
 * through files in the shared folder, which the tests read once the import has returned.
 */
#include "documents/document_roundtrip/import_converter.h"
#include "documents/quorvelith_html/html_sanitizers.h"
#include "text/html_tree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

using namespace qv;
using namespace qv::document_roundtrip;

namespace {

// The expected texts further down follow from this sample, such as "Plain bold italic under red
// big" for the first paragraph. \cf1 picks red because the colour table starts with an empty entry
// 0, and \fs48 counts half points, so "big" is 24 pt.
const QByteArray RTF =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
    "{\\colortbl;\\red255\\green0\\blue0;}\n"
    "\\pard Plain {\\b bold} {\\i italic} {\\ul under} {\\cf1 red} {\\fs48 big}\\par\n"
    "\\pard Second paragraph\\par\n}\n";

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // write() returns the number of bytes taken, or -1 on failure, so a short write also counts as
    // failed.
    return f.write(bytes) == bytes.size();
}

// The script sets its own PATH, so that sleep and basename are found whatever environment the
// converter is started with.
bool write_script(const QString& path, const QByteArray& body) {
    if (!write_file(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body)) {
        return false;
    }
    // The execute bit is what makes the file count as a tool; detect_tools_on_search_path relies
    // on a file from plain write_file being passed over.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
}

// A process that is gone or a zombie no longer runs.
bool process_gone(qint64 pid) {
    // Linux keeps this file for as long as the process has an entry, so failing to open it means
    // that the process has ended and been reaped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or a ")", so the last one
    // is searched. In "12 (sh) Z 1" it is at index 6, and the state letter is two further on, at
    // 8.
    const int close = text.lastIndexOf(')');
    // With no ")" the read came back empty or cut short, as when the process vanishes between open
    // and read; that counts as gone too.
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// Turns a thrown DocumentImportError into its message so that tests can compare plain strings.
// Other exception types pass through and fail the test on their own.
QString error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const DocumentImportError& e) {
        return e.message();
    }
    // A visible marker instead of an empty string: a call that wrongly succeeds then shows up in
    // the failure output and can't match an expected message.
    return QStringLiteral("<no error>");
}

QStringList read_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A file ending in a newline splits into one piece too many: "a\nb\n" gives "a", "b" and "".
    // Dropping that last piece leaves one entry per written line, and an empty file gives an empty
    // list.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Text of the elements of that name, joined by "|".
QString texts_of(const QString& html, const QString& name) {
    QStringList out;
    const HtmlTree tree = HtmlTree::parse(html);
    for (const HtmlNode& n : tree.find_all(name)) {
        // simplified() folds line breaks and repeated spaces into single ones, so a converter's
        // pretty-printing doesn't affect the comparison.
        out << n.text().simplified();
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

// Qt Test runs the slots in the order of declaration, initTestCase first and cleanup after each
// test. A slot ending in _data fills the table of rows for the slot of the same name without that
// ending.
class TestImportConverter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void read_text_file_data();
    void read_text_file();
    void read_text_file_missing();
    void find_converted_file_data();
    void find_converted_file();
    void select_converter_data();
    void select_converter();
    void detect_tools_on_search_path();
    void html_and_unsupported_formats();
    void real_soffice_doc();
    void real_soffice_rtf_with_awkward_path();
    void pandoc_only_converts_rtf_but_not_doc();
    void no_converter_at_all();
    void fake_converter_outcomes_data();
    void fake_converter_outcomes();
    void rtf_that_libreoffice_cannot_read_goes_to_pandoc_data();
    void rtf_that_libreoffice_cannot_read_goes_to_pandoc();
    void command_lines();
    void converter_that_never_exits_is_killed();
    void converter_that_cannot_start();

private:
    // Puts an executable script of the given name into a new folder and returns that folder, ready
    // for set_converter_search_paths. An empty string means that the script couldn't be written.
    QString fake_bin(const QString& name, const QByteArray& script);

    QTemporaryDir dir_;
    // A profile of its own keeps soffice away from the user's settings and from an instance
    // already running on them. command_lines expects exactly this folder in the first argument.
    QTemporaryDir profile_;
    QString soffice_;
    QString pandoc_;
    QString rtf_;
    // Stays empty when soffice isn't installed; real_soffice_doc skips itself in that case before
    // it uses the path.
    QString doc_;
    QString awkward_rtf_;
    // Only ever grows, so folders and files made by different tests and data rows in the shared
    // dir_ get different names.
    int counter_ = 0;
};

void TestImportConverter::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(profile_.isValid());
    // Set once and not undone by cleanup, so it holds for the whole run.
    set_soffice_profile_dir(profile_.path());
    soffice_ = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    pandoc_ = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    rtf_ = dir_.filePath(QStringLiteral("rich.rtf"));
    QVERIFY(write_file(rtf_, RTF));
    // The name starts with a dash, has spaces and both kinds of quotes, and goes beyond ASCII. It
    // breaks if it is passed through a shell unquoted, taken for an option or encoded wrongly.
    awkward_rtf_ = dir_.filePath(QStringLiteral("-odd name 'q' \"dq\" \u00fcn\u00ef.rtf"));
    QVERIFY(write_file(awkward_rtf_, RTF));

    // One DOC for the whole run: every soffice start costs seconds.
    if (!soffice_.isEmpty()) {
        // soffice is started directly here, not through the converter under test, because this
        // only prepares an input file.
        QProcess p;
        p.start(soffice_, {QStringLiteral("-env:UserInstallation=") +
                               QUrl::fromLocalFile(profile_.path()).toString(),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("doc"), QStringLiteral("--outdir"), dir_.path(), rtf_});
        // False comes back both when the time runs out and when the program can't start. A failure
        // in initTestCase keeps the test functions from running.
        QVERIFY(p.waitForFinished(120000));
        doc_ = dir_.filePath(QStringLiteral("rich.doc"));
        // The file is checked rather than the exit code; soffice names it after the input's stem,
        // so rich.rtf becomes rich.doc.
        QVERIFY2(QFile::exists(doc_), p.readAllStandardError().constData());
    }
}

void TestImportConverter::cleanup() {
    // Runs after each data row as well, and also after a failure, so fake tools and the short
    // timeout can't reach the next test. The tests with the real soffice depend on this to find
    // the installed program again.
    set_converter_search_paths({});
    set_converter_timeout_ms(0);
}

QString TestImportConverter::fake_bin(const QString& name, const QByteArray& script) {
    // A new folder per call, "bin1", "bin2" and so on, means that a search path naming it offers
    // this one script and no tool left by another test.
    const QString bin = dir_.filePath(QStringLiteral("bin%1").arg(++counter_));
    QDir().mkpath(bin);
    if (!write_script(QDir(bin).filePath(name), script)) {
        return QString();
    }
    return bin;
}

void TestImportConverter::read_text_file_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Holds a Latin-1 letter, a character beyond Latin-1 and an emoji beyond 16 bits, which takes
    // two UTF-16 units. The 16 units of the string make 32 bytes in the UTF-16 rows.
    const QString sample = QStringLiteral("<p>caf\u00e9 \u2022 \U0001F600</p>");
    QByteArray le("\xFF\xFE", 2);
    // utf16() hands out units in the host's byte order, so these bytes are little-endian on a
    // little-endian host. The length is doubled because a unit takes two bytes.
    le.append(reinterpret_cast<const char*>(sample.utf16()), sample.size() * 2);
    QByteArray be("\xFE\xFF", 2);
    for (const QChar c : sample) {
        // High byte first, built by hand so that it doesn't depend on the host: the bullet U+2022
        // becomes 0x20 0x22.
        be.append(char(c.unicode() >> 8));
        be.append(char(c.unicode() & 0xFF));
    }
    // Without a mark the reader has to judge by the bytes. The accented letter is E9 00 here,
    // which is not valid UTF-8, so that reading is ruled out.
    QByteArray bare_le(reinterpret_cast<const char*>(sample.utf16()), sample.size() * 2);
    QTest::newRow("UTF-8") << sample.toUtf8() << sample;
    QTest::newRow("UTF-8 with byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + sample.toUtf8() << sample;
    QTest::newRow("UTF-16 little-endian with mark") << le << sample;
    QTest::newRow("UTF-16 big-endian with mark") << be << sample;
    QTest::newRow("UTF-16 without mark") << bare_le << sample;
    // Five bytes can't be whole UTF-16 units, and E9 followed by "!" isn't valid UTF-8, which
    // leaves Latin-1.
    QTest::newRow("Latin-1 of odd length")
        << QByteArray("caf\xE9!") << QStringLiteral("caf\u00e9!");
    QTest::newRow("Latin-1 of even length")
        << QByteArray("<p>caf\xE9</p>") << QStringLiteral("<p>caf\u00e9</p>");
    // After the mark comes D800, a high surrogate, followed by 0041 instead of its partner. The
    // mark alone must not decide: the six bytes come back as six Latin-1 characters, mark
    // included. The length is given because the bytes contain zeros.
    QTest::newRow("UTF-16 mark with a lone surrogate is Latin-1")
        << QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6)
        << QString::fromLatin1("\xFF\xFE\x00\xD8\x41\x00", 6);
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestImportConverter::read_text_file() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = dir_.filePath(QStringLiteral("text%1.htm").arg(++counter_));
    QVERIFY(write_file(path, bytes));
    QCOMPARE(_read_text_file(path), text);
    // For an .htm file the whole import is just this read, so the markup must come back unchanged
    // and no converter is needed.
    QCOMPARE(import_to_html(path), text);
}

void TestImportConverter::read_text_file_missing() {
    const QString path = dir_.filePath(QStringLiteral("nope.html"));
    const QString message = error_of([&] { _read_text_file(path); });
    // The message has to name the file, since the user sees nothing else that tells which one
    // failed to open.
    QVERIFY2(message.contains(path), qPrintable(message));
}

void TestImportConverter::find_converted_file_data() {
    // Each row lists the names to create in an output folder; one with a trailing slash becomes a
    // folder. The search is for the stem "doc" with html before htm.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found");
    QTest::newRow("stem with the first extension")
        << QStringList{"a.htm", "doc.htm", "doc.html"} << "doc.html";
    QTest::newRow("stem with the second extension")
        << QStringList{"a.html", "doc.htm"} << "doc.htm";
    // The extension order is applied before the name order: a.htm sorts first, yet z.html is taken
    // because html is asked for first.
    QTest::newRow("another name, first extension wins over order")
        << QStringList{"a.htm", "z.html"} << "z.html";
    QTest::newRow("another name, first by name") << QStringList{"b.html", "a.html"} << "a.html";
    QTest::newRow("only the second extension") << QStringList{"x.txt", "y.htm"} << "y.htm";
    QTest::newRow("nothing") << QStringList{"x.txt", "doc"} << "";
    // A folder called doc.html has the right name but holds no output to read, so the result is
    // empty.
    QTest::newRow("a folder is no file") << QStringList{"doc.html/"} << "";
}

void TestImportConverter::find_converted_file() {
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    QTemporaryDir out;
    for (const QString& f : files) {
        if (f.endsWith(QLatin1Char('/'))) {
            QDir(out.path()).mkpath(f);
        } else {
            QVERIFY(write_file(QDir(out.path()).filePath(f), "x"));
        }
    }
    const QString result = _find_converted_file(out.path(), QStringLiteral("doc"), {"html", "htm"});
    // An empty expectation is compared with an empty string directly, because filePath("") would
    // give the folder's own path.
    QCOMPARE(result, found.isEmpty() ? QString() : QDir(out.path()).filePath(found));
}

void TestImportConverter::select_converter_data() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("present");
    QTest::addColumn<bool>("macos");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("macOS prefers textutil") << ".doc"
                                            << "textutil soffice pandoc" << true << "textutil";
    QTest::newRow("textutil ignored elsewhere") << ".doc"
                                                << "textutil soffice" << false << "soffice";
    QTest::newRow("soffice before pandoc") << ".rtf"
                                           << "soffice pandoc" << false << "soffice";
    QTest::newRow("pandoc for rtf") << ".rtf"
                                    << "pandoc" << false << "pandoc";
    QTest::newRow("pandoc for docx") << ".docx"
                                     << "pandoc" << false << "pandoc";
    // pandoc has no reader for the old binary format, so its presence doesn't help and the choice
    // is empty, as with no tool at all.
    QTest::newRow("pandoc can't read doc") << ".doc"
                                           << "pandoc" << false << "";
    QTest::newRow("textutil alone elsewhere") << ".rtf"
                                              << "textutil" << false << "";
    // Splitting the empty string gives one empty piece, which matches no tool name, so all three
    // tools are entered as absent.
    QTest::newRow("nothing") << ".rtf"
                             << "" << true << "";
}

void TestImportConverter::select_converter() {
    QFETCH(QString, ext);
    QFETCH(QString, present);
    QFETCH(bool, macos);
    QFETCH(QString, chosen);
    ConverterTools tools;
    for (const QString& name : {"textutil", "soffice", "pandoc"}) {
        const bool here = present.split(QLatin1Char(' ')).contains(name);
        // Absent tools get an entry too, with an empty path, in the shape that
        // detect_converter_tools returns. The "/x/" paths don't have to exist, because the
        // selection starts nothing.
        tools[name] = ConverterTool{here, here ? QStringLiteral("/x/") + name : QString()};
    }
    QCOMPARE(select_import_converter(ext, tools, macos), chosen);
}

void TestImportConverter::detect_tools_on_search_path() {
    const QString bin = fake_bin(QStringLiteral("pandoc"), "exit 0\n");
    // A file with the right name but without the execute bit must be reported as not available,
    // with an empty path.
    QVERIFY(write_file(QDir(bin).filePath(QStringLiteral("soffice")), "not executable"));
    set_converter_search_paths({bin});
    const ConverterTools tools = detect_converter_tools();
    // There is one entry per known tool, found or not, so callers can use at() without a check for
    // the key.
    QCOMPARE(tools.size(), size_t(3));
    QVERIFY(tools.at("pandoc").available);
    QCOMPARE(tools.at("pandoc").path, QDir(bin).filePath(QStringLiteral("pandoc")));
    QVERIFY(!tools.at("soffice").available);
    QVERIFY(tools.at("soffice").path.isEmpty());
    QVERIFY(!tools.at("textutil").available);
    // Looked up anew: a tool that appears later is found on the next call.
    QVERIFY(write_script(QDir(bin).filePath(QStringLiteral("textutil")), "exit 0\n"));
    QVERIFY(detect_converter_tools().at("textutil").available);
}

void TestImportConverter::html_and_unsupported_formats() {
    // The upper-case ending shows that the extension is compared without regard to case.
    const QString html = dir_.filePath(QStringLiteral("page.HTML"));
    QVERIFY(write_file(html, "<p>hello</p>"));
    QCOMPARE(import_to_html(html), QStringLiteral("<p>hello</p>"));
    const QString pdf = dir_.filePath(QStringLiteral("file.pdf"));
    QVERIFY(write_file(pdf, "%PDF"));
    QCOMPARE(error_of([&] { import_to_html(pdf); }),
             QStringLiteral("Unsupported import format: .pdf"));
    const QString txt = dir_.filePath(QStringLiteral("notes.txt"));
    QVERIFY(write_file(txt, "text"));
    QCOMPARE(error_of([&] { import_to_html(txt); }),
             QStringLiteral("Unsupported import format: .txt"));
}

void TestImportConverter::real_soffice_doc() {
    if (soffice_.isEmpty()) {
        QSKIP("soffice is not installed");
    }
    const QString html = import_to_html(doc_);
    const QString text = HtmlTree::parse(html).text().simplified();
    // Compared through the text of the whole tree, because the words sit in separate formatting
    // elements and soffice chooses the markup around them.
    QVERIFY2(text.contains(QStringLiteral("Plain bold italic under red big")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Second paragraph")));
    QVERIFY2(texts_of(html, QStringLiteral("b")).contains(QStringLiteral("bold")),
             qPrintable(html));
    QVERIFY(texts_of(html, QStringLiteral("i")).contains(QStringLiteral("italic")));
    QVERIFY(texts_of(html, QStringLiteral("u")).contains(QStringLiteral("under")));
    // The DOC import then keeps only inline formatting.
    const QString clean = quorvelith_html::sanitize_inline_only_html(html);
    HtmlTree tree = HtmlTree::parse(clean);
    QVERIFY(tree.find_all(QStringLiteral("style")).empty());
    QVERIFY(tree.find_by_attribute(QStringLiteral("class")).empty());
    QVERIFY(tree.text().simplified().contains(QStringLiteral("Second paragraph")));
}

void TestImportConverter::real_soffice_rtf_with_awkward_path() {
    if (soffice_.isEmpty()) {
        QSKIP("soffice is not installed");
    }
    // Reaches the real soffice with the difficult file name, so a quoting or encoding mistake
    // shows up as a failed import rather than as a wrong argument.
    const QString html = import_to_html(awkward_rtf_);
    QVERIFY2(HtmlTree::parse(html).text().simplified().contains(QStringLiteral("Second paragraph")),
             qPrintable(html));
    QVERIFY(texts_of(html, QStringLiteral("i")).contains(QStringLiteral("italic")));
}

void TestImportConverter::pandoc_only_converts_rtf_but_not_doc() {
    if (pandoc_.isEmpty()) {
        QSKIP("pandoc is not installed");
    }
    const QString bin = dir_.filePath(QStringLiteral("pandoc-only"));
    QDir().mkpath(bin);
    // The folder holds a link to pandoc and nothing else. Searching pandoc's own folder instead
    // could also find a soffice installed beside it.
    QVERIFY(QFile::link(pandoc_, QDir(bin).filePath(QStringLiteral("pandoc"))));
    set_converter_search_paths({bin});
    const QString html = import_to_html(awkward_rtf_);
    // pandoc marks bold and italic with strong and em, unlike the b and i that the soffice test
    // looks for.
    QVERIFY2(texts_of(html, QStringLiteral("strong")).contains(QStringLiteral("bold")),
             qPrintable(html));
    QVERIFY(texts_of(html, QStringLiteral("em")).contains(QStringLiteral("italic")));
    const QString doc = dir_.filePath(QStringLiteral("any.doc"));
    // The content doesn't matter: the extension alone leaves no usable converter, and the import
    // stops before anything is started.
    QVERIFY(write_file(doc, "not really"));
    QCOMPARE(error_of([&] { import_to_html(doc); }),
             QStringLiteral("No converter available for .doc -> html"));
}

void TestImportConverter::no_converter_at_all() {
    // This folder is never created, so a search path entry that doesn't exist must simply yield no
    // tools.
    set_converter_search_paths({dir_.filePath(QStringLiteral("empty-bin"))});
    QCOMPARE(error_of([&] { import_to_html(rtf_); }),
             QStringLiteral("No converter available for .rtf -> html"));
    const QString upper = dir_.filePath(QStringLiteral("LOUD.DOC"));
    QVERIFY(write_file(upper, "x"));
    QCOMPARE(error_of([&] { import_to_html(upper); }),
             QStringLiteral("No converter available for .doc -> html"));
}

void TestImportConverter::fake_converter_outcomes_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("script");
    // Empty means that the import succeeds with expected_html. An entry ending in ": " is compared
    // as the whole message, any other one as a part of it.
    QTest::addColumn<QString>("expected_error");
    QTest::addColumn<QString>("expected_html");
    QTest::newRow("soffice exits 0 and writes nothing")
        << "soffice" << QByteArray("exit 0\n") << "soffice did not produce html output"
        << "";
    QTest::newRow("pandoc exits 0 and writes nothing")
        << "pandoc" << QByteArray("exit 0\n") << "output.html"
        << "";
    // The spaces around the words are there to be trimmed: the message must continue with "boom"
    // right after "soffice failed: ".
    QTest::newRow("soffice fails with a message")
        << "soffice" << QByteArray("echo '  boom happened  ' >&2\nexit 3\n")
        << "soffice failed: boom happened"
        << "";
    QTest::newRow("pandoc fails silently")
        << "pandoc" << QByteArray("exit 1\n") << "pandoc failed: "
        << "";
    // The loop shifts through the arguments and keeps the one after --outdir. The file then
    // differs from the input in its stem and uses the second extension, so it is found only by the
    // fallback search.
    QTest::newRow("soffice writes another name")
        << "soffice"
        << QByteArray("while [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n"
                      "printf '<p>other</p>' > \"$out/renamed.htm\"\n")
        << ""
        << "<p>other</p>";
}

void TestImportConverter::fake_converter_outcomes() {
    QFETCH(QString, tool);
    QFETCH(QByteArray, script);
    QFETCH(QString, expected_error);
    QFETCH(QString, expected_html);
    set_converter_search_paths({fake_bin(tool, script)});
    if (expected_error.isEmpty()) {
        QCOMPARE(import_to_html(rtf_), expected_html);
    } else {
        const QString message = error_of([&] { import_to_html(rtf_); });
        if (expected_error.endsWith(QLatin1String(": "))) {
            // Trimming and adding one space gives back "pandoc failed: ". Comparing the whole
            // message proves that nothing follows when the tool printed no error text.
            QCOMPARE(message, expected_error.trimmed() + QLatin1Char(' '));
        } else {
            QVERIFY2(message.contains(expected_error), qPrintable(message));
        }
    }
}

void TestImportConverter::rtf_that_libreoffice_cannot_read_goes_to_pandoc_data() {
    QTest::addColumn<QByteArray>("soffice");
    QTest::addColumn<QString>("expected_text");
    // The loop stops with one argument left, the input path, so $1 is rich.rtf afterwards and the
    // output is rich.html in the folder after --outdir. The rows replace %s with the HTML to
    // write.
    const QByteArray writes =
        "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n"
        "base=$(basename \"$1\"); printf '%s' > \"$out/${base%.*}.html\"\n";
    QTest::newRow("LibreOffice fails") << QByteArray("echo 'general error' >&2\nexit 1\n")
                                       << "Plain bold italic under red big|Second paragraph";
    // The script exits with 0 and leaves a file, but a document without any visible text counts as
    // unread, so pandoc gets its turn.
    QTest::newRow("LibreOffice finds no text")
        << QByteArray(writes).replace("%s", "<html><body><p> </p></body></html>")
        << "Plain bold italic under red big|Second paragraph";
    QTest::newRow("LibreOffice reads it: its result stands")
        << QByteArray(writes).replace("%s", "<html><body><p>From LibreOffice</p></body></html>")
        << "From LibreOffice";
}

void TestImportConverter::rtf_that_libreoffice_cannot_read_goes_to_pandoc() {
    QFETCH(QByteArray, soffice);
    QFETCH(QString, expected_text);
    if (pandoc_.isEmpty()) {
        QSKIP("pandoc is not installed");
    }
    // A stand-in LibreOffice beside the real pandoc.
    const QString pandoc_bin = dir_.filePath(QStringLiteral("pandoc_bin%1").arg(++counter_));
    QVERIFY(QDir().mkpath(pandoc_bin));
    QVERIFY(QFile::link(pandoc_, pandoc_bin + QStringLiteral("/pandoc")));
    // Both tools are on the search path in separate folders, so soffice is tried first and pandoc
    // remains available as the second choice.
    set_converter_search_paths({fake_bin(QStringLiteral("soffice"), soffice), pandoc_bin});
    QCOMPARE(texts_of(import_to_html(rtf_), QStringLiteral("p")), expected_text);
}

void TestImportConverter::command_lines() {
    const QString args_file = dir_.filePath(QStringLiteral("args.txt"));
    // printf repeats its format for each argument, which gives one line per argument. The
    // redirection replaces the file, so it holds the latest call only.
    const QByteArray record = "printf '%s\\n' \"$@\" > '" + args_file.toUtf8() + "'\n";
    const QString input = awkward_rtf_;

    // soffice: the output folder is a fresh temporary folder, removed after.
    QString bin =
        fake_bin(QStringLiteral("soffice"),
                 record + "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n"
                          "base=$(basename \"$1\"); printf '<p>soffice</p>' > "
                          "\"$out/${base%.*}.html\"\n");
    set_converter_search_paths({bin});
    QCOMPARE(import_to_html(input), QStringLiteral("<p>soffice</p>"));
    QStringList args = read_lines(args_file);
    // value(0) gives an empty string if nothing was recorded, so the comparison fails cleanly.
    // Once it has passed, the list can't be empty and removeFirst is allowed.
    QCOMPARE(args.value(0), QStringLiteral("-env:UserInstallation=") +
                                QUrl::fromLocalFile(profile_.path()).toString());
    args.removeFirst();
    QCOMPARE(args.size(), 6);
    QCOMPARE(args.mid(0, 4), (QStringList{"--headless", "--convert-to", "html", "--outdir"}));
    QCOMPARE(args.at(5), input);
    // The script wrote into this folder, so it existed during the run; it has to be gone as soon
    // as the import returns.
    QVERIFY(!QFileInfo::exists(args.at(4)));

    // pandoc.
    bin = fake_bin(QStringLiteral("pandoc"), record + "printf '<p>pandoc</p>' > \"$5\"\n");
    set_converter_search_paths({bin});
    QCOMPARE(import_to_html(input), QStringLiteral("<p>pandoc</p>"));
    args = read_lines(args_file);
    QCOMPARE(args.size(), 5);
    QCOMPARE(args.at(0), input);
    QCOMPARE(args.mid(1, 3), (QStringList{"-t", "html", "-o"}));
    QCOMPARE(QFileInfo(args.at(4)).fileName(), QStringLiteral("output.html"));
    QVERIFY(!QFileInfo::exists(QFileInfo(args.at(4)).path()));

    // textutil, as macOS runs it, with a relative path that starts with "-".
    bin = fake_bin(QStringLiteral("textutil"), record + "printf '<p>textutil</p>' > \"$5\"\n");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    // Called directly with the tool's name, since import_to_html would pick textutil on macOS
    // only. The relative name resolves because the current folder is the one that holds the file.
    const QString html = convert_with_tool(QStringLiteral("textutil"),
                                           QDir(bin).filePath(QStringLiteral("textutil")),
                                           QFileInfo(input).fileName());
    // Restored before the checks: a failing QCOMPARE returns from the function at once and would
    // leave later tests in the wrong folder.
    QDir::setCurrent(cwd);
    QCOMPARE(html, QStringLiteral("<p>textutil</p>"));
    args = read_lines(args_file);
    QCOMPARE(args.size(), 5);
    QCOMPARE(args.mid(0, 2), (QStringList{"-convert", "html"}));
    // The relative name has to arrive as an absolute path; otherwise its leading dash would make
    // textutil take it for an option.
    QCOMPARE(args.at(2), input);
    QCOMPARE(args.at(3), QStringLiteral("-output"));
    QCOMPARE(QFileInfo(args.at(4)).fileName(), QFileInfo(input).completeBaseName() + ".html");
}

void TestImportConverter::converter_that_never_exits_is_killed() {
    const QString pid_file = dir_.filePath(QStringLiteral("pids.txt"));
    // The script leaves a child running and waits for it. $$ is the script's own process id and $!
    // that of the sleep, written as two numbers on one line.
    const QString bin = fake_bin(QStringLiteral("soffice"),
                                 "sleep 600 &\necho $$ $! > '" + pid_file.toUtf8() + "'\nwait\n");
    set_converter_search_paths({bin});
    // Short enough for a quick test, but the script must manage to write its ids within this time,
    // because they are read below.
    set_converter_timeout_ms(1500);
    const QString message = error_of([&] { import_to_html(rtf_); });
    QVERIFY2(message.startsWith(QStringLiteral("soffice failed: ")), qPrintable(message));
    const QStringList pids = read_lines(pid_file).value(0).split(QLatin1Char(' '));
    QCOMPARE(pids.size(), 2);
    // The converter and the helper it started are both ended.
    QTRY_VERIFY_WITH_TIMEOUT(process_gone(pids.at(0).toLongLong()), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(process_gone(pids.at(1).toLongLong()), 10000);
}

void TestImportConverter::converter_that_cannot_start() {
    // A program that can't be started has to end in the same kind of error as one that fails, with
    // the tool's name in front.
    const QString message = error_of([&] {
        convert_with_tool(QStringLiteral("pandoc"), dir_.filePath(QStringLiteral("missing-tool")),
                          rtf_);
    });
    QVERIFY2(message.startsWith(QStringLiteral("pandoc failed: ")), qPrintable(message));
}

// Creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestImportConverter)
#include "test_import_converter.moc"
