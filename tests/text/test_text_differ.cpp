/*
 * Checks the text diff and the position mapping built on it, partly with tables of exact results
 * and partly with random texts held against general rules. Expected scripts are written as short
 * strings such as "-ab|+cd|=12", which helpers turn into operations and back. Where no exact
 * result is at hand, script_problem and mapping_problem walk the script and return a description
 * of the first violation. Tests of the time and size limits install a fake clock, which all diffs
 * then share until cleanup() takes it out after the test.
 */
#include "app/clock.h"
#include "text/diff_core.h"
#include "text/text_differ.h"

#include <QRandomGenerator>
#include <QStringList>
#include <QtTest>

#include <functional>

using qv::DiffEdit;
using qv::DiffOperation;
using qv::DiffOptions;
using qv::EditScript;

namespace {

// True when pos falls between the two halves of a surrogate pair. The bounds come first because
// at() must not be called outside the text, so positions 0 and size() never count as a split.
bool splits_pair(const QString& text, int pos) {
    return pos > 0 && pos < text.size() && text.at(pos - 1).isHighSurrogate() &&
           text.at(pos).isLowSurrogate();
}

// Everything a script must satisfy; returns what is wrong, or an empty string.
QString script_problem(const EditScript& s) {
    // The edits have to tile both texts: p1 and p2 are the places in source and target where the
    // next edit must start, and each edit moves them on.
    const QString& from = s.source();
    const QString& to = s.target();
    int p1 = 0;
    int p2 = 0;
    const DiffEdit* previous = nullptr;
    for (const DiffEdit& e : s.edits()) {
        // Checked first, because an edit of length 0 can sit at the right place and would pass the
        // position test below.
        if (e.length <= 0) {
            return QStringLiteral("empty edit at %1/%2").arg(p1).arg(p2);
        }
        if (e.from_pos != p1 || e.to_pos != p2) {
            return QStringLiteral("edit at %1/%2 claims %3/%4")
                .arg(p1)
                .arg(p2)
                .arg(e.from_pos)
                .arg(e.to_pos);
        }
        // Neighbours of one kind belong in a single edit. Just the direct predecessor is compared,
        // so a deletion followed by an insertion passes.
        if (previous != nullptr && previous->operation == e.operation) {
            return QStringLiteral("two edits of one kind in a row at %1/%2").arg(p1).arg(p2);
        }
        if (e.operation == DiffOperation::Equal && from.mid(p1, e.length) != to.mid(p2, e.length)) {
            return QStringLiteral("equality at %1/%2 differs").arg(p1).arg(p2);
        }
        // Both ends are tested in both texts, since an edit that takes up room in one text still
        // marks a cutting point in the other.
        if (splits_pair(from, e.from_pos) || splits_pair(from, e.from_end()) ||
            splits_pair(to, e.to_pos) || splits_pair(to, e.to_end())) {
            return QStringLiteral("edit at %1/%2 splits a surrogate pair").arg(p1).arg(p2);
        }
        p1 = e.from_end();
        p2 = e.to_end();
        previous = &e;
    }
    // The loop sees just the edits that exist, so a script that stops early is caught here. With
    // source "abc" and a lone equality of length 2, p1 ends at 2 instead of 3.
    if (p1 != from.size() || p2 != to.size()) {
        return QStringLiteral("script covers %1/%2 of %3/%4")
            .arg(p1)
            .arg(p2)
            .arg(from.size())
            .arg(to.size());
    }
    // Applying the script to either text gives the other.
    QString forward;
    // Equal stretches are copied from the opposite text: forward has to become the target and
    // takes them from the source, backward the other way round. Copying them from the text being
    // rebuilt would prove less.
    QString backward;
    for (const DiffEdit& e : s.edits()) {
        if (e.operation == DiffOperation::Equal) {
            forward += from.mid(e.from_pos, e.length);
            backward += to.mid(e.to_pos, e.length);
        } else if (e.operation == DiffOperation::Insert) {
            forward += s.text(e);
        } else {
            backward += s.text(e);
        }
    }
    if (forward != to) {
        return QStringLiteral("applying the script does not give the second text");
    }
    if (backward != from) {
        return QStringLiteral("applying the script backwards does not give the first text");
    }
    return QString();
}

// Mapped positions stay in range, never go backwards and never land inside a pair.
QString mapping_problem(const EditScript& s) {
    int last = 0;
    // The end of the text is included, as the position after the last character has to map too.
    for (int pos = 0; pos <= s.source().size(); ++pos) {
        const int mapped = s.map_position(pos);
        if (mapped < 0 || mapped > s.target().size()) {
            return QStringLiteral("%1 maps out of range to %2").arg(pos).arg(mapped);
        }
        if (mapped < last) {
            return QStringLiteral("%1 maps to %2, before %3").arg(pos).arg(mapped).arg(last);
        }
        // A source position that is itself inside a pair is exempt: when that pair is kept, it
        // maps to the middle of the same pair.
        if (!splits_pair(s.source(), pos) && splits_pair(s.target(), mapped)) {
            return QStringLiteral("%1 maps inside a surrogate pair at %2").arg(pos).arg(mapped);
        }
        last = mapped;
    }
    return QString();
}

// Texts are built from pieces (words, blanks, line and paragraph separators,
// characters outside the BMP) so that mutations keep them well formed.
const QStringList& pieces() {
    // The blank is listed three times among 21 entries, so it is drawn about once in seven.
    // U+1F600, U+1F601 and U+1F44D share the high surrogate D83D, which tempts a diff by UTF-16
    // units to keep that half and replace the other.
    static const QStringList list = {
        QStringLiteral("the"),        QStringLiteral("quick"),
        QStringLiteral("brown"),      QStringLiteral("fox"),
        QStringLiteral("jumps"),      QStringLiteral("über"),
        QStringLiteral("naïve"),      QStringLiteral("a"),
        QStringLiteral("b"),          QStringLiteral(" "),
        QStringLiteral(" "),          QStringLiteral(" "),
        QStringLiteral("."),          QStringLiteral(","),
        QStringLiteral("\n"),         QString(QChar(0x2029)),
        QString(QChar(0x2028)),       QStringLiteral("\U0001F600"),
        QStringLiteral("\U0001F601"), QStringLiteral("\U0001F44D\U0001F3FD"),
        QStringLiteral("日本")};
    return list;
}

// Draws with repetition. A count of 0 gives an empty list, which joins to an empty text.
QStringList random_pieces(QRandomGenerator& rng, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        out << pieces().at(int(rng.bounded(pieces().size())));
    }
    return out;
}

// A copy of `base` with `edits` random piece insertions, deletions and replacements.
QStringList mutate(QRandomGenerator& rng, QStringList base, int edits) {
    for (int i = 0; i < edits; ++i) {
        // bounded() excludes its upper limit, so this runs from 0 to size() inclusive, the last
        // being the place to append.
        const int at = int(rng.bounded(base.size() + 1));
        const int what = int(rng.bounded(3));
        // Removing and replacing need an existing element, so an empty list or a position at the
        // end falls back to insertion whatever was drawn.
        if (what == 0 || base.isEmpty() || at == base.size()) {
            // One to four pieces go in joined as a single element, so a later deletion at that
            // index removes them together.
            base.insert(at, random_pieces(rng, 1 + int(rng.bounded(4))).join(QString()));
        } else if (what == 1) {
            base.removeAt(at);
        } else {
            // The draw can return the piece that is already there, so the result may differ in
            // fewer places than `edits` suggests.
            base[at] = pieces().at(int(rng.bounded(pieces().size())));
        }
    }
    return base;
}

// "-ab|+cd|=12" notation for scripts in the clean-up tables.
struct Notated {
    QString a;
    QString b;
    qv::diff_detail::Ops ops;
};

// Builds both texts and the operations in one pass: deleted parts go into a, inserted ones into b,
// equal ones into both. "-ab|+cd|=12" gives a = "ab12", b = "cd12" and three operations of length
// 2. The operations hold lengths but no text, so they can be read only together with a and b. A
// part cannot contain '|' itself.
Notated parse_notation(const QString& notation) {
    Notated n;
    // Skipping empty parts keeps at(0) valid below and lets an empty notation give no operations.
    for (const QString& part : notation.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QString text = part.mid(1);
        const QChar sign = part.at(0);
        signed char kind = qv::diff_detail::EQ;
        if (sign == QLatin1Char('-')) {
            kind = qv::diff_detail::DEL;
            n.a += text;
        } else if (sign == QLatin1Char('+')) {
            kind = qv::diff_detail::INS;
            n.b += text;
        } else {
            n.a += text;
            n.b += text;
        }
        n.ops.push_back(qv::diff_detail::Op{kind, false, int(text.size())});
    }
    return n;
}

// The inverse of parse_notation. Operations carry no positions, so these are summed up from the
// lengths: a deletion moves p1, an insertion p2, an equality both.
QString notation_of(const QString& a, const QString& b, const qv::diff_detail::Ops& ops) {
    QStringList parts;
    int p1 = 0;
    int p2 = 0;
    for (const auto& op : ops) {
        if (op.kind == qv::diff_detail::DEL) {
            parts << QLatin1Char('-') + a.mid(p1, op.len);
            p1 += op.len;
        } else if (op.kind == qv::diff_detail::INS) {
            parts << QLatin1Char('+') + b.mid(p2, op.len);
            p2 += op.len;
        } else {
            parts << QLatin1Char('=') + a.mid(p1, op.len);
            p1 += op.len;
            p2 += op.len;
        }
    }
    return parts.join(QLatin1Char('|'));
}

// The same notation for a finished script. Its edits can be asked for their text, so no positions
// have to be tracked here.
QString notation_of(const EditScript& s) {
    QStringList parts;
    for (const DiffEdit& e : s.edits()) {
        const char sign = e.operation == DiffOperation::Delete   ? '-'
                          : e.operation == DiffOperation::Insert ? '+'
                                                                 : '=';
        parts << QLatin1Char(sign) + s.text(e).toString();
    }
    return parts.join(QLatin1Char('|'));
}

// The pointers lead into n's own strings, so n must stay alive, with a and b unchanged, while they
// are in use.
qv::diff_detail::Texts texts_of(const Notated& n) {
    return {reinterpret_cast<const char16_t*>(n.a.utf16()), int(n.a.size()),
            reinterpret_cast<const char16_t*>(n.b.utf16()), int(n.b.size())};
}

// Lines of letters from one alphabet; two such texts from disjoint alphabets share
// characters with nothing (or, with overlapping ones, share characters but no line).
QString lines_of(QRandomGenerator& rng, int length, const QString& alphabet) {
    // The length asked for is a lower bound, as whole lines are added until it is reached. A line
    // has 20 to 79 letters and a newline, so the text can come out up to 79 characters longer.
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        const int line = 20 + int(rng.bounded(60));
        for (int i = 0; i < line; ++i) {
            text += alphabet.at(int(rng.bounded(alphabet.size())));
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

// QtTest runs the private slots in order of declaration and takes a slot ending in _data as the
// table for the test named without that ending. cleanup() is one of its reserved names and not a
// test. A new test has to be declared here to be run.
class TestTextDiffer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void map_position_data();
    void map_position();
    void map_position_backwards();
    void scripts_without_cleanup_data();
    void scripts_without_cleanup();
    void cleanup_semantic_data();
    void cleanup_semantic();
    void semantic_cleanup_follows_words();
    void random_scripts_are_valid_data();
    void random_scripts_are_valid();
    void line_mode_on_long_texts();
    void coarse_after_deadline();
    void coarse_past_size_limit();
    void differ_caches_last_pair();
};

// Runs after each test function and each table row, also when a failed check made the test return
// early. Some fake clocks refer to local variables of a test, so they must not stay installed once
// it has returned.
void TestTextDiffer::cleanup() {
    qv::set_monotonic_clock({});
}

void TestTextDiffer::map_position_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("expected");

    const QString para(QChar(0x2029));
    const QString line(QChar(0x2028));
    // A position belongs to the character after it and moves with that character. In "abc def"
    // position 4 stands before 'd'; once "new " is put in front, 'd' is at 8.
    QTest::newRow("equal texts") << "one two"
                                 << "one two" << 4 << 4;
    QTest::newRow("insert before") << "abc def"
                                   << "new abc def" << 4 << 8;
    QTest::newRow("insert after") << "abc def"
                                  << "abc def ghi" << 4 << 4;
    // The new word goes in exactly at 4. The position stays with 'd' and so ends up behind the
    // insertion, at 8.
    QTest::newRow("insert at the position goes before it") << "abc def"
                                                           << "abc new def" << 4 << 8;
    QTest::newRow("insert inside the word") << "teleprompter"
                                            << "tele-prompter" << 8 << 9;
    // "two " covers 4 to 7 and has no counterpart, so positions inside it collapse to 4, where it
    // was cut out. Position 8, the 't' of "three", lands on 4 as well.
    QTest::newRow("delete around") << "one two three"
                                   << "one three" << 5 << 4;
    QTest::newRow("delete starting at") << "one two three"
                                        << "one three" << 4 << 4;
    QTest::newRow("delete before") << "one two three"
                                   << "one three" << 8 << 4;
    QTest::newRow("delete after") << "one two three"
                                  << "one two" << 2 << 2;
    QTest::newRow("delete to the end") << "one two three"
                                       << "one two" << 10 << 7;
    // "quick" is replaced as a whole, so position 6 inside it goes to the start of "slow" and not
    // to a place in proportion.
    QTest::newRow("replaced word") << "the quick fox"
                                   << "the slow fox" << 6 << 4;
    QTest::newRow("after replaced word") << "the quick fox"
                                         << "the slow fox" << 10 << 9;
    QTest::newRow("everything deleted") << "abc"
                                        << "" << 2 << 0;
    // With no character after the position to hold on to, it still goes behind text inserted
    // there. The append two lines on follows the same rule.
    QTest::newRow("from empty") << ""
                                << "abc" << 0 << 3;
    QTest::newRow("at end after an append") << "abc"
                                            << "abcdef" << 3 << 6;
    QTest::newRow("below range clamps") << "abc def"
                                        << "abc def!" << -5 << 0;
    // 99 is cut down to the end of the first text, 7, and the end maps to the end, 11.
    QTest::newRow("above range clamps") << "abc def"
                                        << "new abc def" << 99 << 11;
    QTest::newRow("emoji replaced, after it")
        << QStringLiteral("a\U0001F600b") << QStringLiteral("a\U0001F601b") << 3 << 3;
    QTest::newRow("emoji replaced, at it")
        << QStringLiteral("a\U0001F600b") << QStringLiteral("a\U0001F601b") << 1 << 1;
    QTest::newRow("emoji inserted before")
        << QStringLiteral("ab") << QStringLiteral("\U0001F600ab") << 1 << 3;
    QTest::newRow("emoji deleted before")
        << QStringLiteral("x\U0001F600\U0001F601y") << QStringLiteral("x\U0001F601y") << 5 << 3;
    QTest::newRow("emoji deleted around")
        << QStringLiteral("x\U0001F600\U0001F601y") << QStringLiteral("x\U0001F601y") << 1 << 1;
    // The first characters differ just in their low half. Position 2 is the start of the second
    // character, which keeps its place.
    QTest::newRow("emoji sharing a high surrogate")
        << QStringLiteral("\U0001F600\U0001F44D") << QStringLiteral("\U0001F601\U0001F44D") << 2
        << 2;
    QTest::newRow("paragraph deleted before") << "one" + para + "two" + para + "three"
                                              << "one" + para + "three" << 8 << 4;
    QTest::newRow("paragraph deleted around") << "one" + para + "two" + para + "three"
                                              << "one" + para + "three" << 5 << 4;
    QTest::newRow("paragraph inserted before") << "a" + para + "b"
                                               << "a" + para + "new" + para + "b" << 2 << 6;
    QTest::newRow("line separator inserted before") << "a" + line + "b"
                                                    << "a" + line + "new" + line + "b" << 2 << 6;
    // "first" and the separator take 6 places, so 6 is the 's' of "second". Two markers of three
    // characters each now stand before it, which gives 12.
    QTest::newRow("list marker added") << "first" + para + "second"
                                       << "1. first" + para + "2. second" << 6 << 12;
}

void TestTextDiffer::map_position() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, pos);
    QFETCH(int, expected);

    // The free function and TextDiffer have to agree. The differ is new for each row, so nothing
    // is cached from an earlier one.
    QCOMPARE(qv::map_position(from, to, pos), expected);
    qv::TextDiffer differ;
    QCOMPARE(differ.map_position(from, to, pos), expected);
}

void TestTextDiffer::map_position_backwards() {
    // Text only in the second text maps back to the place where it was inserted.
    const EditScript s =
        qv::diff_texts(QStringLiteral("one three"), QStringLiteral("one two three"));
    // "two " fills 4 to 7 of the second text, so 5 goes back to 4. Position 8 is the 't' of
    // "three", which stands at 4 in the first text, and the end, 13, goes to 9.
    QCOMPARE(s.map_position_back(5), 4);
    QCOMPARE(s.map_position_back(8), 4);
    QCOMPARE(s.map_position_back(9), 5);
    QCOMPARE(s.map_position_back(13), 9);
    QCOMPARE(s.map_position_back(-1), 0);
}

void TestTextDiffer::scripts_without_cleanup_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Chooses between a budget of 10 s and one of 0.
    QTest::addColumn<bool>("deadline");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing") << ""
                             << "" << false << "";
    QTest::newRow("equal") << "abc"
                           << "abc" << false << "=abc";
    QTest::newRow("simple insert") << "abc"
                                   << "ab123c" << false << "=ab|+123|=c";
    QTest::newRow("simple delete") << "a123bc"
                                   << "abc" << false << "=a|-123|=bc";
    QTest::newRow("two inserts") << "abc"
                                 << "a123b456c" << false << "=a|+123|=b|+456|=c";
    QTest::newRow("nothing common") << "a"
                                    << "b" << false << "-a|+b";
    // Without clean-up, letters that happen to match are kept even inside replaced words: the last
    // 's' of "Apples" and "Bananas" joins the equality "s are a".
    QTest::newRow("words") << "Apples are a fruit."
                           << "Bananas are also fruit." << false
                           << "-Apple|+Banana|=s are a|+lso|= fruit.";
    // This also fixes which of several equally short scripts comes out, as "ab" could just as well
    // be matched with the end of the second text.
    QTest::newRow("overlap") << "1ayb2"
                             << "abxab" << false << "-1|=a|-y|=b|-2|+xab";
    QTest::newRow("overlap at the start") << "abcy"
                                          << "xaxcxabc" << false << "+xaxcx|=abc|-y";
    QTest::newRow("half-match") << "1234567890"
                                << "a345678z" << true << "-12|+a|=345678|-90|+z";
    QTest::newRow("surrogate pair kept whole")
        << QStringLiteral("x\U0001F600y") << QStringLiteral("x\U0001F601y") << false
        << QStringLiteral("=x|-\U0001F600|+\U0001F601|=y");
}

void TestTextDiffer::scripts_without_cleanup() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, deadline);
    QFETCH(QString, expected);

    DiffOptions options;
    options.semantic_cleanup = false;
    // A budget of 0 must not count as used up at once: those rows too are required not to be
    // coarse.
    options.timeout_seconds = deadline ? 10.0 : 0.0;
    const EditScript s = qv::diff_texts(from, to, options);
    QCOMPARE(notation_of(s), expected);
    QCOMPARE(script_problem(s), QString());
    QVERIFY(!s.coarse());
}

void TestTextDiffer::cleanup_semantic_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // The equality stays: it has two characters, while just one is edited after it.
    QTest::newRow("no elimination") << "-ab|+cd|=12|-e"
                                    << "-ab|+cd|=12|-e";
    QTest::newRow("no elimination of a long equality") << "-abc|+ABC|=1234|-wxyz"
                                                       << "-abc|+ABC|=1234|-wxyz";
    // "b" is no longer than the edit on either side, so it is given up. It joins the deletion,
    // which becomes "abc", and then has to be inserted again.
    QTest::newRow("simple elimination") << "-a|=b|-c"
                                        << "-abc|+b";
    // At first "cd" has a single edited character after it. Giving up "f" makes that two, "ef"
    // against "fg", so "cd" has to be looked at again and goes as well.
    QTest::newRow("backpass elimination") << "-ab|=cd|-e|=f|+g"
                                          << "-abcdef|+cdfg";
    QTest::newRow("multiple eliminations") << "+1|=A|-B|+2|=_|+1|=A|-B|+2"
                                           << "-AB_AB|+1A2_1A2";
    // An edit can slide left when the character before it equals its last one. Moving "ow and the
    // c" by one place gives "cow and the ", which begins and ends at word boundaries, and neither
    // text changes.
    QTest::newRow("word boundaries") << "=The c|-ow and the c|=at."
                                     << "=The |-cow and the |=cat.";
    // The end of the deletion and the start of the insertion share two of five characters, which
    // is left alone. In the next row they share three of six, and these become an equality.
    QTest::newRow("no overlap elimination") << "-abcxx|+xxdef"
                                            << "-abcxx|+xxdef";
    QTest::newRow("overlap elimination") << "-abcxxx|+xxxdef"
                                         << "-abc|=xxx|+def";
    // Here the start of the deletion matches the end of the insertion, so the insertion has to
    // come first for "xxx" to stand between them.
    QTest::newRow("reverse overlap elimination") << "-xxxabc|+defxxx"
                                                 << "+def|=xxx|-abc";
    QTest::newRow("two overlap eliminations") << "-abcd1212|+1212efghi|=----|-A3|+3BC"
                                              << "-abcd|=1212|+efghi|=----|-A|=3|+BC";
    QTest::newRow("lossless: blank lines") << "=AAA\r\n\r\nBBB|+\r\nDDD\r\n\r\nBBB|=\r\nEEE"
                                           << "=AAA\r\n\r\n|+BBB\r\nDDD\r\n\r\n|=BBB\r\nEEE";
    QTest::newRow("lossless: line boundaries") << "=AAA\r\nBBB|+ DDD\r\nBBB|= EEE"
                                               << "=AAA\r\n|+BBB DDD\r\n|=BBB EEE";
    QTest::newRow("lossless: paragraph separators")
        << QStringLiteral("=AAA\u2029BBB|+ DDD\u2029BBB|= EEE")
        << QStringLiteral("=AAA\u2029|+BBB DDD\u2029|=BBB EEE");
    QTest::newRow("lossless: blank paragraph")
        << QStringLiteral("=AAA\u2029\u2029BBB|+\u2029DDD\u2029\u2029BBB|=\u2029EEE")
        << QStringLiteral("=AAA\u2029\u2029|+BBB\u2029DDD\u2029\u2029|=BBB\u2029EEE");
    QTest::newRow("lossless: word boundaries") << "=The c|+ow and the c|=at."
                                               << "=The |+cow and the |=cat.";
    QTest::newRow("lossless: punctuation boundaries") << "=The-c|+ow-and-the-c|=at."
                                                      << "=The-|+cow-and-the-|=cat.";
    // Sliding to the very start uses up the equality there. It has to vanish from the script, not
    // stay with length 0.
    QTest::newRow("lossless: hitting the start") << "=a|-a|=ax"
                                                 << "-a|=aax";
    QTest::newRow("lossless: hitting the end") << "=xa|-a|=a"
                                               << "=xaa|-a";
    QTest::newRow("lossless: sentence boundaries") << "=The xxx. The |+zzz. The |=yyy."
                                                   << "=The xxx.|+ The zzz.|= The yyy.";
    // Sliding on would end the edit between the halves of a character.
    QTest::newRow("lossless: never inside a pair")
        << QStringLiteral("=xb|+\U0001F600b|=\U0001F601z")
        << QStringLiteral("=xb|+\U0001F600b|=\U0001F601z");
    // Sliding over a whole pair is allowed: the edit moves right by two UTF-16 units, past both
    // halves.
    QTest::newRow("lossless: over a pair") << QStringLiteral("=b|+\U0001F600a|=\U0001F600ac")
                                           << QStringLiteral("=b\U0001F600|+a\U0001F600|=ac");
}

void TestTextDiffer::cleanup_semantic() {
    QFETCH(QString, script);
    QFETCH(QString, expected);

    Notated n = parse_notation(script);
    // Changes n.ops in place. The texts stay the same, so the result can be written out against
    // n.a and n.b again.
    qv::diff_detail::cleanup_semantic(texts_of(n), n.ops);
    QCOMPARE(notation_of(n.a, n.b, n.ops), expected);
}

void TestTextDiffer::semantic_cleanup_follows_words() {
    const QString from = QStringLiteral("The cat sat on the mat.");
    const QString to = QStringLiteral("The dog lay on the rug.");
    DiffOptions raw;
    raw.semantic_cleanup = false;
    EditScript s = qv::diff_texts(from, to, raw);
    // Character by character the two share scattered letters...
    QVERIFY(s.edits().size() > 7);
    // The cleaned script has seven edits, so the check above shows that the raw one was finer.
    s.cleanup_semantic();
    QCOMPARE(script_problem(s), QString());
    // ...cleaned up, whole words are replaced.
    QCOMPARE(notation_of(s), QStringLiteral("=The |-cat sat|+dog lay|= on the |-mat|+rug|=."));
    // The default options include the clean-up, so a diff in one go must match the two separate
    // steps.
    QCOMPARE(notation_of(qv::diff_texts(from, to)), notation_of(s));
}

void TestTextDiffer::random_scripts_are_valid_data() {
    QTest::addColumn<bool>("line_mode");
    QTest::addColumn<bool>("semantic");
    QTest::newRow("characters") << false << false;
    QTest::newRow("characters, cleaned up") << false << true;
    QTest::newRow("line mode") << true << false;
    QTest::newRow("line mode, cleaned up") << true << true;
}

void TestTextDiffer::random_scripts_are_valid() {
    QFETCH(bool, line_mode);
    QFETCH(bool, semantic);
    DiffOptions options;
    options.line_mode = line_mode;
    options.semantic_cleanup = semantic;

    // The fixed seed makes a failure repeatable. The draws do not depend on the options, so all
    // four rows see the same 300 pairs.
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 300; ++round) {
        // Every 20th pair is long, with scattered edits: it is split at anchors.
        const bool big = round % 20 == 17;
        const QStringList base =
            random_pieces(rng, big ? 2000 + int(rng.bounded(2000)) : int(rng.bounded(400)));
        // Long pairs get 20 to 79 edits, rounds divisible by three a single one, and the others 0
        // to 59, where 0 leaves both texts equal.
        const int edits = big              ? 20 + int(rng.bounded(60))
                          : round % 3 == 0 ? 1
                                           : int(rng.bounded(60));
        const QString from = base.join(QString());
        // Every tenth pair is unrelated: the second text is drawn afresh and the number of edits
        // is not used. These rounds end in 9 and the long ones in 7, so the two never meet.
        const QString to = round % 10 == 9
                               ? random_pieces(rng, int(rng.bounded(300))).join(QString())
                               : mutate(rng, base, edits).join(QString());
        const EditScript s = qv::diff_texts(from, to, options);
        const QString problem = script_problem(s);
        // QFAIL returns just from the function it stands in. The helpers therefore hand back a
        // text, and the round is added here.
        if (!problem.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(problem)));
        }
        const QString mapping = mapping_problem(s);
        if (!mapping.isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(mapping)));
        }
        // The exact places checked below hold for a full diff; in an undiffed stretch positions
        // move in proportion instead.
        QVERIFY(!s.coarse());
        // A position inside deleted text maps to the place of the deletion.
        for (const DiffEdit& e : s.edits()) {
            if (e.operation == DiffOperation::Delete) {
                QCOMPARE(s.map_position(e.from_pos + e.length / 2), e.to_pos);
            } else if (e.operation == DiffOperation::Equal) {
                // Uses the last character of the equality, because the position after it belongs
                // to the next edit and may move past an insertion.
                QCOMPARE(s.map_position(e.from_pos + e.length - 1), e.to_pos + e.length - 1);
            }
        }
    }
}

void TestTextDiffer::line_mode_on_long_texts() {
    QRandomGenerator rng(7);
    const QString alphabet = QStringLiteral("abcdefghij ");
    const QString para(QChar(0x2029));
    QStringList paragraphs;
    for (int i = 0; i < 400; ++i) {
        // Gives one to three lines a paragraph: trimmed() drops the newline at the end but not
        // those in between.
        paragraphs << lines_of(rng, 60, alphabet).trimmed();
    }
    const QString from = paragraphs.join(para);
    QStringList changed = paragraphs;
    changed[10] = QStringLiteral("a new paragraph");
    // Later paragraphs move up by one, so changed[300] on the next line is the original paragraph
    // 301.
    changed.removeAt(200);
    changed[300].insert(5, QStringLiteral("word "));
    const QString to = changed.join(para);

    DiffOptions lines;
    lines.line_mode = true;
    lines.semantic_cleanup = false;
    DiffOptions chars;
    chars.semantic_cleanup = false;
    const EditScript by_lines = qv::diff_texts(from, to, lines);
    const EditScript by_chars = qv::diff_texts(from, to, chars);
    QCOMPARE(script_problem(by_lines), QString());
    QCOMPARE(mapping_problem(by_lines), QString());
    QVERIFY(!by_lines.coarse());
    // Outside the changed paragraphs both modes agree on every position.
    const int start_of_50 = from.indexOf(paragraphs[50]);
    // Paragraph 50 lies between the first two changes, 250 between the removal and the added word,
    // and 350 behind all three.
    const int start_of_250 = from.indexOf(paragraphs[250]);
    const int start_of_350 = from.indexOf(paragraphs[350]);
    for (int pos : {0, start_of_50, start_of_250 + 3, start_of_350, int(from.size())}) {
        QCOMPARE(by_lines.map_position(pos), by_chars.map_position(pos));
    }
    // Both modes could agree and still be wrong in the same way, so one paragraph is also checked
    // by its text.
    QCOMPARE(to.mid(by_lines.map_position(start_of_250), paragraphs[250].size()), paragraphs[250]);
}

void TestTextDiffer::coarse_after_deadline() {
    // Every reading of the clock moves it on by 10 ms: the 1 s budget runs out
    // after a hundred readings, whatever the speed of the machine.
    double now = 1000.0;
    int readings = 0;
    qv::set_monotonic_clock([&]() {
        ++readings;
        now += 0.01;
        return now;
    });
    QRandomGenerator rng(99);
    const QString head = QStringLiteral("Common opening line\n");
    const QString tail = QStringLiteral("\nCommon closing line");
    // Same letters, but not one line in common.
    const QString from = head + lines_of(rng, 300'000, QStringLiteral("abcdefgh ")) + tail;
    const QString to = head + lines_of(rng, 250'000, QStringLiteral("abcdefgh ")) + tail;

    for (bool line_mode : {false, true}) {
        DiffOptions options;
        options.line_mode = line_mode;
        options.timeout_seconds = 1.0;
        // Just the count restarts for the second mode. The time runs on, as a monotonic clock must
        // not go back.
        readings = 0;
        const EditScript s = qv::diff_texts(from, to, options);
        QVERIFY(s.coarse());
        // Ten times the readings that use up the budget: the diff may still look at the clock
        // while it finishes, but must not carry on with the work.
        QVERIFY(readings < 1000);
        QCOMPARE(script_problem(s), QString());
        // The common ends are still found; the middle is left undiffed.
        QCOMPARE(s.map_position(5), 5);
        // The closing text has 20 characters, so this position lies inside it and keeps its
        // distance from the end.
        QCOMPARE(s.map_position(from.size() - 3), to.size() - 3);
        bool any_undiffed = false;
        for (const DiffEdit& e : s.edits()) {
            any_undiffed = any_undiffed || e.undiffed;
        }
        QVERIFY(any_undiffed);
        // In range and monotonic, sampled over the whole text.
        int last = 0;
        for (int pos = 0; pos <= from.size(); pos += 997) {
            const int mapped = s.map_position(pos);
            QVERIFY(mapped >= last);
            QVERIFY(mapped <= to.size());
            last = mapped;
        }
        // Steps of 997 need not hit the end of the text, so it is tested on its own.
        QCOMPARE(s.map_position(from.size()), to.size());
    }
}

void TestTextDiffer::coarse_past_size_limit() {
    // A clock that never moves: only the size limit can stop the diff.
    qv::set_monotonic_clock([]() { return 5.0; });
    // The texts have 2009 and 1009 characters. Neither passes the limit of 2500 alone, but
    // together they make 3018, and their differing middles 3000.
    const QString from =
        QStringLiteral("keep ") + QString(2000, QLatin1Char('x')) + QStringLiteral(" end");
    const QString to =
        QStringLiteral("keep ") + QString(1000, QLatin1Char('y')) + QStringLiteral(" end");
    DiffOptions options;
    options.max_length = 2500;
    const EditScript s = qv::diff_texts(from, to, options);
    QVERIFY(s.coarse());
    QCOMPARE(script_problem(s), QString());
    QCOMPARE(notation_of(s), QStringLiteral("=keep |-") + QString(2000, QLatin1Char('x')) +
                                 QStringLiteral("|+") + QString(1000, QLatin1Char('y')) +
                                 QStringLiteral("|= end"));
    // Inside the undiffed stretch positions move in proportion.
    QCOMPARE(s.map_position(5), 5);
    // 1000 of the 2000 deleted characters lead to 500 of the 1000 inserted ones. In a stretch that
    // was diffed, the position would fall back to the place of the deletion.
    QCOMPARE(s.map_position(5 + 1000), 5 + 500);
    QCOMPARE(s.map_position(5 + 2000), 5 + 1000);
    QCOMPARE(s.map_position_back(5 + 500), 5 + 1000);
    QCOMPARE(mapping_problem(s), QString());

    // The same pair under a limit above its joint length is diffed in full, so the size alone made
    // it coarse before.
    options.max_length = 4000;
    QVERIFY(!qv::diff_texts(from, to, options).coarse());
}

void TestTextDiffer::differ_caches_last_pair() {
    // Each diff reads the clock; a mapping that reads it did not use the cache.
    int readings = 0;
    // Each reading moves the time on by a whole second, hence the large budget of 3600 below.
    qv::set_monotonic_clock([&]() { return double(++readings); });
    const QString prompt = QStringLiteral("1. Good evening.\nWelcome to the show.");
    const QString editor = QStringLiteral("Good evening.\nWelcome to the show.");
    qv::TextDiffer differ(DiffOptions{3600.0});

    // The prompt has "1. " in front, three characters, so the 'W' at 17 stands at 14 in the editor
    // text.
    QCOMPARE(differ.map_position(prompt, editor, 17), 14);
    const int after_first = readings;
    // If the first diff did not read the clock, the equal counts below would prove nothing.
    QVERIFY(after_first > 0);
    // Fresh copies with equal content still hit the cache.
    QCOMPARE(differ.map_position(QString(prompt.data(), prompt.size()), editor, 3), 0);
    QCOMPARE(differ.map_position(prompt, editor, prompt.size()), editor.size());
    // The reverse pair reuses the same script backwards.
    QCOMPARE(differ.map_position(editor, prompt, 14), 17);
    // Read backwards, the deleted "1. " is an insertion at 0. The position stays with the 'G'
    // behind it and moves to 3.
    QCOMPARE(differ.map_position(editor, prompt, 0), 3);
    QCOMPARE(readings, after_first);
    QCOMPARE(differ.script(prompt, editor).target(), editor);
    QCOMPARE(readings, after_first);

    // A changed text is diffed again.
    const QString edited = editor + QStringLiteral(" Thanks.");
    // The mapped place is the same as before the change, so the count and the target text are what
    // show that a new diff was made.
    QCOMPARE(differ.map_position(prompt, edited, 17), 14);
    QVERIFY(readings > after_first);
    QCOMPARE(differ.script(prompt, edited).target(), edited);
}

// The Q_OBJECT class is defined in a .cpp, so the code that moc generates for it has to be
// included after the definition.
QTEST_MAIN(TestTextDiffer)
#include "test_text_differ.moc"
