// Following a speaker through the script from recognised words: reading,
// skipping, ad-libbing, repeating and misrecognised words.
#include "voice/aligner.h"
#include "voice/heard_words.h"
#include "voice/spoken_words.h"

#include <QtTest>

using namespace qv;

namespace {

// Sentences of a short address; 4 and 13 share a phrase.
const QStringList SENTENCES = {
    "Good evening and welcome to the annual meeting of the river valley society",
    "Tonight we look back on a year of floods repairs and new bridges",
    "Our volunteers cleared eleven miles of the northern bank by hand",
    "The council finally agreed to fund the footpath along the old mill",
    "Thank you all for coming out on such a cold night",
    "Before the reports begin I would like to remember Margaret Ellison",
    "She founded this society in 1987 with six friends and a kettle",
    "Her notebooks are on the table by the door for anyone to read",
    "The treasurer will now explain where every pound of your donations went",
    "After that the planning group will show the drawings for the spring",
    "We need people who can carry tools and people who can bake",
    "Please write your name on the sheet if you can spare a Saturday",
    "Questions will be taken at the end of each report",
    "Once again thank you all for coming out to support the valley",
    "Now let us begin with the treasurer and her famous spreadsheets",
    "The kettle is on and the biscuits are in the back room",
};

// Reduces text to the spoken form of each word, the form in which both the script and the heard
// words reach the aligner, so that the two can be compared directly.
QStringList words_of(const QString& text) {
    QStringList out;
    for (const SpokenWord& w : spoken_words(text)) {
        out << w.spoken;
    }
    return out;
}

// The joined script has to split into the same words as its sentences do one by one, since
// first_of and last_of count per sentence but index into this list.
QStringList script_words() {
    return words_of(SENTENCES.join(QStringLiteral(". ")));
}

// Index of the first and last spoken word of sentence k.
int first_of(int k) {
    // Adds up the spoken words of the sentences before k, not their written ones. Sentence 0 has
    // 13 words, so first_of(1) is 13 and first_of(1) - 1 is the last word of sentence 0.
    int n = 0;
    for (int i = 0; i < k; ++i) {
        n += words_of(SENTENCES.at(i)).size();
    }
    return n;
}
int last_of(int k) {
    return first_of(k) + words_of(SENTENCES.at(k)).size() - 1;
}

// Both ends are included: read(0, 2) gives three sentences, and read(4, 4) gives one.
QStringList read(int from, int to) {
    QStringList out;
    for (int k = from; k <= to; ++k) {
        out << words_of(SENTENCES.at(k));
    }
    return out;
}

// Every fifth word heard wrong, every eleventh not heard at all: 20 % and
// 9 % of the words, spread evenly.
QStringList with_errors(const QStringList& words) {
    static const QStringList wrong = {"of", "bin", "whether", "a", "crane", "then", "fork"};
    QStringList out;
    // The index runs over the original words, so a dropped word does not shift the pattern of the
    // wrong ones.
    for (int i = 0; i < words.size(); ++i) {
        // Dropping is tested first and wins where both patterns meet: word 54 is left out, not
        // replaced.
        if (i % 11 == 10) {
            continue;
        }
        // Word 4 becomes "crane" (4 % 7 = 4), word 9 "whether" (9 % 7 = 2) and word 14 "of" (14 %
        // 7 = 0).
        out << (i % 5 == 4 ? wrong.at(i % wrong.size()) : words.at(i));
    }
    return out;
}

// Shares only scattered words with the script, such as "to", "again" and "that", so single hits
// must not be enough to move the position.
const QStringList AD_LIB =
    words_of("Sorry my glasses seem to have vanished again somebody check under that chair");

} // namespace

class TestAligner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void words_match_data();
    void words_match();
    void follows_data();
    void follows();
    void ad_lib_holds_position();
    void unknown_words_are_skipped();
    void hypotheses_data();
    void hypotheses();
};

void TestAligner::words_match_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("heard");
    QTest::addColumn<bool>("match");
    QTest::newRow("nominal: equal") << "valley"
                                    << "valley" << true;
    QTest::newRow("nominal: plural heard") << "speaker"
                                           << "speakers" << true;
    QTest::newRow("nominal: long word, two edits") << "volunteers"
                                                   << "volunteer's" << true;
    // One added letter is refused here, while one changed letter in "bank" is accepted below: how
    // much difference is allowed depends on the word's length.
    QTest::newRow("edge: short words must be equal") << "the"
                                                     << "thee" << false;
    QTest::newRow("edge: four letters, one edit") << "bank"
                                                  << "back" << true;
    QTest::newRow("edge: four letters, two edits") << "bank"
                                                   << "bark" << true;
    QTest::newRow("edge: seven letters, two edits") << "council"
                                                    << "counted" << false;
    QTest::newRow("edge: numbers are spelled, so equal words") << "nineteen"
                                                               << "ninety" << false;
}

void TestAligner::words_match() {
    QFETCH(QString, script);
    QFETCH(QString, heard);
    QFETCH(bool, match);
    // The qualifier is needed: inside this class the bare name means the test slot, which hides
    // the function under test.
    QCOMPARE(qv::words_match(script, heard), match);
}

void TestAligner::follows_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<int>("expected");           // final position
    QTest::addColumn<int>("tolerance");          // words either side
    QTest::addColumn<QList<int>>("relocations"); // positions re-located to

    // A position is the index of the last word read, so -1 means that nothing has been read yet
    // and the first word is next.
    QTest::newRow("nominal: exact reading") << -1 << read(0, 5) << last_of(5) << 0 << QList<int>{};
    QTest::newRow("nominal: exact reading from the middle")
        << last_of(6) << read(7, 9) << last_of(9) << 0 << QList<int>{};
    // Sentence 3 has 12 words. Jumping over them still counts as following, so the list of
    // re-locations stays empty.
    QTest::newRow("nominal: a skipped sentence")
        << -1 << read(0, 2) + read(4, 6) << last_of(6) << 0 << QList<int>{};
    // The re-location is reported at "group", word 4 of the sentence. By then four words have
    // counted: "after", "that", "planning" and "group".
    QTest::newRow("nominal: skip beyond the near window is a re-locate")
        << -1 << read(0, 1) + read(9, 10) << last_of(10) << 0
        << QList<int>{first_of(9) + 4}; // "after that the planning group": "the" does not count
    QTest::newRow("nominal: ad-lib then carry on")
        << -1 << read(0, 2) + AD_LIB + read(3, 4) << last_of(4) << 0 << QList<int>{};
    // The phrase also stands in sentence 13, but the occurrence just ahead has to win. "Coming" is
    // word 4 of sentence 4.
    QTest::newRow("nominal: a repeated phrase goes to its next occurrence")
        << last_of(3) << words_of("thank you all for coming") << first_of(4) + 4 << 0
        << QList<int>{};
    // Sentence 4 is already behind. The jump is confirmed on the fourth word heard, "you" at
    // offset 3, and plain following then carries the position to "coming" at offset 6.
    QTest::newRow("nominal: past the first, the repeated phrase re-locates to the second")
        << last_of(6) << words_of("once again thank you all for coming") << first_of(13) + 6 << 0
        << QList<int>{first_of(13) + 3};
    QTest::newRow("robustness: 20% of words misrecognised, 9% dropped")
        << -1 << with_errors(read(0, 12)) << last_of(12) << 2 << QList<int>{};
    // Six words of sentence 3 are heard, up to "fund", which is the word at offset 5.
    QTest::newRow("edge: stop mid-sentence")
        << -1 << read(0, 2) + words_of(SENTENCES.at(3)).mid(0, 6) << first_of(3) + 5 << 0
        << QList<int>{};
    QTest::newRow("nominal: reading on past a phrase that recurs further ahead")
        << last_of(11) << read(12, 12) + words_of("Once again thank you all") << first_of(13) + 4
        << 0 << QList<int>{};
    // Sentences 1 and 2 are heard a second time, and each of those steps must leave the position
    // at the end of sentence 5.
    QTest::newRow("edge: going back over read words never moves back")
        << -1 << read(0, 5) + read(1, 2) << last_of(5) << 0 << QList<int>{};
    // These are the very next two words of the script, yet the position has to wait for more
    // before it moves.
    QTest::newRow("edge: two words are not enough to confirm")
        << last_of(2) << words_of("the council") << last_of(2) << 0 << QList<int>{};
    // With no words the loop in follows() does not run, so this checks only that set_position() is
    // kept.
    QTest::newRow("edge: nothing heard") << 3 << QStringList{} << 3 << 0 << QList<int>{};
}

void TestAligner::follows() {
    QFETCH(int, start);
    QFETCH(QStringList, heard);
    QFETCH(int, expected);
    QFETCH(int, tolerance);
    QFETCH(QList<int>, relocations);
    Aligner aligner(script_words());
    aligner.set_position(start);
    QList<int> relocated;
    // Read after set_position(), so that the first step's "from" is compared with the row's start.
    int previous = aligner.position();
    for (const QString& w : heard) {
        const Aligner::Step step = aligner.feed(w);
        // These checks run after every word, because a wrong move that a later word makes good
        // would not show in the final position.
        QVERIFY2(aligner.position() >= previous, "the position moved backwards");
        QCOMPARE(step.to, aligner.position());
        QCOMPARE(step.from, previous);
        // Records where the position was at the moment of the jump. Words heard afterwards move it
        // further, so this usually differs from the expected end.
        if (step.move == Aligner::Move::Relocated) {
            relocated << step.to;
        }
        previous = aligner.position();
    }
    // The position may still be -1, which is no index into the script, hence the guard in the
    // message. The expected positions in the table are all 0 or more and need none.
    QVERIFY2(
        std::abs(aligner.position() - expected) <= tolerance,
        qPrintable(QStringLiteral("at %1 (\"%2\"), expected %3 (\"%4\")")
                       .arg(aligner.position())
                       .arg(aligner.position() >= 0 ? script_words().at(aligner.position()) : "")
                       .arg(expected)
                       .arg(script_words().at(expected))));
    QCOMPARE(relocated, relocations);
}

void TestAligner::ad_lib_holds_position() {
    Aligner aligner(script_words());
    for (const QString& w : read(0, 2)) {
        aligner.feed(w);
    }
    QCOMPARE(aligner.position(), last_of(2));
    for (const QString& w : AD_LIB) {
        const Aligner::Step step = aligner.feed(w);
        // Checked per word, so that a failure names the ad-lib word that moved the position.
        QVERIFY2(step.move == Aligner::Move::None, qPrintable(w));
    }
    QCOMPARE(aligner.position(), last_of(2));
}

void TestAligner::unknown_words_are_skipped() {
    // "Ellison" has no pronunciation: the run goes over it.
    const QStringList script = script_words();
    // One flag per script word, at the same index as in the script list.
    std::vector<bool> known(script.size(), true);
    // Has to be written as the spoken form has it, in lower case. If it were not found, indexOf()
    // would give -1 and the next line would write outside the vector.
    const int ellison = script.indexOf(QStringLiteral("ellison"));
    known[ellison] = false;
    Aligner aligner(script, known);
    aligner.set_position(first_of(5) - 1);
    QStringList heard = words_of(SENTENCES.at(5) + " " + SENTENCES.at(6));
    // Sentence 5 ends with this name, so the gap falls between two sentences and the run has to
    // continue into sentence 6.
    heard.removeAll(QStringLiteral("ellison"));
    heard.removeAll(QStringLiteral("with")); // and the recogniser dropped one more word
    for (const QString& w : heard) {
        aligner.feed(w);
    }
    QCOMPARE(aligner.position(), last_of(6));
}

// One hypothesis of the recogniser: its utterance and its words so far.
struct Hypothesis {
    quint64 utterance;
    // The whole utterance so far, not just the newest word, so a later hypothesis can change or
    // withdraw earlier words.
    QStringList words;
};
using Hypotheses = QList<Hypothesis>;
// Lets the test table hold this type. The macro has to stand at global scope, so it comes between
// the two unnamed namespaces.
Q_DECLARE_METATYPE(Hypotheses)

namespace {
// The partial hypotheses of an utterance growing a word at a time.
Hypotheses growing(quint64 utterance, const QStringList& words) {
    // Three words a, b, c give the hypotheses [a], [a b] and [a b c], all with the same utterance
    // number. No words give no hypotheses.
    Hypotheses out;
    for (int n = 1; n <= words.size(); ++n) {
        out.append({utterance, words.mid(0, n)});
    }
    return out;
}
} // namespace

void TestAligner::hypotheses_data() {
    QTest::addColumn<Hypotheses>("heard");
    QTest::addColumn<int>("position");
    const QStringList one = read(1, 1);
    QTest::newRow("nominal: each word taken as it is heard, the last one too")
        << growing(1, one) << last_of(1);
    Hypotheses corrected = growing(1, one.mid(0, one.size() - 1));
    // mid() returns a new list, so "fridge" is added to the copy and "one" keeps its real ending,
    // "bridges", for the next hypothesis.
    corrected.append({1, one.mid(0, one.size() - 1) << QStringLiteral("fridge")});
    corrected.append({1, one});
    QTest::newRow("nominal: a word corrected in a later hypothesis")
        << corrected << last_of(1);
    Hypotheses two = growing(1, one);
    // The same words again under the same number must not be counted twice. The new number that
    // follows starts a fresh list of words, which continues from the position reached.
    two.append({1, one}); // the final, as the last partial was
    two << growing(2, read(2, 2));
    QTest::newRow("nominal: the next utterance carries on")
        << two << last_of(2);
    // A partial that ran ahead of the final: the final is matched again
    // from the utterance's start, so the words taken back count no more.
    Hypotheses ahead = growing(1, one.mid(0, 6));
    // Sentence 4 starts 30 words beyond the six words read so far. Once it is withdrawn, the
    // result must be the sixth word of sentence 1, as if it had never been heard.
    ahead.append({1, one.mid(0, 6) << read(4, 4)});
    ahead.append({1, one.mid(0, 6)});
    QTest::newRow("robustness: words taken back") << ahead << first_of(1) + 5;
}

void TestAligner::hypotheses() {
    QFETCH(Hypotheses, heard);
    QFETCH(int, position);
    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    HeardWords words{Aligner(script_words())};
    // Places the reader at the end of sentence 0, so that sentence 1, the first one heard in each
    // row, comes next.
    words.set_position(first_of(1) - 1);
    for (const Hypothesis& h : heard) {
        words.take(h.utterance, h.words);
    }
    QCOMPARE(words.aligner().position(), position);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestAligner)
#include "test_aligner.moc"
