// Imported scripts bring highlights, coloured text and preformatted
// paragraphs; on the inverted prompt every run must stay readable and every
// paragraph must wrap.
#include "prompt/prompt_document.h"
#include "prompt/prompt_html.h"
#include "prompt/readable_colour.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qv;

namespace {

// The prompt document of an editor script, by the HTML transform or by the
// document copy.
using Builder = std::function<std::unique_ptr<QTextDocument>(const QTextDocument&)>;

// Goes out to HTML text and back in through the parser, so this route yields a document for
// whatever the editor holds.
std::unique_ptr<QTextDocument> through_html(const QTextDocument& editor) {
    auto out = std::make_unique<QTextDocument>();
    out->setHtml(build_prompt_html(editor.toHtml(), 2.0, true, Qt::white).html);
    return out;
}

// May return null when the copy declines a script, so callers check before use. Scale and
// inversion match the HTML route, which lets one set of checks serve both.
std::unique_ptr<QTextDocument> through_copy(const QTextDocument& editor) {
    return build_prompt_document(editor, 2.0, true);
}

} // namespace

// Checks the colour choice by itself first, then its effect on whole documents, then wrapping; the
// document tests run once for each builder.
class TestPromptReadability : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readable_on_data();
    void readable_on();
    void every_run_readable_on_the_inverted_prompt_data();
    void every_run_readable_on_the_inverted_prompt();
    void preformatted_text_wraps_data();
    void preformatted_text_wraps();
};

// `kept` is true where the pair already contrasts enough and the text colour must come back
// untouched; otherwise a different colour is required.
void TestPromptReadability::readable_on_data() {
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");
    QTest::newRow("nominal: white on black stays")
        << QColor(Qt::white) << QColor(Qt::black) << true;
    QTest::newRow("nominal: black on yellow stays")
        << QColor(Qt::black) << QColor(Qt::yellow) << true;
    QTest::newRow("nominal: red on black stays") << QColor(Qt::red) << QColor(Qt::black) << true;
    QTest::newRow("fault: white on yellow darkens")
        << QColor(Qt::white) << QColor(Qt::yellow) << false;
    QTest::newRow("fault: white on bright green darkens")
        << QColor(Qt::white) << QColor(Qt::green) << false;
    // Red on black stays but both blues change: blue adds far less to perceived brightness than
    // red does, even at the full 255.
    QTest::newRow("fault: navy on black lightens")
        << QColor(0, 0, 128) << QColor(Qt::black) << false;
    QTest::newRow("fault: pure blue link on black lightens")
        << QColor(Qt::blue) << QColor(Qt::black) << false;
}

void TestPromptReadability::readable_on() {
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(bool, kept);
    // The qv:: prefix is needed because the test slot of the same name hides the function inside
    // this class.
    const QColor out = qv::readable_on(text, background);
    QVERIFY2(contrast_ratio(out, background) >= READABLE_CONTRAST,
             qPrintable(out.name() + QStringLiteral(" on ") + background.name()));
    // QColor's equality also compares the colour spec, so a kept colour must not come back
    // converted to HSL, even if it would look the same.
    QCOMPARE(out == text, kept);
    // White has saturation 0 and takes this branch; navy and pure blue have saturation 1 and do
    // not.
    if (!kept && text.hslSaturationF() < 0.2) {
        // White or grey text goes all the way: black on a light highlight.
        QVERIFY(out == QColor(Qt::black) || out == QColor(Qt::white));
    }
    // Navy passes the condition with 128 > 0 + 100, while white fails it with 255 > 355. The
    // result must still have blue more than 40 above red.
    if (!kept && text.blue() > text.red() + 100) {
        // A blue stays blue: it lightens, it does not turn grey.
        QVERIFY2(out.blue() > out.red() + 40, qPrintable(out.name()));
    }
}

void TestPromptReadability::every_run_readable_on_the_inverted_prompt_data() {
    QTest::addColumn<bool>("by_copy");
    QTest::newRow("document copy") << true;
    QTest::newRow("HTML transform") << false;
}

void TestPromptReadability::every_run_readable_on_the_inverted_prompt() {
    QFETCH(bool, by_copy);
    QTextDocument editor;
    // The first highlight names no text colour. Left at the prompt's white it would be white on
    // yellow, a pair the colour test expects to change, so a builder has to give that run a colour
    // of its own.
    editor.setHtml(QStringLiteral(
        "<p>plain <span style='background-color:#ffff00'>yellow highlight</span> "
        "<span style='background-color:#00ff00; color:#ffffff'>white on green</span> "
        "<span style='color:#000080'>navy words</span> "
        "<a href='https://example.com'>a link</a> "
        "<span style='background-color:#000080'>on navy</span></p>"));
    const Builder build = by_copy ? Builder(through_copy) : Builder(through_html);
    const std::unique_ptr<QTextDocument> prompt = build(editor);
    QVERIFY(prompt);
    // Counted so that a prompt with no text at all cannot pass by never entering the loop.
    int runs = 0;
    for (QTextBlock b = prompt->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // The single spaces between the spans are runs of their own; they show no glyphs and
            // would inflate the count.
            if (f.text().trimmed().isEmpty()) {
                continue;
            }
            ++runs;
            const QTextCharFormat format = f.charFormat();
            // A run without a solid foreground or background is judged as white on black, the
            // colours assumed for the inverted prompt.
            const QColor text = format.foreground().style() == Qt::SolidPattern
                                    ? format.foreground().color()
                                    : QColor(Qt::white);
            const QColor behind = format.hasProperty(QTextFormat::BackgroundBrush) &&
                                          format.background().style() == Qt::SolidPattern
                                      ? format.background().color()
                                      : QColor(Qt::black);
            QVERIFY2(
                contrast_ratio(text, behind) >= READABLE_CONTRAST,
                qPrintable(
                    QStringLiteral("'%1': %2 on %3").arg(f.text(), text.name(), behind.name())));
        }
    }
    // Six pieces of visible text are expected: the plain word, the yellow highlight, white on
    // green, navy words, the link and the run on navy. More is allowed, as a builder may split a
    // run.
    QVERIFY(runs >= 6);
}

void TestPromptReadability::preformatted_text_wraps_data() {
    QTest::addColumn<bool>("by_copy");
    QTest::newRow("document copy") << true;
    QTest::newRow("HTML transform") << false;
}

void TestPromptReadability::preformatted_text_wraps() {
    QFETCH(bool, by_copy);
    QTextDocument editor;
    editor.setHtml(QStringLiteral("<pre>  indented   line that is far too long for the prompt's "
                                  "width and must wrap onto further lines</pre>"));
    // Confirms the import set the no-wrap flag in the first place; without it, finding the flag
    // cleared later would prove nothing.
    QVERIFY(editor.begin().blockFormat().nonBreakableLines());
    const Builder build = by_copy ? Builder(through_copy) : Builder(through_html);
    const std::unique_ptr<QTextDocument> prompt = build(editor);
    QVERIFY(prompt);
    prompt->setTextWidth(300);
    // Line counts exist only after layout, so this must come before lineCount() is read.
    QVERIFY(prompt->size().height() > 0); // lays the document out
    const QTextBlock block = prompt->begin();
    QVERIFY(!block.blockFormat().nonBreakableLines());
    // The cleared flag alone does not prove wrapping, so the laid-out lines are counted as well;
    // over 80 characters cannot fit 300 pixels at the usual default font size.
    QVERIFY2(block.layout()->lineCount() > 1,
             qPrintable(QString::number(block.layout()->lineCount())));
    // Its spaces stay.
    QVERIFY(block.text().startsWith(QStringLiteral("  indented   line")));
}

QTEST_MAIN(TestPromptReadability)
#include "test_prompt_readability.moc"
