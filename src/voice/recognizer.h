#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <memory>

namespace qv {

// One recognised word with its place in the audio stream (seconds from the
// first sample the recogniser received).
struct RecognizedWord {
    QString word;
    double start = 0.0;
    double end = 0.0;
};

// The files a decoder needs: the acoustic model folder, a pronunciation
// dictionary and an n-gram language model (ARPA text or binary).
struct RecognizerModel {
    QString acoustic;
    QString dictionary;
    QString language_model;
    // Further decoder options as on PocketSphinx's command line ("-lw", "10").
    QStringList options;
};

// Statistics of the work done so far, for the log and the benchmark.
struct RecognizerStats {
    qint64 samples = 0;     // audio samples decoded
    double cpu_seconds = 0; // CPU time the decoding thread spent
};

class RecognizerWorker;

// PocketSphinx on a worker thread: audio in (16 kHz mono signed 16-bit),
// hypotheses out by queued signals. Every call returns at once; the work
// happens on the worker. Audio sent while a model loads waits in the
// worker's queue and is decoded with the new model: none is dropped.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    explicit SpeechRecognizer(QObject* parent = nullptr);
    ~SpeechRecognizer() override;

    // Loads a model; the first call starts the decoder, later ones end the
    // current utterance with the old model and carry on with the new one.
    void load_model(const RecognizerModel& model);
    void process(const QByteArray& pcm);
    // Ends the current utterance (its final hypothesis follows).
    void flush();

Q_SIGNALS:
    // The current utterance's words so far; `final` when it ended. Earlier
    // words of a partial hypothesis may still change in the next one.
    void hypothesis(quint64 utterance, const QVector<qv::RecognizedWord>& words, bool final);
    void model_loaded(const QString& language_model);
    void failed(const QString& error);
    // After each chunk of audio, how far the decoder has got.
    void progressed(const qv::RecognizerStats& stats);
    // A flush was done: the final hypothesis of the utterance it ended, if
    // any, came before this.
    void flushed();

private:
    QThread thread_;
    RecognizerWorker* worker_ = nullptr; // lives on thread_, deleted when it ends
};

} // namespace qv

Q_DECLARE_METATYPE(qv::RecognizedWord)
Q_DECLARE_METATYPE(qv::RecognizerModel)
Q_DECLARE_METATYPE(qv::RecognizerStats)
