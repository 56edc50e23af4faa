/*
 * Scrolls a prompt at the pace of the person reading it aloud. A slow poll notices a changed
 * document and, while voice follow is on or waiting to start, has a model of its text built on a
 * worker thread; model_built() hands the result to the recogniser and a new aligner. Audio goes
 * from the source to the recogniser, whose hypotheses move a target word forward, and a fast timer
 * turns that word's distance from the reading line into a scroll speed. A start without a model
 * only sets a pending flag, and the finished build then completes it.
 */
#include "voice/voice_follow.h"

#include "app/log.h"
#include "app/settings.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_manager.h"
#include "voice/follow_speed.h"
#include "voice/microphone_source.h"
#include "voice/wav_file_source.h"

#include <QDir>
#include <QEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QtConcurrent>

#include <cmath>

namespace qv {

namespace {
// Only the revision found at a poll is compared, so a burst of typing between two polls costs one
// rebuild.
constexpr int POLL_MS = 500;
constexpr int STEER_MS = 50;
// Marks speeds set here as voice follow's own: a source change carrying this name does not detach
// it.
const QString SOURCE = QStringLiteral("voice");
} // namespace

// A key that was never stored reads as an empty string, which stands for the default.
VoiceSettings VoiceSettings::load() {
    VoiceSettings s;
    auto store = user_settings();
    s.device = store->value(QStringLiteral("voice_follow/device")).toString();
    s.model_folder = store->value(QStringLiteral("voice_follow/model_folder")).toString();
    return s;
}

void VoiceSettings::save() const {
    auto store = user_settings();
    store->setValue(QStringLiteral("voice_follow/device"), device);
    store->setValue(QStringLiteral("voice_follow/model_folder"), model_folder);
}

// `prompts_` is a reference to the caller's list: windows added or removed later are seen here,
// and the list must outlive this object.
VoiceFollow::VoiceFollow(ScrollManager* scroll, const QList<PromptWindow*>& prompts,
                         QObject* parent)
    : QObject(parent), scroll_(scroll), prompts_(prompts), settings_(VoiceSettings::load()) {
    poll_timer_.setInterval(POLL_MS);
    connect(&poll_timer_, &QTimer::timeout, this, &VoiceFollow::poll_prompt);
    // Runs also while voice follow is off; poll_prompt() decides whether a change is worth a
    // build.
    poll_timer_.start();
    connect(&build_, &QFutureWatcher<BuiltModel>::finished, this, &VoiceFollow::model_built);
    connect(&recognizer_, &SpeechRecognizer::hypothesis, this, &VoiceFollow::on_hypothesis);
    connect(&recognizer_, &SpeechRecognizer::failed, this, [this](const QString& error) {
        log(QStringLiteral("Voice follow: recogniser failed: %1").arg(error));
        // A failure while off is only logged. While on, listeners first get `active_changed`
        // without a reason, then the error through `unavailable`.
        if (active_) {
            set_active(false);
            Q_EMIT unavailable(error);
        }
    });
    connect(&recognizer_, &SpeechRecognizer::model_loaded, this, [](const QString& lm) {
        log(QStringLiteral("Voice follow: language model %1 loaded").arg(lm));
    });
    steer_timer_.setInterval(STEER_MS);
    connect(&steer_timer_, &QTimer::timeout, this, &VoiceFollow::steer);
    // Any other input that takes the scroll over ends voice follow.
    connect(scroll_, &ScrollManager::input_source_changed, this, [this](const QString& source) {
        if (active_ && source != SOURCE) {
            detach(source);
        }
    });
}

// A model still being built finishes on its own: the task holds copies of
// what it uses, not this object.
VoiceFollow::~VoiceFollow() {
    stop_source();
}

void VoiceFollow::set_settings(const VoiceSettings& settings) {
    const bool model_changed = settings.model_folder != settings_.model_folder;
    settings_ = settings;
    settings_.save();
    if (model_changed) {
        // Cleared before the restart below: set_active(true) then finds no valid location, sets
        // the pending flag and polls, so the start waits for a build with the new folder. If only
        // the device changed, the restart goes straight to opening the new source.
        location_ = {};
        watched_revision_ = -1; // rebuilds for the new model on the next poll
    }
    if (active_) {
        // The new device takes effect at once.
        set_active(false);
        set_active(true);
    }
}

// The first window in the list that has a current view is the one followed; null when there is
// none.
PromptWindow* VoiceFollow::prompt() const {
    for (PromptWindow* pw : prompts_) {
        if (pw && pw->current_edit) {
            return pw;
        }
    }
    return nullptr;
}

void VoiceFollow::poll_prompt() {
    // The model is built only for voice follow on or waiting to start: while
    // it is off, typing must not pay for a model nobody listens with.
    PromptWindow* pw = prompt();
    if (!pw) {
        return;
    }
    QTextDocument* doc = pw->current_edit->document();
    // The revision alone would not do, as two documents can have the same count. The document is
    // held in a QPointer, which turns null when it is deleted, so a new document at the same
    // address is not taken for the old one.
    if (doc == watched_doc_ && doc->revision() == watched_revision_) {
        return;
    }
    if (!active_ && !start_pending_) {
        if (!model_deferred_) {
            model_deferred_ = true;
            log(QStringLiteral("Voice follow: off; the script's language model is built when it "
                               "is switched on"));
        }
        // Returns without recording the revision, so the change still counts as new at the first
        // poll after switching on.
        return;
    }
    model_deferred_ = false;
    watched_doc_ = doc;
    watched_revision_ = doc->revision();
    rebuild_model(doc->toPlainText());
}

void VoiceFollow::rebuild_model(const QString& text) {
    // One build runs at a time. Texts that arrive meanwhile overwrite each other, so three changes
    // during one build cost a single further build, of the newest text.
    if (build_.isRunning()) {
        build_again_ = true;
        pending_text_ = text;
        return;
    }
    if (!location_.valid()) {
        QString error;
        const QString folder =
            settings_.model_folder.isEmpty() ? default_model_folder() : settings_.model_folder;
        location_ = find_model(folder, &error);
        if (!location_.valid()) {
            log(QStringLiteral("Voice follow: no speech model: %1").arg(error));
            return;
        }
    }
    const ModelLocation location = location_;
    // Each build writes to a folder of its own, so the files of the model the recogniser was last
    // given are not overwritten.
    const int generation = ++model_generation_;
    const QString folder = model_dir_.filePath(QString::number(generation));
    build_.setFuture(QtConcurrent::run([text, location, folder, generation]() {
        BuiltModel built{build_script_model(text, location), {}, {}, generation};
        QString error;
        if (built.model.error.isEmpty() &&
            !write_script_model(built.model, folder, &built.language_model, &built.dictionary,
                                &error)) {
            // A failed write is reported in the same field as a failed build, so model_built() has
            // one check for both.
            built.model.error = error;
        }
        return built;
    }));
}

void VoiceFollow::model_built() {
    // Taken out first, because a queued rebuild puts a new future into `build_`. The finished
    // model is still installed below while the newer one is being built.
    BuiltModel result = build_.result();
    ScriptModel& built = result.model;
    if (build_again_) {
        build_again_ = false;
        rebuild_model(pending_text_);
    }
    if (!built.error.isEmpty()) {
        log(QStringLiteral("Voice follow: no language model: %1").arg(built.error));
        if (start_pending_ && built.words.empty()) {
            // Switched on before the prompt holds the script (a file still
            // loading) or with an empty one: it follows once there are words.
            log(QStringLiteral("Voice follow: waiting for a script with words"));
        } else if (start_pending_) {
            // Switched on and waiting for this model: say why it cannot follow.
            start_pending_ = false;
            Q_EMIT unavailable(QStringLiteral("No language model for the script: %1.")
                                   .arg(built.error));
        }
        return;
    }
    RecognizerModel files;
    files.acoustic = location_.acoustic;
    files.language_model = result.language_model;
    files.dictionary = result.dictionary;
    log(QStringLiteral("Voice follow: script model of %1 words, %2 not in the dictionary, %3 "
                       "pronounced by espeak-ng")
            .arg(built.words.size())
            .arg(built.missing.size())
            .arg(built.pronounced.size()));
    // The move empties `built`, so the counts have to be logged before it.
    model_ = std::make_shared<const ScriptModel>(std::move(built));
    // Same words in the same order as in the model, so that a position from the aligner can index
    // `model_->words` directly, as follow() and steer() do.
    QStringList script;
    script.reserve(int(model_->words.size()));
    for (const SpokenWord& w : model_->words) {
        script << w.spoken;
    }
    const bool had_position = heard_.has_value();
    heard_.emplace(Aligner(script, model_->known));
    heard_->set_position(word_at_reading_line());
    if (!had_position) {
        target_word_ = heard_->aligner().position();
    }
    recognizer_.load_model(files);
    // The model before the one the recogniser has is no longer read: a
    // long editing session leaves two on disk, not one per change.
    QDir(model_dir_.filePath(QString::number(result.generation - 2))).removeRecursively();
    if (start_pending_) {
        // Completes a start that was waiting for this build; location and model are both set by
        // now.
        start_pending_ = false;
        set_active(true);
    }
}

// Index of the script word at the reading line, or -1 without a prompt or model, or when the line
// is before the first word. Relies on the words being sorted by start.
int VoiceFollow::word_at_reading_line() const {
    PromptWindow* pw = prompt();
    if (!pw || !model_) {
        return -1;
    }
    const int position = pw->reading_position();
    // The last word that starts before the reading line's position.
    const auto& words = model_->words;
    // With words starting at 0, 6 and 10 and position 7, the search stops at index 2 and the
    // result is 1. A word starting exactly at the position counts, and of several spoken words
    // sharing one start, as in a number, the last is taken.
    auto it = std::upper_bound(words.begin(), words.end(), position,
                               [](int p, const SpokenWord& w) { return p < w.start; });
    return int(it - words.begin()) - 1;
}

void VoiceFollow::start_when_script_loaded() {
    if (model_) {
        set_active(true);
    } else {
        // The flag makes poll_prompt() build where it would otherwise defer. If no prompt has a
        // view yet, the poll timer tries again later.
        start_pending_ = true;
        poll_prompt();
    }
}

std::unique_ptr<AudioSource> VoiceFollow::make_source() const {
    // Read at each start; when set, the recording it names takes the microphone's place and the
    // device setting is not used.
    const QString file = qEnvironmentVariable("QUORVELITH_VOICE_INPUT");
    if (!file.isEmpty()) {
        return std::make_unique<WavFileSource>(file);
    }
    return std::make_unique<MicrophoneSource>(settings_.device);
}

void VoiceFollow::set_active(bool on) {
    if (!on) {
        // A switch-off while the model is still being built cancels the start.
        start_pending_ = false;
    }
    // While a start is waiting `active_` is still false, so a switch-off leaves here; the pending
    // flag therefore has to be cleared above.
    if (on == active_) {
        return;
    }
    if (!on) {
        // Cleared before the source stops, so that a hypothesis arriving after the flush is
        // dropped by on_hypothesis().
        active_ = false;
        stop_source();
        // If voice follow has not moved the prompt yet, the speed belongs to someone else and is
        // left alone.
        if (driving_) {
            scroll_->set_speed(0.0, SOURCE);
            driving_ = false;
        }
        log(QStringLiteral("Voice follow: off"));
        Q_EMIT active_changed(false, QString());
        return;
    }
    if (!location_.valid() || !model_) {
        QString error;
        const QString folder =
            settings_.model_folder.isEmpty() ? default_model_folder() : settings_.model_folder;
        // Tells a missing speech model, which is reported, from a script model that is just not
        // built yet, which is waited for. The location found here is not kept; rebuild_model()
        // looks it up itself.
        if (!find_model(folder, &error).valid()) {
            const QString reason = QStringLiteral("No speech model: %1. Install pocketsphinx-en-us "
                                                  "or choose a model folder in Voice Follow "
                                                  "settings.")
                                       .arg(error);
            log(QStringLiteral("Voice follow: unavailable: %1").arg(reason));
            Q_EMIT unavailable(reason);
            return;
        }
        // The model is built now (it is not kept while voice follow is
        // off): switch on when it is ready.
        start_pending_ = true;
        log(QStringLiteral("Voice follow: waiting for the script's language model"));
        poll_prompt();
        return;
    }
    source_ = make_source();
    QString error;
    // On failure `active_` has not been set and neither timer nor event filter is running, so
    // dropping the source is all the undoing needed.
    if (!source_->start(&error)) {
        source_.reset();
        const QString reason = QStringLiteral("No microphone: %1.").arg(error);
        log(QStringLiteral("Voice follow: unavailable: %1").arg(reason));
        Q_EMIT unavailable(reason);
        return;
    }
    connect(source_.get(), &AudioSource::audio, &recognizer_, &SpeechRecognizer::process);
    connect(source_.get(), &AudioSource::level, this, &VoiceFollow::level);
    connect(source_.get(), &AudioSource::finished, this, [this](const QString& reason) {
        log(QStringLiteral("Voice follow: audio ended (%1)").arg(reason));
        // The end of the audio does not switch voice follow off: the flush lets the last words
        // through, and steering goes on towards them.
        recognizer_.flush();
    });
    active_ = true;
    // Voice follow takes the scroll: whatever input comes next, even the one
    // that drove before it was switched on, detaches it.
    scroll_->register_input(SOURCE);
    // Following begins at the word now at the reading line, wherever the operator has scrolled to,
    // and not at the last word heard before.
    heard_->set_position(word_at_reading_line());
    target_word_ = heard_->aligner().position();
    // Left invalid until a word is followed; steer() reads that as a very long silence.
    since_advance_.invalidate();
    speed_px_s_ = 0;
    // Has to run before the first steer(), which calls restart() on it; Qt leaves that undefined
    // for a timer that was never started.
    since_steer_.start();
    steer_timer_.start();
    watch_prompt_input(true);
    log(QStringLiteral("Voice follow: on (device %1)").arg(source_->description()));
    Q_EMIT active_changed(true, QString());
}

// The old filters are removed first in either case, so switching on twice does not watch a view
// twice. Both views of each window are watched, whichever is current.
void VoiceFollow::watch_prompt_input(bool on) {
    // Only what was watched is let go: at shutdown the prompt windows may
    // already be gone.
    for (const QPointer<QWidget>& viewport : watched_viewports_) {
        if (viewport) {
            viewport->removeEventFilter(this);
        }
    }
    watched_viewports_.clear();
    if (!on) {
        return;
    }
    for (PromptWindow* pw : prompts_) {
        if (!pw) {
            continue;
        }
        for (NonScrollableTextEdit* view : {pw->text_edit_a, pw->text_edit_b}) {
            if (view) {
                view->viewport()->installEventFilter(this);
                watched_viewports_ << QPointer<QWidget>(view->viewport());
            }
        }
    }
}

// A mouse press counts as a drag at once, before any movement. The event is passed on, so the
// wheel turn that detaches voice follow still reaches the view.
bool VoiceFollow::eventFilter(QObject* watched, QEvent* event) {
    if (active_ && (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress)) {
        detach(event->type() == QEvent::Wheel ? QStringLiteral("wheel") : QStringLiteral("drag"));
    }
    return QObject::eventFilter(watched, event);
}

// Shared by switching off, detaching and destruction. Without a source there is nothing to flush,
// and the rest can be repeated without effect.
void VoiceFollow::stop_source() {
    watch_prompt_input(false);
    steer_timer_.stop();
    if (source_) {
        source_->stop();
        source_.reset();
        recognizer_.flush();
    }
}

void VoiceFollow::detach(const QString& by) {
    // A wheel or a drag moves the text but sets no speed: the speed voice
    // follow set would carry on under the operator's hand.
    if (driving_ && (by == QLatin1String("wheel") || by == QLatin1String("drag"))) {
        // Cleared before the scroll is stopped, so that a source change raised by the stop cannot
        // enter detach() a second time. For other inputs the speed is left as it stands.
        active_ = false;
        scroll_->stop_scrolling(SOURCE);
    }
    active_ = false;
    driving_ = false;
    stop_source();
    log(QStringLiteral("Voice follow: detached by %1").arg(by));
    Q_EMIT active_changed(false, by);
}

// Hands over the words together with their utterance number; `heard_` turns them into steps, which
// are followed in order. Results that come in after a switch-off are ignored.
void VoiceFollow::on_hypothesis(quint64 utterance, const QVector<RecognizedWord>& words,
                                bool /*final*/) {
    if (!active_ || !heard_) {
        return;
    }
    QStringList heard;
    for (const RecognizedWord& w : words) {
        heard << w.word;
    }
    for (const Aligner::Step& step : heard_->take(utterance, heard)) {
        follow(step);
    }
}

void VoiceFollow::follow(const Aligner::Step& step) {
    // The prompt never goes back, also when an utterance is matched again.
    if (step.to <= target_word_) {
        return;
    }
    const int total = heard_->aligner().size();
    // A relocation brings the text to the new place directly; an ordinary step only moves the
    // target and leaves the motion to steer(). Logged positions count from one, so index 12
    // appears as word 13.
    if (step.move == Aligner::Move::Relocated) {
        log(QStringLiteral("Voice follow: re-located from word %1 to %2")
                .arg(target_word_ + 1)
                .arg(step.to + 1));
        target_word_ = step.to;
        driving_ = true;
        scroll_->bring_to_reading_line(model_->words[size_t(step.to)].start, SOURCE);
    } else {
        target_word_ = step.to;
    }
    since_advance_.start();
    log(QStringLiteral("Voice follow: word %1 of %2 at the reading line")
            .arg(target_word_ + 1)
            .arg(total));
}

// One control step: measures how far the target word is from the reading line, asks follow_speed()
// for a speed and passes it on if it differs enough. Does nothing while no word is targeted.
void VoiceFollow::steer() {
    PromptWindow* pw = prompt();
    if (!active_ || !pw || !model_ || target_word_ < 0) {
        return;
    }
    NonScrollableTextEdit* view = pw->current_edit;
    QTextCursor cursor(view->document());
    const int position = model_->words[size_t(target_word_)].start;
    // The model lags behind the text until a rebuild is done, so after a deletion a word's start
    // can lie past the end, where a cursor cannot be placed.
    if (position >= view->document()->characterCount()) {
        return;
    }
    cursor.setPosition(position);
    const QRect rect = view->cursorRect(cursor);
    FollowInput in;
    // Positive while the word is still below the reading line, since y grows downwards.
    in.distance_px = rect.center().y() - pw->reading_line_y(view);
    in.line_height_px = std::max(1, rect.height());
    in.since_advance_s = since_advance_.isValid() ? since_advance_.elapsed() / 1000.0 : 1e9;
    in.current_px_s = speed_px_s_;
    // The measured time, not the timer's interval, so a late tick counts in full; after ticks that
    // returned early it covers the whole gap.
    in.dt_s = since_steer_.restart() / 1000.0;
    const double speed = follow_speed(in);
    if (speed == 0.0 && speed_px_s_ > 0.0) {
        log(QStringLiteral("Voice follow: prompt stopped with word %1 %2 px from the reading line "
                           "(line height %3 px)")
                .arg(target_word_ + 1)
                .arg(int(std::lround(in.distance_px)))
                .arg(int(in.line_height_px)));
    }
    // Keeps the computed speed even when the engine is not told of it, so small changes add up
    // over several ticks until they pass the threshold below.
    speed_px_s_ = speed;
    const int height = std::max(1, view->viewport()->height());
    // The engine hears of a change only when it is one: a stop, a start, or
    // more than a few per cent.
    const double factor = speed / height;
    const double now = scroll_->speed_factor();
    // At a factor of 0.1 the threshold is 0.005: 0.103 is not sent, 0.106 is. The floor of 0.01
    // keeps the threshold at 0.0005 or more for very slow speeds.
    const bool change =
        (factor == 0.0) != (now == 0.0) || std::abs(factor - now) > 0.05 * std::max(now, 0.01);
    // Before voice follow has driven at all, a zero is not sent; the first speed above zero makes
    // it the driver, and from then on its stops count too.
    if (change && (driving_ || factor > 0.0)) {
        driving_ = true;
        scroll_->set_speed(std::min(factor, ScrollManager::MAX_SPEED), SOURCE);
    }
}

} // namespace qv
