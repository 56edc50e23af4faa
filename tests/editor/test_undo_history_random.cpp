/*
 * Compares the editor's state at both ends of a long random session. One run takes a snapshot,
 * performs its operations through the fixture and takes a second snapshot; then it undoes until
 * nothing is left to undo and redoes until nothing is left to redo. The states reached must equal
 * the first and the second snapshot; those in between are not compared. The operations are also
 * logged as text, so that a failure message can show the session that led to it.
 */
#include "editing_fixture.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace qv;
using qvtest::EditingFixture;

namespace {

// The line breaks give the document several blocks, so deletions and pastes can also cross
// paragraph borders.
const QString TEXT =
    QStringLiteral("Good evening. Here is the news of the day.\nThe council met this morning.\n"
                   "Rain is expected tomorrow.\nAnd finally, the weather.");

// Everything undo and redo must bring back: the text, every bookmark with
// its place, name and whether it was named by hand, every stand marker.
struct Snapshot {
    QString text;
    QStringList bookmarks;
    QStringList markers;
    // The lists are compared in order, so a marker that comes back at a different index counts as
    // a difference too.
    bool operator==(const Snapshot& o) const {
        return text == o.text && bookmarks == o.bookmarks && markers == o.markers;
    }
    QString describe() const {
        // One arg() call with three strings fills the places in a single pass, so a "%1" inside
        // the text would not be taken for a place to fill.
        return QStringLiteral("text: %1\nbookmarks: %2\nmarkers: %3")
            .arg(text, bookmarks.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    }
};

Snapshot snapshot(const EditingFixture& f) {
    Snapshot s;
    s.text = f.text();
    for (const Bookmark& b : f.bookmarks->bookmarks) {
        // A bookmark reads like "4:Unnamed:0", where the last figure is 1 for a name given by
        // hand.
        s.bookmarks << QStringLiteral("%1:%2:%3").arg(b.position).arg(b.name).arg(b.is_custom);
    }
    for (const PresidentialMarker& m : f.markers->markers) {
        // The first four characters stand for the preset's id and keep the messages short. Presets
        // used here must differ in them, or a mix-up would go unnoticed.
        s.markers << QStringLiteral("%1:%2").arg(m.pos).arg(m.preset_id.left(4));
    }
    return s;
}

} // namespace

// A seeded random session of typing, deleting, pasting, bookmarks added,
// renamed and deleted, and stand markers placed and removed: undoing all of
// it gives back the first state exactly, and redoing all of it the last.
class TestUndoHistoryRandom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undo_all_then_redo_all_data();
    void undo_all_then_redo_all();
};

void TestUndoHistoryRandom::undo_all_then_redo_all_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("operations");
    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // Fixed seeds make a failing run repeatable: the same seed gives the same 300 operations.
        QTest::addRow("seed %u", seed) << seed << 300;
    }
}

void TestUndoHistoryRandom::undo_all_then_redo_all() {
    QFETCH(quint32, seed);
    QFETCH(int, operations);
    EditingFixture f(TEXT);
    QRandomGenerator rng(seed);
    // bounded() leaves out its upper limit, so the 1 added makes the end of the text a possible
    // place. The size is read anew at each call because the text keeps changing.
    auto somewhere = [&] { return int(rng.bounded(f.text().size() + 1)); };
    QStringList done;
    // Taken before the first operation; undoing must lead back to exactly this state.
    const Snapshot first = snapshot(f);
    for (int i = 0; i < operations; ++i) {
        // Gives 0 to 8. Typing has two of the nine cases, so it comes up about twice as often as
        // each other operation.
        const int kind = int(rng.bounded(9));
        switch (kind) {
        case 0:
        case 1: {
            const int at = somewhere();
            f.place_cursor(at);
            const QString word = QStringLiteral("w%1 ").arg(i);
            QTest::keyClicks(&f.edit, word);
            done << QStringLiteral("type '%1' at %2").arg(word).arg(at);
            break;
        }
        case 2: {
            const int at = somewhere();
            // Selects 1 to 12 characters, cut off at the end of the text. If the start is already
            // the end, the selection is empty and Backspace is still pressed.
            const int end = qMin(f.text().size(), at + 1 + int(rng.bounded(12)));
            f.select(at, end);
            QTest::keyClick(&f.edit, Qt::Key_Backspace);
            done << QStringLiteral("delete %1..%2").arg(at).arg(end);
            break;
        }
        case 3: {
            const int at = somewhere();
            const int end = qMin(f.text().size(), at + int(rng.bounded(20)));
            f.select(at, end);
            QTest::keyClick(&f.edit, Qt::Key_C, Qt::ControlModifier);
            // Worked out before the paste, because the paste moves markers and the range would no
            // longer mean the same text.
            const bool with_markers = !f.bookmarks->bookmarks_in_range(at, end).isEmpty() ||
                                      !f.markers->get_markers_in_range(at, end).isEmpty();
            const int to = somewhere();
            f.place_cursor(to);
            QVERIFY(f.press_paste(with_markers));
            done << QStringLiteral("paste %1..%2 at %3").arg(at).arg(end).arg(to);
            break;
        }
        case 4: {
            const int at = somewhere();
            f.place_cursor(at);
            f.bookmarks->add_bookmark();
            done << QStringLiteral("bookmark at %1").arg(at);
            break;
        }
        case 5: {
            // An empty list has no index to draw, so the turn passes without an operation or a log
            // entry. The same goes for the deletions below.
            if (f.bookmarks->bookmarks.isEmpty()) {
                break;
            }
            const int idx = int(rng.bounded(f.bookmarks->bookmarks.size()));
            f.bookmarks->rename_bookmark(idx, QStringLiteral("Renamed%1").arg(i));
            done << QStringLiteral("rename bookmark %1").arg(idx);
            break;
        }
        case 6: {
            if (f.bookmarks->bookmarks.isEmpty()) {
                break;
            }
            const int idx = int(rng.bounded(f.bookmarks->bookmarks.size()));
            f.bookmarks->delete_bookmark(idx);
            done << QStringLiteral("delete bookmark %1").arg(idx);
            break;
        }
        case 7: {
            const int at = somewhere();
            f.markers->add_marker_at(at, rng.bounded(2) ? qvtest::PRESET_A : qvtest::PRESET_B);
            done << QStringLiteral("stand marker at %1").arg(at);
            break;
        }
        case 8: {
            if (f.markers->markers.isEmpty()) {
                break;
            }
            const int idx = int(rng.bounded(f.markers->markers.size()));
            f.markers->delete_marker(idx);
            done << QStringLiteral("delete stand marker %1").arg(idx);
            break;
        }
        }
    }
    // Must be taken before the undo loop, as it is what redoing has to reach.
    const Snapshot last = snapshot(f);
    const QString session = done.join(QLatin1Char('\n'));
    int undos = 0;
    // Runs until the history is empty instead of counting operations, because some turns do
    // nothing. The number of undos is used just for the message.
    while (f.undo->can_undo()) {
        f.press_undo();
        ++undos;
    }
    const Snapshot undone = snapshot(f);
    // A failure ends the run here, so redo is tried only from a correctly restored first state.
    // The number needs its own arg() call; the next one fills the three remaining places together.
    QVERIFY2(undone == first, qPrintable(QStringLiteral("after %1 undos:\n%2\nexpected:\n%3\n%4")
                                             .arg(undos)
                                             .arg(undone.describe(), first.describe(), session)));
    while (f.undo->can_redo()) {
        f.press_redo();
    }
    const Snapshot redone = snapshot(f);
    QVERIFY2(redone == last, qPrintable(QStringLiteral("after redo:\n%1\nexpected:\n%2\n%3")
                                            .arg(redone.describe(), last.describe(), session)));
}

QTEST_MAIN(TestUndoHistoryRandom)
#include "test_undo_history_random.moc"
