#pragma once

#include "voice/aligner.h"
#include "voice/heard_words.h"
#include "voice/recognizer.h"
#include "voice/script_model.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

class QTextDocument;
class QWidget;

namespace qv {

class AudioSource;
class PromptWindow;
class ScrollManager;

// A script's model with the files written for the recogniser.
struct BuiltModel {
    ScriptModel model;
    QString language_model;
    QString dictionary;
    int generation = 0; // the folder it was written to, under the model folder
};

// Where voice follow's settings live and what they hold.
struct VoiceSettings {
    QString device;       // empty: the system's default source
    QString model_folder; // empty: the system's English model
    static VoiceSettings load();
    void save() const;
};

// Voice follow: the script's model built on a worker whenever the prompt
// changes, the audio source, the recogniser, the aligner, and the prompt's
// speed through the scroll engine (source "voice"). Any other input that
// takes the scroll over detaches it.
class VoiceFollow : public QObject {
    Q_OBJECT
public:
    VoiceFollow(ScrollManager* scroll, const QList<PromptWindow*>& prompts,
                QObject* parent = nullptr);
    ~VoiceFollow() override;

    bool active() const { return active_; }
    // Switched on and waiting for the script's language model: it follows
    // as soon as the model is built.
    bool starting() const { return start_pending_; }
    // Switches on (false with the reason in `unavailable` when the model or
    // the microphone is missing) or off.
    void set_active(bool on);
    // Switches on as soon as the prompt holds a script.
    void start_when_script_loaded();
    const VoiceSettings& settings() const { return settings_; }
    void set_settings(const VoiceSettings& settings);
    int words() const { return int(model_ ? model_->words.size() : 0); }
    // Another input moved the prompt (a bookmark jump): voice follow lets go
    // until it is switched on again.
    void detach_by(const QString& input) {
        if (active_) {
            detach(input);
        }
    }

protected:
    // A wheel turn or a drag on a prompt view is the operator scrolling.
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void active_changed(bool on, const QString& reason);
    void unavailable(const QString& reason);
    void level(double rms);

private:
    void poll_prompt();
    void rebuild_model(const QString& text);
    void model_built();
    void on_hypothesis(quint64 utterance, const QVector<RecognizedWord>& words, bool final);
    void follow(const Aligner::Step& step);
    void steer();
    void detach(const QString& by);
    void stop_source();
    void watch_prompt_input(bool on);
    int word_at_reading_line() const;
    PromptWindow* prompt() const;
    std::unique_ptr<AudioSource> make_source() const;

    ScrollManager* scroll_;
    const QList<PromptWindow*>& prompts_;
    VoiceSettings settings_;
    bool active_ = false;
    bool start_pending_ = false;
    // A change of the script was seen while off (said once in the log).
    bool model_deferred_ = false;
    bool driving_ = false;

    // the prompt's script and its model
    QPointer<QTextDocument> watched_doc_;
    int watched_revision_ = -1;
    QTimer poll_timer_;
    QFutureWatcher<BuiltModel> build_;
    bool build_again_ = false;
    QString pending_text_;
    QTemporaryDir model_dir_;
    int model_generation_ = 0;
    std::shared_ptr<const ScriptModel> model_;
    ModelLocation location_;

    SpeechRecognizer recognizer_;
    std::unique_ptr<AudioSource> source_;
    std::optional<HeardWords> heard_;

    QList<QPointer<QWidget>> watched_viewports_;
    QTimer steer_timer_;
    QElapsedTimer since_advance_;
    QElapsedTimer since_steer_;
    double speed_px_s_ = 0;
    int target_word_ = -1;
};

} // namespace qv
