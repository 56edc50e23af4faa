/*
 * Cuts a stream of audio into utterances and reports their words by signals. The slots are reached
 * through queued calls on one thread, so the state below needs no lock, and it carries over from
 * one chunk to the next.
 */
#pragma once

#include "voice/recognizer.h"

#include <QObject>

struct ps_decoder_s;
struct cmd_ln_s;

namespace qv {

// The decoder itself; only ever used on the recogniser's thread.
class RecognizerWorker : public QObject {
    Q_OBJECT
public:
    RecognizerWorker() = default;
    ~RecognizerWorker() override;

public Q_SLOTS:
    void load_model(const qv::RecognizerModel& model);
    void process(const QByteArray& pcm);
    void flush();

Q_SIGNALS:
    void hypothesis(quint64 utterance, const QVector<qv::RecognizedWord>& words, bool final);
    void model_loaded(const QString& language_model);
    void failed(const QString& error);
    void progressed(const qv::RecognizerStats& stats);
    void flushed();

private:
    bool create_decoder(const RecognizerModel& model, QString* error);
    bool switch_model(const RecognizerModel& model, QString* error);
    void end_utterance();
    void start_utterance();
    QVector<RecognizedWord> current_words() const;

    ps_decoder_s* decoder_ = nullptr;
    cmd_ln_s* config_ = nullptr;
    RecognizerModel model_;
    bool in_utterance_ = false;
    // Keeps the silence before the first speech from ending an utterance.
    bool heard_speech_ = false;
    quint64 utterance_ = 0;
    qint64 utterance_start_ = 0; // sample index where the utterance began
    // Runs on across utterances and model changes, so word times stay on one clock.
    qint64 samples_ = 0;
    qint64 stream_start_ = 0; // sample index where the decoder began
    QString last_hypothesis_;
    // Gives each language model loaded into a running decoder a new search name.
    int model_generation_ = 0;
    double stats_cpu_ = 0.0;
};

} // namespace qv
