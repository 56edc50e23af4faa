// The script's words as spoken, the n-gram model written from them and the
// dictionary restricted to them.
#include "voice/arpa_writer.h"
#include "voice/pronunciations.h"
#include "voice/script_model.h"
#include "voice/spoken_words.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <map>

#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

using namespace qv;

namespace {

// An ARPA file read back: log10 probabilities and back-off weights by n-gram.
struct Arpa {
    // Keyed by the whole n-gram, oldest word first, with every order in one map: a unigram is a
    // one-element list and a trigram a three-element one.
    std::map<QStringList, double> prob;
    // Holds an entry only where the line carried a trailing weight; p() treats a missing one as
    // log10 weight 0, a factor of 1.
    std::map<QStringList, double> bow;
    // Counts by order as the header states them, kept apart from the entries counted while parsing
    // so that the two can be compared.
    std::map<int, int> declared;
    std::map<int, int> listed;
    // Unigrams in file order, including the sentence marks <s> and </s> when they are listed.
    QStringList vocabulary;

    // p(word | history) through the back-off chain.
    double p(QStringList history, const QString& word) const {
        // Weights are summed as logs and turned into a probability once, at the end. With history
        // "the" and word "moves", if "the moves" is not listed, a back-off weight of -0.3 for
        // "the" and a unigram value of -0.7 for "moves" give 10^-1.0 = 0.1.
        double log_weight = 0.0;
        while (true) {
            QStringList gram = history;
            gram << word;
            auto found = prob.find(gram);
            if (found != prob.end()) {
                return std::pow(10.0, log_weight + found->second);
            }
            // Even the unigram was not found, so the word is outside the vocabulary. Returning
            // here also keeps removeFirst() below from running on an empty list.
            if (history.isEmpty()) {
                return 0.0;
            }
            // The weight belongs to the history that failed, so it has to be looked up before that
            // history is shortened.
            auto b = bow.find(history);
            if (b != bow.end()) {
                log_weight += b->second;
            }
            // Drops the oldest word, so the words nearest to the predicted one are kept longest.
            history.removeFirst();
        }
    }
};

// Reads line by line, with section holding the order of the n-grams being listed, or 0 outside any
// list. Lines met at 0 that are not header counts are ignored.
Arpa parse_arpa(const QString& text) {
    Arpa arpa;
    int section = 0;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(QLatin1String("ngram "))) {
            // Cuts off the six characters of "ngram ", so "ngram 2=14" becomes declared[2] = 14.
            const QStringList parts = line.mid(6).split(QLatin1Char('='));
            arpa.declared[parts[0].toInt()] = parts[1].toInt();
        } else if (line.startsWith(QLatin1Char('\\'))) {
            // "\2-grams:" yields 2 from the single character after the backslash, so orders up to
            // 9 can be read. Any other backslash line, such as "\data\" or "\end\", closes the
            // current list.
            section = line.endsWith(QLatin1String("-grams:")) ? line.mid(1, 1).toInt() : 0;
        } else if (section > 0) {
            // Fields must be separated by exactly one space, as empty parts are not skipped. In
            // section 2, "-0.5 the line -0.2" leaves "the", "line" and "-0.2" after the
            // probability is taken; the first two form the n-gram and the surplus third is its
            // back-off weight.
            QStringList fields = line.split(QLatin1Char(' '));
            const double logp = fields.takeFirst().toDouble();
            QStringList gram = fields.mid(0, section);
            if (fields.size() > section) {
                arpa.bow[gram] = fields.at(section).toDouble();
            }
            arpa.prob[gram] = logp;
            ++arpa.listed[section];
            if (section == 1) {
                arpa.vocabulary << gram.first();
            }
        }
    }
    return arpa;
}

std::vector<QStringList> sentences_of(const QString& text) {
    std::vector<QStringList> out;
    // Empty parts are kept here, unlike in the inner split, so "|a b||a" gives four sentences of
    // which two are empty. The empty-sentence row relies on that.
    for (const QString& s : text.split(QLatin1Char('|'))) {
        out.push_back(s.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    return out;
}

// Covers alternates marked "(2)", a trailing comment and a word no test asks for. It has no entry
// for "quorvelith", which missing_words() depends on.
const char* const FIXTURE_DICT = "the DH AH\n"
                                 "the(2) DH IY\n"
                                 "read R IY D\n"
                                 "read(2) R EH D\n"
                                 "speaker S P IY K ER\n"
                                 "reads R IY D Z # a comment\n"
                                 "line L AY N\n"
                                 "unused AH N Y UW Z D\n";

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus "_data", so the two
// names must stay paired.
class TestVoiceModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spoken_words_data();
    void spoken_words();
    void sentences_and_spans();
    void arpa_probabilities_data();
    void arpa_probabilities();
    void arpa_loads_in_recogniser();
    void dictionary_restricted();
    void ipa_to_phones_data();
    void ipa_to_phones();
    void missing_words_data();
    void missing_words();
};

void TestVoiceModel::spoken_words_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("nominal: case and punctuation") << "Good evening, and WELCOME!"
                                                   << "good evening and welcome";
    QTest::newRow("nominal: apostrophes kept inside words")
        << "Don't stop; it's the speaker\u2019s line 'quoted'"
        << "don't stop it's the speaker's line quoted";
    QTest::newRow("nominal: hyphens split") << "well-known"
                                            << "well known";
    QTest::newRow("nominal: accents folded") << "Caf\u00e9 na\u00efve"
                                             << "cafe naive";
    QTest::newRow("nominal: ampersand") << "salt & pepper"
                                        << "salt and pepper";
    QTest::newRow("numbers: small") << "0 7 13 42 90"
                                    << "zero seven thirteen forty two ninety";
    QTest::newRow("numbers: hundreds") << "100 305 999"
                                       << "one hundred three hundred five nine hundred ninety nine";
    // Commas join digits only when groups of three follow them; the next row has "3,4" stay two
    // numbers.
    QTest::newRow("numbers: thousands separators")
        << "1,250,000 people"
        << "one million two hundred fifty thousand people";
    QTest::newRow("numbers: a list is not a thousand") << "3,4"
                                                       << "three four";
    // Four digits are split in two: 1999 is 19 and 99, 1905 needs "oh" before its single digit,
    // and 1900 ends in "hundred" because its second pair is zero.
    QTest::newRow("numbers: years in pairs")
        << "1999 1905 1900 2024"
        << "nineteen ninety nine nineteen oh five nineteen hundred twenty twenty four";
    QTest::newRow("numbers: 2000s read as thousands") << "2000 2007"
                                                      << "two thousand two thousand seven";
    QTest::newRow("numbers: five digits not a year") << "12345"
                                                     << "twelve thousand three hundred forty five";
    QTest::newRow("numbers: decimal") << "3.25"
                                      << "three point two five";
    QTest::newRow("numbers: ordinals")
        << "1st 2nd 3rd 12th 22nd 40th 100th"
        << "first second third twelfth twenty second fortieth one hundredth";
    QTest::newRow("numbers: percent and dollars") << "40% of $5"
                                                  << "forty percent of five dollars";
    QTest::newRow("numbers: leading zeros read as digits") << "007"
                                                           << "zero zero seven";
    QTest::newRow("numbers: digits inside a word split") << "MP3 player"
                                                         << "mp three player";
    // Punctuation alone yields no words at all, so the joined result is empty.
    QTest::newRow("robustness: no words") << " ... -- !? "
                                          << "";
}

void TestVoiceModel::spoken_words() {
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QStringList got;
    // The qv:: prefix is needed because the slot of the same name hides the function inside this
    // class.
    for (const SpokenWord& w : qv::spoken_words(text)) {
        got << w.spoken;
    }
    QCOMPARE(got.join(QLatin1Char(' ')), spoken);
}

void TestVoiceModel::sentences_and_spans() {
    // Mixes the sentence ends: a full stop, an exclamation mark followed by a newline, an ellipsis
    // and a bare newline. The comma and the dot inside "e.g" must not end one.
    const QString text = QStringLiteral("One two. Three, e.g four!\nIn 1999 we\u2026 five\nsix");
    const auto words = qv::spoken_words(text);
    QStringList got;
    for (const QStringList& s : spoken_sentences(words)) {
        got << s.join(QLatin1Char(' '));
    }
    QCOMPARE(got, QStringList(
                      {"one two", "three e g four", "in nineteen ninety nine we", "five", "six"}));
    // Every spoken word points back at the text it came from; a number's
    // words all point at the whole number.
    for (const SpokenWord& w : words) {
        // start and length index the original text, not the spoken form, hence the lower-casing
        // before the comparison below.
        const QString span = text.mid(w.start, w.length);
        if (w.spoken == QLatin1String("nineteen") || w.spoken == QLatin1String("ninety")) {
            QCOMPARE(span, QStringLiteral("1999"));
        } else if (w.spoken != QLatin1String("nine")) {
            QCOMPARE(span.toLower(), w.spoken);
        }
    }
}

void TestVoiceModel::arpa_probabilities_data() {
    QTest::addColumn<QString>("sentences");
    QTest::addColumn<int>("order");
    QTest::newRow("nominal: trigram of a paragraph")
        << "the speaker reads the line|the line moves up|the speaker stops|and the speaker reads "
           "again"
        << 3;
    QTest::newRow("nominal: bigram") << "a b c|a c b|b b b" << 2;
    QTest::newRow("nominal: unigram") << "a b c|a" << 1;
    QTest::newRow("edge: one word") << "hello" << 3;
    QTest::newRow("edge: empty sentences ignored") << "|a b||a" << 3;
    // "a" is followed by a, b, c and the sentence end, so no unseen word is left to share its
    // back-off mass.
    QTest::newRow("edge: a word followed by every word") << "a a|a b|a c|b a|c a|a" << 3;
}

void TestVoiceModel::arpa_probabilities() {
    QFETCH(QString, sentences);
    QFETCH(int, order);
    ArpaOptions options;
    options.order = order;
    const Arpa arpa = parse_arpa(write_arpa(sentences_of(sentences), options));
    // Compares the header with the entries order by order.
    QCOMPARE(arpa.declared, arpa.listed);
    QCOMPARE(int(arpa.declared.size()), order);
    QCOMPARE(arpa.prob.at({"<s>"}), -99.0);
    QStringList predicted = arpa.vocabulary;
    // <s> only opens a sentence and is never predicted, so it is left out of the sums; </s> stays,
    // as ending the sentence is one of the outcomes.
    predicted.removeAll(QStringLiteral("<s>"));
    // Every history the model knows, and the empty one, gives a distribution.
    std::vector<QStringList> histories{{}};
    for (const auto& [gram, logp] : arpa.prob) {
        // N-grams of the top order are never used as a history, and nothing follows </s>. At order
        // 1 this leaves just the empty history.
        if (int(gram.size()) < order && gram.last() != QLatin1String("</s>")) {
            histories.push_back(gram);
        }
    }
    for (const QStringList& history : histories) {
        double sum = 0.0;
        for (const QString& w : predicted) {
            sum += arpa.p(history, w);
        }
        // The tolerance absorbs the rounding of logs written as decimal text.
        QVERIFY2(std::abs(sum - 1.0) < 1e-4, qPrintable(QStringLiteral("history '%1' sums to %2")
                                                            .arg(history.join(QLatin1Char(' ')))
                                                            .arg(sum, 0, 'f', 6)));
    }
}

void TestVoiceModel::arpa_loads_in_recogniser() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.lm"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(write_arpa(sentences_of(QStringLiteral("the speaker reads the line|the line moves")))
                   .toUtf8());
    // Closing flushes the buffered text to disk before the library opens the file by path.
    file.close();
    logmath_t* lmath = logmath_init(1.0001, 0, 0);
    ngram_model_t* lm = ngram_model_read(nullptr, path.toUtf8().constData(), NGRAM_ARPA, lmath);
    QVERIFY(lm != nullptr);
    const uint32* counts = ngram_model_get_counts(lm);
    QCOMPARE(int(counts[0]), 7); // the speaker reads line moves <s> </s>
    // What the script says next is far likelier than what it never says.
    int32 n_used = 0;
    // ngram_score() takes the word first, then its history, ended by a null pointer: this is
    // "line" after "the", which the text contains twice, while "speaker" after "line" never
    // occurs.
    const int32 seen = ngram_score(lm, "line", "the", nullptr);
    const int32 unseen = ngram_score(lm, "speaker", "line", nullptr);
    Q_UNUSED(n_used);
    QVERIFY(seen > unseen);
    ngram_model_free(lm);
    logmath_free(lmath);
}

void TestVoiceModel::dictionary_restricted() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fixture.dict"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FIXTURE_DICT);
    file.close();
    const Pronunciations got =
        read_dictionary(path, {QStringLiteral("the"), QStringLiteral("reads"),
                               QStringLiteral("read"), QStringLiteral("absent")});
    // "absent" was asked for but has no entry in the file, so it gets no key rather than an empty
    // list.
    QCOMPARE(got.size(), 3);
    QCOMPARE(got.value(QStringLiteral("the")), QStringList({"DH AH", "DH IY"}));
    QCOMPARE(got.value(QStringLiteral("reads")), QStringList({"R IY D Z"}));
    // Output is in alphabetical order, not the file's, and alternates are numbered again from (2).
    QCOMPARE(dictionary_text(got), QStringLiteral("read R IY D\nread(2) R EH D\nreads R IY D Z\n"
                                                  "the DH AH\nthe(2) DH IY\n"));
    QString error;
    // An unreadable file is told apart from one with no matching words by the error text, which
    // names the file.
    QVERIFY(read_dictionary(dir.filePath(QStringLiteral("none.dict")), {"the"}, &error).isEmpty());
    QVERIFY(error.contains(QLatin1String("none.dict")));
}

void TestVoiceModel::ipa_to_phones_data() {
    QTest::addColumn<QString>("ipa");
    QTest::addColumn<QString>("phones");
    // Underscores separate phonemes, spaces separate words, and the stress mark leaves no trace in
    // the phones.
    QTest::newRow("nominal: hello") << "h_ə_l_ˈoʊ"
                                    << "HH AH L OW";
    QTest::newRow("nominal: r-coloured vowel") << "k_w_ˈoːɹ_v_ɪ_l_ˌɪ_θ"
                                               << "K W AO R V IH L IH TH";
    QTest::newRow("nominal: affricates and two words") << "tʃ_ˈɜː_tʃ dʒ_ˈɑː_b"
                                                       << "CH ER CH JH AA B";
    QTest::newRow("nominal: phonemes run together") << "aɪɚ_n"
                                                    << "AY ER N";
    // One unknown phoneme empties the whole result; the phones already found for "h" and "ə" are
    // not returned.
    QTest::newRow("robustness: a phoneme the model lacks") << "h_ə_ʁ"
                                                           << "";
    QTest::newRow("robustness: empty") << ""
                                       << "";
}

void TestVoiceModel::ipa_to_phones() {
    QFETCH(QString, ipa);
    QFETCH(QString, phones);
    QCOMPARE(qv::ipa_to_phones(ipa).join(QLatin1Char(' ')), phones);
}

void TestVoiceModel::missing_words_data() {
    QTest::addColumn<bool>("espeak");
    QTest::newRow("nominal: wildcard") << false;
    QTest::newRow("nominal: espeak-ng pronunciation") << true;
}

void TestVoiceModel::missing_words() {
    QFETCH(bool, espeak);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("fixture.dict")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FIXTURE_DICT);
    file.close();
    ModelLocation location;
    // The directory holds just the dictionary, so the build must succeed without any acoustic
    // model files.
    location.acoustic = dir.path();
    location.dictionary = file.fileName();
    const ScriptModel model =
        build_script_model(QStringLiteral("The speaker reads Quorvelith. The line."), location,
                           espeak ? MissingWords::Espeak : MissingWords::Wildcard);
    QVERIFY2(model.error.isEmpty(), qPrintable(model.error));
    // The word is listed as missing in both modes, even when a pronunciation is then made for it.
    QCOMPARE(model.missing, QStringList({"quorvelith"}));
    QCOMPARE(model.words.size(), size_t(6));
    const Arpa arpa = parse_arpa(model.arpa);
    if (espeak) {
        QCOMPARE(model.pronounced, QStringList({"quorvelith"}));
        QCOMPARE(model.pronunciations.value(QStringLiteral("quorvelith")).first(),
                 QStringLiteral("K W AO R V IH L IH TH"));
        // known runs parallel to words: the, speaker, reads, quorvelith, the, line, so index 3 is
        // the invented word.
        QVERIFY(model.known[3]);
        QVERIFY(arpa.prob.count({"reads", "quorvelith"}));
    } else {
        QVERIFY(model.pronounced.isEmpty());
        QVERIFY(!model.known[3]);
        QVERIFY(!arpa.vocabulary.contains(QStringLiteral("quorvelith")));
        // The words around the skipped one follow each other in the model.
        QVERIFY(arpa.prob.count({"reads", "</s>"}));
    }
    QVERIFY(model.known[0] && model.known[1] && model.known[2] && model.known[5]);
    QString lm, dict, error;
    QVERIFY(write_script_model(model, dir.filePath(QStringLiteral("out")), &lm, &dict, &error));
    // size() is 0 for a file that does not exist, so this checks that both files were created as
    // well as filled.
    QVERIFY(QFileInfo(lm).size() > 0 && QFileInfo(dict).size() > 0);
}

// Runs with a core application object, so no display is needed. The include after it supplies the
// meta-object code for a Q_OBJECT class declared in a source file.
QTEST_GUILESS_MAIN(TestVoiceModel)
#include "test_voice_model.moc"
