/*
 * Follows a speaker through a script one heard word at a time. Each word extends or ages the runs
 * of matches under way and may start new ones, and the position moves only when a run has gathered
 * enough distinctive matches. The constructor works out which words are distinctive; runs_ and
 * position_ carry over from one feed to the next, so words must arrive in spoken order.
 */
#include "voice/aligner.h"

#include <QHash>

#include <algorithm>

namespace qv {

namespace {

// Levenshtein distance on two rows. It gives up with limit + 1 once the answer must exceed the
// limit: when the lengths differ by more, or when a whole row lies above it, since later rows
// cannot get smaller.
int edit_distance(const QString& a, const QString& b, int limit) {
    if (std::abs(a.size() - b.size()) > limit) {
        return limit + 1;
    }
    std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j) {
        prev[j] = j;
    }
    for (int i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        int row_min = cur[0];
        for (int j = 1; j <= b.size(); ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
            row_min = std::min(row_min, cur[j]);
        }
        if (row_min > limit) {
            return limit + 1;
        }
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

} // namespace

bool words_match(const QString& script_word, const QString& heard) {
    if (script_word == heard) {
        return true;
    }
    const int shorter = std::min(script_word.size(), heard.size());
    // The shorter word sets the allowance: "speaker" with "speakers" has 7 letters and may differ
    // by one edit, "cat" with "cats" has 3 and must be equal.
    const int allowed = shorter >= 8 ? 2 : shorter >= 4 ? 1 : 0;
    return allowed > 0 && edit_distance(script_word, heard, allowed) <= allowed;
}

Aligner::Aligner(QStringList script, std::vector<bool> known)
    : Aligner(std::move(script), std::move(known), Config{}) {}

Aligner::Aligner(QStringList script, std::vector<bool> known, const Config& config)
    : script_(std::move(script)), known_(std::move(known)), config_(config) {
    // An empty or short list is filled up with true, so words nobody marked count as known.
    known_.resize(script_.size(), true);
    QHash<QString, int> counts;
    for (const QString& w : script_) {
        ++counts[w];
    }
    distinctive_.reserve(script_.size());
    const double limit = config_.common_share * script_.size();
    for (const QString& w : script_) {
        // In a short script every word is rare enough to count.
        distinctive_.push_back(counts.value(w) < std::max(limit, 4.0));
    }
}

void Aligner::set_position(int word) {
    position_ = std::clamp(word, -1, int(script_.size()) - 1);
    runs_.clear();
}

int Aligner::next_known(int from) const {
    while (from < int(script_.size()) && !known_[from]) {
        ++from;
    }
    return from;
}

// Tries the next known word and up to max_gap known ones after it; unknown words are stepped over
// without using up the gap.
int Aligner::find_continuation(const Run& run, const QString& heard) const {
    int index = next_known(run.last + 1);
    for (int gap = 0; gap <= config_.max_gap && index < int(script_.size()); ++gap) {
        if (words_match(script_.at(index), heard)) {
            return index;
        }
        index = next_known(index + 1);
    }
    return -1;
}

Aligner::Step Aligner::feed(const QString& heard) {
    Step step;
    step.from = position_;
    step.to = position_;
    if (heard.isEmpty() || script_.isEmpty()) {
        return step;
    }
    // Runs under way take the word or count a miss.
    std::vector<Run> kept;
    kept.reserve(runs_.size());
    for (Run run : runs_) {
        const int next = find_continuation(run, heard);
        if (next >= 0) {
            run.last = next;
            // A common word moves the end of the run but adds nothing towards confirming it.
            run.matches += distinctive_[next] ? 1 : 0;
            run.misses = 0;
        } else if (++run.misses > 1) {
            continue;
        }
        kept.push_back(run);
    }
    // Every place in reach where the word could start a new run.
    const int from = std::max(0, position_ - config_.behind);
    const int to = std::min(int(script_.size()) - 1, position_ + config_.relocate_range);
    for (int i = from; i <= to; ++i) {
        if (!known_[i] || !distinctive_[i] || !words_match(script_.at(i), heard)) {
            continue;
        }
        // A run that has just reached this word already stands for it. One that only ended here
        // earlier and missed this time does not block a fresh start.
        const bool taken = std::any_of(kept.begin(), kept.end(),
                                       [i](const Run& r) { return r.last == i && r.misses == 0; });
        if (!taken) {
            kept.push_back({i, i, 1, 0});
        }
    }
    // Two runs that arrived at the same word are one: the longer stays.
    std::sort(kept.begin(), kept.end(), [](const Run& a, const Run& b) {
        // The erase below keeps the first of equal ends, so more matches must sort first.
        return a.last != b.last ? a.last < b.last : a.matches > b.matches;
    });
    kept.erase(std::unique(kept.begin(), kept.end(),
                           [](const Run& a, const Run& b) { return a.last == b.last; }),
               kept.end());

    // While the speaker is being followed (a run that confirmed the position
    // goes on), phrases that recur further ahead are no reason to jump.
    const bool tracking = std::any_of(kept.begin(), kept.end(), [this](const Run& r) {
        return r.last >= position_ && r.first <= position_ + config_.ahead &&
               r.matches >= config_.confirm_matches;
    });
    const Run* winner = nullptr;
    bool relocate = false;
    for (const Run& run : kept) {
        // A run that missed this word may live on, but cannot move the position until it matches
        // again.
        if (run.last <= position_ || run.misses > 0) {
            continue;
        }
        const bool near = run.first <= position_ + config_.ahead;
        if (!near && tracking) {
            continue;
        }
        const int needed = near ? config_.confirm_matches : config_.relocate_matches;
        if (run.matches >= needed) {
            winner = &run; // sorted by end: the first qualifying is the nearest
            relocate = !near;
            break;
        }
    }
    if (winner) {
        // The winner points into kept, so it must be read before the erase below shifts the
        // elements.
        position_ = winner->last;
        step.to = position_;
        step.move = relocate ? Move::Relocated : Move::Advanced;
        // What lies behind the new position can no longer win.
        const int floor = position_ - config_.behind;
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [floor](const Run& r) { return r.last < floor; }),
                   kept.end());
    }
    runs_ = std::move(kept);
    return step;
}

} // namespace qv
