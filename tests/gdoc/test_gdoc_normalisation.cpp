/*
 * Checks, without any window, the text work done on an exported document: deciding whether an
 * answer can be a document at all, cleaning its HTML, counting formatting that the program does
 * not keep as it is, and computing a fingerprint that ignores cosmetic changes. Most tests are
 * tables, where a _data slot lists inputs with expected results and the slot of the same name runs
 * them one by one. The normaliser rows go through wrap() and normalised(), are parsed again and
 * checked on a single element, so they do not depend on the exact layout of the output. The tests
 * share no state and can run in any order.
 */
#include "gdoc/gdoc_export_check.h"
#include "gdoc/gdoc_html_normaliser.h"
#include "gdoc/script_fingerprint.h"
#include "text/html_tree.h"

#include <QtTest>

using namespace qv;

namespace {

// Makes a whole page from a fragment. A style element in the fragment lands in the body, and the
// rows below that use one expect its rules to apply from there.
QString wrap(const QString& body) {
    return QStringLiteral("<html><head></head><body>%1</body></html>").arg(body);
}

// Turns a failure into a text that starts with "ERROR", which the table test looks for, so a
// refused input shows its message instead of an empty result. The empty second argument means that
// no log is wanted.
QString normalised(const QString& body) {
    QString error;
    const auto out = GdocHtmlNormaliser::preprocess_html(wrap(body), {}, &error);
    return out.value_or(QStringLiteral("ERROR: ") + error);
}

} // namespace

class TestGdocNormalisation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void preserve_empty_lines_data();
    void preserve_empty_lines();
    void preprocess_data();
    void preprocess();
    void preprocess_is_deterministic();
    void list_start_that_is_no_number_fails();
    void nested_empty_paragraphs_data();
    void nested_empty_paragraphs();
    void export_check_data();
    void export_check();
    void body_style_is_fixed();
    void logs_each_step();
    void count_non_standard_data();
    void count_non_standard();
    void number_and_value_normalisation_data();
    void number_and_value_normalisation();
    void fingerprint_data();
    void fingerprint();
    void fingerprint_json_escapes_non_ascii();
};

// An empty paragraph is dropped at the start or end of the text but stands for a blank line
// between two others, so there it is kept in a short form.
void TestGdocNormalisation::preserve_empty_lines_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Both paragraphs count as empty: neither attributes, nor white space between them, nor a
    // single blank span makes a paragraph worth keeping.
    QTest::newRow("leading run at the start of the text goes")
        << "<p></p> <p class=\"c1\"><span class=\"c2\"> </span></p><p>a</p>"
        << "<p>a</p>";
    QTest::newRow("leading run inside the body goes")
        << "<body class=\"doc\"><p class=\"c\"><span></span></p><p>a</p></body>"
        << "<body class=\"doc\"><p>a</p></body>";
    // Line breaks count as white space here, inside the span as well as between the paragraphs.
    QTest::newRow("trailing run goes") << "<p>a</p><p></p>\n<p> <span>\n</span> </p>"
                                       << "<p>a</p>";
    QTest::newRow("trailing run before the body end goes")
        << "<body><p>a</p><p><span></span></p></body></html>"
        << "<body><p>a</p></body></html>";
    // The class and the span go, and one space stays in the paragraph.
    QTest::newRow("middle empty paragraph keeps one space")
        << "<p>a</p><p class=\"x\"><span class=\"y\"></span></p><p>b</p>"
        << "<p>a</p><p> </p><p>b</p>";
    QTest::newRow("paragraph with text is not empty") << "<p>a</p><p><span>x</span></p><p>b</p>"
                                                      << "<p>a</p><p><span>x</span></p><p>b</p>";
    // The matching is done on the text and minds the case, so the empty upper-case paragraph stays
    // untouched in the middle.
    QTest::newRow("upper-case tags are not matched") << "<p>a</p><P></P><p>b</p>"
                                                     << "<p>a</p><P></P><p>b</p>";
    // Only one span is looked through. With two, the paragraph is left exactly as it came.
    QTest::newRow("two spans are not an empty paragraph")
        << "<p>a</p><p><span></span><span></span></p><p>b</p>"
        << "<p>a</p><p><span></span><span></span></p><p>b</p>";
    // The tag "pre" starts with the same letter, so this catches a pattern that looks no further
    // than the "p".
    QTest::newRow("pre is not p") << "<p>a</p><pre></pre><p>b</p>"
                                  << "<p>a</p><pre></pre><p>b</p>";
}

void TestGdocNormalisation::preserve_empty_lines() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(GdocHtmlNormaliser::preserve_empty_lines(input), expected);
}

// Each row normalises a body and looks at one element of the result: the
// index-th element named tag, either one style property or (with an empty
// property) its text.
void TestGdocNormalisation::preprocess_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");

    // Class c1 is declared twice on purpose, with blue first and green later.
    const QString css =
        QStringLiteral("<style>.c1{color:#0000ff;font-weight:700}.c2{font-size:14pt}"
                       ".c1{color:#00ff00}.c3{font-weight:bold}</style>");
    QTest::newRow("class rules apply, a later rule for a class replaces the earlier")
        << css + "<p class=\"c1\"><span>x</span></p>"
        << "p" << 0 << "color"
        << "#00ff00";
    // This is the reverse of normal CSS, where an inline declaration beats a class rule. Here 14pt
    // from the class replaces the inline 9pt.
    QTest::newRow("class rules win over inline declarations")
        << css + "<p style=\"font-size:9pt\" class=\"c2\">x</p>"
        << "p" << 0 << "font-size"
        << "14pt";
    // The weight is written on the span itself as 700, since spans end up with either 400 or 700
    // and would otherwise hide the bold of their paragraph.
    QTest::newRow("span in a paragraph made bold by a class is bold")
        << css + "<p class=\"c3\"><span>x</span></p>"
        << "span" << 0 << "font-weight"
        << "700";
    // An expected empty value together with a property name means that the element must not have
    // that property any more.
    QTest::newRow("pre becomes a wrapping paragraph") << "<pre style=\"white-space:pre\">x</pre>"
                                                      << "p" << 0 << "white-space"
                                                      << "";
    QTest::newRow("white-space goes from any styled element")
        << "<p><span style=\"white-space:nowrap;color:red\">x</span></p>"
        << "span" << 0 << "white-space"
        << "";
    // The link target decides: a superscript that points to "#cmnt" disappears with its text, and
    // "ab" closes up. The next row shows a footnote link, which stays.
    QTest::newRow("comment markers go with their content")
        << "<p>a<sup><a href=\"#cmnt1\">[a]</a></sup>b</p>"
        << "p" << 0 << ""
        << "ab";
    QTest::newRow("other superscripts stay") << "<p>a<sup><a href=\"#ftnt1\">[1]</a></sup>b</p>"
                                             << "p" << 0 << ""
                                             << "a[1]b";
    // The size belongs to the heading level, so the 20pt on the inner span loses to 18pt, both on
    // the new paragraph and on the span in the row after this.
    QTest::newRow("h2 becomes an 18pt paragraph")
        << "<h2><span style=\"font-size:20pt\">T</span></h2>"
        << "p" << 0 << "font-size"
        << "18pt";
    QTest::newRow("h2 spans take the heading size")
        << "<h2><span style=\"font-size:20pt\">T</span></h2>"
        << "span" << 0 << "font-size"
        << "18pt";
    // The factor 2 on the heading is replaced and not converted.
    QTest::newRow("h2 line height is 115%") << "<h2 style=\"line-height:2\">T</h2>"
                                            << "p" << 0 << "line-height"
                                            << "115%";
    // The keyword is recognised in any case, and each keyword has a fixed size in points.
    QTest::newRow("relative size becomes points") << "<p style=\"font-size: Large\">x</p>"
                                                  << "p" << 0 << "font-size"
                                                  << "13pt";
    QTest::newRow("x-small becomes 7.5pt") << "<p style=\"font-size:x-small\">x</p>"
                                           << "p" << 0 << "font-size"
                                           << "7.5pt";
    // An em size is not worked out: 2em becomes the default 11pt and not 22pt. A pixel size, two
    // rows further down, is left alone.
    QTest::newRow("em size becomes 11pt") << "<p style=\"font-size:2em\">x</p>"
                                          << "p" << 0 << "font-size"
                                          << "11pt";
    QTest::newRow("missing size becomes 11pt") << "<p>x</p>"
                                               << "p" << 0 << "font-size"
                                               << "11pt";
    QTest::newRow("pixel size stays") << "<p style=\"font-size:16px\">x</p>"
                                      << "p" << 0 << "font-size"
                                      << "16px";
    // One input, two rows: the margin that is missing is filled in with zero, and the one that was
    // set keeps its 6pt.
    QTest::newRow("paragraph margins default to zero") << "<p style=\"margin-top:6pt\">x</p>"
                                                       << "p" << 0 << "margin-bottom"
                                                       << "0px";
    QTest::newRow("paragraph margins that are set stay") << "<p style=\"margin-top:6pt\">x</p>"
                                                         << "p" << 0 << "margin-top"
                                                         << "6pt";
    // A no-break space is used because HTML collapses a plain one, and the paragraph would lose
    // its line.
    QTest::newRow("empty middle paragraph holds a no-break space")
        << "<p>a</p><p><span></span></p><p>b</p>"
        << "p" << 1 << "" << QString(QChar(0x00A0));
    // The empty paragraph is the last one here and must still be in the result, although
    // preserve_empty_lines on its own drops a trailing run.
    QTest::newRow("empty paragraph has zero indent") << "<p>a</p><p style=\"text-indent:12pt\"></p>"
                                                     << "p" << 1 << "text-indent"
                                                     << "0px";
    QTest::newRow("empty paragraph has no block indent") << "<p>a</p><p></p>"
                                                         << "p" << 1 << "-qt-block-indent"
                                                         << "0";
    // The span differs from the empty one three rows above by a single space, and that is enough
    // to keep it, plain space included.
    QTest::newRow("paragraph with a white-space span is kept as is")
        << "<p>a</p><p><span> </span></p>"
        << "span" << 0 << ""
        << " ";
    QTest::newRow("span in a bold paragraph is bold")
        << "<p style=\"font-weight:700\"><span>x</span></p>"
        << "span" << 0 << "font-weight"
        << "700";
    // Only real bold survives: 600 falls to 400. The fingerprint is stricter and treats 400 and
    // 600 as different.
    QTest::newRow("span of weight 600 is normal")
        << "<p><span style=\"font-weight:600\">x</span></p>"
        << "span" << 0 << "font-weight"
        << "400";
    QTest::newRow("bold span stays bold") << "<p><span style=\"font-weight:bold\">x</span></p>"
                                          << "span" << 0 << "font-weight"
                                          << "700";
    // The replacement is written in single quotes. In the next row a recognised family keeps the
    // double quotes it came with.
    QTest::newRow("unknown family becomes Arial")
        << "<p><span style=\"font-family:'Comic Sans MS'\">x</span></p>"
        << "span" << 0 << "font-family"
        << "'Arial'";
    QTest::newRow("recognised family stays")
        << "<p><span style=\"font-family:&quot;Georgia&quot;\">x</span></p>"
        << "span" << 0 << "font-family"
        << "\"Georgia\"";
    // The style of the list wins over its tag, so a ul with decimal numbers turns into an ol. The
    // text of the items is joined without a separator, which gives "1. one2. two".
    QTest::newRow("decimal ul becomes ol and numbers its first item")
        << "<ul style=\"list-style-type:decimal\"><li><span>one</span></li><li><span>two</span>"
           "</li></ul>"
        << "ol" << 0 << ""
        << "1. one2. two";
    QTest::newRow("bulleted list writes bullets") << "<ul><li><span>one</span></li></ul>"
                                                  << "li" << 0 << ""
                                                  << "\u2022 one";
    // The second item is checked: the count starts at 3, so item 1 gets "3." and item 2 gets "4.".
    QTest::newRow("ol with start 3 counts from 3") << "<ol start=\"3\"><li>a</li><li>b</li></ol>"
                                                   << "li" << 1 << ""
                                                   << "4. b";
    // The marker came in a span of its own without a space after it. The result has it once, now
    // with the space, and not "1. 1. item".
    QTest::newRow("existing number marker is not doubled")
        << "<ol><li><span>1.</span><span>item</span></li></ol>"
        << "li" << 0 << ""
        << "1. item";
    QTest::newRow("existing bullet marker is not doubled")
        << "<ul><li><span>\u2022</span><span>item</span></li></ul>"
        << "li" << 0 << ""
        << "\u2022 item";
    // Span 0 is the number that the normaliser put in front, and it takes over the weight of the
    // item's own text.
    QTest::newRow("bold item gets a bold number")
        << "<ol><li><span style=\"font-weight:700\">a</span></li></ol>"
        << "span" << 0 << "font-weight"
        << "700";
    // Item 1 is the inner one, because the elements are found in document order. Being on the
    // second level, it gets 36px.
    QTest::newRow("list items are indented by nesting level")
        << "<ul><li>a<ul><li>b</li></ul></li></ul>"
        << "li" << 1 << "margin-left"
        << "36px";
    // Index 1 is used because index 0 is the span of the added marker.
    QTest::newRow("list item spans are 11pt")
        << "<ul><li><span style=\"font-size:20pt\">a</span></li></ul>"
        << "span" << 1 << "font-size"
        << "11pt";
    // The nearest list decides about the marker, so the numbering of the outer list does not reach
    // the inner items.
    QTest::newRow("bullets nested in a numbered list stay bullets")
        << "<ol><li>a<ul><li>b</li></ul></li></ol>"
        << "li" << 1 << ""
        << "\u2022 b";
    // The markers are already part of the text, so the list must not draw its own beside them.
    QTest::newRow("lists lose their own markers") << "<ol><li>a</li></ol>"
                                                  << "ol" << 0 << "list-style-type"
                                                  << "none";
    QTest::newRow("lists get a list indent") << "<ol><li>a</li></ol>"
                                             << "ol" << 0 << "-qt-list-indent"
                                             << "1";
    // The loop at the end of preprocess() checks for every row that id, dir and href are gone.
    // This row adds that the style of such an element is kept.
    QTest::newRow("ids and links go, style stays")
        << "<p id=\"h.x\" dir=\"ltr\"><a href=\"https://x\" style=\"color:red\">x</a></p>"
        << "a" << 0 << "color"
        << "red";
}

void TestGdocNormalisation::preprocess() {
    QFETCH(QString, body);
    QFETCH(QString, tag);
    QFETCH(int, index);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    const QString html = normalised(body);
    // The error text has to be caught first, because the parser would accept it as plain text and
    // the checks below would fail with a less helpful message.
    QVERIFY2(!html.startsWith(QLatin1String("ERROR")), qPrintable(html));
    HtmlTree tree = HtmlTree::parse(html);
    const auto found = tree.body().find_all(tag);
    // Checked before the access, as an index past the end of the list would be undefined
    // behaviour.
    QVERIFY2(int(found.size()) > index, qPrintable(html));
    const HtmlNode node = found[size_t(index)];
    if (property.isEmpty()) {
        QCOMPARE(node.text(), expected);
    } else {
        // A property that is absent is expected to read as an empty string, which the rows about
        // removed white-space rely on.
        QCOMPARE(node.style_property(property), expected);
    }
    // Only style and start survive on any element.
    for (const HtmlNode& e : tree.find_all_if([](const HtmlNode& n) { return n.is_element(); })) {
        for (const QString& a : e.attribute_names()) {
            QVERIFY2(a == QLatin1String("style") || a == QLatin1String("start"), qPrintable(html));
        }
    }
}

// Two calls with the same input must agree to the letter. The sample mixes class rules, a heading,
// a numbered list and an empty paragraph, to pass through several steps.
void TestGdocNormalisation::preprocess_is_deterministic() {
    const QString body = QStringLiteral(
        "<style>.c1{font-weight:700}</style><h1 class=\"c1\">T</h1><ol start=\"2\"><li>a</li></ol>"
        "<p></p><p>b</p>");
    QCOMPARE(normalised(body), normalised(body));
}

// A start value that cannot be read stops the whole conversion instead of silently counting from
// 1, and the message names the value.
void TestGdocNormalisation::list_start_that_is_no_number_fails() {
    QString error;
    const auto out = GdocHtmlNormaliser::preprocess_html(
        wrap(QStringLiteral("<ol start=\"x\"><li>a</li></ol>")), {}, &error);
    QVERIFY(!out);
    QVERIFY(error.contains(QLatin1String("x")));
}

// A broken export can nest paragraphs (the parser keeps a prefixed "a:p"
// inside an open "p"). Emptying the outer one frees the inner ones; each row
// gives the text that survives and how many paragraphs were emptied.
void TestGdocNormalisation::nested_empty_paragraphs_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("emptied");
    const QString nbsp = QString(QChar(0x00A0));
    // Two paragraphs are empty but the count is 1: emptying the outer one removes the inner one
    // with it, and a single no-break space is left.
    QTest::newRow("robustness: the 34-byte export")
        << "<html><body><p><a:p></body></html>" << nbsp << 1;
    QTest::newRow("robustness: three levels")
        << wrap("<p><a:p><a:p><span></span></a:p></a:p></p>") << nbsp << 1;
    // There are two outer paragraphs, so 2 is expected, although the second one holds two empty
    // paragraphs of its own.
    QTest::newRow("robustness: nested runs side by side")
        << wrap("<p><a:p></a:p></p><p><a:p> </a:p><a:p></a:p></p><p>after</p>")
        << nbsp + nbsp + QStringLiteral("after") << 2;
    // Text deep inside makes the outer paragraph not empty either, so neither is touched.
    QTest::newRow("nominal: text in the inner paragraph keeps both")
        << wrap("<p><a:p><span>kept</span></a:p></p>") << QStringLiteral("kept") << 0;
    // The outer paragraph has words, so only the inner one is emptied, and its no-break space
    // follows "outer".
    QTest::newRow("robustness: empty inner paragraph of a paragraph with text")
        << wrap("<p><span>outer</span><a:p></a:p></p>") << QStringLiteral("outer") + nbsp << 1;
}

void TestGdocNormalisation::nested_empty_paragraphs() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(int, emptied);
    QStringList lines;
    const auto out =
        GdocHtmlNormaliser::preprocess_html(html, [&lines](const QString& l) { lines << l; });
    QVERIFY(out);
    QCOMPARE(HtmlTree::parse(*out).body().text(), text);
    // The count is only visible in the log, so the wording of this line is part of what is tested.
    QVERIFY2(lines.contains(QStringLiteral("Processed %1 empty <p> tags").arg(emptied)),
             qPrintable(lines.join(QLatin1Char('\n'))));
}

// Which answers of the export can be a document; the refusal names why.
void TestGdocNormalisation::export_check_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("refusal");
    const QByteArray page = "<html><head></head><body><p>Words</p></body></html>";
    QTest::newRow("nominal: an export") << page << "text/html; charset=utf-8"
                                        << "";
    // A missing content type is no reason to refuse; only a type that names something else is.
    QTest::newRow("nominal: no type sent") << page << ""
                                           << "";
    QTest::newRow("nominal: upper-case tags")
        << QByteArray("<HTML><BODY>x</BODY></HTML>") << "text/html"
        << "";
    // The literal is split after the escape because "b" is a hex digit, and "\x0b" followed by
    // "break" in one piece would be read as a longer number.
    QTest::newRow("nominal: a stray control character in the text")
        << QByteArray("<html><body><p>line\x0b"
                      "break</p></body></html>")
        << "text/html"
        << "";
    QTest::newRow("nominal: UTF-8 text") << QByteArray("<body>caf\xc3\xa9</body>") << "text/html"
                                         << "";
    QTest::newRow("robustness: empty") << QByteArray() << "text/html"
                                       << "empty";
    QTest::newRow("robustness: another type") << page << "application/pdf"
                                              << "application/pdf";
    // The length is given because the usual constructor stops at the first zero byte. It is 6
    // bytes for the opening tag, 1 zero and 7 for the closing tag.
    QTest::newRow("robustness: a zero byte") << QByteArray("<html>\0</html>", 14) << "text/html"
                                             << "binary";
    // Three of every five repeated bytes are control characters, which makes 60 in 106. The single
    // one in the row above that starts with "nominal: a stray" is tolerated, so the amount
    // matters.
    QTest::newRow("robustness: control bytes all over")
        << QByteArray("<html>").append(QByteArray("\x01\x02\x03"
                                                  "ab")
                                           .repeated(20))
        << "text/html"
        << "binary";
    // Byte e9 starts a three-byte character in UTF-8, but the next byte is "<", which cannot
    // continue it.
    QTest::newRow("robustness: not UTF-8") << QByteArray("<html>caf\xe9</html>") << "text/html"
                                           << "UTF-8";
    // Byte c3 needs one more byte, and the body ends there. An answer cut at this point is refused
    // instead of being shown with a damaged last letter.
    QTest::newRow("robustness: cut inside a character")
        << QByteArray("<html>caf\xc3") << "text/html"
        << "UTF-8";
    // Type and encoding are fine here, so only the search for markup can refuse it.
    QTest::newRow("robustness: text without HTML") << QByteArray("Just words") << "text/html"
                                                   << "no HTML";
}

void TestGdocNormalisation::export_check() {
    QFETCH(QByteArray, body);
    QFETCH(QString, type);
    QFETCH(QString, refusal);
    const QString got = GdocExportCheck::refusal(body, type);
    // Accepted bodies need their own branch: every string contains the empty string, so contains()
    // alone would pass any refusal.
    if (refusal.isEmpty()) {
        QVERIFY2(got.isEmpty(), qPrintable(got));
    } else {
        QVERIFY2(got.contains(refusal), qPrintable(got));
    }
}

void TestGdocNormalisation::body_style_is_fixed() {
    // This page is written out in full because wrap() gives the body no attributes, and the point
    // is that those of the input are overwritten. value() throws if the conversion failed.
    const QString html = GdocHtmlNormaliser::preprocess_html(
                             QStringLiteral("<html><body style=\"background:#fff\" class=\"doc\">"
                                            "<p>x</p></body></html>"),
                             {})
                             .value();
    HtmlTree tree = HtmlTree::parse(html);
    // The text is compared as a whole, so the order of the declarations and the double quotes
    // around the family count too.
    QCOMPARE(tree.body().attribute(QStringLiteral("style")),
             QStringLiteral("font-family: \"Arial\"; font-size: 11pt; font-weight: 400; "
                            "font-style: normal;"));
    QVERIFY(!tree.body().has_attribute(QStringLiteral("class")));
}

void TestGdocNormalisation::logs_each_step() {
    QStringList lines;
    GdocHtmlNormaliser::preprocess_html(wrap(QStringLiteral("<h3>T</h3><ul><li>a</li></ul>")),
                                        [&lines](const QString& l) { lines << l; });
    // This is a selection of the log lines. Others may stand between them, but these have to come
    // in this order.
    const QStringList steps = {QStringLiteral("Extracting CSS styles"),
                               QStringLiteral("Applying class styles"),
                               QStringLiteral("Converting heading tags to <p>"),
                               QStringLiteral("Converted h3 to <p> with font-size: 14pt"),
                               QStringLiteral("Processing <li> tags"),
                               QStringLiteral("Added bullet prefix '\u2022 ' to <li> in <ul>"),
                               QStringLiteral("Final HTML cleanup")};
    int at = -1;
    for (const QString& step : steps) {
        // The search starts behind the last match. If a step is missing or came earlier, indexOf()
        // gives -1, which is never greater than at, not even in the first round, where at is -1
        // itself.
        const int next = lines.indexOf(step, at + 1);
        QVERIFY2(next > at, qPrintable(step));
        at = next;
    }
}

// Counted are headings, families that the program does not recognise and lists inside lists. The
// total is a plain sum of these.
void TestGdocNormalisation::count_non_standard_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("count");
    QTest::newRow("plain") << "<p><span style=\"font-family:Arial\">x</span></p>" << 0;
    QTest::newRow("one heading") << "<h1>T</h1><p>x</p>" << 1;
    // A paragraph whose id starts with "h." counts as a heading, even without a heading tag.
    QTest::newRow("heading paragraph by id") << "<p id=\"h.abc\">T</p>" << 1;
    QTest::newRow("unknown family in a span")
        << "<p><span style=\"font-family:'Roboto'\">x</span></p>" << 1;
    QTest::newRow("quoted recognised family")
        << "<p style=\"font-family:&quot;Courier New&quot;\">x</p>" << 0;
    // Only the inner list counts, so two lists give 1.
    QTest::newRow("nested list") << "<ul><li>a<ol><li>b</li></ol></li></ul>" << 1;
    // One heading, one unknown family, here on a div, and one nested list add up to 3.
    QTest::newRow("all three") << "<h2>T</h2><div style=\"font-family:Lobster\">x</div>"
                                  "<ol><li><ul><li>b</li></ul></li></ol>"
                               << 3;
}

void TestGdocNormalisation::count_non_standard() {
    QFETCH(QString, body);
    QFETCH(int, count);
    // The count looks at the page as it came. After normalising, the headings would be paragraphs
    // and the ids would be gone.
    HtmlTree tree = HtmlTree::parse(wrap(body));
    QStringList lines;
    QCOMPARE(GdocHtmlNormaliser::count_non_standard_formatting(
                 tree, [&lines](const QString& l) { lines << l; }),
             count);
    // value() returns an empty string for an empty list, so a missing log line fails the
    // comparison and does not crash.
    QCOMPARE(lines.value(0),
             QStringLiteral("Non-standard formatting detection: %1 elements found").arg(count));
}

void TestGdocNormalisation::number_and_value_normalisation_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("as_number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("points with trailing zero") << "12.50PT" << true << "12.5pt";
    // A value this small is rounded to zero, and the minus sign must go as well, or "-0px" and
    // "0px" would differ.
    QTest::newRow("tiny negative is zero") << "-0.00001px" << true << "0px";
    QTest::newRow("percent") << " 115.0% " << true << "115%";
    // Text that is no number is not refused but comes back in lower case.
    QTest::newRow("not a number") << "Auto" << true << "auto";
    // Only the outer spaces and the quotes go; the spaces inside the name are part of it.
    QTest::newRow("quotes and case") << " 'Times New Roman' " << false << "times new roman";
    QTest::newRow("spaces around punctuation") << "RGB( 1 , 2 ,3 )" << false << "rgb(1,2,3)";
}

void TestGdocNormalisation::number_and_value_normalisation() {
    QFETCH(QString, input);
    QFETCH(bool, as_number);
    QFETCH(QString, expected);
    QCOMPARE(as_number ? ScriptFingerprint::normalise_number(input)
                       : ScriptFingerprint::normalise_value(input),
             expected);
}

// The last column says whether both versions must give the same fingerprint. The true rows come
// first, then the changes that must be noticed.
void TestGdocNormalisation::fingerprint_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("class and attribute changes are cosmetic")
        << "<p class=\"c1\" dir=\"ltr\">Hello</p>"
        << "<p dir=\"rtl\" class=\"c9\">Hello</p>" << true;
    // The double space, the line break, the no-break space and the space at the end all reduce to
    // "Hello world".
    QTest::newRow("white space and no-break spaces are cosmetic")
        << "<p>Hello  world</p>"
        << "<p>\nHello\u00a0world </p>" << true;
    QTest::newRow("font family is cosmetic") << "<p style=\"font-family:Arial\">x</p>"
                                             << "<p style=\"font-family:Georgia\">x</p>" << true;
    // A zero indent equals none at all, with or without a unit. The last row is its counterpart,
    // where 18px makes a difference.
    QTest::newRow("zero indents are cosmetic") << "<p style=\"margin-left:0pt;text-indent:0\">x</p>"
                                               << "<p>x</p>" << true;
    QTest::newRow("same size written differently") << "<p style=\"font-size:12.50PT\">x</p>"
                                                   << "<p style=\"font-size:12.5pt\">x</p>" << true;
    // The two versions differ only in the comment, since wrap() gives both the same head.
    QTest::newRow("head and comments are ignored") << "<p>x<!-- a --></p>"
                                                   << "<p>x<!-- b --></p>" << true;
    QTest::newRow("a changed word counts") << "<p>Hello world</p>"
                                           << "<p>Hello there</p>" << false;
    QTest::newRow("bold counts") << "<p>x</p>"
                                 << "<p><b>x</b></p>" << false;
    // The weights are different numbers for the same property, and the step from 400 to 600 must
    // show.
    QTest::newRow("weight 600 counts as bold")
        << "<p><span style=\"font-weight:400\">x</span></p>"
        << "<p><span style=\"font-weight:600\">x</span></p>" << false;
    // Both versions contain the same letters in the same order, so this fails if only the text is
    // hashed without its paragraph breaks.
    QTest::newRow("split paragraph counts") << "<p>ab</p>"
                                            << "<p>a</p><p>b</p>" << false;
    QTest::newRow("list start counts") << "<ol start=\"1\"><li>a</li></ol>"
                                       << "<ol start=\"2\"><li>a</li></ol>" << false;
    QTest::newRow("colour counts") << "<p style=\"color:#000\">x</p>"
                                   << "<p style=\"color:#f00\">x</p>" << false;
    QTest::newRow("indent counts") << "<p>x</p>"
                                   << "<p style=\"margin-left:18px\">x</p>" << false;
}

void TestGdocNormalisation::fingerprint() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const QString fa = ScriptFingerprint::of_html(wrap(a));
    const QString fb = ScriptFingerprint::of_html(wrap(b));
    // Checking the length first keeps two empty results from passing as equal.
    QCOMPARE(fa.size(), 64);
    QCOMPARE(fa == fb, same);
}

void TestGdocNormalisation::fingerprint_json_escapes_non_ascii() {
    // The four characters become 13 with the outer quotes: the quote and the line break get their
    // short escapes, and the accented letter is written as a lower-case four-digit escape, so the
    // output is pure ASCII.
    QCOMPARE(ScriptFingerprint::json_string(QStringLiteral("a\"\u00e9\n")),
             QStringLiteral("\"a\\\"\\u00e9\\n\""));
    // A null string is no special case; it has a fixed hash of its own.
    QCOMPARE(ScriptFingerprint::content_hash(QString()),
             QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

// The tested code works on text alone, so an application object without a GUI is enough and no
// display is needed.
QTEST_GUILESS_MAIN(TestGdocNormalisation)
#include "test_gdoc_normalisation.moc"
