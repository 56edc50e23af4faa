/*
 * Turns a script into a small language model and dictionary that cover just its own words. The
 * text is split into spoken words, their pronunciations are looked up, gaps are optionally filled
 * by espeak-ng, and the sentences that remain become the n-gram text. Building works in memory and
 * leaves the result in one struct; writing it to disk is a separate step that hands back the two
 * paths a decoder needs.
 */
#include "voice/script_model.h"

#include "voice/arpa_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qv {

QString default_model_folder() {
    return QStringLiteral("/usr/share/pocketsphinx/model/en-us");
}

// Fills in whatever it finds, so a result may be partial: callers check valid() or `error`. A
// missing stock language model is not reported, since a model built from the script does without
// it.
ModelLocation find_model(const QString& folder, QString* error) {
    ModelLocation found;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        if (error) {
            *error = QStringLiteral("model folder %1 not found").arg(folder);
        }
        return found;
    }
    if (QFileInfo::exists(dir.filePath(QStringLiteral("mdef")))) {
        found.acoustic = dir.absolutePath();
    } else {
        // Sorted by name, so a folder with several acoustic models gives the same choice on each
        // run.
        for (const QFileInfo& sub :
             dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (QFileInfo::exists(QDir(sub.absoluteFilePath()).filePath(QStringLiteral("mdef")))) {
                found.acoustic = sub.absoluteFilePath();
                break;
            }
        }
    }
    const QFileInfoList dicts =
        dir.entryInfoList({QStringLiteral("*.dict")}, QDir::Files, QDir::Name);
    if (!dicts.isEmpty()) {
        found.dictionary = dicts.first().absoluteFilePath();
    }
    const QFileInfoList lms = dir.entryInfoList(
        {QStringLiteral("*.lm.bin"), QStringLiteral("*.lm")}, QDir::Files, QDir::Name);
    for (const QFileInfo& lm : lms) {
        // en-us-phone.lm.bin is a phone-loop model, not a word model.
        if (!lm.fileName().contains(QLatin1String("phone"))) {
            found.stock_lm = lm.absoluteFilePath();
            break;
        }
    }
    if (error) {
        if (found.acoustic.isEmpty()) {
            *error = QStringLiteral("no acoustic model (mdef) in %1").arg(folder);
        } else if (found.dictionary.isEmpty()) {
            *error = QStringLiteral("no pronunciation dictionary (*.dict) in %1").arg(folder);
        }
    }
    return found;
}

ScriptModel build_script_model(const QString& text, const ModelLocation& location,
                               MissingWords missing) {
    ScriptModel model;
    model.words = spoken_words(text);
    if (model.words.empty()) {
        model.error = QStringLiteral("the script has no words");
        return model;
    }
    QSet<QString> vocabulary;
    // The set folds repeated words together, so a word used fifty times is looked up once.
    for (const SpokenWord& w : model.words) {
        vocabulary.insert(w.spoken);
    }
    QString error;
    model.pronunciations = read_dictionary(location.dictionary, vocabulary, &error);
    if (!error.isEmpty()) {
        model.error = error;
        return model;
    }
    // A set has no fixed order, hence the sort that follows: the list comes out the same for the
    // same script.
    for (const QString& word : vocabulary) {
        if (!model.pronunciations.contains(word)) {
            model.missing << word;
        }
    }
    model.missing.sort();
    if (missing == MissingWords::Espeak && !model.missing.isEmpty()) {
        // A failure here does not stop the build. `error` is not copied to the model, and words
        // without phones simply stay unknown. `missing` keeps its full list even for words that
        // are filled in now.
        const Pronunciations spoken = espeak_pronunciations(model.missing, &error);
        for (auto it = spoken.begin(); it != spoken.end(); ++it) {
            model.pronunciations.insert(it.key(), it.value());
            model.pronounced << it.key();
        }
        model.pronounced.sort();
    }
    // Runs parallel to `words`, one flag per index. It is computed after the espeak-ng step so
    // that words pronounced there count as known.
    model.known.reserve(model.words.size());
    for (const SpokenWord& w : model.words) {
        model.known.push_back(model.pronunciations.contains(w.spoken));
    }
    // Words without a pronunciation leave the sentences, so the words around
    // them still follow each other in the model.
    std::vector<QStringList> sentences = spoken_sentences(model.words);
    std::vector<QStringList> known_sentences;
    known_sentences.reserve(sentences.size());
    for (const QStringList& sentence : sentences) {
        QStringList kept;
        for (const QString& w : sentence) {
            if (model.pronunciations.contains(w)) {
                kept << w;
            }
        }
        // A sentence whose words were all dropped is left out, so the writer never receives an
        // empty one.
        if (!kept.isEmpty()) {
            known_sentences.push_back(kept);
        }
    }
    if (known_sentences.empty()) {
        model.error = QStringLiteral("no word of the script is in the dictionary");
        return model;
    }
    // Trigrams with a discount of 0.5 recognised the most words of the
    // candidates measured (bigrams, discounts 0.1 to 0.8).
    model.arpa = write_arpa(known_sentences);
    return model;
}

// The output paths are set only once both files are committed; on failure they keep the caller's
// values.
bool write_script_model(const ScriptModel& model, const QString& folder, QString* lm_path,
                        QString* dict_path, QString* error) {
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    const QString lm = QDir(folder).filePath(QStringLiteral("script.lm"));
    const QString dict = QDir(folder).filePath(QStringLiteral("script.dict"));
    const std::pair<QString, QString> files[] = {{lm, model.arpa},
                                                 {dict, dictionary_text(model.pronunciations)}};
    // QSaveFile writes to a temporary file and renames it on commit, so a reader of either path
    // sees the old content or the new, not half a file.
    for (const auto& [path, content] : files) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 ||
            !file.commit()) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
            return false;
        }
    }
    *lm_path = lm;
    *dict_path = dict;
    return true;
}

} // namespace qv
