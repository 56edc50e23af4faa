#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

// One word as a speaker says it, with the span of script text it came from.
// A number spans several spoken words; each of them points at the whole number.
struct SpokenWord {
    QString spoken; // lower case, letters and apostrophes only
    int start = 0;  // position in the plain script text
    int length = 0;
    int sentence = 0; // index of the sentence it belongs to
};

// The script's plain text as spoken words: lower-cased, numbers spelled as
// read aloud ("1999" -> nineteen ninety nine, "3.5" -> three point five,
// "21st" -> twenty first, "40%" -> forty percent), sentences split at . ! ?
// and at line breaks.
std::vector<SpokenWord> spoken_words(const QString& text);

// The spoken words of a whole number given by its digits (leading zeros are
// read one by one, "007" -> zero zero seven); `as_year` reads 1100-1999 and
// 2010-2099 in pairs.
QStringList spell_number(const QString& digits, bool as_year = false);

// The ordinal of the last word of a spelled number ("twenty one" -> "twenty
// first").
QStringList to_ordinal(QStringList words);

// The sentences of spoken words, for the language model.
std::vector<QStringList> spoken_sentences(const std::vector<SpokenWord>& words);

} // namespace qv
