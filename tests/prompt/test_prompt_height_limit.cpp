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
    QString out;
    for (int i = 1; out.size() < chars; ++i) {
        out += QStringLiteral("%1. Item %1 of the running order: the anchor reads this line "
                              "aloud at an even pace.\n")
                   .arg(i);
    }
    return out;
}

} // namespace

class TestPromptHeightLimit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scale_held_only_when_needed_data();
    void scale_held_only_when_needed();
    void estimate_is_not_below_the_real_layout_data();
    void estimate_is_not_below_the_real_layout();
};

void TestPromptHeightLimit::scale_held_only_when_needed_data() {
    QTest::addColumn<int>("chars");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("held");
    QTest::newRow("nominal: the sample at 600 %") << 1200 << 6.0 << 1280.0 << false;
    QTest::newRow("nominal: 116 KB on an external at 600 %") << 116000 << 6.0 << 1920.0 << false;
    QTest::newRow("fault: 400,000 characters on a laptop's full screen at 600 %")
        << 400000 << 6.0 << 1280.0 << true;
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
    QVERIFY(out > 0);
    QVERIFY(estimated_prompt_height(editor, out, width) <= PROMPT_HEIGHT_LIMIT_PX);
}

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
    prompt->setTextWidth(width);
    const double real = prompt->documentLayout()->documentSize().height();
    const double estimate = estimated_prompt_height(editor, scale, width);
    QVERIFY2(estimate >= real,
             qPrintable(QStringLiteral("estimate %1, laid out %2").arg(estimate).arg(real)));
}

QTEST_MAIN(TestPromptHeightLimit)
#include "test_prompt_height_limit.moc"
