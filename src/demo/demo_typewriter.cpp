/*
 * Types a scripted demonstration into the editor one character at a time while the prompt scrolls.
 * A single-shot timer drives it: tick picks the step for the current phase_, and the step arms the
 * timer again. The phases run from the first passage through a pause to a faster second passage,
 * then a cycle that replaces the last word, and a closing sentence. A second timer watches for the
 * prompt reaching its end, and a third limits how long the scrolling lasts. Blank lines padded
 * below the text are removed when the demo stops.
 */
#include "demo/demo_typewriter.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace qv {

namespace {
const QString kSecondStart = QStringLiteral("It's a magnified view");
const QString kSpeakerCue = QStringLiteral("speaker sees");
const QString kCycledWord = QStringLiteral("amazed.");
constexpr double kSecondPassageFactor = 5.0 / 7.0;

bool is_white(QChar ch) {
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\n') || ch == QLatin1Char('\t');
}
} // namespace

// Has to contain kSpeakerCue, since typing that phrase is what starts the scrolling.
QString DemoTypewriter::first_passage() {
    return QStringLiteral("Welcome to Quorvelith!  \n\n"
                          "This is the Edit Window where your source text lives.\n\n"
                          "Let's zoom out and you will see the Prompt window on the right "
                          "which is what the speaker sees.\n\n");
}

// Has to begin with kSecondStart, which sets the typing pace, and end with kCycledWord, whose
// length decides how many characters the word cycle deletes first.
QString DemoTypewriter::second_passage() {
    return QStringLiteral("It's a magnified view of the Edit Window and it's where you scroll.\n\n"
                          "You can be adding or deleting text realtime ahead of what the speaker "
                          "is reading.\n\n"
                          "This makes prompting so much easier - you\u2019ll be amazed.");
}

// Typed in this order, each after the previous word is deleted. The line breaks of the last entry
// put the closing sentence in a new paragraph.
QStringList DemoTypewriter::replacement_words() {
    return {QStringLiteral("shocked."), QStringLiteral("impressed."), QStringLiteral("astounded."),
            QStringLiteral("WOWED!\n\n")};
}

QString DemoTypewriter::closing_sentence() {
    return QStringLiteral("Also, you can connect to a Google Doc for realtime co-authoring!");
}

// The typing timer is single-shot because each step chooses its own delay. The hooks are optional
// and are tested before they are called.
DemoTypewriter::DemoTypewriter(QTextEdit* editor, DemoHooks hooks, QObject* parent)
    : QObject(parent), editor_(editor), hooks_(std::move(hooks)), typing_timer_(new QTimer(this)),
      scroll_watch_(new QTimer(this)), closing_stop_timer_(new QTimer(this)) {
    typing_timer_->setSingleShot(true);
    connect(typing_timer_, &QTimer::timeout, this, &DemoTypewriter::tick);
    scroll_watch_->setInterval(SCROLL_WATCH_MS);
    connect(scroll_watch_, &QTimer::timeout, this, &DemoTypewriter::scroll_watch_tick);
    closing_stop_timer_->setSingleShot(true);
    closing_stop_timer_->setInterval(CLOSING_STOP_MS);
    connect(closing_stop_timer_, &QTimer::timeout, this, &DemoTypewriter::stop_demo_scrolling);
}

QShortcut* DemoTypewriter::install_shortcut(QWidget* window, bool demo_enabled) {
    if (!demo_enabled || !window)
        return nullptr;
    // On macOS Qt maps CTRL to the Command key and META to Control. The application context lets
    // the shortcut work whichever of the program's windows is active.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_V), window);
    shortcut->setContext(Qt::ApplicationShortcut);
    connect(shortcut, &QShortcut::activated, this, &DemoTypewriter::hotkey);
    return shortcut;
}

void DemoTypewriter::hotkey() {
    if (active_)
        stop();
    else
        start();
}

// Without a positive earlier speed 0.25 is used, and slower speeds are raised to 0.05: 0 gives
// 0.25, 0.02 gives 0.05 and 0.6 stays.
double DemoTypewriter::demo_speed(double last_nonzero) {
    const double speed = last_nonzero > 0.0 ? last_nonzero : 0.25;
    return std::max(0.05, speed);
}

void DemoTypewriter::set_active(bool active) {
    if (active_ == active) {
        return;
    }
    active_ = active;
    Q_EMIT active_changed(active);
}

// Clears the typing state only. Timers, the scrolling flag and the pad are left to the callers,
// which still need those flags to undo what the demo did.
void DemoTypewriter::reset_state() {
    set_active(false);
    phase_ = QStringLiteral("idle");
    text_.clear();
    pos_ = 0;
    second_text_.clear();
    multiplier_ = 1.0;
    word_count_ = 0;
    // Starts as true so that a leading space doesn't count as the end of a word.
    last_was_space_ = true;
    cycle_words_.clear();
    cycle_index_ = 0;
    cycle_mode_ = QStringLiteral("idle");
    delete_left_ = 0;
    current_word_.clear();
    action_text_.clear();
    action_pos_ = 0;
    pause_done_ = false;
    pause_at_ = 0;
}

// Ends a run still in progress before beginning again, so a restart emits active_changed with
// false and then true. The old pad goes while its count still fits the document.
void DemoTypewriter::start() {
    typing_timer_->stop();
    scroll_watch_->stop();
    closing_stop_timer_->stop();
    stop_demo_scrolling();
    remove_pad();
    reset_state();

    editor_->setFocus();
    if (hooks_.match_edit_height)
        QTimer::singleShot(0, this, [this] { hooks_.match_edit_height(); });
    // Discards whatever text the editor held, along with its undo history.
    editor_->clear();

    set_active(true);
    text_ = first_passage();
    second_text_ = second_passage();
    phase_ = QStringLiteral("typing");
    multiplier_ = 1.0;
    // The pause falls after the whole first passage, not directly after the speaker cue.
    pause_at_ = text_.size();
    cycle_words_ = replacement_words();

    // The pad gives the prompt room to scroll past the typed text.
    QTextCursor cursor(editor_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString(PAD_LINES, QLatin1Char('\n')));
    pad_active_ = true;
    pad_lines_ = PAD_LINES;
    // The cleared document is one empty block, and each line break adds another. Going back as
    // many blocks as were added returns to the first, so typing happens above the pad.
    cursor.movePosition(QTextCursor::PreviousBlock, QTextCursor::MoveAnchor, PAD_LINES);
    cursor.movePosition(QTextCursor::StartOfBlock);
    editor_->setTextCursor(cursor);

    schedule(START_DELAY_MS);
}

// The typed text stays in the editor; only the pad is taken out.
void DemoTypewriter::stop() {
    typing_timer_->stop();
    scroll_watch_->stop();
    closing_stop_timer_->stop();
    reset_state();
    stop_demo_scrolling();
    remove_pad();
}

// Starting a running timer replaces its pending timeout, so at most one typing step is waiting.
void DemoTypewriter::schedule(int ms) {
    typing_timer_->start(ms);
}

// Returns the delay after a character and keeps the word count, so it must be called once for each
// one typed. Only a space after a non-blank character counts as a word's end; every sixth such
// space waits 55 + 180 = 235 ms.
int DemoTypewriter::next_delay(QChar ch) {
    int delay = 35;
    if (ch == QLatin1Char('\n'))
        delay = 220;
    else if (ch == QLatin1Char('.') || ch == QLatin1Char('!') || ch == QLatin1Char('?'))
        delay = 240;
    else if (ch == QLatin1Char(',') || ch == QLatin1Char(';') || ch == QLatin1Char(':'))
        delay = 140;
    else if (ch == QLatin1Char(' '))
        delay = 55;
    if (ch == QLatin1Char(' ') && !last_was_space_) {
        ++word_count_;
        if (word_count_ % 6 == 0)
            delay += 180;
    }
    last_was_space_ = is_white(ch);
    return delay;
}

// Types at the editor's own cursor, so moving that cursor during the demo moves where the text
// goes.
void DemoTypewriter::insert_char(QChar ch) {
    QTextCursor cursor = editor_->textCursor();
    cursor.insertText(QString(ch));
    editor_->setTextCursor(cursor);
}

// The idle and wait_scroll_end phases have no branch, so in them the typing chain rests.
void DemoTypewriter::tick() {
    if (!active_)
        return;
    if (phase_ == QLatin1String("pause_after_speaker")) {
        phase_ = QStringLiteral("typing");
        typing_step();
    } else if (phase_ == QLatin1String("typing") || phase_ == QLatin1String("typing_paste_fast")) {
        typing_step();
    } else if (phase_ == QLatin1String("word_cycle")) {
        word_cycle_step();
    } else if (phase_ == QLatin1String("post_wowed_pause")) {
        closing_stop_timer_->start();
        phase_ = QStringLiteral("post_wowed_typing");
        action_text_ = closing_sentence();
        action_pos_ = 0;
        closing_step();
    } else if (phase_ == QLatin1String("post_wowed_typing")) {
        closing_step();
    }
}

void DemoTypewriter::typing_step() {
    // The first end of text swaps in the second passage and goes on to type its first character.
    // The second end must return here, as there is no character left to read.
    if (pos_ >= text_.size()) {
        if (phase_ == QLatin1String("typing")) {
            text_ = second_text_;
            pos_ = 0;
            multiplier_ = 0.5;
            scroll_watch_->start();
            phase_ = QStringLiteral("typing_paste_fast");
        } else {
            begin_word_cycle();
            return;
        }
    }
    // Matches at the start of the second passage and lowers the factor from 0.5 to about 0.357, so
    // an ordinary character's 35 ms becomes 12.
    if (text_.midRef(pos_).startsWith(kSecondStart))
        multiplier_ *= kSecondPassageFactor;

    const QChar ch = text_.at(pos_);
    insert_char(ch);
    ++pos_;
    const int delay = next_delay(ch);

    if (phase_ == QLatin1String("typing")) {
        // Tests the text typed so far, so scrolling starts right after the cue's last letter. The
        // flag prevents a second start and records that the demo has to stop it.
        if (!scroll_started_by_demo_ && text_.leftRef(pos_).endsWith(kSpeakerCue)) {
            scroll_started_by_demo_ = true;
            const double last = hooks_.last_nonzero_speed ? hooks_.last_nonzero_speed() : 0.0;
            if (hooks_.start_scrolling)
                hooks_.start_scrolling(demo_speed(last));
        }
        if (pos_ == pause_at_ && !pause_done_) {
            pause_done_ = true;
            phase_ = QStringLiteral("pause_after_speaker");
            schedule(SPEAKER_PAUSE_MS);
            return;
        }
    }
    // At the end of the second passage the next tick comes at once, as it only changes phase.
    // Elsewhere the wait is at least 5 ms.
    schedule(pos_ >= text_.size() ? 0 : std::max(5, static_cast<int>(delay * multiplier_)));
}

void DemoTypewriter::begin_word_cycle() {
    phase_ = QStringLiteral("word_cycle");
    multiplier_ = 1.0;
    current_word_ = kCycledWord;
    cycle_index_ = 0;
    cycle_mode_ = QStringLiteral("pause");
    schedule(CYCLE_FIRST_PAUSE_MS);
}

// Deletes or types one character per tick. For "amazed." seven ticks delete, then "shocked." is
// typed, and after a wait its eight characters are deleted in turn.
void DemoTypewriter::word_cycle_step() {
    if (cycle_mode_ == QLatin1String("pause") || cycle_mode_ == QLatin1String("between")) {
        cycle_mode_ = QStringLiteral("delete");
        delete_left_ = current_word_.size();
    }
    if (cycle_mode_ == QLatin1String("delete")) {
        QTextCursor cursor = editor_->textCursor();
        cursor.deletePreviousChar();
        editor_->setTextCursor(cursor);
        if (--delete_left_ <= 0) {
            cycle_mode_ = QStringLiteral("type");
            action_text_ = cycle_words_.value(cycle_index_);
            action_pos_ = 0;
        }
        schedule(CYCLE_DELETE_MS);
        return;
    }
    // Typing a replacement, at the plain character delays.
    const QChar ch = action_text_.at(action_pos_++);
    insert_char(ch);
    const int delay = next_delay(ch);
    if (action_pos_ < action_text_.size()) {
        schedule(delay);
        return;
    }
    // The next deletion counts the trimmed word, so an entry with trailing line breaks has to be
    // last. Six deletions from "WOWED!" and two breaks would leave "WO".
    current_word_ = action_text_.trimmed();
    ++cycle_index_;
    if (cycle_index_ >= cycle_words_.size()) {
        cycle_mode_ = QStringLiteral("idle");
        phase_ = QStringLiteral("post_wowed_pause");
        schedule(POST_WOWED_PAUSE_MS);
    } else {
        cycle_mode_ = QStringLiteral("between");
        schedule(CYCLE_BETWEEN_MS);
    }
}

void DemoTypewriter::closing_step() {
    const QChar ch = action_text_.at(action_pos_++);
    insert_char(ch);
    const int delay = next_delay(ch);
    if (action_pos_ < action_text_.size()) {
        schedule(delay);
        return;
    }
    // Brings the prompt up to date with the finished sentence. From here no typing is scheduled,
    // and the scroll watch can end the demo.
    if (hooks_.update_prompt_now)
        hooks_.update_prompt_now();
    phase_ = QStringLiteral("wait_scroll_end");
    if (!scroll_watch_->isActive())
        scroll_watch_->start();
}

// Ends the demo once the prompt is at its end, even if typing is still going on. While the
// scrolling is paused it waits, and without a prompt_at_end hook it doesn't end the demo.
void DemoTypewriter::scroll_watch_tick() {
    if (!active_ || !scroll_started_by_demo_)
        return;
    if (hooks_.scrolling_active && !hooks_.scrolling_active())
        return;
    if (!hooks_.prompt_at_end || !hooks_.prompt_at_end())
        return;
    stop_demo_scrolling();
    scroll_watch_->stop();
    // Typing stops with the demo, or it would carry on into the removed pad.
    typing_timer_->stop();
    closing_stop_timer_->stop();
    reset_state();
    remove_pad();
    // Comes after the pad is removed, so the prompt is updated from the text without the blank
    // lines.
    if (hooks_.update_prompt_now)
        hooks_.update_prompt_now();
}

// Stops only scrolling the demo began, leaving the operator's own alone. Clearing the flag first
// makes a repeated call do nothing.
void DemoTypewriter::stop_demo_scrolling() {
    if (!scroll_started_by_demo_)
        return;
    scroll_started_by_demo_ = false;
    if (hooks_.stop_scrolling)
        hooks_.stop_scrolling();
}

// Counts back from the end, one position per line break, and so relies on the pad still being the
// document's tail. "Hi" followed by three breaks has positions 2 to 5 removed, leaving "Hi".
void DemoTypewriter::remove_pad() {
    if (!pad_active_)
        return;
    QTextCursor cursor(editor_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, pad_lines_);
    cursor.removeSelectedText();
    pad_active_ = false;
    pad_lines_ = 0;
}

} // namespace qv
