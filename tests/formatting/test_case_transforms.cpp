/*
 * Checks text case changes at two levels. apply_case_transform maps one string to another and is
 * run over a table of inputs; transform_selection applies the same kinds to a cursor's selection
 * in a QTextDocument, where character formats, paragraph breaks and undo steps have to survive.
 * The result of transform_selection tells whether there was a selection to work on.
 */
#include "editor/case_transforms.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace qv;

// Qt Test stores the kind column through the meta-type system, which this makes the enum known to.
// The macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(qv::CaseTransform)

class TestCaseTransforms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transforms_data();
    void transforms();
    void selection_keeps_paragraphs_and_formats();
    void no_selection_changes_nothing();
};

void TestCaseTransforms::transforms_data() {
    QTest::addColumn<CaseTransform>("kind");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The paragraph separator is what QTextCursor::selectedText puts between blocks, so it is what
    // a transform meets in a selection of several paragraphs.
    const QChar ps(0x2029);
    // The sharp s becomes two letters, so the result can be longer than the input: 9 characters
    // turn into 10.
    QTest::newRow("upper") << CaseTransform::Upper << "straße ok"
                           << QString::fromUtf8("STRASSE OK");
    QTest::newRow("lower") << CaseTransform::Lower << "HeLLo WORLD"
                           << "hello world";
    QTest::newRow("title: words") << CaseTransform::Title << "the QUICK brown fox"
                                  << "The Quick Brown Fox";
    // A letter after an apostrophe, digit or hyphen counts as the start of a word, which gives
    // Don'T and 3Rd.
    QTest::newRow("title: after apostrophe and digits") << CaseTransform::Title << "don't 3rd x-ray"
                                                        << "Don'T 3Rd X-Ray";
    QTest::newRow("sentence: several sentences")
        << CaseTransform::Sentence << "HELLO there. HOW are you? fine!  GREAT"
        << "Hello there. How are you? Fine!  Great";
    QTest::newRow("sentence: paragraph break counts as whitespace")
        << CaseTransform::Sentence << QStringLiteral("one. TWO.") + ps + QStringLiteral("THREE")
        << QStringLiteral("One. Two.") + ps + QStringLiteral("Three");
    // The G follows a stop directly and becomes lower case, while SEE follows a stop and a space
    // and gets its capital. The stop in v1.2 starts nothing either.
    QTest::newRow("sentence: a stop needs whitespace after it")
        << CaseTransform::Sentence << "e.G. SEE v1.2 NOW"
        << "E.g. See v1.2 now";
    // Each tab turns into four spaces wherever it stands; filling up to a tab stop would give
    // three after the a.
    QTest::newRow("tabs to spaces") << CaseTransform::TabsToSpaces << "a\tb\t\tc"
                                    << "a    b        c";
    QTest::newRow("empty") << CaseTransform::Title << ""
                           << "";
}

void TestCaseTransforms::transforms() {
    QFETCH(CaseTransform, kind);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(apply_case_transform(kind, input), expected);
}

void TestCaseTransforms::selection_keeps_paragraphs_and_formats() {
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("keep "), plain);
    c.insertText(QStringLiteral("HELLO"), bold);
    c.insertText(QStringLiteral(" wORLD. next"), plain);
    c.insertBlock();
    c.insertText(QStringLiteral("SECOND\tline"), plain);

    QTextCursor sel(&doc);
    // The selection starts at HELLO and runs to the end. The word keep lies outside it and must
    // stay in lower case, although it opens the text.
    sel.setPosition(5);
    sel.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QVERIFY(transform_selection(sel, CaseTransform::Sentence));
    // No stop before the paragraph break: the second paragraph continues the sentence.
    QCOMPARE(doc.toPlainText(), QStringLiteral("keep Hello world. Next\nsecond\tline"));
    QCOMPARE(doc.blockCount(), 2);
    // The bold word is still bold; its neighbours are not. One undo step.
    QTextCursor probe(&doc);
    // Position 6 reads the H at index 5, and position 12 the w at index 11, just past the bold
    // word.
    probe.setPosition(6);
    QCOMPARE(probe.charFormat().fontWeight(), int(QFont::Bold));
    probe.setPosition(12);
    QVERIFY(probe.charFormat().fontWeight() != QFont::Bold);

    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    QVERIFY(transform_selection(all, CaseTransform::TabsToSpaces));
    QCOMPARE(doc.lastBlock().text(), QStringLiteral("second    line"));
    // Two undos for two transforms bring back the exact input, so each transform is one step
    // however many fragments and paragraphs it touched.
    doc.undo();
    doc.undo();
    QCOMPARE(doc.toPlainText(), QStringLiteral("keep HELLO wORLD. next\nSECOND\tline"));
}

void TestCaseTransforms::no_selection_changes_nothing() {
    QTextDocument doc(QStringLiteral("abc"));
    // Starts the history at zero, so that a step left by a transform that did nothing would show
    // in the count below.
    doc.clearUndoRedoStacks();
    QTextCursor c(&doc);
    QVERIFY(!transform_selection(c, CaseTransform::Upper));
    QCOMPARE(doc.toPlainText(), QStringLiteral("abc"));
    QCOMPARE(doc.availableUndoSteps(), 0);
}

QTEST_MAIN(TestCaseTransforms)
#include "test_case_transforms.moc"
