#pragma once

#include "voice/pronunciations.h"
#include "voice/spoken_words.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

// Where a recogniser model lives: the acoustic model folder (the one that
// holds `mdef`) and the pronunciation dictionary.
struct ModelLocation {
    QString acoustic;
    QString dictionary;
    QString stock_lm; // the model's own language model, when it ships one
    bool valid() const { return !acoustic.isEmpty() && !dictionary.isEmpty(); }
};

// The system's English model (pocketsphinx-en-us).
QString default_model_folder();
// Finds the acoustic model and dictionary in a folder laid out as the
// PocketSphinx packages lay them out (the folder itself or one level below
// holds `mdef`; a `*.dict` beside it). `error` says what is missing.
ModelLocation find_model(const QString& folder, QString* error = nullptr);

// What to do with script words the dictionary lacks.
enum class MissingWords {
    Espeak,   // pronounce them from espeak-ng's phonemes
    Wildcard, // leave them out of the model; the aligner skips them
};

// A language model and dictionary built from one script.
struct ScriptModel {
    std::vector<SpokenWord> words; // every spoken word of the script, in order
    std::vector<bool> known;       // per word: in the dictionary the model uses
    QString arpa;                  // the n-gram model's text
    Pronunciations pronunciations; // the restricted dictionary
    QStringList missing;           // distinct words the dictionary lacked
    QStringList pronounced;        // of those, the ones espeak-ng gave phones for
    QString error;                 // set when no model could be built
};

// Builds the model of `text` (pure apart from reading the dictionary and,
// for MissingWords::Espeak, running espeak-ng: call it on a worker).
ScriptModel build_script_model(const QString& text, const ModelLocation& model,
                               MissingWords missing = MissingWords::Espeak);

// Writes the model's `script.lm` and `script.dict` into `folder`; returns
// false with `error` set when a file cannot be written.
bool write_script_model(const ScriptModel& model, const QString& folder, QString* lm_path,
                        QString* dict_path, QString* error);

} // namespace qv
