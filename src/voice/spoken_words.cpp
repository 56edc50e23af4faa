/*
 * Turns written text into the words a speaker would say, in lower case and with numbers spelled
 * out. One pass over the text recognises numbers, letter words, ampersands and sentence ends, and
 * each word keeps the place in the source it came from, so that recognised speech can be matched
 * to the script. Numbers go through the spelling helpers, which work on lists of words, and a last
 * step regroups the flat word list by sentence number.
 */
#include "voice/spoken_words.h"

#include <QHash>

namespace qv {

namespace {

const char* const ONES[] = {"zero",    "one",     "two",       "three",    "four",
                            "five",    "six",     "seven",     "eight",    "nine",
                            "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                            "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const TENS[] = {"",      "",      "twenty",  "thirty", "forty",
                            "fifty", "sixty", "seventy", "eighty", "ninety"};
// Indexed by group of three digits, counted from the right: group 1 is thousands, group 4
// trillions.
const char* const SCALES[] = {"", "thousand", "million", "billion", "trillion"};

// Appends the words for 0 to 999: 342 gives "three hundred forty two". Zero gives "zero", so
// callers must skip a group that is empty; a remainder of zero after the hundreds returns early
// for the same reason.
void below_thousand(int n, QStringList& out) {
    if (n >= 100) {
        out << QLatin1String(ONES[n / 100]) << QStringLiteral("hundred");
        n %= 100;
        if (n == 0) {
            return;
        }
    }
    if (n < 20) {
        out << QLatin1String(ONES[n]);
        return;
    }
    out << QLatin1String(TENS[n / 10]);
    if (n % 10 != 0) {
        out << QLatin1String(ONES[n % 10]);
    }
}

bool is_word_char(QChar c) {
    return c.isLetter() || c.isDigit();
}

bool ends_sentence(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?') ||
           c == QLatin1Char('\n') || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
           c == QChar(0x2026);
}

} // namespace

// Expects digits only, without separators or sign. `as_year` is a hint that matters for four-digit
// numbers alone.
QStringList spell_number(const QString& digits, bool as_year) {
    QStringList out;
    if (digits.isEmpty()) {
        return out;
    }
    // Leading zeros and numbers too long to be read as a quantity are read
    // digit by digit, as a speaker reads a code or a phone number.
    if ((digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) || digits.size() > 15) {
        for (QChar c : digits) {
            out << QLatin1String(ONES[c.digitValue()]);
        }
        return out;
    }
    const qlonglong value = digits.toLongLong();
    if (as_year && digits.size() == 4) {
        const int hi = int(value / 100);
        const int lo = int(value % 100);
        // Years read as two pairs: 1987 is "nineteen eighty seven", 1905 "nineteen oh five", 1900
        // "nineteen hundred". 2005 fails the test and falls through to "two thousand five", while
        // 2024 passes and becomes "twenty twenty four".
        if ((hi >= 11 && hi <= 19) || (hi == 20 && lo >= 10)) {
            below_thousand(hi, out);
            if (lo == 0) {
                out << QStringLiteral("hundred");
            } else if (lo < 10) {
                out << QStringLiteral("oh") << QLatin1String(ONES[lo]);
            } else {
                below_thousand(lo, out);
            }
            return out;
        }
    }
    if (value == 0) {
        return {QStringLiteral("zero")};
    }
    // Five groups hold the 15 digits let through above. 1250000 splits into 0, 250 and 1 from the
    // right, and reading from the top gives "one million two hundred fifty thousand", with the
    // empty last group skipped.
    int groups[5] = {};
    qlonglong rest = value;
    for (int& group : groups) {
        group = int(rest % 1000);
        rest /= 1000;
    }
    for (int g = 4; g >= 0; --g) {
        if (groups[g] == 0) {
            continue;
        }
        below_thousand(groups[g], out);
        if (g > 0) {
            out << QLatin1String(SCALES[g]);
        }
    }
    return out;
}

// Only the last word changes: "twenty one" becomes "twenty first", "twenty" becomes "twentieth"
// and "four" becomes "fourth".
QStringList to_ordinal(QStringList words) {
    static const QHash<QString, QString> irregular = {
        {QStringLiteral("one"), QStringLiteral("first")},
        {QStringLiteral("two"), QStringLiteral("second")},
        {QStringLiteral("three"), QStringLiteral("third")},
        {QStringLiteral("five"), QStringLiteral("fifth")},
        {QStringLiteral("eight"), QStringLiteral("eighth")},
        {QStringLiteral("nine"), QStringLiteral("ninth")},
        {QStringLiteral("twelve"), QStringLiteral("twelfth")},
    };
    if (words.isEmpty()) {
        return words;
    }
    QString& last = words.last();
    if (irregular.contains(last)) {
        last = irregular.value(last);
    } else if (last.endsWith(QLatin1Char('y'))) {
        last.chop(1);
        last += QStringLiteral("ieth");
    } else {
        last += QStringLiteral("th");
    }
    return words;
}

// Each branch starts at `i` and must leave it past what it consumed, or the loop would not end.
// Positions count QChars of the original text, not of the spoken form.
std::vector<SpokenWord> spoken_words(const QString& text) {
    std::vector<SpokenWord> out;
    int sentence = 0;
    bool sentence_has_words = false;
    auto add = [&](const QString& spoken, int start, int length) {
        out.push_back({spoken, start, length, sentence});
        sentence_has_words = true;
    };
    // The number advances only if the sentence had words, so "?!" or a run of blank lines adds no
    // empty sentence and the numbers stay consecutive.
    auto close_sentence = [&] {
        if (sentence_has_words) {
            ++sentence;
            sentence_has_words = false;
        }
    };
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            // The sign comes before the digits but is spoken after them, so it is found by looking
            // back; the main loop has already stepped over it.
            const bool dollars = i > 0 && text.at(i - 1) == QLatin1Char('$');
            // Digits with thousands separators: "1,250,000".
            QString digits;
            int j = i;
            while (j < n) {
                if (text.at(j).isDigit()) {
                    digits += text.at(j);
                    ++j;
                } else if (text.at(j) == QLatin1Char(',') && j + 3 < n &&
                           text.at(j + 1).isDigit() && text.at(j + 2).isDigit() &&
                           text.at(j + 3).isDigit() && (j + 4 >= n || !text.at(j + 4).isDigit())) {
                    // The comma is skipped only before exactly three digits: "1,250,000" is one
                    // number, but "1,2500" stops at the comma and is read as two.
                    j += 1;
                } else {
                    break;
                }
            }
            QStringList words;
            QString fraction;
            // A point counts as decimal only with a digit after it. "3.14" becomes "three point
            // one four", while the stop in "in 1987." is left for the sentence check.
            if (j + 1 < n && text.at(j) == QLatin1Char('.') && text.at(j + 1).isDigit()) {
                int k = j + 1;
                while (k < n && text.at(k).isDigit()) {
                    fraction += text.at(k);
                    ++k;
                }
                j = k;
            }
            const bool plain_four = fraction.isEmpty() && digits.size() == 4 && !dollars;
            words = spell_number(digits, plain_four);
            if (!fraction.isEmpty()) {
                words << QStringLiteral("point");
                for (QChar f : fraction) {
                    words << QLatin1String(ONES[f.digitValue()]);
                }
            }
            // Ordinal suffixes: 1st 2nd 3rd 4th.
            if (fraction.isEmpty() && j + 1 < n) {
                const QString suffix = text.mid(j, 2).toLower();
                // Without this test the "st" of "5stone" would be taken for an ordinal ending.
                const bool word_ends = j + 2 >= n || !is_word_char(text.at(j + 2));
                if (word_ends && (suffix == QLatin1String("st") || suffix == QLatin1String("nd") ||
                                  suffix == QLatin1String("rd") || suffix == QLatin1String("th"))) {
                    words = to_ordinal(words);
                    j += 2;
                }
            }
            if (j < n && text.at(j) == QLatin1Char('%')) {
                words << QStringLiteral("percent");
                ++j;
            } else if (dollars) {
                words << QStringLiteral("dollars");
            }
            // All words of a number share one source span: "21st" gives "twenty" and "first", both
            // with length 4. The span takes in a suffix or percent sign but not a leading dollar
            // sign.
            for (const QString& w : words) {
                add(w, i, j - i);
            }
            i = j;
            continue;
        }
        if (c.isLetter()) {
            int j = i;
            QString word;
            while (j < n) {
                const QChar d = text.at(j);
                if (d.isLetter()) {
                    word += d.toLower();
                    ++j;
                } else if ((d == QLatin1Char('\'') || d == QChar(0x2019)) && j + 1 < n &&
                           text.at(j + 1).isLetter() && !word.isEmpty()) {
                    // The curly apostrophe becomes the straight one, so both spellings of "don't"
                    // give the same word. A letter must follow, which keeps a closing quote out of
                    // the word.
                    word += QLatin1Char('\'');
                    ++j;
                } else {
                    break;
                }
            }
            // Letters folded to plain ASCII where the dictionary spells them so.
            QString folded;
            // Decomposing splits an accented letter into its base and a combining mark, and the
            // mark is dropped: "café" becomes "cafe".
            for (QChar d : word.normalized(QString::NormalizationForm_D)) {
                if (d.category() != QChar::Mark_NonSpacing) {
                    folded += d;
                }
            }
            // The length comes from the source, since folding can change the number of characters.
            add(folded, i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('&')) {
            add(QStringLiteral("and"), i, 1);
        } else if (ends_sentence(c)) {
            // A full stop between letters ("e.g", "www.x") is not a sentence end.
            const bool inside = c == QLatin1Char('.') && i + 1 < n && is_word_char(text.at(i + 1));
            if (!inside) {
                close_sentence();
            }
        }
        ++i;
    }
    return out;
}

// Relies on the words being in text order, as a new list starts whenever the sentence number
// changes. Numbers start at 0, so the initial -1 makes the first word open a list.
std::vector<QStringList> spoken_sentences(const std::vector<SpokenWord>& words) {
    std::vector<QStringList> out;
    int current = -1;
    for (const SpokenWord& w : words) {
        if (w.sentence != current) {
            out.emplace_back();
            current = w.sentence;
        }
        out.back() << w.spoken;
    }
    return out;
}

} // namespace qv
