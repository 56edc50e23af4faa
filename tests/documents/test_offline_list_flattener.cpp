/*
 * Checks that numbered and bulleted lists in a rich text document are turned into ordinary
 * paragraphs whose markers are real characters. The helpers build documents through a cursor and
 * read them back block by block. The tests then look at the marker text alone, whole documents,
 * the block formats left behind, undo and redo in an editor, and input without lists or without a
 * document. Each test builds its own document, so no state passes between them.
 */
#include "documents/quorvelith_html/offline_list_flattener.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QtTest>

using namespace qv;

namespace {

// Appends a list of the given style; the first call uses the document's
// empty first block.
void add_list(QTextDocument& doc, QTextListFormat::Style style, const QStringList& items) {
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    if (!doc.toPlainText().isEmpty()) {
        // A fresh block format keeps the new block out of whatever list came before. A plain
        // insertBlock() would copy the previous block's format and extend that list.
        c.insertBlock(QTextBlockFormat());
    }
    QTextListFormat fmt;
    fmt.setStyle(style);
    fmt.setIndent(1);
    c.createList(fmt);
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // Without a format argument the new block copies the current one, list membership
            // included, so the item joins the list made above.
            c.insertBlock();
        }
        c.insertText(items[i]);
    }
}

void add_paragraph(QTextDocument& doc, const QString& text) {
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    // This adds a block even to an empty document, so text put in first would sit below an empty
    // first block.
    c.insertBlock(QTextBlockFormat());
    c.insertText(text);
}

// Qt draws list markers without storing them in the block text, so a number appears here only if
// it was written as characters. Empty blocks give empty strings and keep their place.
QStringList block_texts(const QTextDocument& doc) {
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out << b.text();
    }
    return out;
}

} // namespace

class TestOfflineListFlattener : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prefixes_data();
    void prefixes();
    void flatten_lists_data();
    void flatten_lists();
    void blocks_leave_lists_with_plain_format();
    void one_undo_step_on_the_editor();
    void document_without_lists_is_untouched();
};

void TestOfflineListFlattener::prefixes_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("decimal") << int(QTextListFormat::ListDecimal) << 12 << "12. ";
    // Letters run like spreadsheet columns, with no zero digit: 26 is z and 27 starts again at aa.
    // The 26 single letters and 676 pairs end at 702 with zz, so 703 is aaa. In the same way 53 is
    // 2 * 26 + 1, giving BA.
    QTest::newRow("lower alpha z") << int(QTextListFormat::ListLowerAlpha) << 26 << "z. ";
    QTest::newRow("lower alpha aa") << int(QTextListFormat::ListLowerAlpha) << 27 << "aa. ";
    QTest::newRow("lower alpha ab") << int(QTextListFormat::ListLowerAlpha) << 28 << "ab. ";
    QTest::newRow("lower alpha zz then aaa")
        << int(QTextListFormat::ListLowerAlpha) << 703 << "aaa. ";
    QTest::newRow("upper alpha") << int(QTextListFormat::ListUpperAlpha) << 53 << "BA. ";
    QTest::newRow("lower roman 4") << int(QTextListFormat::ListLowerRoman) << 4 << "iv. ";
    QTest::newRow("lower roman 9") << int(QTextListFormat::ListLowerRoman) << 9 << "ix. ";
    QTest::newRow("upper roman 1994")
        << int(QTextListFormat::ListUpperRoman) << 1994 << "MCMXCIV. ";
    // 3888 has the longest Roman numeral below 4000, with 15 letters.
    QTest::newRow("upper roman 3888")
        << int(QTextListFormat::ListUpperRoman) << 3888 << "MMMDCCCLXXXVIII. ";
    QTest::newRow("disc") << int(QTextListFormat::ListDisc) << 3 << "\u2022 ";
    QTest::newRow("square") << int(QTextListFormat::ListSquare) << 1 << "\u2022 ";
}

void TestOfflineListFlattener::prefixes() {
    QFETCH(int, style);
    QFETCH(int, number);
    QFETCH(QString, prefix);
    QCOMPARE(OfflineListFlattener::prefix_for(QTextListFormat::Style(style), number), prefix);
}

void TestOfflineListFlattener::flatten_lists_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("lower roman three items")
        << int(QTextListFormat::ListLowerRoman) << QStringList{"one", "two", "three"}
        << QStringList{"i. one", "ii. two", "iii. three"};
    // Items with a typed marker keep their text, leading spaces included, but still use up a
    // number: x is the fourth item and gets 4, not 2.
    QTest::newRow("typed numbers and letters are not numbered again")
        << int(QTextListFormat::ListDecimal) << QStringList{"first", "  7. typed", "b. letter", "x"}
        << QStringList{"1. first", "  7. typed", "b. letter", "4. x"};
    // A marker counts even without a space after the dot. A bare B has no dot, so it is ordinary
    // text and becomes "B. B".
    QTest::newRow("an item already carrying its prefix")
        << int(QTextListFormat::ListUpperAlpha) << QStringList{"A.already", "B"}
        << QStringList{"A.already", "B. B"};
    QTest::newRow("bullets") << int(QTextListFormat::ListDisc)
                             << QStringList{"dot", "\u2022 typed bullet", ""}
                             << QStringList{"\u2022 dot", "\u2022 typed bullet", "\u2022 "};
}

void TestOfflineListFlattener::flatten_lists() {
    QFETCH(int, style);
    QFETCH(QStringList, items);
    QFETCH(QStringList, expected);
    QTextDocument doc;
    add_list(doc, QTextListFormat::Style(style), items);
    add_paragraph(doc, QStringLiteral("after"));
    add_list(doc, QTextListFormat::ListDecimal, {QStringLiteral("again")});
    OfflineListFlattener::flatten(&doc);
    // A second list counts from one again; the plain paragraph is untouched.
    QCOMPARE(block_texts(doc), expected + QStringList({"after", "1. again"}));
}

void TestOfflineListFlattener::blocks_leave_lists_with_plain_format() {
    QTextDocument doc;
    add_list(doc, QTextListFormat::ListDecimal, {QStringLiteral("a"), QStringLiteral("b")});
    QTextCursor c(&doc);
    // Starting from the block's own format keeps it in the list, because membership is stored in
    // that format. A new QTextBlockFormat would take the first item out before flatten() runs.
    QTextBlockFormat indented = doc.begin().blockFormat();
    indented.setLeftMargin(30);
    indented.setTextIndent(-10);
    c.setBlockFormat(indented);
    OfflineListFlattener::flatten(&doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QVERIFY(!b.textList());
        QCOMPARE(b.blockFormat().indent(), 0);
        QCOMPARE(b.blockFormat().leftMargin(), 0.0);
        QCOMPARE(b.blockFormat().textIndent(), 0.0);
    }
}

void TestOfflineListFlattener::one_undo_step_on_the_editor() {
    QTextEdit editor;
    add_list(*editor.document(), QTextListFormat::ListDecimal,
             {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const QString before = editor.toPlainText();
    OfflineListFlattener::flatten(&editor);
    QCOMPARE(editor.toPlainText(), QStringLiteral("1. a\n2. b\n3. c"));
    // One undo brings back the whole list, numbers gone.
    editor.undo();
    QCOMPARE(editor.toPlainText(), before);
    // The text alone can't show that the list is back, since plain text omits list markers, so
    // each block's membership is checked too.
    for (QTextBlock b = editor.document()->begin(); b.isValid(); b = b.next()) {
        QVERIFY(b.textList());
    }
    editor.redo();
    QCOMPARE(editor.toPlainText(), QStringLiteral("1. a\n2. b\n3. c"));
}

void TestOfflineListFlattener::document_without_lists_is_untouched() {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("one\ntwo"));
    // Comparing the step count catches an edit that leaves the text the same but still adds an
    // entry to the undo history.
    const int steps = doc.availableUndoSteps();
    OfflineListFlattener::flatten(&doc);
    // The casts choose the overload; a bare nullptr would fit both pointer types and not compile.
    OfflineListFlattener::flatten(static_cast<QTextDocument*>(nullptr));
    OfflineListFlattener::flatten(static_cast<QTextEdit*>(nullptr));
    QCOMPARE(block_texts(doc), (QStringList{"one", "two"}));
    QCOMPARE(doc.availableUndoSteps(), steps);
}

QTEST_MAIN(TestOfflineListFlattener)
#include "test_offline_list_flattener.moc"
