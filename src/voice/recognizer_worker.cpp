#include "voice/recognizer_worker.h"

#include <pocketsphinx.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace qv {

namespace {

constexpr int SAMPLE_RATE = 16000;
constexpr double FRAME_RATE = 100.0; // the decoder's frames per second
constexpr qint64 FRAME_SAMPLES = SAMPLE_RATE / qint64(FRAME_RATE);
// An utterance this long ends even without a pause, so partial hypotheses
// stay cheap to compute.
constexpr qint64 MAX_UTTERANCE_SAMPLES = 20 * SAMPLE_RATE;

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Fillers and markers the decoder reports among the words.
bool is_word(const char* text) {
    return text && text[0] != '<' && text[0] != '[' && text[0] != '+';
}

} // namespace

RecognizerWorker::~RecognizerWorker() {
    if (decoder_) {
        ps_free(decoder_);
    }
    if (config_) {
        cmd_ln_free_r(config_);
    }
}

bool RecognizerWorker::create_decoder(const RecognizerModel& model, QString* error) {
    QList<QByteArray> args = {"-hmm", model.acoustic.toLocal8Bit(), "-lm",
                              model.language_model.toLocal8Bit(), "-dict",
                              model.dictionary.toLocal8Bit(), "-logfn", "/dev/null",
                              // A pause of 0.2 s ends an utterance: finals come at sentence
                              // ends (measured: 93.8 % of words against 90.7 % with 0.5 s).
                              "-vad_postspeech", "20",
                              // Half a bit of noise on the samples: digital silence (a muted
                              // input, a gate, synthetic speech) otherwise throws the voice
                              // detector and the noise estimate (measured on espeak-ng speech:
                              // 97 % of words against 94 %). A fixed seed keeps a decode
                              // repeatable.
                              "-dither", "yes", "-seed", "1"};
    for (const QString& option : model.options) {
        args << option.toLocal8Bit();
    }
    std::vector<char*> argv;
    for (QByteArray& arg : args) {
        argv.push_back(arg.data());
    }
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), int(argv.size()), argv.data(), TRUE);
    if (!config) {
        *error = QStringLiteral("the recogniser rejected its configuration");
        return false;
    }
    ps_decoder_t* decoder = ps_init(config);
    if (!decoder) {
        cmd_ln_free_r(config);
        *error =
            QStringLiteral("the recogniser could not load the model in %1").arg(model.acoustic);
        return false;
    }
    decoder_ = decoder;
    config_ = config;
    // The decoder counts frames from its start, across utterances.
    stream_start_ = samples_;
    return true;
}

bool RecognizerWorker::switch_model(const RecognizerModel& model, QString* error) {
    // Same acoustic model: only the words change, which is much cheaper than
    // loading a new decoder.
    const QByteArray dict = model.dictionary.toLocal8Bit();
    const QByteArray lm = model.language_model.toLocal8Bit();
    const QByteArray name = QByteArrayLiteral("script") + QByteArray::number(++model_generation_);
    if (ps_load_dict(decoder_, dict.constData(), nullptr, nullptr) < 0) {
        *error = QStringLiteral("the recogniser could not read %1").arg(model.dictionary);
        return false;
    }
    if (ps_set_lm_file(decoder_, name.constData(), lm.constData()) < 0 ||
        ps_set_search(decoder_, name.constData()) < 0) {
        *error = QStringLiteral("the recogniser could not read %1").arg(model.language_model);
        return false;
    }
    return true;
}

void RecognizerWorker::load_model(const RecognizerModel& model) {
    end_utterance();
    QString error;
    bool ok;
    if (decoder_ && model.acoustic == model_.acoustic && model.options == model_.options) {
        ok = switch_model(model, &error);
    } else {
        if (decoder_) {
            ps_free(decoder_);
            cmd_ln_free_r(config_);
            decoder_ = nullptr;
            config_ = nullptr;
        }
        ok = create_decoder(model, &error);
    }
    if (!ok) {
        Q_EMIT failed(error);
        return;
    }
    model_ = model;
    Q_EMIT model_loaded(model.language_model);
}

void RecognizerWorker::start_utterance() {
    if (!decoder_ || in_utterance_) {
        return;
    }
    if (ps_start_utt(decoder_) < 0) {
        Q_EMIT failed(QStringLiteral("the recogniser could not start an utterance"));
        return;
    }
    in_utterance_ = true;
    heard_speech_ = false;
    utterance_start_ = samples_;
    last_hypothesis_.clear();
    ++utterance_;
}

void RecognizerWorker::end_utterance() {
    if (!decoder_ || !in_utterance_) {
        return;
    }
    ps_end_utt(decoder_);
    in_utterance_ = false;
    const QVector<RecognizedWord> words = current_words();
    if (!words.isEmpty() || !last_hypothesis_.isEmpty()) {
        Q_EMIT hypothesis(utterance_, words, true);
    }
}

QVector<RecognizedWord> RecognizerWorker::current_words() const {
    QVector<RecognizedWord> words;
    const double offset = double(stream_start_) / SAMPLE_RATE;
    for (ps_seg_t* seg = ps_seg_iter(decoder_); seg; seg = ps_seg_next(seg)) {
        const char* text = ps_seg_word(seg);
        if (!is_word(text)) {
            continue;
        }
        int start = 0;
        int end = 0;
        ps_seg_frames(seg, &start, &end);
        QString word = QString::fromUtf8(text);
        // Alternate pronunciations come back as "word(2)".
        const int paren = word.indexOf(QLatin1Char('('));
        if (paren > 0) {
            word.truncate(paren);
        }
        words.push_back({word, offset + start / FRAME_RATE, offset + (end + 1) / FRAME_RATE});
    }
    return words;
}

void RecognizerWorker::process(const QByteArray& pcm) {
    if (!decoder_) {
        return;
    }
    const double cpu_before = thread_cpu_seconds();
    const auto* samples = reinterpret_cast<const int16*>(pcm.constData());
    const qint64 count = pcm.size() / qint64(sizeof(int16));
    // Fed a frame at a time, so that a pause ends the utterance where it is
    // heard: the speech after it within the same chunk opens the next
    // utterance instead of trailing the old one (with 100 ms chunks the
    // first word of a sentence was often lost: 94 % of words against 97 %).
    for (qint64 at = 0; at < count;) {
        start_utterance();
        const qint64 n = std::min<qint64>(FRAME_SAMPLES, count - at);
        ps_process_raw(decoder_, samples + at, size_t(n), FALSE, FALSE);
        samples_ += n;
        at += n;
        const bool in_speech = ps_get_in_speech(decoder_) != 0;
        heard_speech_ = heard_speech_ || in_speech;
        // A pause after speech closes the utterance: its final words come
        // out and the next one starts clean.
        if ((heard_speech_ && !in_speech) || samples_ - utterance_start_ > MAX_UTTERANCE_SAMPLES) {
            end_utterance();
        }
    }
    // The partial hypothesis once per chunk: it costs a search of the
    // lattice so far.
    if (in_utterance_) {
        const char* hyp = ps_get_hyp(decoder_, nullptr);
        const QString text = hyp ? QString::fromUtf8(hyp) : QString();
        if (text != last_hypothesis_) {
            last_hypothesis_ = text;
            Q_EMIT hypothesis(utterance_, current_words(), false);
        }
    }
    stats_cpu_ += thread_cpu_seconds() - cpu_before;
    Q_EMIT progressed({samples_, stats_cpu_});
}

void RecognizerWorker::flush() {
    end_utterance();
    Q_EMIT flushed();
}

} // namespace qv
