#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qv {

// Pronunciations as the recogniser's dictionary spells them: word -> one or
// more phone strings ("R IY D", "R EH D").
using Pronunciations = QHash<QString, QStringList>;

// The entries of a CMU-style dictionary file ("word PH PH", alternates as
// "word(2) PH PH") for the given words only. `error` is set and nothing is
// returned when the file cannot be read.
Pronunciations read_dictionary(const QString& path, const QSet<QString>& words,
                               QString* error = nullptr);

// Phones of the model's set for one word's IPA as espeak-ng prints it with
// `--ipa --sep=_` ("h_ə_l_ˈoʊ" -> HH AH L OW). Empty when a phoneme has no
// counterpart, so the caller can skip the word instead of guessing.
QStringList ipa_to_phones(const QString& ipa);

// Pronunciations of `words` from espeak-ng's phonemes (one process for all
// words). Runs a program and waits for it: call it on a worker thread only.
// Words it cannot spell in the model's phones are left out.
Pronunciations espeak_pronunciations(const QStringList& words, QString* error = nullptr);

// The dictionary file text: one line per pronunciation, alternates numbered.
QString dictionary_text(const Pronunciations& pronunciations);

} // namespace qv
