/*
 * Gathers pronunciations for given words from a dictionary file or from the espeak-ng program.
 * Both readers fill the same kind of map, from a word to its variants, each a string of phones
 * separated by spaces, and dictionary_text turns such a map into dictionary lines. The program's
 * IPA output passes through ipa_to_phones on the way. A failure gives an empty map, with a message
 * if the caller passed an error pointer; a word that yields nothing is simply absent.
 */
#include "voice/pronunciations.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

namespace qv {

// Goes through the file line by line and keeps only the wanted words, so a large dictionary takes
// little memory. Words are compared exactly, so the case in the set must agree with the file's.
Pronunciations read_dictionary(const QString& path, const QSet<QString>& words, QString* error) {
    Pronunciations out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        }
        return out;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const int space = line.indexOf(QLatin1Char(' '));
        if (space <= 0) {
            continue;
        }
        QString word = line.left(space);
        const int paren = word.indexOf(QLatin1Char('('));
        // A further variant is written like "read(2)"; cutting the suffix puts it under "read"
        // with the first one.
        if (paren > 0 && word.endsWith(QLatin1Char(')'))) {
            word.truncate(paren);
        }
        if (!words.contains(word)) {
            continue;
        }
        // Runs of blanks become single spaces, so variants that differ only in spacing compare
        // equal below.
        QString phones = line.mid(space + 1).simplified();
        // Some dictionaries carry a comment after '#'.
        const int hash = phones.indexOf(QLatin1Char('#'));
        if (hash >= 0) {
            phones = phones.left(hash).trimmed();
        }
        // The test for empty phones must come first: out[word] creates an entry, and a word
        // without phones would then appear in the map with no variants.
        if (!phones.isEmpty() && !out[word].contains(phones)) {
            out[word] << phones;
        }
    }
    return out;
}

// Expects words separated by spaces and phonemes by underscores. A single unknown symbol discards
// the whole result rather than giving a pronunciation with a sound left out, so an empty list
// means either no input or no conversion.
QStringList ipa_to_phones(const QString& ipa) {
    // Keys have one to three characters, which the search below relies on: a longer key would
    // never be found. A value may hold several phones separated by spaces.
    static const QHash<QString, QString> table = {
        // vowels and diphthongs
        {QStringLiteral("ə"), QStringLiteral("AH")},
        {QStringLiteral("ʌ"), QStringLiteral("AH")},
        {QStringLiteral("ɐ"), QStringLiteral("AH")},
        {QStringLiteral("æ"), QStringLiteral("AE")},
        {QStringLiteral("a"), QStringLiteral("AE")},
        {QStringLiteral("ɑ"), QStringLiteral("AA")},
        {QStringLiteral("ɒ"), QStringLiteral("AA")},
        {QStringLiteral("ɔ"), QStringLiteral("AO")},
        {QStringLiteral("o"), QStringLiteral("AO")},
        {QStringLiteral("ɛ"), QStringLiteral("EH")},
        {QStringLiteral("e"), QStringLiteral("EH")},
        {QStringLiteral("ɪ"), QStringLiteral("IH")},
        {QStringLiteral("ᵻ"), QStringLiteral("IH")},
        {QStringLiteral("ɨ"), QStringLiteral("IH")},
        {QStringLiteral("i"), QStringLiteral("IY")},
        {QStringLiteral("ʊ"), QStringLiteral("UH")},
        {QStringLiteral("u"), QStringLiteral("UW")},
        {QStringLiteral("ɜ"), QStringLiteral("ER")},
        {QStringLiteral("ɚ"), QStringLiteral("ER")},
        {QStringLiteral("ɝ"), QStringLiteral("ER")},
        {QStringLiteral("aɪ"), QStringLiteral("AY")},
        {QStringLiteral("aʊ"), QStringLiteral("AW")},
        {QStringLiteral("eɪ"), QStringLiteral("EY")},
        {QStringLiteral("oʊ"), QStringLiteral("OW")},
        {QStringLiteral("əʊ"), QStringLiteral("OW")},
        {QStringLiteral("ɔɪ"), QStringLiteral("OY")},
        {QStringLiteral("ɪə"), QStringLiteral("IH AH")},
        {QStringLiteral("ɛə"), QStringLiteral("EH R")},
        {QStringLiteral("ʊə"), QStringLiteral("UH R")},
        {QStringLiteral("aɪə"), QStringLiteral("AY ER")},
        {QStringLiteral("iə"), QStringLiteral("IY AH")},
        // consonants
        {QStringLiteral("p"), QStringLiteral("P")},
        {QStringLiteral("b"), QStringLiteral("B")},
        {QStringLiteral("t"), QStringLiteral("T")},
        {QStringLiteral("d"), QStringLiteral("D")},
        {QStringLiteral("k"), QStringLiteral("K")},
        {QStringLiteral("ɡ"), QStringLiteral("G")},
        {QStringLiteral("g"), QStringLiteral("G")},
        {QStringLiteral("f"), QStringLiteral("F")},
        {QStringLiteral("v"), QStringLiteral("V")},
        {QStringLiteral("θ"), QStringLiteral("TH")},
        {QStringLiteral("ð"), QStringLiteral("DH")},
        {QStringLiteral("s"), QStringLiteral("S")},
        {QStringLiteral("z"), QStringLiteral("Z")},
        {QStringLiteral("ʃ"), QStringLiteral("SH")},
        {QStringLiteral("ʒ"), QStringLiteral("ZH")},
        {QStringLiteral("h"), QStringLiteral("HH")},
        {QStringLiteral("m"), QStringLiteral("M")},
        {QStringLiteral("n"), QStringLiteral("N")},
        {QStringLiteral("ŋ"), QStringLiteral("NG")},
        {QStringLiteral("l"), QStringLiteral("L")},
        {QStringLiteral("ɫ"), QStringLiteral("L")},
        {QStringLiteral("ɹ"), QStringLiteral("R")},
        {QStringLiteral("r"), QStringLiteral("R")},
        {QStringLiteral("w"), QStringLiteral("W")},
        {QStringLiteral("j"), QStringLiteral("Y")},
        {QStringLiteral("tʃ"), QStringLiteral("CH")},
        {QStringLiteral("dʒ"), QStringLiteral("JH")},
        {QStringLiteral("ɾ"), QStringLiteral("D")},
        {QStringLiteral("ʔ"), QStringLiteral("T")},
        {QStringLiteral("x"), QStringLiteral("K")},
        {QStringLiteral("ç"), QStringLiteral("HH")},
        // r-coloured vowels espeak-ng prints as one phoneme
        {QStringLiteral("oɹ"), QStringLiteral("AO R")},
        {QStringLiteral("ɔɹ"), QStringLiteral("AO R")},
        {QStringLiteral("ɑɹ"), QStringLiteral("AA R")},
        {QStringLiteral("ɛɹ"), QStringLiteral("EH R")},
        {QStringLiteral("ɪɹ"), QStringLiteral("IH R")},
        {QStringLiteral("ʊɹ"), QStringLiteral("UH R")},
        {QStringLiteral("aɪɚ"), QStringLiteral("AY ER")},
        {QStringLiteral("aʊɚ"), QStringLiteral("AW ER")},
        {QStringLiteral("iɚ"), QStringLiteral("IY ER")},
    };
    QStringList phones;
    for (const QString& word : ipa.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Symbols are never joined across an underscore: "tʃ" gives CH, but "t_ʃ" gives T SH.
        for (QString p : word.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
            // Stress, length and syllabic marks carry nothing the model's
            // phones distinguish.
            p.remove(QChar(0x02C8)).remove(QChar(0x02CC)).remove(QChar(0x02D0));
            p.remove(QChar(0x0329)).remove(QChar(0x0361)).remove(QChar(0x02D1));
            if (p.isEmpty()) {
                continue;
            }
            // Longest known phoneme first: "aɪɚ" before "aɪ" before "a".
            int i = 0;
            // Combinations missing from the table are taken apart: "oʊɹ" is not listed, so "oʊ"
            // gives OW, and the search goes on at "ɹ" for R.
            while (i < p.size()) {
                int length = std::min<int>(3, p.size() - i);
                for (; length > 0; --length) {
                    const auto found = table.constFind(p.mid(i, length));
                    if (found != table.constEnd()) {
                        phones << found->split(QLatin1Char(' '));
                        break;
                    }
                }
                // Not even the single character is known. Going on would leave i where it is and
                // never end the loop.
                if (length == 0) {
                    return {};
                }
                i += length;
            }
        }
    }
    return phones;
}

// Runs the program once for all words, one per input line, and pairs its output lines with them by
// position. The calling thread blocks meanwhile, up to 5 s for the start and 60 s for the finish.
Pronunciations espeak_pronunciations(const QStringList& words, QString* error) {
    Pronunciations out;
    if (words.isEmpty()) {
        return out;
    }
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-q"), QStringLiteral("--ipa"), QStringLiteral("--sep=_"),
                  QStringLiteral("-v"), QStringLiteral("en-us")});
    if (!espeak.waitForStarted(5000)) {
        if (error) {
            *error = QStringLiteral("espeak-ng did not start: %1").arg(espeak.errorString());
        }
        return out;
    }
    espeak.write(words.join(QLatin1Char('\n')).toUtf8() + '\n');
    // The end of input tells the program that no more words follow; without it the wait below
    // could run into its timeout.
    espeak.closeWriteChannel();
    if (!espeak.waitForFinished(60000) || espeak.exitCode() != 0) {
        if (error) {
            *error = QStringLiteral("espeak-ng failed: %1")
                         .arg(QString::fromUtf8(espeak.readAllStandardError()).trimmed());
        }
        // After a timeout the program is still running and has to be ended; after a bad exit code
        // there is nothing left to kill.
        espeak.kill();
        return out;
    }
    QStringList lines = QString::fromUtf8(espeak.readAllStandardOutput())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines) {
        line = line.trimmed();
    }
    lines.removeAll(QString());
    // One line per word is what lets the answers be matched to the words.
    if (lines.size() != words.size()) {
        // Nothing is kept on a mismatch: one extra line would give every later word its
        // neighbour's pronunciation.
        if (error) {
            *error = QStringLiteral("espeak-ng gave %1 lines for %2 words")
                         .arg(lines.size())
                         .arg(words.size());
        }
        return out;
    }
    for (int i = 0; i < words.size(); ++i) {
        const QStringList phones = ipa_to_phones(lines.at(i));
        if (!phones.isEmpty()) {
            out[words.at(i)] << phones.join(QLatin1Char(' '));
        }
    }
    return out;
}

QString dictionary_text(const Pronunciations& pronunciations) {
    QStringList words = pronunciations.keys();
    // Sorted so that the text does not depend on the map's own order.
    std::sort(words.begin(), words.end());
    QString out;
    QTextStream s(&out);
    for (const QString& word : words) {
        const QStringList& variants = pronunciations.value(word);
        for (int i = 0; i < variants.size(); ++i) {
            s << word;
            // The first variant keeps the bare word and the next ones count from 2, giving "read"
            // and "read(2)", the form read_dictionary folds back into one word.
            if (i > 0) {
                s << '(' << (i + 1) << ')';
            }
            s << ' ' << variants.at(i) << '\n';
        }
    }
    s.flush();
    return out;
}

} // namespace qv
