#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QShortcut;
class QTextEdit;
class QTimer;
class QWidget;

namespace qv {

// What the self-typing demonstration needs from the rest of the program.
// The main window fills these in; tests substitute their own.
struct DemoHooks {
    std::function<void(double)> start_scrolling; // source "demo"
    std::function<void()> stop_scrolling;        // source "demo"
    std::function<double()> last_nonzero_speed;
    std::function<bool()> scrolling_active;
    std::function<bool()> prompt_at_end; // first prompt view at its maximum
    std::function<void()> update_prompt_now;
    std::function<void()> match_edit_height;
};

// The scripted demonstration for recordings and trade shows: the editor
// clears itself and types a short introduction, the prompt starts scrolling
// as the text mentions the speaker, a second passage is typed fast, its last
// word is replaced several times, and a closing sentence ends the show.
// Everything runs on the main thread from two timers.
class DemoTypewriter : public QObject {
    Q_OBJECT
public:
    static constexpr int PAD_LINES = 30;
    static constexpr int START_DELAY_MS = 3000;
    static constexpr int SPEAKER_PAUSE_MS = 6000;
    static constexpr int CYCLE_FIRST_PAUSE_MS = 700;
    static constexpr int CYCLE_DELETE_MS = 35;
    static constexpr int CYCLE_BETWEEN_MS = 450;
    static constexpr int POST_WOWED_PAUSE_MS = 5000;
    static constexpr int CLOSING_STOP_MS = 2000;
    static constexpr int SCROLL_WATCH_MS = 150;

    static QString first_passage();
    static QString second_passage();
    static QStringList replacement_words();
    static QString closing_sentence();

    DemoTypewriter(QTextEdit* editor, DemoHooks hooks, QObject* parent = nullptr);

    // The shortcut that starts and stops the demo; made only in demo mode
    // (returns nullptr otherwise).
    QShortcut* install_shortcut(QWidget* window, bool demo_enabled);

    void hotkey();
    void start();
    void stop();
    void tick();
    void scroll_watch_tick();

    bool active() const { return active_; }
    QString phase() const { return phase_; }
    bool pad_active() const { return pad_active_; }
    // The timers, so tests can read what is scheduled and fire it themselves.
    QTimer* typing_timer() const { return typing_timer_; }
    QTimer* scroll_watch() const { return scroll_watch_; }
    QTimer* closing_stop_timer() const { return closing_stop_timer_; }
    // Delay after typing `ch`; also counts words (the word-count state).
    int next_delay(QChar ch);
    // The speed the demo starts scrolling at.
    static double demo_speed(double last_nonzero);

Q_SIGNALS:
    // The demo started or ended (by the shortcut or at the end of the script).
    void active_changed(bool active);

private:
    void set_active(bool active);
    void reset_state();
    void schedule(int ms);
    void typing_step();
    void begin_word_cycle();
    void word_cycle_step();
    void closing_step();
    void insert_char(QChar ch);
    void stop_demo_scrolling();
    void remove_pad();

    QTextEdit* editor_;
    DemoHooks hooks_;
    QTimer* typing_timer_;
    QTimer* scroll_watch_;
    QTimer* closing_stop_timer_;

    bool active_ = false;
    QString phase_ = QStringLiteral("idle");
    QString text_;
    int pos_ = 0;
    QString second_text_;
    double multiplier_ = 1.0;
    int word_count_ = 0;
    bool last_was_space_ = true;
    QStringList cycle_words_;
    int cycle_index_ = 0;
    QString cycle_mode_ = QStringLiteral("idle");
    int delete_left_ = 0;
    QString current_word_;
    QString action_text_;
    int action_pos_ = 0;
    bool scroll_started_by_demo_ = false;
    bool pause_done_ = false;
    int pause_at_ = 0;
    bool pad_active_ = false;
    int pad_lines_ = 0;
};

} // namespace qv
