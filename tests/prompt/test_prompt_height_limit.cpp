// A long script at a large zoom must not lay out taller than Qt's text
// layout can finish (about 2^23 px): the prompt's scale is held below that.
#include "prompt/prompt_document.h"
#include "prompt/prompt_height_limit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QtTest>

using namespace qv;

namespace {

// A numbered running order of about `chars` characters, as the desktop tests use.
QString running_order(int chars) {
    // The length is tested before each line is added, so the text reaches at least `chars` and may
    // overshoot by part of a line. For 1200, nine lines of 82 characters and six of 84 give 1242.
    QString out;
    for (int i = 1; out.size() < chars; ++i) {
        out += QStringLiteral("%1. Item %1 of the running order: the anchor reads this line "
                              "aloud at an even pace.\n")
                   .arg(i);
    }
    return out;
}

} // namespace

// Covers three promises: the scale drops only when the height demands it, the estimate is never
// under the real layout in the rows tried, and an enlarged copy obeys the same limit.
class TestPromptHeightLimit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scale_held_only_when_needed_data();
    void scale_held_only_when_needed();
    void estimate_is_not_below_the_real_layout_data();
    void estimate_is_not_below_the_real_layout();
    void output_copy_held_only_when_needed_data();
    void output_copy_held_only_when_needed();
};

// Scale is a factor, so 6.0 stands for 600 %, and width is the layout width in pixels. `held`
// tells whether the returned scale must come out below the requested one.
void TestPromptHeightLimit::scale_held_only_when_needed_data() {
    QTest::addColumn<int>("chars");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("held");
    QTest::newRow("nominal: the sample at 600 %") << 1200 << 6.0 << 1280.0 << false;
    QTest::newRow("nominal: 116 KB on an external at 600 %") << 116000 << 6.0 << 1920.0 << false;
    QTest::newRow("fault: 400,000 characters on a laptop's full screen at 600 %")
        << 400000 << 6.0 << 1280.0 << true;
    // Same text and scale as the row above at a third of the width: lines wrap about three times
    // as often, so the document grows taller still.
    QTest::newRow("fault: 400,000 characters in a narrow preview at 600 %")
        << 400000 << 6.0 << 426.0 << true;
}

void TestPromptHeightLimit::scale_held_only_when_needed() {
    QFETCH(int, chars);
    QFETCH(double, scale);
    QFETCH(double, width);
    QFETCH(bool, held);
    QTextDocument editor;
    editor.setDefaultFont(QFont(QStringLiteral("Arial"), 30));
    editor.setPlainText(running_order(chars));
    const double out = prompt_scale_within_height(editor, scale, width);
    QCOMPARE(out < scale, held);
    // A zero or negative scale could meet the height limit while showing nothing, so it has to be
    // ruled out separately.
    QVERIFY(out > 0);
    // Checked for rows that are not held too, which proves that leaving their scale alone was
    // right.
    QVERIFY(estimated_prompt_height(editor, out, width) <= PROMPT_HEIGHT_LIMIT_PX);
}

// The limit is enforced on the estimate, so an estimate below the true height would let through a
// layout that is too tall. Erring high only costs some zoom.
void TestPromptHeightLimit::estimate_is_not_below_the_real_layout_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("width");
    QTest::newRow("laptop preview, 200 %") << 2.0 << 426.0;
    QTest::newRow("full screen, 600 %") << 6.0 << 1280.0;
    QTest::newRow("external, 400 %") << 4.0 << 1920.0;
}

void TestPromptHeightLimit::estimate_is_not_below_the_real_layout() {
    QFETCH(double, scale);
    QFETCH(double, width);
    QTextDocument editor;
    editor.setDefaultFont(QFont(QStringLiteral("Arial"), 30));
    editor.setPlainText(running_order(20000));
    const std::unique_ptr<QTextDocument> prompt = build_prompt_document(editor, scale, true);
    QVERIFY(prompt);
    // The width must be set before the size is read, since wrapping decides the height;
    // documentSize() then lays out the whole text.
    prompt->setTextWidth(width);
    const double real = prompt->documentLayout()->documentSize().height();
    const double estimate = estimated_prompt_height(editor, scale, width);
    QVERIFY2(estimate >= real,
             qPrintable(QStringLiteral("estimate %1, laid out %2").arg(estimate).arg(real)));
}

// An output draws a built prompt document larger than it was built, laid
// out narrower: held, its copy stays under the limit in its own units.
void TestPromptHeightLimit::output_copy_held_only_when_needed_data() {
    // The prompt is built at one scale and then drawn enlarged, so the two factors multiply: 3.0 ×
    // 3.0 shows the text at nine times its size, while 4.0 × 0.75 comes to three.
    QTest::addColumn<int>("chars");
    QTest::addColumn<double>("built_scale");
    QTest::addColumn<double>("drawn_scale");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("held");
    QTest::newRow("nominal: 116 KB at 400 % on a confidence monitor fitted to the prompt")
        << 116000 << 4.0 << 0.75 << 1280.0 << false;
    QTest::newRow("nominal: 116 KB from a laptop window drawn 2.5 times on an external")
        << 116000 << 1.0 << 2.5 << 1920.0 << false;
    QTest::newRow("fault: 400,000 characters built at 300 % drawn 3 times on a laptop")
        << 400000 << 3.0 << 3.0 << 1280.0 << true;
    QTest::newRow("fault: 400,000 characters at 200 % drawn 4 times in a narrow output")
        << 400000 << 2.0 << 4.0 << 640.0 << true;
}

void TestPromptHeightLimit::output_copy_held_only_when_needed() {
    QFETCH(int, chars);
    QFETCH(double, built_scale);
    QFETCH(double, drawn_scale);
    QFETCH(double, width);
    QFETCH(bool, held);
    QTextDocument editor;
    editor.setDefaultFont(QFont(QStringLiteral("Arial"), 30));
    editor.setPlainText(running_order(chars));
    const std::unique_ptr<QTextDocument> prompt = build_prompt_document(editor, built_scale, true);
    QVERIFY(prompt);
    // Takes the built prompt, not the editor, so the scale of the build is already in its fonts
    // and only the drawing factor can be lowered.
    const double out = drawn_scale_within_height(*prompt, drawn_scale, width);
    QCOMPARE(out < drawn_scale, held);
    // Also guards the division by `out` in the last check.
    QVERIFY(out > 0);
    // The same estimate the prompt is held by, at the copy's own width and
    // the size the prompt was built at.
    QVERIFY(estimated_prompt_height(editor, built_scale, width / out) <= PROMPT_HEIGHT_LIMIT_PX);
}

QTEST_MAIN(TestPromptHeightLimit)
#include "test_prompt_height_limit.moc"
