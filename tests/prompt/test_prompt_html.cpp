/*
 * Checks how the editor's HTML is turned into the prompt's: font sizes multiplied, page
 * backgrounds dropped, black and white swapped on inversion, list markers stated and long runs
 * made breakable. The string helpers are tested alone. The tests of whole documents call
 * build_prompt_html, then parse its output again and read one element's style through style_of, or
 * load it into a QTextDocument and look at the resulting text and formats.
 */
#include "prompt/prompt_html.h"
#include "text/html_tree.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

using namespace qv;

namespace {
// Returns the style of the index-th element with this tag. The marker for an absent element keeps
// it apart from an element without a style, which gives an empty string.
QString style_of(const QString& html, const QString& tag, int index = 0) {
    HtmlTree tree = HtmlTree::parse(html);
    const auto nodes = tree.find_all(tag);
    return index < int(nodes.size()) ? nodes[size_t(index)].attribute(QStringLiteral("style"))
                                     : QStringLiteral("<missing>");
}
} // namespace

class TestPromptHtml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scale_style_data();
    void scale_style();
    void body_size_and_bgcolor();
    void empty_break_paragraph_keeps_size();
    void swap_data();
    void swap();
    void inversion_data();
    void inversion();
    void lists_data();
    void lists();
    void background_choice_data();
    void background_choice();
    void editor_html_round_trip();
    void long_runs_data();
    void long_runs();
    void bad_input_data();
    void bad_input();
};

void TestPromptHtml::scale_style_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("expected");
    // Points are written with one decimal even when whole, so 24 times 2 reads 48.0, and the
    // leading blank of the style stays.
    QTest::newRow("24pt at 200%") << " font-size:24pt;" << 2.0 << " font-size:48.0pt;";
    // Pixel sizes come out as whole numbers, 10 times 1.5 giving 15. The blanks after the colon
    // go, and the rest of the style is kept as it was.
    QTest::newRow("px, blanks after colon")
        << "font-size:  10px; color:red" << 1.5 << "font-size:15px; color:red";
    QTest::newRow("px rounded to whole pixels") << "font-size:30px" << 1.1 << "font-size:33px";
    // The property name is matched in any case and rewritten in lower case, while the unit keeps
    // its own case.
    QTest::newRow("upper-case unit") << "FONT-SIZE:12PT" << 2.0 << "font-size:24.0PT";
    QTest::newRow("decimal size") << "font-size:10.5pt" << 2.2 << "font-size:23.1pt";
    // An em size is relative to the surrounding size, which is scaled itself; multiplying here too
    // would apply the scale twice.
    QTest::newRow("em untouched") << "font-size:2em" << 2.0 << "font-size:2em";
    QTest::newRow("no size") << "color:red" << 2.0 << "color:red";
}

void TestPromptHtml::scale_style() {
    QFETCH(QString, style);
    QFETCH(double, scale);
    QFETCH(QString, expected);
    QCOMPARE(scale_font_sizes_in_style(style, scale), expected);
}

void TestPromptHtml::body_size_and_bgcolor() {
    const PromptHtml out =
        build_prompt_html(QStringLiteral("<html><body bgcolor=\"#ffffff\"><p>Hi</p></body></html>"),
                          2.0, false, Qt::white);
    // A body without a size gets a base of 11 points, times 2.0, so that text without a size of
    // its own also follows the scale.
    QCOMPARE(style_of(out.html, QStringLiteral("body")), QStringLiteral("font-size:22.0pt"));
    QVERIFY(!out.html.contains(QStringLiteral("bgcolor")));
    const PromptHtml sized =
        build_prompt_html(QStringLiteral("<html><body style=\"font-family:'Arial'; font-size:24pt; "
                                         "background-color:#ffeedd;\"><p>Hi</p></body></html>"),
                          2.0, false, Qt::white);
    const QString body = style_of(sized.html, QStringLiteral("body"));
    // A body with its own size has that one scaled, 24 times 2, and the base size is not used.
    QVERIFY2(body.contains(QStringLiteral("font-size:48.0pt")), qPrintable(body));
    QVERIFY2(!body.contains(QStringLiteral("background-color")), qPrintable(body));
}

void TestPromptHtml::empty_break_paragraph_keeps_size() {
    const PromptHtml out =
        build_prompt_html(QStringLiteral("<html><body><p style=\"font-size:20pt\"><br></p><p "
                                         "style=\"font-size:20pt\">x</p></body></html>"),
                          2.0, false, Qt::white);
    // The paragraph holding just a line break keeps its style as written, 20pt and not even
    // 20.0pt, while its neighbour with text is scaled to 40.0pt.
    QCOMPARE(style_of(out.html, QStringLiteral("p"), 0), QStringLiteral("font-size:20pt"));
    QCOMPARE(style_of(out.html, QStringLiteral("p"), 1), QStringLiteral("font-size:40.0pt"));
}

void TestPromptHtml::swap_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("#000000") << "#000000"
                             << "white";
    QTest::newRow("black by name") << "black"
                                   << "white";
    // Colours are compared by value, so the short, long, upper-case and named spellings are all
    // recognised; the replacement is a colour name.
    QTest::newRow("#fff short white") << "#fff"
                                      << "black";
    QTest::newRow("#FFFFFF") << "#FFFFFF"
                             << "black";
    QTest::newRow("yellow unchanged") << "#ffff00"
                                      << "#ffff00";
    // Text that is no colour comes back as it was, so a style is not damaged by a value the helper
    // cannot read.
    QTest::newRow("invalid unchanged") << "notacolour"
                                       << "notacolour";
}

void TestPromptHtml::swap() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(swap_black_white(value), expected);
}

void TestPromptHtml::inversion_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("must");
    QTest::addColumn<QStringList>("must_not");
    // A colour swapped in place has no blank after the colon, whereas white text added by the
    // inversion is written "color: white". The rows below rely on this difference to tell the two
    // apart.
    QTest::newRow("black on white span swaps both")
        << "<p style=\"x:1\"><span style=\"color:#000000; background-color:#ffffff;\">a</span></p>"
        << "span" << QStringList{"color:white", "background-color:black"} << QStringList{};
    // White text on a yellow background would be hard to read, so an element that keeps a light
    // background gets no white of its own.
    QTest::newRow("yellow background keeps it, no own white text")
        << "<p style=\"x:1\"><span style=\"background-color:#ffff00;\">a</span></p>"
        << "span" << QStringList{"background-color:#ffff00"} << QStringList{"color: white"};
    // Here the style attribute has to be created, since the paragraph has none to extend.
    QTest::newRow("paragraph without style gets white text")
        << "<p>a</p>"
        << "p" << QStringList{"color: white"} << QStringList{};
    // A colour stated by the author wins over the added white.
    QTest::newRow("red text stays red")
        << "<p style=\"color:#ff0000\">a</p>"
        << "p" << QStringList{"color:#ff0000"} << QStringList{"color: white"};
}

void TestPromptHtml::inversion() {
    QFETCH(QString, html);
    QFETCH(QString, tag);
    QFETCH(QStringList, must);
    QFETCH(QStringList, must_not);
    const PromptHtml out =
        build_prompt_html(QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>"),
                          1.0, true, Qt::white);
    const QString style = style_of(out.html, tag);
    for (const QString& m : must) {
        QVERIFY2(style.contains(m), qPrintable(style));
    }
    for (const QString& m : must_not) {
        QVERIFY2(!style.contains(m), qPrintable(style));
    }
}

void TestPromptHtml::lists_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ol with style") << "<ol style=\"margin:0\"><li>a</li></ol>"
                                   << "ol"
                                   << "margin:0; list-style-type: decimal";
    QTest::newRow("ul with style") << "<ul style=\"margin:0\"><li>a</li></ul>"
                                   << "ul"
                                   << "margin:0; list-style-type: disc";
    // An item's style gets the type none, so the marker is left to the list element around it.
    QTest::newRow("li with style") << "<ul><li style=\"margin:0\">a</li></ul>"
                                   << "li"
                                   << "margin:0; list-style-type: none";
    QTest::newRow("explicit type kept")
        << "<ol style=\"list-style-type: lower-alpha\"><li>a</li></ol>"
        << "ol"
        << "list-style-type: lower-alpha";
    // The marker type is added to an existing style but no style is created for it; the empty
    // string here means the element was found without one.
    QTest::newRow("no style left alone") << "<ol><li>a</li></ol>"
                                         << "ol"
                                         << "";
}

void TestPromptHtml::lists() {
    QFETCH(QString, html);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    const PromptHtml out =
        build_prompt_html(QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>"),
                          1.0, false, Qt::white);
    QCOMPARE(style_of(out.html, tag), expected);
}

void TestPromptHtml::background_choice_data() {
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<QColor>("page");
    QTest::addColumn<QString>("background");
    QTest::newRow("inverted white page") << true << QColor(Qt::white) << "black";
    // Inversion turns a white page black but leaves other page colours alone, so cream stays
    // cream.
    QTest::newRow("inverted cream page") << true << QColor("#fff8e7") << "#fff8e7";
    // A page colour that passes through is written as #rrggbb, while the inverted white page gives
    // the name black; code that compares these strings meets both forms.
    QTest::newRow("not inverted white page") << false << QColor(Qt::white) << "#ffffff";
}

void TestPromptHtml::background_choice() {
    QFETCH(bool, inverted);
    QFETCH(QColor, page);
    QFETCH(QString, background);
    QCOMPARE(build_prompt_html(QStringLiteral("<p>x</p>"), 1.0, inverted, page).background,
             background);
}

void TestPromptHtml::editor_html_round_trip() {
    // What QTextEdit writes comes back as the same text, scaled.
    QTextDocument editor;
    editor.setHtml(QStringLiteral("<p style=\"font-size:24pt\">Caf\u00e9 <b>bold</b> "
                                  "\U0001F600</p><ul><li>one</li><li>two</li></ul>"));
    const PromptHtml out = build_prompt_html(editor.toHtml(), 2.0, true, Qt::white);
    QTextDocument prompt;
    prompt.setHtml(out.html);
    // No word here reaches the length at which breaks are inserted, so the texts can be compared
    // without removing any.
    QCOMPARE(prompt.toPlainText(), editor.toPlainText());
    QTextCursor c(&prompt);
    // A cursor reports the format of the character before it, so position 1 reads the first
    // letter.
    c.setPosition(1);
    QCOMPARE(c.charFormat().fontPointSize(), 48.0);
    QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::white));
}

void TestPromptHtml::long_runs_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("breaks");
    // The text is 620 characters long in total, but the count starts again at each blank and no
    // word comes near the limit.
    QTest::newRow("ordinary words untouched")
        << QStringLiteral("words of a script, read aloud. ").repeated(20) << 0;
    QTest::newRow("exactly 64 untouched") << QString(64, QLatin1Char('x')) << 0;
    // The limit is 64 characters in a row, and a break is placed when another one follows; a run
    // of exactly 64 needs none.
    QTest::newRow("65 gets one break") << QString(65, QLatin1Char('x')) << 1;
    // Breaks fall after 64, 128 and so on up to 960, which makes 15, and the last 40 letters need
    // no more.
    QTest::newRow("1000 without spaces") << QString(1000, QLatin1Char('x')) << 15;
    QTest::newRow("spaces reset the run")
        << (QString(60, QLatin1Char('x')) + QLatin1Char(' ')).repeated(5) << 0;
    // Lengths count UTF-16 units: 40 emoji are 80 units, so one break is due, and it has to fall
    // between two pairs.
    QTest::newRow("emoji pairs kept whole") << QStringLiteral("\U0001F600").repeated(40) << 1;
}

void TestPromptHtml::long_runs() {
    QFETCH(QString, text);
    QFETCH(int, breaks);
    const QString out = break_long_runs(text);
    QCOMPARE(out.count(QChar(0x200B)), breaks);
    // Removing the zero-width spaces must restore the input exactly, so nothing may be lost or
    // replaced while breaking.
    QString back = out;
    back.remove(QChar(0x200B));
    QCOMPARE(back, text);
    for (int i = 0; i < out.size(); ++i) {
        if (out.at(i) == QChar(0x200B) && i > 0) {
            // A break after a high surrogate would separate it from its other half and turn one
            // character into two invalid ones.
            QVERIFY(!out.at(i - 1).isHighSurrogate());
        }
    }
}

void TestPromptHtml::bad_input_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("same_text");
    QTest::newRow("empty") << QString() << true;
    // The parsers disagree on what broken markup means; it must only not fail.
    QTest::newRow("garbage") << QStringLiteral("<<<>>><p <span style=\"font-size:\">") << false;
    // The paragraph has 1048576 letters, or 16384 runs of 64, and so takes thousands of breaks;
    // work that grows with the square of the length would show here.
    QTest::newRow("1 MB paragraph without spaces")
        << QStringLiteral("<p style=\"font-size:12pt\">") + QString(1 << 20, QLatin1Char('x')) +
               QStringLiteral("</p>")
        << true;
    // A document holds each image as one placeholder character, so equal text also means that no
    // image was lost.
    QTest::newRow("only images") << QStringLiteral("<img src=\"a.png\"><img src=\"b.png\">")
                                 << true;
    QTest::newRow("only list items") << QStringLiteral("<li>a<li>b<li>c") << true;
}

void TestPromptHtml::bad_input() {
    QFETCH(QString, html);
    QFETCH(bool, same_text);
    const PromptHtml out = build_prompt_html(html, 2.0, true, Qt::white);
    QTextDocument doc;
    doc.setHtml(out.html);
    QTextDocument original;
    original.setHtml(html);
    if (same_text) {
        QString shown = doc.toPlainText().trimmed();
        // The breaks are the one difference in text that the transform may add, so they are taken
        // out before comparing.
        shown.remove(QChar(0x200B));
        QCOMPARE(shown, original.toPlainText().trimmed());
    }
    // Page and inversion are the same for all rows, so even empty or broken markup must yield the
    // black background.
    QCOMPARE(out.background, QStringLiteral("black"));
}

QTEST_MAIN(TestPromptHtml)
#include "test_prompt_html.moc"
