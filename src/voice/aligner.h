#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qv {

// Whether a recognised word stands for a script word: equal, or close in
// spelling for longer words (one edit from 4 letters, two from 8), since the
// recogniser confuses endings ("speaker"/"speakers") far more than short words.
bool words_match(const QString& script_word, const QString& heard);

// Matches recognised words against the script's spoken words and reports
// where the speaker is. No widgets, no clock: one call per recognised word.
//
// Rules:
// - candidates are runs of matches in script order; a run tolerates script
//   words the recogniser dropped (up to `max_gap` between two matches) and
//   one recognised word that fits nowhere (an insertion), not two in a row;
// - a run starting within [position - behind, position + ahead] confirms a
//   position after `confirm_matches` matches; one starting further ahead,
//   up to `relocate_range` words, after `relocate_matches` (a re-locate),
//   and only once the speaker is no longer followed where they were (no run
//   of `confirm_matches` near the position is still matching);
// - when several runs qualify, the one ending first ahead wins (a phrase that
//   repeats is taken at its next occurrence);
// - the position never moves backwards: a speaker repeating earlier words
//   keeps it where it is;
// - script words without a pronunciation (`known` false) are skipped over;
// - only distinctive words count as matches: a word making up
//   `common_share` or more of the script ("the", "and", "said") keeps a run
//   going but neither starts nor confirms one, since it matches everywhere.
class Aligner {
public:
    struct Config {
        int behind = 5;
        int ahead = 60;
        int relocate_range = 500;
        int confirm_matches = 3;
        int relocate_matches = 4;
        int max_gap = 2;
        double common_share = 0.02;
    };
    enum class Move { None, Advanced, Relocated };
    struct Step {
        Move move = Move::None;
        int from = -1; // the position before the step
        int to = -1;   // the position after it
    };

    explicit Aligner(QStringList script, std::vector<bool> known = {});
    Aligner(QStringList script, std::vector<bool> known, const Config& config);

    // Where the reading starts (the word at the reading line); -1 is before
    // the first word. Forgets the runs under way.
    void set_position(int word);
    // The last confirmed word, -1 before any.
    int position() const { return position_; }
    int size() const { return int(script_.size()); }

    Step feed(const QString& heard);

private:
    struct Run {
        int first = 0;
        int last = 0;
        int matches = 0;
        int misses = 0;
    };
    // The next index at or after `from` that counts (known words only).
    int next_known(int from) const;
    int find_continuation(const Run& run, const QString& heard) const;

    QStringList script_;
    std::vector<bool> known_;
    std::vector<bool> distinctive_;
    Config config_;
    int position_ = -1;
    std::vector<Run> runs_;
};

} // namespace qv
