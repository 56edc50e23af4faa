/*
 * Checks how marks keep to their text as it changes. TextAnchors::shift() is tried first on plain
 * lists of positions and then on the changes a real QTextDocument reports, where the test itself
 * removes the marks that shift() names as lost. The last test covers holding changes back: nothing
 * is held until a buffer is begun, and a flush hands the held changes over in the order they came.
 */
#include "markers/text_anchors.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace qv;

// Makes the list type known to Qt's meta-type system, through which addColumn() and QFETCH carry
// the table's values.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// The smallest thing that can be shifted: shift() reaches the position through the accessor passed
// to it.
struct Mark {
    int pos = 0;
};

QList<Mark> marks_at(const QList<int>& positions) {
    QList<Mark> out;
    for (int p : positions) {
        out << Mark{p};
    }
    return out;
}

QList<int> positions_of(const QList<Mark>& marks) {
    QList<int> out;
    for (const Mark& m : marks) {
        out << m.pos;
    }
    return out;
}

} // namespace

class TestTextAnchors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shift_data();
    void shift();
    void follows_document_edits_data();
    void follows_document_edits();
    void held_changes_replay_in_order();
};

// The "doomed" column holds indexes into the list of marks, not text positions, and a doomed mark
// stays in the list with its old position.
void TestTextAnchors::shift_data() {
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("added");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QList<int>>("doomed");

    // Marks at 2, 5 and 9 throughout.
    const QList<int> m{2, 5, 9};
    QTest::newRow("nominal: insertion before a mark moves it and those after")
        << m << 3 << 0 << 4 << QList<int>{2, 9, 13} << QList<int>{};
    QTest::newRow("nominal: insertion at a mark moves it with the text")
        << m << 5 << 0 << 2 << QList<int>{2, 7, 11} << QList<int>{};
    QTest::newRow("nominal: insertion after every mark moves none")
        << m << 10 << 0 << 3 << m << QList<int>{};
    // Characters 4 to 6 go. The mark at 5 is among them, so index 1 is doomed and its 5 stays,
    // while 9 becomes 6.
    QTest::newRow("nominal: deletion of a mark's character dooms it, later ones close up")
        << m << 4 << 3 << 0 << QList<int>{2, 5, 6} << QList<int>{1};
    // Only characters 3 and 4 go, so the mark at 5 lies just past the removed range and moves to
    // 3.
    QTest::newRow("nominal: deletion ending at a mark keeps it")
        << m << 3 << 2 << 0 << QList<int>{2, 3, 7} << QList<int>{};
    QTest::newRow("nominal: deletion of everything dooms all")
        << m << 0 << 10 << 0 << m << QList<int>{0, 1, 2};
    // The mark at 5 is one character into the replaced range and stays at 4 + 1; the one at 9
    // becomes 9 - 3 + 5 = 11.
    QTest::newRow("nominal: replacement keeps a mark's offset inside the new text")
        << m << 4 << 3 << 5 << QList<int>{2, 5, 11} << QList<int>{};
    // The new text has a single character, at 4, so the mark at offset 1 is held back to 4; 9
    // becomes 9 - 5 + 1 = 5.
    QTest::newRow("edge: replacement by shorter text holds the mark on its last character")
        << m << 4 << 5 << 1 << QList<int>{2, 4, 5} << QList<int>{};
    QTest::newRow("edge: a pure format change (equal removed and added) moves nothing")
        << m << 0 << 10 << 10 << QList<int>{2, 5, 9} << QList<int>{};
    QTest::newRow("edge: a report of nothing moves nothing")
        << m << 5 << 0 << 0 << m << QList<int>{};
    QTest::newRow("edge: no marks") << QList<int>{} << 0 << 3 << 1 << QList<int>{} << QList<int>{};
}

void TestTextAnchors::shift() {
    QFETCH(QList<int>, before);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(int, added);
    QFETCH(QList<int>, after);
    QFETCH(QList<int>, doomed);

    QList<Mark> marks = marks_at(before);
    // Moves the marks in place and returns the doomed indexes without removing anything, so both
    // results are compared.
    const QList<int> gone = TextAnchors::shift(marks, TextChange{position, removed, added},
                                               [](Mark& m) -> int& { return m.pos; });
    QCOMPARE(gone, doomed);
    QCOMPARE(positions_of(marks), after);
}

// The marks stay on their words through real edits of a document, reported
// by its own contentsChange.
void TestTextAnchors::follows_document_edits_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("expected_words");

    // "alpha beta gamma": marks on "beta" (6) and "gamma" (11).
    QTest::newRow("nominal: typing before both")
        << 0 << 0 << QStringLiteral("so ") << QStringLiteral("beta|gamma");
    QTest::newRow("nominal: replacing the word between")
        << 6 << 10 << QStringLiteral("b") << QStringLiteral("b|gamma");
    // Removes "beta " with its space, so the mark on "gamma" moves from 11 to 6.
    QTest::newRow("robustness: deleting a marked word loses that mark only")
        << 6 << 11 << QString() << QStringLiteral("gamma");
}

void TestTextAnchors::follows_document_edits() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, insert);
    QFETCH(QString, expected_words);

    QTextDocument doc(QStringLiteral("alpha beta gamma"));
    // With its layout, as in an editor, the document reports each edit as
    // it is; without one it reports the whole text as changed.
    doc.documentLayout();
    QList<Mark> marks{{6}, {11}};
    connect(&doc, &QTextDocument::contentsChange, this, [&](int position, int removed, int added) {
        const QList<int> doomed = TextAnchors::shift(marks, TextChange{position, removed, added},
                                                     [](Mark& m) -> int& { return m.pos; });
        // Removes from the back, so the lower indexes still to come stay valid; this relies on
        // shift() listing them in ascending order.
        for (int k = doomed.size() - 1; k >= 0; --k) {
            marks.removeAt(doomed.at(k));
        }
    });
    QTextCursor c(&doc);
    c.setPosition(from);
    // Selects the range so that insertText() replaces it; an empty string just deletes it, and
    // equal ends give a plain insertion.
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.insertText(insert);

    const QString text = doc.toPlainText();
    QStringList words;
    for (const Mark& m : marks) {
        // Takes up to five characters from the mark and cuts at the first space: "b gam" gives
        // "b".
        words << text.mid(m.pos, 5).section(QLatin1Char(' '), 0, 0);
    }
    QCOMPARE(words.join(QLatin1Char('|')), expected_words);
}

void TestTextAnchors::held_changes_replay_in_order() {
    TextAnchors anchors;
    // A false return means the change was not held, so the caller has to apply it itself.
    QVERIFY(!anchors.hold(TextChange{0, 0, 1}));
    anchors.begin_buffer();
    QVERIFY(anchors.hold(TextChange{0, 0, 2}));
    QVERIFY(anchors.hold(TextChange{5, 1, 0}));
    QCOMPARE(anchors.held_count(), 2);

    QList<int> seen;
    // Starts as true so that the check below passes only if the callback ran and saw buffering
    // off.
    bool buffering_while_applied = true;
    anchors.flush([&](const TextChange& c) {
        seen << c.position;
        buffering_while_applied = anchors.buffering();
    });
    QCOMPARE(seen, (QList<int>{0, 5}));
    QVERIFY(!buffering_while_applied);
    // A flush empties the buffer but does not end it: buffering is off only while the changes are
    // applied, and lasts until end_buffer().
    QVERIFY(anchors.buffering());
    QCOMPARE(anchors.held_count(), 0);

    anchors.end_buffer();
    QVERIFY(!anchors.hold(TextChange{0, 0, 1}));
}

// A document lays its text out with fonts, which want a GUI application;
// no widget is made.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    TestTextAnchors test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_text_anchors.moc"
